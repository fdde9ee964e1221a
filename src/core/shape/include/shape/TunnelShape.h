#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Vector3D.h"

namespace ostravel {

struct ShapeNode {
    Vector3D insidePoint;
    Vector3D outsidePoint;
};

// The tunnel cross-section: a closed ring, node i joined to node i + 1 and the
// last node to node 0.
struct TunnelShape {
    std::vector<ShapeNode> nodeRing;
};

// The outside point belonging to an inside point p: each of x and y moved
// half a unit away from the axis (0 counts as positive); z is kept.
Vector3D OutwardPoint(const Vector3D& p);

// Empties the ring.
void ResetShape(TunnelShape& shape);
void AppendNode(TunnelShape& shape, const Vector3D& point);
void InsertNodeAfter(TunnelShape& shape, std::int32_t index, const Vector3D& point);
void InsertMidpointAfter(TunnelShape& shape, std::int32_t index);
void DeleteNode(TunnelShape& shape, std::int32_t index);
void MirrorShape(TunnelShape& shape);
void FlipShape(TunnelShape& shape);

enum PreShape : std::int16_t { kPreShapeBox = 0, kPreShapeRounded = 1 };
// Replaces the ring with the pre-shape of that kind (empty for an unknown one).
void LoadPreShape(TunnelShape& shape, std::int16_t kind);

}  // namespace ostravel
