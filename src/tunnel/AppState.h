#pragma once

#include <string>
#include <vector>

#include "shape/ShapeView.h"
#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackModel.h"
#include "mesh/MeshScene.h"

namespace ostravel {

// The program-wide single instances, owned by one application object and
// passed by reference to the operations that work on them.
struct AppState {
    TrackModel trackModel;
    std::vector<SegmentPath> segmentPaths;
    MeshScene meshScene;
    TunnelShape tunnelShape;
    ShapeView shapeView;
    std::string currentTrackPath;
    bool trackLoaded = false;
    // Whether segmentPaths belong to the current track, and if not, why.
    bool trackTraced = false;
    std::string traceFailure;
};

// The track command's first half: reads the track file at path and traces it.
// A failed read returns false with the reason, leaves currentTrackPath as it
// was and sets trackLoaded false (the model may have been cleared, so the old
// paths are dropped as well). A successful read makes path the
// currentTrackPath, traces the track (trackTraced and traceFailure tell how
// that went; segmentPaths is empty when it failed), sets trackLoaded and
// returns true, also for a track that cannot be traced: the build then says
// why there is nothing to build.
bool OpenTrackForBuild(AppState& state, const std::string& path, std::string* reason = nullptr);

}  // namespace ostravel
