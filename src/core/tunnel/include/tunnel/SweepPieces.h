#pragma once

// The build's sweep piece by piece, for the preview: the generator calls of
// BuildTunnelMesh in its order with the objects each makes there, and any
// one of them swept again coarser, for views in which its rings and its
// cross-section's nodes fall within a pixel.

#include <cstdint>
#include <optional>
#include <vector>

#include "mesh/MeshScene.h"
#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackModel.h"
#include "tunnel/SectionExtrusion.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

// One generator call of a build and its objects among BuildTunnelMesh's:
// objects firstObject .. firstObject + objects - 1, triangles in all.
struct SweepPiece {
    SectionCall call;
    std::int64_t firstObject = 0;
    std::int64_t objects = 0;
    std::int64_t triangles = 0;
};

// The pieces of the build of these inputs, in its order (the same plan
// BuildTunnelMesh sweeps; calls that make no object are left out), and what
// it tunnels.
struct SweepPieces {
    std::vector<SweepPiece> pieces;
    int tunnelledSegments = 0;
    int tunnelledRuns = 0;  // runs of consecutive tunnelled segments
};
SweepPieces PlanSweepPieces(const TunnelShape& shape, const TrackModel& model,
                            const std::vector<SegmentPath>& segmentPaths, const TunnelSettings& settings);

// Empties the scene and adds a build's two materials: the outer wall's
// colours and, for the inner wall seen from the track, half of them, with
// the textures by file name; outer and inner are their indexes.
void StartTunnelScene(MeshScene& scene, const TunnelSettings& settings, std::int16_t& outer, std::int16_t& inner);

// Whether a build of these settings gives its walls smoothing groups or
// mapping coordinates (made from every frame of the track).
bool NeedsSectionLooks(const TunnelSettings& settings);

// The smoothing groups and mapping coordinates a build of these settings
// gives its walls, or nothing when it gives neither (the plain sweep).
std::optional<SectionLooks> SectionLooksFor(const TunnelSettings& settings, const TunnelShape& shape,
                                            const std::vector<SegmentPath>& segmentPaths, std::int32_t segmentCount);

// How much coarser a piece is swept: every ringFactor-th of the build's
// rings (the closing ring on the next segment kept), and only the
// cross-section's nodes listed, in ring order.
struct CoarserSweep {
    std::int32_t ringFactor = 1;
    std::vector<std::int32_t> nodes;
};

// The piece swept coarser into scene (reset first; its materials are left
// empty, the objects take the build's material indexes). The kept nodes get
// the smoothing groups and mapping coordinates of looks (the build's, from
// SectionLooksFor) at those nodes, so that the surface shades and maps as
// the build's does.
void SweepPieceCoarser(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                       const TunnelSettings& settings, const SectionLooks* looks, const SweepPiece& piece,
                       const CoarserSweep& coarser);

}  // namespace ostravel
