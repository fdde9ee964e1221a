#include "tunnel/SectionExtrusion.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>
#include <utility>

#include "geometry/Matrix3D.h"
#include "mesh/ExactPoint.h"
#include "mesh/MeshBuilder.h"
#include "mesh/SweepWeld.h"

namespace ostravel {

namespace {

constexpr MapCoord kNoMapping{};

using NodePoint = Vector3D ShapeNode::*;

// ring[m] = the chosen point of node m placed by transform. ring is sized by
// the caller, so no ring allocates.
void PlaceRing(const Matrix4& transform, const std::vector<ShapeNode>& nodes, NodePoint point,
               std::vector<Vector3D>& ring) {
    for (std::size_t m = 0; m < nodes.size(); ++m) ring[m] = MatrixTransformPoint(transform, nodes[m].*point);
}

// A placed ring and, per point, the vertex it welded to so far. With
// mapping the ring has one point more: node 0 again, with the U of the whole
// perimeter, where the last edge ends (the seam keeps its own vertices).
struct Ring {
    std::vector<Vector3D> points;
    std::vector<MapCoord> coords;  // only with mapping
    std::vector<RememberedCorner> corners;
    std::size_t wrap = 0;  // where the last edge ends: 0, or n with mapping
    Ring(std::size_t n, bool mapping)
        : points(n + (mapping && n > 0)), coords(mapping ? points.size() : 0), corners(points.size()),
          wrap(mapping && n > 0 ? n : 0) {}
    void Place(const Matrix4& transform, const std::vector<ShapeNode>& nodes, NodePoint point) {
        PlaceRing(transform, nodes, point, points);
        if (wrap != 0) points[wrap] = points[0];
        std::fill(corners.begin(), corners.end(), RememberedCorner{});
    }
    // The coordinates of a ring at traced length v (already scaled).
    void Map(const std::vector<float>& u, float v) {
        for (std::size_t m = 0; m < coords.size(); ++m) coords[m] = {u[m], v};
    }
};

// kMapped: the rings carry mapping coordinates (decided once per skin, so
// that the plain sweep's inner loop stays as it was).
template <bool kMapped>
inline void Triangle(MeshScene& scene, Ring& r1, std::size_t k1, Ring& r2, std::size_t k2, Ring& r3, std::size_t k3) {
    if constexpr (kMapped) {
        AddTriangleRemembering(scene, r1.points[k1], r2.points[k2], r3.points[k3], r1.coords[k1], r2.coords[k2],
                               r3.coords[k3], r1.corners[k1], r2.corners[k2], r3.corners[k3]);
        return;
    }
    AddTriangleRemembering(scene, r1.points[k1], r2.points[k2], r3.points[k3], r1.corners[k1], r2.corners[k2],
                           r3.corners[k3]);
}

// The triangles a node m (joined to m2) can emit, and in which order each
// part emits them per node. For a skin, between the earlier ring B and the
// later ring A:
//   0: (B[m], A[m], A[m2])    1: (A[m2], B[m2], B[m])
//   2: (B[m2], A[m2], A[m])   3: (A[m], B[m], B[m2])
// The outer skin faces with 0 and 1, the inner with 2 and 3; double-sided,
// both emit all four in this order. For a cap, with I the inside and O the
// outside points:
//   0: (I[m], O[m], O[m2])    1: (O[m2], I[m2], I[m])
//   2: (I[m], I[m2], O[m2])   3: (O[m2], O[m], I[m])
// The entrance cap faces with 0 and 1, the exit cap with 2 and 3;
// double-sided, both emit 2, 3, 0, 1.
struct NodeOrder {
    int triangles[4];
    int count;
};

NodeOrder OrderOf(SectionPart part, bool doubleSided) {
    switch (part) {
        case SectionPart::OuterSkin: return doubleSided ? NodeOrder{{0, 1, 2, 3}, 4} : NodeOrder{{0, 1}, 2};
        case SectionPart::InnerSkin: return doubleSided ? NodeOrder{{0, 1, 2, 3}, 4} : NodeOrder{{2, 3}, 2};
        case SectionPart::EntranceCap: return doubleSided ? NodeOrder{{2, 3, 0, 1}, 4} : NodeOrder{{0, 1}, 2};
        case SectionPart::ExitCap: return doubleSided ? NodeOrder{{2, 3, 0, 1}, 4} : NodeOrder{{2, 3}, 2};
    }
    return {{}, 0};
}

bool IsSkin(SectionPart part) { return part == SectionPart::OuterSkin || part == SectionPart::InnerSkin; }

// Whether triangle `which` of a node faces the other way from the part's own
// facing (one that only double-sided faces add).
bool Opposite(SectionPart part, int which) {
    const bool first = which < 2;  // triangles 0 and 1
    return part == SectionPart::OuterSkin || part == SectionPart::EntranceCap ? !first : first;
}

// The smoothing group of a face: the opposite facing of a double-sided wall
// keeps groups of its own, as faces back to back at one place must not shade
// as one.
std::uint32_t GroupOf(std::uint32_t group, bool opposite) { return opposite ? OppositeSmoothingGroup(group) : group; }

template <bool kMapped>
void SkinTriangle(MeshScene& scene, int which, Ring& b, Ring& a, std::size_t m, std::size_t m2) {
    switch (which) {
        case 0: Triangle<kMapped>(scene, b, m, a, m, a, m2); break;
        case 1: Triangle<kMapped>(scene, a, m2, b, m2, b, m); break;
        case 2: Triangle<kMapped>(scene, b, m2, a, m2, a, m); break;
        default: Triangle<kMapped>(scene, a, m, b, m, b, m2); break;
    }
}

// The whole triangles of nodes from .. to - 1 of the band between b and a,
// in the part's order (the same as SkinTriangle node by node, spelt out for
// the long runs of whole nodes that make up almost every band). groups, when
// given, holds each edge's smoothing group.
template <bool kMapped>
void JoinNodes(MeshScene& scene, SectionPart part, bool doubleSided, Ring& b, Ring& a, std::size_t from,
               std::size_t to, const std::uint32_t* groups) {
    const std::size_t n = a.points.size() - (a.wrap != 0);
    const bool outer = part == SectionPart::OuterSkin;
    for (std::size_t m = from; m < to; ++m) {
        const std::size_t m2 = m + 1 == n ? a.wrap : m + 1;
        if (outer || doubleSided) {
            if (groups) SetSmoothingGroup(scene, GroupOf(groups[m], !outer));
            Triangle<kMapped>(scene, b, m, a, m, a, m2);
            Triangle<kMapped>(scene, a, m2, b, m2, b, m);
        }
        if (!outer || doubleSided) {
            if (groups) SetSmoothingGroup(scene, GroupOf(groups[m], outer));
            Triangle<kMapped>(scene, b, m2, a, m2, a, m);
            Triangle<kMapped>(scene, a, m, b, m, b, m2);
        }
    }
}

// A cap's corners: the placed point and, with mapping, its coordinate.
struct CapRing {
    std::vector<Vector3D> points;
    std::vector<MapCoord> coords;  // (0, 0) each without mapping
};

void CapTriangle(MeshScene& scene, int which, const CapRing& in, const CapRing& o, std::size_t m, std::size_t m2) {
    const auto emit = [&scene](const CapRing& r1, std::size_t k1, const CapRing& r2, std::size_t k2,
                               const CapRing& r3, std::size_t k3) {
        AddTriangle(scene, r1.points[k1], r2.points[k2], r3.points[k3], r1.coords[k1], r2.coords[k2], r3.coords[k3]);
    };
    switch (which) {
        case 0: emit(in, m, o, m, o, m2); break;
        case 1: emit(o, m2, in, m2, in, m); break;
        case 2: emit(in, m, in, m2, o, m2); break;
        default: emit(o, m2, o, m, in, m); break;
    }
}

// The samples a path really holds (its count and its list agree for every
// traced path; the smaller one is taken so that no read goes past the list).
std::int32_t SampleCountOf(const SegmentPath& path) {
    const std::int64_t held = std::min<std::int64_t>(path.sampleCount, static_cast<std::int64_t>(path.samples.size()));
    return held > 0 ? static_cast<std::int32_t>(held) : 0;
}

bool HasPath(const std::vector<SegmentPath>& segmentPaths, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < segmentPaths.size() &&
           SampleCountOf(segmentPaths[static_cast<std::size_t>(index)]) > 0;
}

std::int32_t NextSegment(const SweepInput& input, std::int32_t segmentIndex) {
    return segmentIndex + 1 >= input.segmentCount ? 0 : segmentIndex + 1;
}

// The rings of a skin, 0 .. Bands(): ring r < Bands() is the one at sample
// r * step of the segment, ring Bands() the next segment's first ring, on
// which the skin closes (tunnelled or not), so that it reaches exactly this
// segment's end node. The last sample is skipped when the step does not
// divide the samples, and the last ring used is joined straight to the next
// segment's first ring. Band r joins ring r to ring r + 1.
struct SkinRings {
    const SegmentPath& path;
    const SegmentPath& next;
    std::int64_t step;

