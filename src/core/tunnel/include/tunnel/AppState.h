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

}  // namespace ostravel
