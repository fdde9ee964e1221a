#pragma once

#include <string>
#include <vector>

#include "fileio/Status.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// A track as a build takes it: the model read from its file, that model's
// trace, and where it was read from.
struct TrackForBuild {
    TrackModel trackModel;
    std::vector<SegmentPath> segmentPaths;
    std::string currentTrackPath;
    bool trackLoaded = false;
    // Whether segmentPaths belong to trackModel, and if not, why.
    bool trackTraced = false;
    std::string traceFailure;
};

// The track command's first half: reads the track file at path and traces it.
// A failed read fails with the reader's reason, leaves currentTrackPath as it
// was and sets trackLoaded false (the model may have been cleared, so the old
// paths are dropped as well). A successful read makes path the
// currentTrackPath, traces the track (trackTraced and traceFailure tell how
// that went; segmentPaths is empty when it failed), sets trackLoaded and
// succeeds, also for a track that cannot be traced: the build then says why
// there is nothing to build.
Status OpenTrackForBuild(TrackForBuild& track, const std::string& path);

}  // namespace ostravel