    SkinRings(const SweepInput& input, std::int32_t segmentIndex)
        : path(input.segmentPaths[static_cast<std::size_t>(segmentIndex)]),
          next(input.segmentPaths[static_cast<std::size_t>(NextSegment(input, segmentIndex))]),
          step(std::max<std::int32_t>(input.detailStep, 1)) {}
    std::int64_t Bands() const { return (SampleCountOf(path) - 1) / step + 1; }
    const Matrix4& Transform(std::int64_t ring) const {
        return ring < Bands() ? path.samples[static_cast<std::size_t>(ring * step)].transform
                              : next.samples[0].transform;
    }
    // The traced length of the track at a ring, as a scaled V: the length
    // before the segment plus the distance within it, or, for the closing
    // ring, the length before the next segment (the whole track after the
    // last segment, so that V keeps growing to the end of the lap).
    float V(const SectionLooks& looks, std::int32_t segmentIndex, std::int64_t ring) const {
        const auto i = static_cast<std::size_t>(segmentIndex);
        if (i + 1 >= looks.segmentStart.size()) return 0.0f;  // looks made for another track
        const double along = ring < Bands()
                                 ? looks.segmentStart[i] + path.samples[static_cast<std::size_t>(ring * step)].distance
                                 : looks.segmentStart[i + 1];
        return static_cast<float>(along / looks.scaleV);
    }
};

void EmitSkin(MeshScene& scene, const SweepInput& input, const SectionCall& call, std::int64_t first,
              std::int64_t count) {
    const std::vector<ShapeNode>& nodes = input.shape.nodeRing;
    const std::size_t n = nodes.size();
    const bool outer = call.part == SectionPart::OuterSkin;
    const NodePoint point = outer ? &ShapeNode::outsidePoint : &ShapeNode::insidePoint;
    const NodeOrder order = OrderOf(call.part, input.doubleSided);
    const std::int64_t perBand = static_cast<std::int64_t>(n) * order.count;
    const SkinRings rings(input, call.segmentIndex);
    const SectionLooks* looks = input.looks;
    const bool mapping = SweepMaps(input);
    const std::vector<std::uint32_t>* groupList = looks ? (outer ? &looks->outerGroups : &looks->innerGroups) : nullptr;
    const std::uint32_t* groups = groupList && groupList->size() == n ? groupList->data() : nullptr;
    const std::vector<float>* u = mapping ? (outer ? &looks->outerU : &looks->innerU) : nullptr;
    const auto place = [&](Ring& ring, std::int64_t at) {
        ring.Place(rings.Transform(at), nodes, point);
        if (u) ring.Map(*u, rings.V(*looks, call.segmentIndex, at));
    };

    std::int64_t band = first / perBand;
    std::size_t m = static_cast<std::size_t>(first % perBand / order.count);
    int j = static_cast<int>(first % order.count);
    Ring b(n, mapping), a(n, mapping);
    place(b, band);
    place(a, band + 1);
    for (std::int64_t left = count; left > 0;) {
        if (m == n) {
            // On to the next band: the ring just joined becomes the earlier one.
            m = 0;
            ++band;
            std::swap(a, b);
            place(a, band + 1);
        }
        if (j == 0 && left >= order.count) {
            const auto whole = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n - m),
                                                                               left / order.count));
            if (mapping) {
                JoinNodes<true>(scene, call.part, input.doubleSided, b, a, m, m + whole, groups);
            } else {
                JoinNodes<false>(scene, call.part, input.doubleSided, b, a, m, m + whole, groups);
            }
            m += whole;
            left -= static_cast<std::int64_t>(whole) * order.count;
        } else {
            // Part of a node's triangles, where a stretch begins or ends.
            const std::size_t m2 = m + 1 == n ? a.wrap : m + 1;
            for (; j < order.count && left > 0; ++j, --left) {
                const int which = order.triangles[j];
                if (groups) SetSmoothingGroup(scene, GroupOf(groups[m], Opposite(call.part, which)));
                if (mapping) {
                    SkinTriangle<true>(scene, which, b, a, m, m2);
                } else {
                    SkinTriangle<false>(scene, which, b, a, m, m2);
                }
            }
            if (j == order.count) {
                j = 0;
                ++m;
            }
        }
    }
}

