#include "tunnel/SectionExtrusion.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "geometry/Matrix3D.h"
#include "mesh/MeshBuilder.h"
#include "mesh/SweepWeld.h"

namespace ostravel {

namespace {

const std::string kObjectBaseName = "SEGT";
constexpr MapCoord kNoMapping{};

enum class Skin { Outer, Inner };

using NodePoint = Vector3D ShapeNode::*;

inline void Triangle(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3) {
    AddTriangle(scene, p1, p2, p3, kNoMapping, kNoMapping, kNoMapping);
}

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

// The band between the earlier ring b and the later ring a.
void JoinRings(MeshScene& scene, Skin skin, bool doubleSided, Ring& b, Ring& a) {
    const std::size_t n = a.points.size();
    for (std::size_t m = 0; m < n; ++m) {
        const std::size_t m2 = m + 1 == n ? 0 : m + 1;
        if (skin == Skin::Outer) {
            Triangle(scene, b, m, a, m, a, m2);
            Triangle(scene, a, m2, b, m2, b, m);
            if (doubleSided) {
                Triangle(scene, b, m2, a, m2, a, m);
                Triangle(scene, a, m, b, m, b, m2);
            }
        } else {
            if (doubleSided) {
                Triangle(scene, b, m, a, m, a, m2);
                Triangle(scene, a, m2, b, m2, b, m);
            }
            Triangle(scene, b, m2, a, m2, a, m);
            Triangle(scene, a, m, b, m, b, m2);
        }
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

void BuildSkin(MeshScene& scene, Skin skin, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
               std::int32_t segmentCount, std::int32_t segmentIndex, std::int16_t materialIndex,
               std::int32_t detailStep, bool doubleSided) {
    if (!HasPath(segmentPaths, segmentIndex)) return;
    const std::int32_t next = segmentIndex + 1 >= segmentCount ? 0 : segmentIndex + 1;
    if (!HasPath(segmentPaths, next)) return;

    BeginMeshObject(scene, kObjectBaseName, materialIndex, false, true);

    const std::vector<ShapeNode>& nodes = shape.nodeRing;
    const NodePoint point = skin == Skin::Outer ? &ShapeNode::outsidePoint : &ShapeNode::insidePoint;
    Ring a(nodes.size()), b(nodes.size());

    const SegmentPath& path = segmentPaths[static_cast<std::size_t>(segmentIndex)];
    const std::int64_t lastSample = SampleCountOf(path) - 1;
    const std::int64_t step = std::max<std::int32_t>(detailStep, 1);
    for (std::int64_t k = 0; k <= lastSample; k += step) {
        a.Place(path.samples[static_cast<std::size_t>(k)].transform, nodes, point);
        if (k > 0) JoinRings(scene, skin, doubleSided, b, a);
        std::swap(a, b);  // the ring just placed is now the earlier one
    }

    // Close on the next segment's first ring, tunnelled or not, so that the
    // skin reaches exactly this segment's end node.
    a.Place(segmentPaths[static_cast<std::size_t>(next)].samples[0].transform, nodes, point);
    JoinRings(scene, skin, doubleSided, b, a);

    FlushMeshObject(scene);
}

enum class Cap { Entrance, Exit };

void BuildCap(MeshScene& scene, Cap cap, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
              std::int32_t segmentIndex, std::int16_t materialIndex, bool doubleSided) {
    if (!HasPath(segmentPaths, segmentIndex)) return;

    BeginMeshObject(scene, kObjectBaseName, materialIndex, false, true);

    const std::vector<ShapeNode>& nodes = shape.nodeRing;
    const Matrix4& w = segmentPaths[static_cast<std::size_t>(segmentIndex)].samples[0].transform;
    std::vector<Vector3D> o(nodes.size()), in(nodes.size());
    PlaceRing(w, nodes, &ShapeNode::outsidePoint, o);
    PlaceRing(w, nodes, &ShapeNode::insidePoint, in);

    const std::size_t n = nodes.size();
    for (std::size_t m = 0; m < n; ++m) {
        const std::size_t m2 = m + 1 == n ? 0 : m + 1;
        if (cap == Cap::Entrance) {
            if (doubleSided) {
                Triangle(scene, in[m], in[m2], o[m2]);
                Triangle(scene, o[m2], o[m], in[m]);
            }
            Triangle(scene, in[m], o[m], o[m2]);
            Triangle(scene, o[m2], in[m2], in[m]);
        } else {
            Triangle(scene, in[m], in[m2], o[m2]);
            Triangle(scene, o[m2], o[m], in[m]);
            if (doubleSided) {
                Triangle(scene, in[m], o[m], o[m2]);
                Triangle(scene, o[m2], in[m2], in[m]);
            }
        }
    }

    FlushMeshObject(scene);
}

}  // namespace

void BuildOuterSkin(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                    std::int32_t segmentCount, std::int32_t segmentIndex, std::int16_t materialIndex,
                    std::int32_t detailStep, bool doubleSided) {
    BuildSkin(scene, Skin::Outer, shape, segmentPaths, segmentCount, segmentIndex, materialIndex, detailStep,
              doubleSided);
}

void BuildInnerSkin(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                    std::int32_t segmentCount, std::int32_t segmentIndex, std::int16_t materialIndex,
                    std::int32_t detailStep, bool doubleSided) {
    BuildSkin(scene, Skin::Inner, shape, segmentPaths, segmentCount, segmentIndex, materialIndex, detailStep,
              doubleSided);
}

void BuildEntranceCap(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                      std::int32_t segmentIndex, std::int16_t materialIndex, bool doubleSided) {
    BuildCap(scene, Cap::Entrance, shape, segmentPaths, segmentIndex, materialIndex, doubleSided);
}

void BuildExitCap(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                  std::int32_t segmentIndex, std::int16_t materialIndex, bool doubleSided) {
    BuildCap(scene, Cap::Exit, shape, segmentPaths, segmentIndex, materialIndex, doubleSided);
}

}  // namespace ostravel
