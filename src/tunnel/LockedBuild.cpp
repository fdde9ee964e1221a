/*
 * Runs a build while holding a lock on the track file it will write. After the lock is taken the
 * track is read and traced again, so that the build starts from what the file holds now and not
 * from what it held before the wait.
 */
#include "tunnel/LockedBuild.h"

#include "fileio/TrackLock.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/OpenTrack.h"

namespace ostravel {

BuildReport BuildTunnelLocked(AppState& state, const TunnelSettings& settings, BuildFeedback& feedback,
                              std::chrono::milliseconds wait, FileFaults* faults) {
    BuildReport report;
    if (!state.trackLoaded) return report;
    // A build that writes nothing needs no lock: a track without a tunnelled
    // segment only gets the notice.
    if (!HasTunnelledSegment(state.trackModel)) return BuildTunnel(state, settings, feedback, faults);
    TrackLock lock;
    const Status locked =
        lock.Acquire(FilesOfBuild(state, settings).track, wait, [&feedback] { feedback.Stage(kStageWaiting); });
    if (!locked) {
        report.outcome = lock.busy() ? BuildOutcome::TrackBusy : BuildOutcome::TrackWriteFailed;
        report.error = "The track file could not be written: " + locked.reason;
        feedback.ShowError(report.error, kErrorTitle);
        return report;
    }
    // A copy, because OpenTrackForBuild assigns to currentTrackPath while still holding its path
    // by reference.
    const std::string path = state.currentTrackPath;
    // This replaces the model in memory, so changes not yet written to the file are lost.
    if (Status read = OpenTrackForBuild(state, path); !read) {
        report.outcome = BuildOutcome::NotLoaded;
        report.error = "The track file could not be read again: " + read.reason;
        feedback.ShowError(report.error, kErrorTitle);
        return report;
    }
    return BuildTunnel(state, settings, feedback, faults);
}

}  // namespace ostravel