void EmitCap(MeshScene& scene, const SweepInput& input, const SectionCall& call, std::int64_t first,
             std::int64_t count) {
    const std::vector<ShapeNode>& nodes = input.shape.nodeRing;
    const std::size_t n = nodes.size();
    const NodeOrder order = OrderOf(call.part, input.doubleSided);
    const Matrix4& w = input.segmentPaths[static_cast<std::size_t>(call.segmentIndex)].samples[0].transform;
    CapRing o{std::vector<Vector3D>(n), std::vector<MapCoord>(n, kNoMapping)};
    CapRing in{std::vector<Vector3D>(n), std::vector<MapCoord>(n, kNoMapping)};
    PlaceRing(w, nodes, &ShapeNode::outsidePoint, o.points);
    PlaceRing(w, nodes, &ShapeNode::insidePoint, in.points);
    if (SweepMaps(input)) {
        // Planar coordinates: the cross-section's own x and y.
        const SectionLooks& looks = *input.looks;
        const auto planar = [&looks](const Vector3D& p) {
            return MapCoord{static_cast<float>(p.x / looks.scaleU), static_cast<float>(p.y / looks.scaleV)};
        };
        for (std::size_t m = 0; m < n; ++m) {
            o.coords[m] = planar(nodes[m].outsidePoint);
            in.coords[m] = planar(nodes[m].insidePoint);
        }
    }
    const SectionLooks* looks = input.looks;

    std::size_t m = static_cast<std::size_t>(first / order.count);
    int j = static_cast<int>(first % order.count);
    for (std::int64_t left = count; left > 0; ++m, j = 0) {
        const std::size_t m2 = m + 1 == n ? 0 : m + 1;
        for (; j < order.count && left > 0; ++j, --left) {
            const int which = order.triangles[j];
            if (looks) SetSmoothingGroup(scene, GroupOf(looks->capGroup, Opposite(call.part, which)));
            CapTriangle(scene, which, in, o, m, m2);
        }
    }
}

}  // namespace

