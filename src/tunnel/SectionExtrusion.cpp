#include "tunnel/SectionExtrusion.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

#include "geometry/Matrix3D.h"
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

// A placed ring and, per point, the vertex it welded to so far.
struct Ring {
    std::vector<Vector3D> points;
    std::vector<RememberedCorner> corners;
    explicit Ring(std::size_t n) : points(n), corners(n) {}
    void Place(const Matrix4& transform, const std::vector<ShapeNode>& nodes, NodePoint point) {
        PlaceRing(transform, nodes, point, points);
        std::fill(corners.begin(), corners.end(), RememberedCorner{});
    }
};

inline void Triangle(MeshScene& scene, Ring& r1, std::size_t k1, Ring& r2, std::size_t k2, Ring& r3, std::size_t k3) {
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

void SkinTriangle(MeshScene& scene, int which, Ring& b, Ring& a, std::size_t m, std::size_t m2) {
    switch (which) {
        case 0: Triangle(scene, b, m, a, m, a, m2); break;
        case 1: Triangle(scene, a, m2, b, m2, b, m); break;
        case 2: Triangle(scene, b, m2, a, m2, a, m); break;
        default: Triangle(scene, a, m, b, m, b, m2); break;
    }
}

// The whole triangles of nodes from .. to - 1 of the band between b and a,
// in the part's order (the same as SkinTriangle node by node, spelt out for
// the long runs of whole nodes that make up almost every band).
void JoinNodes(MeshScene& scene, SectionPart part, bool doubleSided, Ring& b, Ring& a, std::size_t from,
               std::size_t to) {
    const std::size_t n = a.points.size();
    for (std::size_t m = from; m < to; ++m) {
        const std::size_t m2 = m + 1 == n ? 0 : m + 1;
        if (part == SectionPart::OuterSkin || doubleSided) {
            Triangle(scene, b, m, a, m, a, m2);
            Triangle(scene, a, m2, b, m2, b, m);
        }
        if (part == SectionPart::InnerSkin || doubleSided) {
            Triangle(scene, b, m2, a, m2, a, m);
            Triangle(scene, a, m, b, m, b, m2);
        }
    }
}

void CapTriangle(MeshScene& scene, int which, const std::vector<Vector3D>& in, const std::vector<Vector3D>& o,
                 std::size_t m, std::size_t m2) {
    const auto emit = [&scene](const Vector3D& p1, const Vector3D& p2, const Vector3D& p3) {
        AddTriangle(scene, p1, p2, p3, kNoMapping, kNoMapping, kNoMapping);
    };
    switch (which) {
        case 0: emit(in[m], o[m], o[m2]); break;
        case 1: emit(o[m2], in[m2], in[m]); break;
        case 2: emit(in[m], in[m2], o[m2]); break;
        default: emit(o[m2], o[m], in[m]); break;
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
};

void EmitSkin(MeshScene& scene, const SweepInput& input, const SectionCall& call, std::int64_t first,
              std::int64_t count) {
    const std::vector<ShapeNode>& nodes = input.shape.nodeRing;
    const std::size_t n = nodes.size();
    const NodePoint point = call.part == SectionPart::OuterSkin ? &ShapeNode::outsidePoint : &ShapeNode::insidePoint;
    const NodeOrder order = OrderOf(call.part, input.doubleSided);
    const std::int64_t perBand = static_cast<std::int64_t>(n) * order.count;
    const SkinRings rings(input, call.segmentIndex);

    std::int64_t band = first / perBand;
    std::size_t m = static_cast<std::size_t>(first % perBand / order.count);
    int j = static_cast<int>(first % order.count);
    Ring b(n), a(n);
    b.Place(rings.Transform(band), nodes, point);
    a.Place(rings.Transform(band + 1), nodes, point);
    for (std::int64_t left = count; left > 0;) {
        if (m == n) {
            // On to the next band: the ring just joined becomes the earlier one.
            m = 0;
            ++band;
            std::swap(a, b);
            a.Place(rings.Transform(band + 1), nodes, point);
        }
        if (j == 0 && left >= order.count) {
            const auto whole = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n - m),
                                                                               left / order.count));
            JoinNodes(scene, call.part, input.doubleSided, b, a, m, m + whole);
            m += whole;
            left -= static_cast<std::int64_t>(whole) * order.count;
        } else {
            // Part of a node's triangles, where a stretch begins or ends.
            const std::size_t m2 = m + 1 == n ? 0 : m + 1;
            for (; j < order.count && left > 0; ++j, --left) SkinTriangle(scene, order.triangles[j], b, a, m, m2);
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
    std::vector<Vector3D> o(n), in(n);
    PlaceRing(w, nodes, &ShapeNode::outsidePoint, o);
    PlaceRing(w, nodes, &ShapeNode::insidePoint, in);

    std::size_t m = static_cast<std::size_t>(first / order.count);
    int j = static_cast<int>(first % order.count);
    for (std::int64_t left = count; left > 0; ++m, j = 0) {
        const std::size_t m2 = m + 1 == n ? 0 : m + 1;
        for (; j < order.count && left > 0; ++j, --left) CapTriangle(scene, order.triangles[j], in, o, m, m2);
    }
}

}  // namespace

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
    BeginMeshObject(scene, kSectionBaseName, call.materialIndex, false, true);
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

}  // namespace ostravel
