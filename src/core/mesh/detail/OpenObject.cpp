#include "mesh/detail/OpenObject.h"

#include <cstddef>

namespace ostravel::mesh_detail {

namespace {

// The vertex lists of the open object are changed only by the mesh builder,
// so the index is normally in step with them; should anything have edited
// the lists directly, the index is rebuilt from them before it is trusted.
void SyncWeldIndex(OpenMesh& open) {
    if (WeldSize(open) == static_cast<std::int32_t>(open.vertices.size())) return;
    open.weld.Clear();
    open.mappedWeld.Clear();
    const bool mapped = WeldsMapping(open);
    if (mapped) open.mapCoords.resize(open.vertices.size());
    for (std::size_t i = 0; i < open.vertices.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (mapped) {
            open.mappedWeld.Add(open.vertices[i], open.mapCoords[i].u, open.mapCoords[i].v, index);
        } else {
            open.weld.Add(open.vertices[i], index);
        }
    }
}

}  // namespace

void PrepareLists(OpenMesh& open) {
    SyncWeldIndex(open);
    constexpr auto kMaxFaces = static_cast<std::size_t>(kMaxFacesPerObject);
    if (open.faces.capacity() < kMaxFaces) open.faces.reserve(kMaxFaces);
    // A flush that keeps its object in the scene takes the vertex list with
    // it and leaves one sized like it; the first object gets room for the
    // most an object can have.
    const std::size_t nv = open.vertices.size();
    if (open.vertices.capacity() == 0) {
        open.vertices.reserve(3 * kMaxFaces);
    } else if (nv + 3 > open.vertices.capacity()) {
        open.vertices.reserve(2 * open.vertices.capacity() + 3);
    }
    if (open.mapCoords.capacity() < open.vertices.capacity()) open.mapCoords.reserve(open.vertices.capacity());
}

}  // namespace ostravel::mesh_detail