void BeginSectionObject(MeshScene& scene, const SweepInput& input, std::int16_t materialIndex) {
    const bool mapping = SweepMaps(input);
    BeginMeshObject(scene, kSectionBaseName, materialIndex, mapping, true);
    if (mapping) SetWeldByMapping(scene, true);
}

bool SectionOpensObject(const SweepInput& input, const SectionCall& call) {
    if (!HasPath(input.segmentPaths, call.segmentIndex)) return false;
    return !IsSkin(call.part) || HasPath(input.segmentPaths, NextSegment(input, call.segmentIndex));
}

std::int64_t SectionTriangleCount(const SweepInput& input, const SectionCall& call) {
    if (!SectionOpensObject(input, call)) return 0;
    const auto perRing =
        static_cast<std::int64_t>(input.shape.nodeRing.size()) * OrderOf(call.part, input.doubleSided).count;
    return IsSkin(call.part) ? perRing * SkinRings(input, call.segmentIndex).Bands() : perRing;
}

void EmitSectionTriangles(MeshScene& scene, const SweepInput& input, const SectionCall& call, std::int64_t first,
                          std::int64_t count) {
    assert(first >= 0 && count >= 0 && first + count <= SectionTriangleCount(input, call));
    if (count <= 0) return;
    if (IsSkin(call.part)) {
        EmitSkin(scene, input, call, first, count);
    } else {
        EmitCap(scene, input, call, first, count);
    }
}

void BuildSection(MeshScene& scene, const SweepInput& input, const SectionCall& call) {
    if (!SectionOpensObject(input, call)) return;
    BeginSectionObject(scene, input, call.materialIndex);
    EmitSectionTriangles(scene, input, call, 0, SectionTriangleCount(input, call));
    FlushMeshObject(scene);
}

void BuildOuterSkin(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                    std::int32_t segmentCount, std::int32_t segmentIndex, std::int16_t materialIndex,
                    std::int32_t detailStep, bool doubleSided) {
    BuildSection(scene, {shape, segmentPaths, segmentCount, detailStep, doubleSided},
                 {SectionPart::OuterSkin, segmentIndex, materialIndex});
}

