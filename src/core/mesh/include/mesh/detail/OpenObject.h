#pragma once

// Work on the open object's lists that the two ways of adding a triangle
// share: AddTriangle and the sweep's AddTriangleRemembering. Internal to the
// mesh module (and to the inline part of mesh/SweepWeld.h).

#include <cstddef>
#include <cstdint>

#include "mesh/MeshBuilder.h"
#include "mesh/MeshScene.h"
#include "mesh/WeldIndex.h"

namespace ostravel::mesh_detail {

// Whether the open object welds by position and mapping coordinate.
inline bool WeldsMapping(const OpenMesh& open) { return open.useMapping && open.weldMapping; }

// The entries of the weld index the open object welds with.
inline std::int32_t WeldSize(const OpenMesh& open) {
    return WeldsMapping(open) ? open.mappedWeld.Size() : open.weld.Size();
}

// What PrepareForTriangle does when the lists are not ready.
void PrepareLists(OpenMesh& open);

// Brings the weld index in step with the open object's lists and makes room
// in the lists for a triangle's corners, so that adding them seldom
// reallocates. Inline, as the lists are nearly always ready.
inline void PrepareForTriangle(OpenMesh& open) {
    const std::size_t nv = open.vertices.size();
    if (WeldSize(open) == static_cast<std::int32_t>(nv) && nv + 3 <= open.vertices.capacity() &&
        nv + 3 <= open.mapCoords.capacity() && open.faces.capacity() >= static_cast<std::size_t>(kMaxFacesPerObject))
        return;
    PrepareLists(open);
}

// Appends a vertex at p with mapping coordinate m and records it in the weld
// index where an earlier Find for it ended. Returns the vertex's index.
// Inline, as every corner of a sweep passes here or through AppendOpenFace.
template <typename Index>
[[gnu::always_inline]] inline std::int32_t AppendOpenVertex(OpenMesh& open, Index& weld, const Vector3D& p, const MapCoord& m,
                                     const typename Index::Probe& probe) {
    const auto index = static_cast<std::int32_t>(open.vertices.size());
    open.vertices.push_back(p);
    open.mapCoords.push_back(m);
    weld.AddAt(probe, index);
    return index;
}

// The same for a corner without a mapping coordinate of its own (a sweep's
// without mapping): the open object keeps a coordinate (0, 0) for it only
// when the object will carry them, as otherwise they are never read.
[[gnu::always_inline]] inline std::int32_t AppendOpenVertex(OpenMesh& open, const Vector3D& p,
                                                          const WeldIndex::Probe& probe) {
    const auto index = static_cast<std::int32_t>(open.vertices.size());
    open.vertices.push_back(p);
    if (open.useMapping) open.mapCoords.push_back({});
    open.weld.AddAt(probe, index);
    return index;
}

// Appends the face, in the open object's current smoothing group, and
// flushes the open object once it holds the most faces an object may have.
[[gnu::always_inline]] inline void AppendOpenFace(MeshScene& scene, std::int32_t a, std::int32_t b, std::int32_t c) {
    OpenMesh& open = scene.openMesh;
    open.faces.push_back({a, b, c, open.smoothingGroup});
    if (open.faces.size() == static_cast<std::size_t>(kMaxFacesPerObject)) FlushMeshObject(scene);
}

}  // namespace ostravel::mesh_detail
