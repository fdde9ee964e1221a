// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Make"'s build as the settings dialog runs it, kept apart from the
// dialog's controls: the one build request the command-line tool fills too,
// with the tunnel flags of this build, run on a worker thread while the
// dialogs stay responsive, with its progress and a Cancel button over the
// dialog. What the build says is held back, so that the dialog can say it in
// one message of its own words together with what was written.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "fileio/FileFaults.h"
#include "tunnel/BuildRequest.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSelection.h"
#include "ui/dialogs/DialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/settings/DialogBuildFeedback.h"

class QWidget;

namespace ostravel {

struct MakeRequest {
    BuildRequest build;        // the track, the .3ds, the other format, the shape and its file, the settings
    bool flagsChosen = false;  // the preview changed which segments are tunnelled
    SegmentSelection tunnelFlags;
    // The user's answer to "Replace Texture?", asked before the build: the
    // build asks no one again.
    std::optional<bool> textureAnswer;
};

struct MakeResult {
    BuildReport report;
    // What the build said (notices and errors), in its own words.
    std::string said;
    bool saidError = false;
};

// Runs a Make on the calling thread: the request with the tunnel flags of
// this build chosen in the one reading of the track. What the build says is
// held in the result; progress, questions and Cancel go to feedback.
MakeResult RunMake(const MakeRequest& request, BuildFeedback& feedback, FileFaults* faults = nullptr);

// Runs Makes on a worker thread, one at a time, over owner: Run starts the
// build and waits for it in an event loop of its own, so that the windows
// keep repainting and the progress dialog (after DialogBuildFeedback's
// delay) can be moved and its Cancel pressed; meanwhile owner's window and
// the windows it owns that are no dialogs take no input, as under a modal
// dialog. The build's stages and progress are handed to the progress
// dialog, and a question the build asks is asked on this thread while the
// build waits for the answer.
class BackgroundMake {
public:
    BackgroundMake(DialogLayer& dialogs, QWidget* owner,
                   std::chrono::milliseconds progressDelay = DialogBuildFeedback::kProgressDelay);

    // faults, when given, makes chosen steps of the writes fail (for tests);
    // it is called on the worker thread.
    MakeResult Run(const MakeRequest& request, FileFaults* faults = nullptr);
    // While Run runs: asks the build to stop, as the progress's Cancel does.
    void Cancel();
    bool Running() const { return running_; }
    void SetProgressDelay(std::chrono::milliseconds delay) { delay_ = delay; }

private:
    DialogLayer& dialogs_;
    QWidget* owner_;
    std::chrono::milliseconds delay_;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    DialogBuildFeedback* progress_ = nullptr;  // while Run runs
};

// The build of a Make over a track that cannot be traced: it stops at once
// and says why; nothing is changed.
MakeResult RunUntracedMake(AppState& state, const TunnelSettings& settings);

}  // namespace ostravel