void BuildInnerSkin(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                    std::int32_t segmentCount, std::int32_t segmentIndex, std::int16_t materialIndex,
                    std::int32_t detailStep, bool doubleSided) {
    BuildSection(scene, {shape, segmentPaths, segmentCount, detailStep, doubleSided},
                 {SectionPart::InnerSkin, segmentIndex, materialIndex});
}

void BuildEntranceCap(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                      std::int32_t segmentIndex, std::int16_t materialIndex, bool doubleSided) {
    // A cap uses neither the segment count nor the detail step.
    BuildSection(scene, {shape, segmentPaths, 0, 1, doubleSided},
                 {SectionPart::EntranceCap, segmentIndex, materialIndex});
}

void BuildExitCap(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                  std::int32_t segmentIndex, std::int16_t materialIndex, bool doubleSided) {
    BuildSection(scene, {shape, segmentPaths, 0, 1, doubleSided}, {SectionPart::ExitCap, segmentIndex, materialIndex});
}

std::vector<std::uint32_t> EdgeSmoothingGroups(const std::vector<Vector3D>& ring, double angleDegrees) {
    const std::size_t n = ring.size();
    std::vector<std::uint32_t> groups(n, 0);
    if (n == 0) return groups;

    // Each edge's direction in the cross-section's plane; a zero-length edge
    // takes the direction of the nearest real edge before it.
    struct Direction {
        double x = 0, y = 0;
        bool real = false;
    };
    std::vector<Direction> direction(n);
    std::size_t realEdges = 0;
    for (std::size_t m = 0; m < n; ++m) {
        const Vector3D& from = ring[m];
        const Vector3D& to = ring[m + 1 == n ? 0 : m + 1];
        const double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
        direction[m] = {dx, dy, dx != 0.0 || dy != 0.0};
        realEdges += direction[m].real;
    }
    if (realEdges == 0) {
        std::fill(groups.begin(), groups.end(), 1u);  // no corner anywhere: one smooth run
        return groups;
    }
    for (std::size_t step = 0, m = 0; step < 2 * n; ++step, m = m + 1 == n ? 0 : m + 1) {
        if (direction[m].real) continue;
        const Direction& before = direction[m == 0 ? n - 1 : m - 1];
        if (before.real || before.x != 0.0 || before.y != 0.0) direction[m] = {before.x, before.y, false};
    }

    // smooth[m]: the corner at node m, between edge m - 1 and edge m, is
    // smooth. The angle between the two directions, from 0 (straight on) to
    // 180 degrees (straight back).
    std::vector<bool> smooth(n);
    bool anyCrease = false;
    for (std::size_t m = 0; m < n; ++m) {
        const Direction& d1 = direction[m == 0 ? n - 1 : m - 1];
        const Direction& d2 = direction[m];
        const double cross = d1.x * d2.y - d1.y * d2.x, dot = d1.x * d2.x + d1.y * d2.y;
        // Straight back is 180 degrees exactly, a crease at every angle.
        const bool back = cross == 0.0 && dot < 0.0;
        smooth[m] = !back && std::atan2(std::abs(cross), dot) * 180.0 / std::numbers::pi < angleDegrees;
        anyCrease |= !smooth[m];
    }
    if (!anyCrease) {
        std::fill(groups.begin(), groups.end(), 1u);
        return groups;
    }

    // The runs of edges between creases, starting at the first crease.
    std::size_t start = 0;
    while (smooth[start]) ++start;
    std::vector<int> runOf(n);
    int runs = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t m = (start + k) % n;
        if (k > 0 && !smooth[m]) ++runs;
        runOf[m] = runs;
    }
    ++runs;
    if (runs == 1) {
        // One crease: the run comes round to meet itself there, so it cannot
        // take one bit. Its first part takes bit 0, its last part bit 1, and
        // the edge between them both, so that every smooth corner is shared
        // and the two edges at the crease share nothing. (Such a run has at
        // least three edges: two edges of a ring always meet straight back.)
        const std::size_t middle = (n - 1) / 2;
        for (std::size_t k = 0; k < n; ++k) groups[(start + k) % n] = k < middle ? 1u : k == middle ? 3u : 2u;
        return groups;
    }

    // Runs that meet at a point: neighbours across a crease, and runs with
    // points at the same place elsewhere in the ring.
    const auto place = [](const Vector3D& p) { return ExactPointOf(p.x, p.y, p.z); };
    std::map<ExactPoint, std::vector<int>> runsAt;
    for (std::size_t m = 0; m < n; ++m) {
        for (const std::size_t node : {m, m + 1 == n ? std::size_t{0} : m + 1}) {
            std::vector<int>& at = runsAt[place(ring[node])];
            if (std::find(at.begin(), at.end(), runOf[m]) == at.end()) at.push_back(runOf[m]);
        }
    }
    std::vector<std::vector<int>> meets(static_cast<std::size_t>(runs));
    for (const auto& [where, at] : runsAt) {
        for (const int r : at) {
            for (const int q : at) {
                if (q != r) meets[static_cast<std::size_t>(r)].push_back(q);
            }
        }
    }

    // Greedy: each run, in ring order, takes the lowest bit none of the runs
    // it meets has taken.
    constexpr int kSkinBits = kSkinSmoothingBits;
    std::vector<std::uint32_t> bitOf(static_cast<std::size_t>(runs), 0);
    for (int r = 0; r < runs; ++r) {
        std::uint32_t taken = 0;
        for (const int q : meets[static_cast<std::size_t>(r)]) taken |= bitOf[static_cast<std::size_t>(q)];
        for (int bit = 0; bit < kSkinBits; ++bit) {
            if ((taken & (1u << bit)) == 0) {
                bitOf[static_cast<std::size_t>(r)] = 1u << bit;
                break;
            }
        }
    }
    for (std::size_t m = 0; m < n; ++m) groups[m] = bitOf[static_cast<std::size_t>(runOf[m])];
    return groups;
}

