#pragma once

// Welding for a sweep, which meets each ring point in several triangles in a
// row: the caller keeps, per corner, the vertex AddTriangle found or made for
// it, and the next triangle with that corner skips the search.

#include <cstddef>
#include <cstdint>

#include "mesh/MeshScene.h"

namespace ostravel {

// The vertex a corner's position welds to in the open object, as of the
// object it was learnt in (its OpenMesh::generation; emptying the open object
// for the next one makes every remembered corner stale).
struct RememberedCorner {
    std::int32_t index = -1;
    std::uint32_t object = kNoObject;  // kNoObject: nothing remembered
    static constexpr std::uint32_t kNoObject = 0xFFFFFFFFu;
};

// AddTriangle(scene, p1, p2, p3) with no mapping coordinates of its own (0, 0
// where the object carries them), the same vertices and face
// in every case. A corner remembered from a triangle of the current object
// is used as it is: once a position has a vertex in the open object, every
// later search for it finds that vertex, because a new vertex is made only
// for a position that has none. Afterwards r1..r3 hold the corners'
// vertices (the last one made, where a triangle makes two for one position).
// Corners with a NaN coordinate are never remembered, as they never weld.
void AddTriangleRemembering(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                            RememberedCorner& r1, RememberedCorner& r2, RememberedCorner& r3);

// The same with the corners' mapping coordinates: with useMapping a corner
// is remembered as the vertex of its position and coordinate.
void AddTriangleRemembering(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                            const MapCoord& m1, const MapCoord& m2, const MapCoord& m3, RememberedCorner& r1,
                            RememberedCorner& r2, RememberedCorner& r3);

}  // namespace ostravel
