#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace ostravel {

// The one place that shows dialogs and message boxes. The program uses
// QtDialogLayer; tests replace it with scripted answers. Strings are UTF-8.
class DialogLayer {
public:
    enum class MessageIcon { Information, Exclamation };
    enum class SaveChangesAnswer { Save, Discard, Cancel };

    virtual ~DialogLayer() = default;

    // fileName: in, the name box contents shown first (a full path or empty);
    // out, the chosen full path, empty when cancelled. filter holds pairs of
    // description and pattern separated by '|' (':' separates too);
    // filterIndex is 1-based; defaultExt has no point.
    virtual bool ShowOpenFileDialog(std::string& fileName, bool fileMustExist, bool hideReadOnly,
                                    const std::string& filter, int filterIndex, const std::string& initialDir,
                                    const std::string& title, const std::string& defaultExt, QWidget* owner) = 0;
    virtual bool ShowSaveFileDialog(std::string& fileName, bool overwritePrompt, const std::string& filter,
                                    int filterIndex, const std::string& initialDir, const std::string& title,
                                    const std::string& defaultExt, QWidget* owner) = 0;
    // colour: in, the colour selected first (red in bits 0-7); out, the chosen
    // colour, or -1 when cancelled.
    virtual bool ShowColorDialog(std::int32_t& colour, bool anyColour, bool fullOpen, bool preventFullOpen,
                                 QWidget* owner) = 0;
    // A modal message box with an OK button. detail, when not empty, is the
    // technical account behind the text (a reader's reason, the build's own
    // words), shown as the box's details.
    virtual void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon, QWidget* owner,
                             const std::string& detail = {}) = 0;
    // A modal question with the buttons Save, Discard and Cancel; closing it
    // or pressing Escape answers Cancel.
    virtual SaveChangesAnswer AskSaveChanges(const std::string& text, const std::string& title,
                                             QWidget* owner) = 0;
    // The 1-based entry of the filter list that was selected when the last
    // open or save dialog was accepted; 0 when it is not known.
    virtual int ChosenFilterIndex() const { return 0; }
    // A modal question with the buttons Yes and No (true: Yes); No is the
    // default, and closing it or pressing Escape answers No. detail as for
    // ShowMessage.
    virtual bool AskYesNo(const std::string& text, const std::string& title, QWidget* owner,
                          const std::string& detail = {}) = 0;
};

}  // namespace ostravel