SectionLooks MakeSectionLooks(const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                              std::int32_t segmentCount, bool smooth, double smoothAngleDegrees, bool mapping,
                              double scaleU, double scaleV) {
    SectionLooks looks;
    const std::vector<ShapeNode>& nodes = shape.nodeRing;
    std::vector<Vector3D> outside(nodes.size()), inside(nodes.size());
    for (std::size_t m = 0; m < nodes.size(); ++m) {
        outside[m] = nodes[m].outsidePoint;
        inside[m] = nodes[m].insidePoint;
    }
    if (smooth) {
        looks.outerGroups = EdgeSmoothingGroups(outside, smoothAngleDegrees);
        looks.innerGroups = EdgeSmoothingGroups(inside, smoothAngleDegrees);
        looks.capGroup = kCapSmoothingGroup;
    }
    if (!mapping) return looks;
    looks.mapping = true;
    looks.scaleU = scaleU;
    looks.scaleV = scaleV;
    // U: the distance along the ring from node 0, scaled; the last value is
    // the whole perimeter, where the ring closes on node 0.
    const auto perimeter = [scaleU](const std::vector<Vector3D>& ring) {
        std::vector<float> u(ring.empty() ? 0 : ring.size() + 1);
        double along = 0;
        for (std::size_t m = 0; m < ring.size(); ++m) {
            u[m] = static_cast<float>(along / scaleU);
            const Vector3D& a = ring[m];
            const Vector3D& b = ring[m + 1 == ring.size() ? 0 : m + 1];
            along += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                                static_cast<double>(b.z) - a.z);
        }
        if (!ring.empty()) u[ring.size()] = static_cast<float>(along / scaleU);
        return u;
    };
    looks.outerU = perimeter(outside);
    looks.innerU = perimeter(inside);
    // V: each segment's traced length is its last sample's distance plus the
    // step from there to the next segment's first sample, where it ends.
    const auto count = static_cast<std::size_t>(std::max<std::int32_t>(segmentCount, 0));
    looks.segmentStart.assign(count + 1, 0.0);
    const auto origin = [](const PathSample& s) { return MatrixTransformPoint(s.transform, Vector3D{}); };
    for (std::size_t i = 0; i < count; ++i) {
        double length = 0;
        const std::int32_t held = i < segmentPaths.size() ? SampleCountOf(segmentPaths[i]) : 0;
        const std::size_t next = i + 1 == count ? 0 : i + 1;
        if (held > 0) {
            const PathSample& last = segmentPaths[i].samples[static_cast<std::size_t>(held - 1)];
            length = last.distance;
            if (next < segmentPaths.size() && SampleCountOf(segmentPaths[next]) > 0) {
                const Vector3D a = origin(last), b = origin(segmentPaths[next].samples[0]);
                length += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                                     static_cast<double>(b.z) - a.z);
            }
        }
        looks.segmentStart[i + 1] = looks.segmentStart[i] + length;
    }
    return looks;
}

}  // namespace ostravel
