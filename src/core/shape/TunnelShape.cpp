#include "shape/TunnelShape.h"

#include <cstddef>
#include <iterator>

namespace ostravel {

namespace {

float AwayFromAxis(float v) {
    const double d = v;
    return static_cast<float>(d < 0 ? d - 0.5 : d + 0.5);
}

// The ring's count as the 32-bit value the operations compare indices with.
std::int64_t Count(const TunnelShape& shape) { return static_cast<std::int64_t>(shape.nodeRing.size()); }

bool IsNodeIndex(const TunnelShape& shape, std::int32_t index) { return index >= 0 && index < Count(shape); }

ShapeNode NodeAt(const Vector3D& point) { return ShapeNode{point, OutwardPoint(point)}; }

float Midway(float a, float b) {
    const double da = a, db = b;
    return static_cast<float>(da - (da - db) / 2);
}

struct PreShapeNode {
    float insideX, insideY, outsideX, outsideY;
};

// Box: inside points only; the outside points follow the outward-point rule.
constexpr Vector3D kBox[] = {{2, -1, 0}, {2, 3, 0}, {-2, 3, 0}, {-2, -1, 0}};

// Rounded: the wall is moved half a unit along one axis only, so the stored
// outside points replace the rule's diagonal ones.
constexpr PreShapeNode kRounded[] = {
    {2, 0, 2.5f, 0},   {2, 2, 2.5f, 2},   {1, 3, 1, 3.5f},   {-1, 3, -1, 3.5f},
    {-2, 2, -2.5f, 2}, {-2, 0, -2.5f, 0}, {-1, -1, -1, -1.5f}, {1, -1, 1, -1.5f}};

}  // namespace

Vector3D OutwardPoint(const Vector3D& p) { return Vector3D{AwayFromAxis(p.x), AwayFromAxis(p.y), p.z}; }

void ResetShape(TunnelShape& shape) { shape.nodeRing.clear(); }

void AppendNode(TunnelShape& shape, const Vector3D& point) { shape.nodeRing.push_back(NodeAt(point)); }

void InsertNodeAfter(TunnelShape& shape, std::int32_t index, const Vector3D& point) {
    if (!IsNodeIndex(shape, index)) return;
    shape.nodeRing.insert(std::next(shape.nodeRing.begin(), static_cast<std::ptrdiff_t>(index) + 1), NodeAt(point));
}

void InsertMidpointAfter(TunnelShape& shape, std::int32_t index) {
    // -1 means no selection; an index past the ring has no node to start from.
    if (!IsNodeIndex(shape, index)) return;
    const std::size_t next = static_cast<std::size_t>(index) + 1 < shape.nodeRing.size()
                                 ? static_cast<std::size_t>(index) + 1
                                 : 0;
    const Vector3D a = shape.nodeRing[static_cast<std::size_t>(index)].insidePoint;
    const Vector3D b = shape.nodeRing[next].insidePoint;
    InsertNodeAfter(shape, index, Vector3D{Midway(a.x, b.x), Midway(a.y, b.y), 0.0f});
}

void DeleteNode(TunnelShape& shape, std::int32_t index) {
    if (!IsNodeIndex(shape, index)) return;
    shape.nodeRing.erase(std::next(shape.nodeRing.begin(), static_cast<std::ptrdiff_t>(index)));
}

void MirrorShape(TunnelShape& shape) {
    for (ShapeNode& node : shape.nodeRing) {
        node.insidePoint.x = -node.insidePoint.x;
        node.outsidePoint.x = -node.outsidePoint.x;
    }
}

void FlipShape(TunnelShape& shape) {
    for (ShapeNode& node : shape.nodeRing) {
        node.insidePoint.y = -node.insidePoint.y;
        node.outsidePoint.y = -node.outsidePoint.y;
    }
}

void LoadPreShape(TunnelShape& shape, std::int16_t kind) {
    ResetShape(shape);
    if (kind == kPreShapeBox) {
        for (const Vector3D& p : kBox) AppendNode(shape, p);
    } else if (kind == kPreShapeRounded) {
        for (const PreShapeNode& n : kRounded) {
            AppendNode(shape, Vector3D{n.insideX, n.insideY, 0});
            shape.nodeRing.back().outsidePoint = Vector3D{n.outsideX, n.outsideY, 0};
        }
    }
}

}  // namespace ostravel
