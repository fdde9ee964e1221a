#pragma once

#include <cstdint>
#include <vector>

#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "mesh/MeshScene.h"

namespace ostravel {

// The four generators that sweep the cross-section along one traced segment
// and hand the triangles to the mesh builder. Each opens one mesh object
// ("SEGT", the given material, no mapping, the name counter kept) and flushes
// it at the end.
//
// For a cross-section whose nodes run counter-clockwise seen looking forward
// along the track, the outer skin faces away from the track, the inner skin
// faces it, the entrance cap faces backwards and the exit cap forwards;
// doubleSided adds the opposite facing everywhere.
//
// segmentPaths must hold the traced paths of the current track (every path
// with at least one sample); a segment index outside them emits nothing.

// The outer wall (every node's outside point) along segment segmentIndex,
// every detailStep-th sample, closed on sample 0 of the next segment (segment
// 0 after the last).
void BuildOuterSkin(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                    std::int32_t segmentCount, std::int32_t segmentIndex, std::int16_t materialIndex,
                    std::int32_t detailStep, bool doubleSided);

// The inner wall (every node's inside point), swept as the outer skin.
void BuildInnerSkin(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                    std::int32_t segmentCount, std::int32_t segmentIndex, std::int16_t materialIndex,
                    std::int32_t detailStep, bool doubleSided);

// The ring between inside and outside points at sample 0 of segmentIndex,
// where a tunnel begins.
void BuildEntranceCap(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                      std::int32_t segmentIndex, std::int16_t materialIndex, bool doubleSided);

// The same ring where a tunnel ends (sample 0 of the segment after the run).
void BuildExitCap(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                  std::int32_t segmentIndex, std::int16_t materialIndex, bool doubleSided);

}  // namespace ostravel
