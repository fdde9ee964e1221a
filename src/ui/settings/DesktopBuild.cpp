// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/DesktopBuild.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace ostravel {

namespace {

// Passes a build's progress, questions and Cancel on to another feedback
// (when there is one) but holds its notices and errors back, so that the
// dialog can say them in one message together with what the build left
// written.
class HoldingFeedback final : public BuildFeedback {
public:
    explicit HoldingFeedback(BuildFeedback* passOn) : passOn_(passOn) {}

    void ShowNotice(const std::string& text, const std::string&) override { Hold(text, false); }
    void ShowError(const std::string& text, const std::string&) override { Hold(text, true); }
    bool AskYesNo(const std::string& text, const std::string& title) override {
        return passOn_ != nullptr && passOn_->AskYesNo(text, title);
    }
    void Stage(const std::string& stage) override {
        if (passOn_ != nullptr) passOn_->Stage(stage);
    }
    void Progress(const std::string& stage, std::int64_t done, std::int64_t total) override {
        if (passOn_ != nullptr) passOn_->Progress(stage, done, total);
    }
    bool CancelRequested() override { return passOn_ != nullptr && passOn_->CancelRequested(); }

    void HandTo(MakeResult& result) const {
        result.said = text_;
        result.saidError = error_;
    }

private:
    void Hold(const std::string& text, bool error) {
        if (!text_.empty()) text_ += "\n";
        text_ += text;
        error_ = error_ || error;
    }

    BuildFeedback* passOn_;
    std::string text_;
    bool error_ = false;
};

// The worker thread's side of a build: its stages and progress go to the
// progress dialog on the GUI thread (queued, in order), a question is asked
// there while the build waits for the answer, and Cancel is a flag the GUI
// thread sets. Once the GUI thread stops waiting for the build (the program
// is quitting), a question answers No at once.
class WorkerFeedback final : public BuildFeedback {
public:
    WorkerFeedback(QObject& gui, DialogBuildFeedback& progress, const std::atomic<bool>& cancel,
                   std::optional<bool> textureAnswer)
        : gui_(gui), progress_(progress), cancel_(cancel), textureAnswer_(textureAnswer) {}

    // What the build says at its end is held by RunMake; nothing comes here.
    void ShowNotice(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
    void Stage(const std::string& stage) override {
        QMetaObject::invokeMethod(&gui_, [this, stage] { progress_.Stage(stage); }, Qt::QueuedConnection);
    }
    void Progress(const std::string& stage, std::int64_t done, std::int64_t total) override {
        QMetaObject::invokeMethod(
            &gui_, [this, stage, done, total] { progress_.Progress(stage, done, total); }, Qt::QueuedConnection);
    }
    bool AskYesNo(const std::string& text, const std::string& title) override {
        // The texture was asked about before the build began.
        if (title == kReplaceTextureTitle && textureAnswer_) return *textureAnswer_;
        std::unique_lock<std::mutex> lock(mutex_);
        if (abandoned_) return false;
        answered_ = false;
        QMetaObject::invokeMethod(
            &gui_,
            [this, text, title] {
                const bool yes = progress_.AskYesNo(text, title);
                std::lock_guard<std::mutex> answer(mutex_);
                yes_ = yes;
                answered_ = true;
                asked_.notify_all();
            },
            Qt::QueuedConnection);
        asked_.wait(lock, [this] { return answered_ || abandoned_; });
        return answered_ && yes_;
    }
    bool CancelRequested() override { return cancel_.load(); }

    // The GUI thread no longer answers: a question waiting, or to come, is No.
    void Abandon() {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
        asked_.notify_all();
    }

private:
    QObject& gui_;
    DialogBuildFeedback& progress_;
    const std::atomic<bool>& cancel_;
    std::optional<bool> textureAnswer_;
    std::mutex mutex_;
    std::condition_variable asked_;
    bool answered_ = false, yes_ = false, abandoned_ = false;
};

// While a build runs, owner's window and the windows it owns that are no
// dialogs (the preview) take no input: what the user does goes to the
// progress dialog and to the build's questions, as under a modal dialog,
// which the progress dialog is only once it shows.
class InputHeldBack final : public QObject {
public:
    explicit InputHeldBack(QWidget* owner) : owner_(owner != nullptr ? owner->window() : nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHeldBack() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (owner_ == nullptr || !IsInput(event->type())) return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        const QWidget* window = widget->window();
        return window == owner_ || (window->parentWidget() == owner_ && qobject_cast<const QDialog*>(window) == nullptr);
    }

private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
                return true;
            default:
                return false;
        }
    }

    QWidget* owner_;
};

}  // namespace

MakeResult RunMake(const MakeRequest& request, BuildFeedback& feedback, FileFaults* faults) {
    MakeResult result;
    HoldingFeedback holding(&feedback);
    // The tunnels chosen in the preview are those of this build, chosen in
    // the one reading of the track under its lock.
    const auto heard = [&request](TrackModel& model, const std::vector<SegmentPath>&) {
        if (request.flagsChosen) ApplyTunnelSelection(model, request.tunnelFlags);
        return Status::Ok();
    };
    const BuildRequestReport done = RunBuildRequest(request.build, holding, heard, faults);
    result.report = done.build;
    if (done.trackUnreadable)
        holding.ShowError("The track file could not be read again: " + done.readFailure, kErrorTitle);
    holding.HandTo(result);
    return result;
}

BackgroundMake::BackgroundMake(DialogLayer& dialogs, QWidget* owner, std::chrono::milliseconds progressDelay)
    : dialogs_(dialogs), owner_(owner), delay_(progressDelay) {}

MakeResult BackgroundMake::Run(const MakeRequest& request, FileFaults* faults) {
    running_ = true;
    cancel_ = false;
    DialogBuildFeedback progress(dialogs_, owner_, {}, delay_);
    progress_ = &progress;
    progress.OnCancel([this] { cancel_ = true; });
    const InputHeldBack heldBack(owner_);
    QEventLoop loop;
    // What the worker hands over is delivered to this object, on this
    // thread; whatever is still queued for it when Run ends goes with it.
    QObject gui;
    WorkerFeedback worker(gui, progress, cancel_, request.textureAnswer);
    MakeResult result;
    std::atomic<bool> done{false};
    std::thread build([&] {
        result = RunMake(request, worker, faults);
        done = true;
        QMetaObject::invokeMethod(&gui, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the program quits while the build runs (every
    // event loop ends then): the build is stopped, its questions answered
    // No, and waited for.
    if (!done) {
        cancel_ = true;
        worker.Abandon();
    }
    build.join();
    progress.Finish();
    progress_ = nullptr;
    running_ = false;
    return result;
}

void BackgroundMake::Cancel() {
    if (progress_ != nullptr) progress_->Cancel();
}

MakeResult RunUntracedMake(AppState& state, const TunnelSettings& settings) {
    MakeResult result;
    HoldingFeedback holding(nullptr);
    result.report = BuildTunnel(state, state.tunnelShape, settings, holding);
    holding.HandTo(result);
    return result;
}

}  // namespace ostravel
