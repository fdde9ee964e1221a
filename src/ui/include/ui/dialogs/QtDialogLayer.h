#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/dialogs/Colours.h"
#include "ui/dialogs/DialogLayer.h"

namespace ostravel {

// The dialog layer of the desktop program: Qt's file, colour and message
// dialogs, run modally over their owner (nullptr: no owner).
//
// The file and colour dialogs are the platform's native ones where it has
// them, or Qt's own dialog widgets, as whoever builds the layer chooses (Qt
// falls back to its widgets where the platform has no native dialogs).
//
// What Qt cannot honour: it has no read-only box (hideReadOnly changes
// nothing), its colour dialog always shows its custom colours and full editor
// (fullOpen and preventFullOpen change nothing), and it offers only solid
// colours without an alpha channel, so anyColour false needs nothing further.
//
// Qt's own file and colour dialogs keep what they were last left at (the
// folders visited, the view, the custom colours) in a settings file of Qt's
// ("QtProject.conf"); KeepQtDialogStateOut stops that for the process, so
// that the program's own remembered folders are all it keeps.
void KeepQtDialogStateOut();

class QtDialogLayer : public DialogLayer {
public:
    enum class Style {
        Native,     // the platform's dialogs
        QtWidgets,  // Qt's own dialog widgets, which a program can drive
    };

    explicit QtDialogLayer(Style style = Style::Native) : style_(style) {}

    bool ShowOpenFileDialog(std::string& fileName, bool fileMustExist, bool hideReadOnly, const std::string& filter,
                            int filterIndex, const std::string& initialDir, const std::string& title,
                            const std::string& defaultExt, QWidget* owner) override;
    bool ShowSaveFileDialog(std::string& fileName, bool overwritePrompt, const std::string& filter, int filterIndex,
                            const std::string& initialDir, const std::string& title, const std::string& defaultExt,
                            QWidget* owner) override;
    int ChosenFilterIndex() const override { return chosenFilter_; }
    bool ShowColorDialog(std::int32_t& colour, bool anyColour, bool fullOpen, bool preventFullOpen,
                         QWidget* owner) override;
    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon, QWidget* owner,
                     const std::string& detail = {}) override;
    SaveChangesAnswer AskSaveChanges(const std::string& text, const std::string& title, QWidget* owner) override;
    bool AskYesNo(const std::string& text, const std::string& title, QWidget* owner,
                  const std::string& detail = {}) override;

    // The sixteen custom colours of the colour dialog as this layer keeps
    // them: the classic system colours until the first colour dialog closes,
    // then whatever the user left there.
    const std::array<std::int32_t, 16>& CustomColours() const { return customColours_; }

private:
    Style style_;
    std::array<std::int32_t, 16> customColours_ = ClassicSystemColours();
    int chosenFilter_ = 0;  // of the last file dialog accepted
};

}  // namespace ostravel
