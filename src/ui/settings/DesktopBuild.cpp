// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/DesktopBuild.h"

#include "tunnel/LockedBuild.h"
#include "ui/settings/DialogBuildFeedback.h"
#include "ui/settings/OtherFormats.h"

namespace ostravel {

namespace {

// Shows the progress of a build as DialogBuildFeedback does, but holds its
// notices and errors back, so that the dialog can say them in one message
// together with what the build left written.
class HeldMessagesFeedback final : public BuildFeedback {
public:
    HeldMessagesFeedback(DialogLayer& dialogs, QWidget* owner) : progress_(dialogs, owner) {}

    void ShowNotice(const std::string& text, const std::string&) override { Hold(text, false); }
    void ShowError(const std::string& text, const std::string&) override { Hold(text, true); }
    // A question cannot wait for the end: it is asked at once.
    bool AskYesNo(const std::string& text, const std::string& title) override {
        return progress_.AskYesNo(text, title);
    }
    void Stage(const std::string& stage) override { progress_.Stage(stage); }
    void Progress(const std::string& stage, std::int64_t done, std::int64_t total) override {
        progress_.Progress(stage, done, total);
    }

    void Finish() { progress_.Finish(); }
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

    DialogBuildFeedback progress_;
    std::string text_;
    bool error_ = false;
};

}  // namespace

MakeResult RunMake(AppState& state, const MakeRequest& request, DialogLayer& dialogs, QWidget* owner) {
    MakeResult result;
    const TunnelSettings& settings = request.settings;
    // The other format's file is checked with the build's own (its files are
    // in the settings) and written from the track as it was built.
    TrackModel built;

    // The build runs under the track's lock, from the track as it is now on
    // disk with the flags of this build; a build that fails leaves the track
    // as it was read, for the next try.
    HeldMessagesFeedback feedback(dialogs, owner);
    result.report = BuildTunnelLocked(state, settings, feedback, kDesktopLockWait,
                                      [&request, &built](TrackModel& model) {
                                          if (request.flagsChosen) ApplyTunnelSelection(model, request.tunnelFlags);
                                          if (request.otherFormat) built = model;
                                      });
    feedback.Finish();
    feedback.HandTo(result);
    if (result.report.outcome == BuildOutcome::Built && request.otherFormat)
        result.otherWritten = WriteOtherFormat(request.otherPath, *request.otherFormat, state, built, settings);
    return result;
}

MakeResult RunUntracedMake(AppState& state, const TunnelSettings& settings, DialogLayer& dialogs, QWidget* owner) {
    MakeResult result;
    HeldMessagesFeedback feedback(dialogs, owner);
    result.report = BuildTunnel(state, settings, feedback);
    feedback.Finish();
    feedback.HandTo(result);
    return result;
}

}  // namespace ostravel
