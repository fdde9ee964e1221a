#pragma once

// A DialogLayer for tests: every call is recorded with all its arguments, and
// the answers of the file and colour dialogs and of the save-changes and
// yes-or-no questions come from queues the test fills beforehand. A call that
// finds its queue empty records a test failure (so a forgotten or unexpected
// dialog cannot pass unnoticed) and answers "cancel".

#include <QtTest/QTest>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialogs/DialogLayer.h"

namespace ostravel {

class ScriptedDialogLayer : public DialogLayer {
public:
    enum class Kind { Open, Save, Colour, Message, SaveChanges, YesNo };

    // One call as it was made. Only the fields of its kind are meaningful.
    struct Call {
        Kind kind = Kind::Message;
        // Open and save dialogs.
        std::string fileName;  // the name passed in
        bool fileMustExist = false;
        bool hideReadOnly = false;
        bool overwritePrompt = false;
        std::string filter;
        int filterIndex = 0;
        std::string initialDir;
        std::string title;  // also the message box title
        std::string defaultExt;
        QWidget* owner = nullptr;  // every kind
        // Colour dialog.
        std::int32_t colour = 0;  // the colour passed in
        bool anyColour = false;
        bool fullOpen = false;
        bool preventFullOpen = false;
        // Message box and the questions.
        std::string text;
        std::string detail;
        MessageIcon icon = MessageIcon::Information;
    };

    // Answers, consumed in order. std::nullopt means the user cancelled.
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::int32_t>> colourAnswers;
    std::deque<SaveChangesAnswer> saveChangesAnswers;
    std::deque<bool> yesNoAnswers;

    std::vector<Call> calls;
    // What ChosenFilterIndex answers: the filter "selected" in the dialogs.
    int chosenFilterIndex = 0;
    // Descriptions of the calls that found no scripted answer.
    std::vector<std::string> unscripted;

    void AnswerOpen(const std::string& path) { openAnswers.emplace_back(path); }
    void CancelOpen() { openAnswers.emplace_back(std::nullopt); }
    void AnswerSave(const std::string& path) { saveAnswers.emplace_back(path); }
    void CancelSave() { saveAnswers.emplace_back(std::nullopt); }
    void AnswerColour(std::int32_t colour) { colourAnswers.emplace_back(colour); }
    void CancelColour() { colourAnswers.emplace_back(std::nullopt); }
    void AnswerSaveChanges(SaveChangesAnswer answer) { saveChangesAnswers.push_back(answer); }
    void AnswerYesNo(bool yes) { yesNoAnswers.push_back(yes); }

    // The calls of one kind, in order.
    std::vector<Call> CallsOf(Kind kind) const {
        std::vector<Call> result;
        for (const Call& call : calls) {
            if (call.kind == kind) result.push_back(call);
        }
        return result;
    }
    std::vector<Call> Messages() const { return CallsOf(Kind::Message); }
    std::vector<Call> Questions() const { return CallsOf(Kind::SaveChanges); }

    // True when every scripted answer was used.
    bool AllAnswersUsed() const {
        return openAnswers.empty() && saveAnswers.empty() && colourAnswers.empty() && saveChangesAnswers.empty() &&
               yesNoAnswers.empty();
    }

    int ChosenFilterIndex() const override { return chosenFilterIndex; }

    bool ShowOpenFileDialog(std::string& fileName, bool fileMustExist, bool hideReadOnly, const std::string& filter,
                            int filterIndex, const std::string& initialDir, const std::string& title,
                            const std::string& defaultExt, QWidget* owner) override {
        Call call = FileCall(Kind::Open, fileName, filter, filterIndex, initialDir, title, defaultExt, owner);
        call.fileMustExist = fileMustExist;
        call.hideReadOnly = hideReadOnly;
        calls.push_back(call);
        return AnswerFile(openAnswers, fileName, "open file dialog \"" + title + "\"");
    }

    bool ShowSaveFileDialog(std::string& fileName, bool overwritePrompt, const std::string& filter, int filterIndex,
                            const std::string& initialDir, const std::string& title, const std::string& defaultExt,
                            QWidget* owner) override {
        Call call = FileCall(Kind::Save, fileName, filter, filterIndex, initialDir, title, defaultExt, owner);
        call.overwritePrompt = overwritePrompt;
        calls.push_back(call);
        return AnswerFile(saveAnswers, fileName, "save file dialog \"" + title + "\"");
    }

    bool ShowColorDialog(std::int32_t& colour, bool anyColour, bool fullOpen, bool preventFullOpen,
                         QWidget* owner) override {
        Call call;
        call.kind = Kind::Colour;
        call.colour = colour;
        call.anyColour = anyColour;
        call.fullOpen = fullOpen;
        call.preventFullOpen = preventFullOpen;
        call.owner = owner;
        calls.push_back(call);
        const std::optional<std::int32_t> answer = Next(colourAnswers, std::optional<std::int32_t>(), "colour dialog");
        colour = answer.value_or(-1);
        return answer.has_value();
    }

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon, QWidget* owner,
                     const std::string& detail = {}) override {
        Call& call = Record(Kind::Message, text, title, owner);
        call.detail = detail;
        call.icon = icon;
    }

    SaveChangesAnswer AskSaveChanges(const std::string& text, const std::string& title, QWidget* owner) override {
        Record(Kind::SaveChanges, text, title, owner);
        return Next(saveChangesAnswers, SaveChangesAnswer::Cancel, "save-changes question");
    }

    bool AskYesNo(const std::string& text, const std::string& title, QWidget* owner,
                  const std::string& detail = {}) override {
        Record(Kind::YesNo, text, title, owner).detail = detail;
        return Next(yesNoAnswers, false, "yes-or-no question \"" + title + "\"");
    }

private:
    // Records a message box or question call: the arguments they share.
    Call& Record(Kind kind, const std::string& text, const std::string& title, QWidget* owner) {
        Call call;
        call.kind = kind;
        call.text = text;
        call.title = title;
        call.owner = owner;
        calls.push_back(call);
        return calls.back();
    }

    // The record of an open or save dialog call: the arguments both share.
    static Call FileCall(Kind kind, const std::string& fileName, const std::string& filter, int filterIndex,
                         const std::string& initialDir, const std::string& title, const std::string& defaultExt,
                         QWidget* owner) {
        Call call;
        call.kind = kind;
        call.fileName = fileName;
        call.filter = filter;
        call.filterIndex = filterIndex;
        call.initialDir = initialDir;
        call.title = title;
        call.defaultExt = defaultExt;
        call.owner = owner;
        return call;
    }

    // The next scripted answer, or `fallback` (and a failure) when none is left.
    template <typename T>
    T Next(std::deque<T>& answers, T fallback, const std::string& what) {
        if (answers.empty()) {
            Unscripted(what);
            return fallback;
        }
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    bool AnswerFile(std::deque<std::optional<std::string>>& answers, std::string& fileName, const std::string& what) {
        const std::optional<std::string> answer = Next(answers, std::optional<std::string>(), what);
        fileName = answer.value_or(std::string());
        return answer.has_value();
    }

    void Unscripted(const std::string& what) {
        unscripted.push_back(what);
        const std::string message = "unscripted " + what;
        QTest::qFail(message.c_str(), __FILE__, __LINE__);
    }
};

}  // namespace ostravel
