#pragma once

#include "trackio/TrackModel.h"

namespace ostravel {

// How much tunnel a track holds: its tunnelled segments and the runs of
// consecutive tunnelled segments they form.
struct TunnelledSegments {
    int segments = 0;
    int runs = 0;
};

// Counted as the build counts them: a run does not wrap around the circuit
// from the last segment to the first, and a track of fewer than two segments
// cannot be traced and so has none to build.
TunnelledSegments CountTunnelledSegments(const TrackModel& model);

}  // namespace ostravel
