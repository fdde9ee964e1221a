/*
 * Counts a track's tunnelled segments and their runs in one pass over the model's own flags,
 * starting a run at each flagged segment that does not follow another flagged one.
 */
#include "tunnel/TunnelledSegments.h"

#include <cstddef>

namespace ostravel {

TunnelledSegments CountTunnelledSegments(const TrackModel& model) {
    TunnelledSegments counts;
    const std::int32_t segmentCount = SegmentsOf(model);
    if (segmentCount < 2) return counts;
    bool inTunnel = false;
    for (std::int32_t i = 0; i < segmentCount; ++i) {
        const bool tunnelled = model.segments[static_cast<std::size_t>(i)].tunnel;
        if (tunnelled) {
            ++counts.segments;
            if (!inTunnel) ++counts.runs;
        }
        inTunnel = tunnelled;
    }
    return counts;
}

}  // namespace ostravel
