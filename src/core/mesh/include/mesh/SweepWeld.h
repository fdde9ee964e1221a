#pragma once

// Welding for a sweep, which meets each ring point in several triangles in a
// row: the caller keeps, per corner, the vertex AddTriangle found or made for
// it, and the next triangle with that corner skips the search.

#include <cstddef>
#include <cstdint>

#include "mesh/MeshScene.h"
#include "mesh/detail/OpenObject.h"

namespace ostravel {

// The vertex a corner's position welds to in the open object, as of the
// object it was learnt in (its OpenMesh::generation; emptying the open object
// for the next one makes every remembered corner stale).
struct RememberedCorner {
    std::int32_t index = -1;
    std::uint32_t object = kNoObject;  // kNoObject: nothing remembered
    static constexpr std::uint32_t kNoObject = 0xFFFFFFFFu;
};

namespace mesh_detail {

// The triangles with a corner not remembered: every such corner is looked
// up, as AddTriangle does.
void AddSearchingPositions(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                           RememberedCorner& r1, RememberedCorner& r2, RememberedCorner& r3);
void AddSearchingMapped(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                        const MapCoord& m1, const MapCoord& m2, const MapCoord& m3, RememberedCorner& r1,
                        RememberedCorner& r2, RememberedCorner& r3);

// Whether the remembered corners hold: the index is in step with the lists
// (otherwise nothing is taken from them or kept in them) and the corner was
// learnt in the open object.
inline bool InStep(const OpenMesh& open) { return WeldSize(open) == static_cast<std::int32_t>(open.vertices.size()); }

// Whether all three corners are remembered from the open object, as for
// nearly every triangle of a sweep.
inline bool AllRemembered(const OpenMesh& open, const RememberedCorner& r1, const RememberedCorner& r2,
                          const RememberedCorner& r3) {
    const std::uint32_t object = open.generation;
    return r1.object == object && r2.object == object && r3.object == object && InStep(open);
}

}  // namespace mesh_detail

// AddTriangle(scene, p1, p2, p3) with no mapping coordinates of its own (0, 0
// where the object carries them), the same vertices and face
// in every case. A corner remembered from a triangle of the current object
// is used as it is: once a position has a vertex in the open object, every
// later search for it finds that vertex, because a new vertex is made only
// for a position that has none. Afterwards r1..r3 hold the corners'
// vertices (the last one made, where a triangle makes two for one position).
// Corners with a NaN coordinate are never remembered, as they never weld.
// Inline, so that the common case costs the sweep no call.
inline void AddTriangleRemembering(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                                   RememberedCorner& r1, RememberedCorner& r2, RememberedCorner& r3) {
    if (mesh_detail::AllRemembered(scene.openMesh, r1, r2, r3)) {
        mesh_detail::AppendOpenFace(scene, r1.index, r2.index, r3.index);
        return;
    }
    mesh_detail::AddSearchingPositions(scene, p1, p2, p3, r1, r2, r3);
}

// The same with the corners' mapping coordinates: with useMapping a corner
// is remembered as the vertex of its position and coordinate.
inline void AddTriangleRemembering(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                                   const MapCoord& m1, const MapCoord& m2, const MapCoord& m3, RememberedCorner& r1,
                                   RememberedCorner& r2, RememberedCorner& r3) {
    if (mesh_detail::AllRemembered(scene.openMesh, r1, r2, r3)) {
        mesh_detail::AppendOpenFace(scene, r1.index, r2.index, r3.index);
        return;
    }
    mesh_detail::AddSearchingMapped(scene, p1, p2, p3, m1, m2, m3, r1, r2, r3);
}

}  // namespace ostravel
