#include "mesh/detail/OpenObject.h"

#include <cstddef>

#include "mesh/MeshBuilder.h"

namespace ostravel::mesh_detail {

namespace {

// The vertex lists of the open object are changed only by the mesh builder,
// so the index is normally in step with them; should anything have edited
// the lists directly, the index is rebuilt from them before it is trusted.
void SyncWeldIndex(OpenMesh& open) {
    if (open.weld.Size() == static_cast<std::int32_t>(open.vertices.size())) return;
    open.weld.Clear();
    for (std::size_t i = 0; i < open.vertices.size(); ++i) {
        open.weld.Add(open.vertices[i], static_cast<std::int32_t>(i));
    }
}

}  // namespace

void PrepareForTriangle(OpenMesh& open) {
    SyncWeldIndex(open);
    constexpr auto kMaxFaces = static_cast<std::size_t>(kMaxFacesPerObject);
    if (open.faces.capacity() < kMaxFaces) open.faces.reserve(kMaxFaces);
    // A flush that keeps its object in the scene takes the vertex list with
    // it and leaves one sized like it; the first object gets room for the
    // most an object can have.
    if (open.vertices.capacity() == 0) open.vertices.reserve(3 * kMaxFaces);
    if (open.mapCoords.capacity() < open.vertices.capacity()) open.mapCoords.reserve(open.vertices.capacity());
}

std::int32_t AppendOpenVertex(OpenMesh& open, const Vector3D& p, const MapCoord& m, const WeldIndex::Probe& probe) {
    const auto index = static_cast<std::int32_t>(open.vertices.size());
    open.vertices.push_back(p);
    open.mapCoords.push_back(m);
    open.weld.AddAt(probe, index);
    return index;
}

void AppendOpenFace(MeshScene& scene, std::int32_t a, std::int32_t b, std::int32_t c) {
    OpenMesh& open = scene.openMesh;
    open.faces.push_back({a, b, c});
    if (open.faces.size() == static_cast<std::size_t>(kMaxFacesPerObject)) FlushMeshObject(scene);
}

}  // namespace ostravel::mesh_detail
