/*
 * Moves the application state to another track by reading it and then tracing it, keeping the
 * model, paths and flags in agreement on each way out.
 */
#include "tunnel/OpenTrack.h"

#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"

namespace ostravel {

bool OpenTrackForBuild(AppState& state, const std::string& path, std::string* reason) {
    std::string why;
    if (!ReadTrackFile(state.trackModel, path, &why)) {
        // The model may have been cleared: the old paths are no longer its own.
        state.trackLoaded = false;
        state.trackTraced = false;
        state.segmentPaths.clear();
        state.traceFailure.clear();
        if (reason) *reason = why;
        return false;
    }
    state.currentTrackPath = path;
    std::string traceWhy;
    state.trackTraced = TraceTrack(state.trackModel, state.segmentPaths, &traceWhy);
    if (state.trackTraced) {
        state.traceFailure.clear();
    } else {
        // Drops whatever a failed trace left in the list, so no paths stand beside a false
        // trackTraced.
        state.segmentPaths.clear();
        state.traceFailure = traceWhy;
    }
    state.trackLoaded = true;
    return true;
}

}  // namespace ostravel
