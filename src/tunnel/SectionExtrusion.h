#pragma once

#include <cstdint>
#include <vector>

#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "mesh/MeshScene.h"

namespace ostravel {

// The four generators that sweep the cross-section along one traced segment
// and hand the triangles to the mesh builder. Each opens one mesh object
// (kSectionBaseName, the given material, no mapping, the name counter kept)
// and flushes it at the end.
//
// For a cross-section whose nodes run counter-clockwise seen looking forward
// along the track, the outer skin faces away from the track, the inner skin
// faces it, the entrance cap faces backwards and the exit cap forwards;
// doubleSided adds the opposite facing everywhere.
//
// segmentPaths must hold the traced paths of the current track (every path
// with at least one sample); a segment index outside them emits nothing.

inline constexpr const char* kSectionBaseName = "SEGT";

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

// ---------------------------------------------------------------------------
// The same generators as calls that a build lists and can share out: each
// call emits its triangles in one fixed order, so the objects it makes
// begin at every kMaxFacesPerObject-th triangle of that order, and each of
// them can be made on its own, from a freshly begun object, by emitting just
// its triangles.

enum class SectionPart : std::uint8_t { OuterSkin, InnerSkin, EntranceCap, ExitCap };

// One generator call of a build.
struct SectionCall {
    SectionPart part = SectionPart::OuterSkin;
    std::int32_t segmentIndex = 0;
    std::int16_t materialIndex = 0;
};

// What every call of one build sweeps along: the cross-section, the traced
// paths of the track's segmentCount segments, the detail step and the
// facing.
struct SweepInput {
    const TunnelShape& shape;
    const std::vector<SegmentPath>& segmentPaths;
    std::int32_t segmentCount;
    std::int32_t detailStep;
    bool doubleSided;
};

// Whether the call opens an object at all: its segment (and for a skin the
// next one) has a traced path.
bool SectionOpensObject(const SweepInput& input, const SectionCall& call);

// The number of triangles the call emits (0 when it opens no object): for a
// skin 2 N (floor((samples - 1) / detailStep) + 1), for a cap 2 N, both
// doubled when double-sided.
std::int64_t SectionTriangleCount(const SweepInput& input, const SectionCall& call);

// Emits the triangles first .. first + count - 1 of the call's order into
// the open object of scene, one AddTriangle each (so the object is flushed
// when it reaches the face limit). first + count must not pass the call's
// triangle count.
void EmitSectionTriangles(MeshScene& scene, const SweepInput& input, const SectionCall& call, std::int64_t first,
                          std::int64_t count);

// The whole call, as the four generators above make it: begins the object,
// emits every triangle and flushes.
void BuildSection(MeshScene& scene, const SweepInput& input, const SectionCall& call);

}  // namespace ostravel
