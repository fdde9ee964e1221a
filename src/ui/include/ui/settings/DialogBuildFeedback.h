#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <QPointer>
#include <QProgressDialog>

#include "tunnel/BuildFeedback.h"
#include "ui/dialogs/DialogLayer.h"

namespace ostravel {

// Shows what a build has to say as message boxes: notices with the
// information icon, errors with the exclamation icon, and its questions
// with Yes and No, over owner.
//
// A build that runs longer than the delay (about half a second) also gets a
// progress dialog over owner with the stage being worked on (updated at
// most about 30 times a second) and a Cancel button. Cancel, Escape or
// closing the dialog asks the build to stop: CancelRequested says so from
// then on, the dialog says that the build is being stopped and stays until
// the build ends. The reports come on this thread, from a build on it or
// handed over from a worker thread while the event loop runs.
class DialogBuildFeedback : public BuildFeedback {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kProgressDelay{500};

    // clock is for tests; by default the steady clock.
    DialogBuildFeedback(DialogLayer& dialogs, QWidget* owner, Clock clock = {},
                        std::chrono::milliseconds progressDelay = kProgressDelay);
    ~DialogBuildFeedback() override;  // closes the progress dialog
    DialogBuildFeedback(const DialogBuildFeedback&) = delete;
    DialogBuildFeedback& operator=(const DialogBuildFeedback&) = delete;

    void ShowNotice(const std::string& text, const std::string& title) override;
    void ShowError(const std::string& text, const std::string& title) override;
    bool AskYesNo(const std::string& text, const std::string& title) override;
    void Stage(const std::string& stage) override;
    void Progress(const std::string& stage, std::int64_t done, std::int64_t total) override;
    bool CancelRequested() override { return cancelled_; }

    // What Cancel does: the build is asked to stop, and heard (see OnCancel)
    // hears of it once.
    void Cancel();
    void OnCancel(std::function<void()> heard) { cancelHeard_ = std::move(heard); }

    // The build is over: closes the progress dialog if it is up.
    void Finish();

    // The progress dialog while it is up, otherwise null.
    QProgressDialog* ProgressDialog() const;

private:
    std::chrono::steady_clock::time_point Now() const;
    void Report(const std::string& stage, std::int64_t done, std::int64_t total);

    DialogLayer& dialogs_;
    QWidget* owner_;
    Clock clock_;
    std::chrono::milliseconds delay_;
    bool started_ = false;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::steady_clock::time_point lastUpdate_{};
    std::string shownStage_;
    bool cancelled_ = false;
    std::function<void()> cancelHeard_;
    // A child of owner; deleted by Finish, or with owner should that go first.
    QPointer<QProgressDialog> progress_;
};

}  // namespace ostravel
