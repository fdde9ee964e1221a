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
// and flushes it at the end; every face in smoothing group 0.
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

// How a build dresses its mesh beyond the plain sweep: smoothing groups and
// mapping coordinates, worked out once per build from the cross-section and
// the traced paths. A sweep without it keeps every face in group 0 and
// carries no mapping coordinates.
struct SectionLooks {
    // The smoothing group of every face of edge m (node m to node m + 1, the
    // last edge back to node 0) of the outer and of the inner skin; empty:
    // group 0.
    std::vector<std::uint32_t> outerGroups, innerGroups;
    // The caps' group, a bit no skin group uses (0 without smoothing); the
    // faces of each facing that only double-sided walls add take
    // OppositeSmoothingGroup of these.
    std::uint32_t capGroup = 0;
    // Mapping coordinates: the skins' U runs along the ring's perimeter and V
    // along the traced track, the caps take the cross-section's x and y.
    bool mapping = false;
    // U at node m of the outer and the inner ring, N + 1 values: the last,
    // the whole perimeter, is node 0 again where the last edge ends (the
    // seam).
    std::vector<float> outerU, innerU;
    // The traced length of the track before each segment, segmentCount + 1
    // values (the last: the whole track), in track units.
    std::vector<double> segmentStart;
    double scaleU = 1.0, scaleV = 1.0;  // track units per repeat
};

// The smoothing groups of the edges of a closed ring of points (edge m from
// point m to point m + 1): two neighbouring edges whose directions in the x-y
// plane differ by less than angleDegrees are smooth there, a sharper corner
// is a crease. Faces across a smooth corner share a bit, faces across a
// crease none. Each run of edges joined by smooth corners gets one bit, the
// lowest that no run touching it at a crease (or at a point of the same
// place) has, from bits 0 to 14 (the opposite facing of a double-sided wall
// takes the same bits 15 higher, the caps bits 30 and 31); a run that finds
// none free keeps group 0. A ring with no crease is one group; a ring with one
// crease, whose run meets itself there, has its first part in bit 0, its
// last in bit 1 and the edge between them in both. A zero-length edge goes
// with the edge before it. Two edges running exactly back (the two-node
// wall) always meet at a crease, whatever the angle.
std::vector<std::uint32_t> EdgeSmoothingGroups(const std::vector<Vector3D>& ring, double angleDegrees);

inline constexpr int kSkinSmoothingBits = 15;
inline constexpr std::uint32_t kCapSmoothingGroup = 1u << 31;
// The group of the faces a double-sided wall adds facing the other way:
// faces back to back at one place never share a bit.
constexpr std::uint32_t OppositeSmoothingGroup(std::uint32_t group) {
    return group == kCapSmoothingGroup ? 1u << 30 : group << kSkinSmoothingBits;
}

// The looks of a build: smoothing groups when smooth, mapping coordinates
// when mapping (scales in track units per repeat, each > 0).
SectionLooks MakeSectionLooks(const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                              std::int32_t segmentCount, bool smooth, double smoothAngleDegrees, bool mapping,
                              double scaleU, double scaleV);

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
    const SectionLooks* looks = nullptr;  // none: every face in group 0, no mapping
};

// Whether the objects of the sweep carry mapping coordinates.
inline bool SweepMaps(const SweepInput& input) { return input.looks && input.looks->mapping; }

// Begins the open object of a call (or of one of its objects): the section
// name and the material, with mapping (welded by coordinate as well as
// position) when the sweep maps.
void BeginSectionObject(MeshScene& scene, const SweepInput& input, std::int16_t materialIndex);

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
