#include "tunnel/OpenTrack.h"

#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"

namespace ostravel {

Status OpenTrackForBuild(TrackForBuild& state, const std::string& path) {
    if (Status read = ReadTrackFile(state.trackModel, path); !read) {
        // The model may have been cleared: the old paths are no longer its own.
        state.trackLoaded = false;
        state.trackTraced = false;
        state.segmentPaths.clear();
        state.traceFailure.clear();
        return read;
    }
    state.currentTrackPath = path;
    const Status traced = TraceTrack(state.segmentPaths, state.trackModel);
    state.trackTraced = traced.ok;
    state.traceFailure = traced.reason;
    state.trackLoaded = true;
    return Status::Ok();
}

}  // namespace ostravel
