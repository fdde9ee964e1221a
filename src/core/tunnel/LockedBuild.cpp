/*
 * Builds the tunnel of the loaded track while holding the track file's lock. Once the lock is held
 * the track is read again, so the build starts from what is on disk and not from an older model;
 * prepare may then change the model before BuildTunnel runs. The lock is kept until the function
 * returns.
 */
#include "tunnel/LockedBuild.h"

#include <utility>

#include "fileio/TrackLock.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/OpenTrack.h"

namespace ostravel {

BuildReport BuildTunnelLocked(AppState& state, const TunnelSettings& settings, BuildFeedback& feedback,
                              std::chrono::milliseconds wait, const PrepareTrack& prepare, FileFaults* faults) {
    BuildReport report;
    if (!state.trackLoaded) return report;
    TrackLock lock;
    const Status locked =
        lock.Acquire(FilesOfBuild(state, settings).track, wait, [&feedback] { feedback.Stage(kStageWaiting); });
    if (!locked) {
        report.outcome = lock.busy() ? BuildOutcome::TrackBusy : BuildOutcome::TrackWriteFailed;
        report.error = "The track file could not be written: " + locked.reason;
        feedback.ShowError(report.error, kErrorTitle);
        return report;
    }
    const std::string path = state.currentTrackPath;
    if (Status read = OpenTrackForBuild(state, path); !read) {
        report.outcome = BuildOutcome::NotLoaded;
        report.error = "The track file could not be read again: " + read.reason;
        feedback.ShowError(report.error, kErrorTitle);
        return report;
    }
    // Copied after the read and before prepare, so a build that does not succeed leaves the model
    // as it was read.
    TrackModel asRead = state.trackModel;
    if (prepare) prepare(state.trackModel);
    report = BuildTunnel(state, settings, feedback, faults);
    if (report.outcome != BuildOutcome::Built) state.trackModel = std::move(asRead);
    return report;
}

}  // namespace ostravel
