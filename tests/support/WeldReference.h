#pragma once

// The plain form of welding: every new triangle scans all vertices of the
// open object. Slow (faces x vertices per object) but obviously right; tests
// and benchmarks compare the indexed AddTriangle against it.

#include <cstdint>

#include "mesh/MeshBuilder.h"

namespace ostravel {

// Exact float32 equality of all three coordinates: -0.0 equals +0.0, a NaN
// never equals anything.
inline bool ReferenceSamePosition(const Vector3D& a, const Vector3D& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Exact float32 equality of both mapping coordinates, as for positions.
inline bool ReferenceSameCoordinate(const MapCoord& a, const MapCoord& b) { return a.u == b.u && a.v == b.v; }

// AddTriangle by linear scan (with useMapping and weldMapping a corner
// matches only a vertex of the same position and mapping coordinate). It does not maintain the open object's weld
// index (AddTriangle rebuilds that index when it finds it out of step).
inline void ReferenceAddTriangle(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                                 const MapCoord& m1, const MapCoord& m2, const MapCoord& m3) {
    OpenMesh& open = scene.openMesh;
    const Vector3D* corner[3] = {&p1, &p2, &p3};
    const MapCoord* map[3] = {&m1, &m2, &m3};
    std::int32_t found[3] = {-1, -1, -1};
    const auto n = static_cast<std::int32_t>(open.vertices.size());
    const bool byMapping = open.useMapping && open.weldMapping;
    for (std::int32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            const auto at = static_cast<std::size_t>(i);
            if (ReferenceSamePosition(open.vertices[at], *corner[k]) &&
                (!byMapping || ReferenceSameCoordinate(open.mapCoords[at], *map[k])))
                found[k] = i;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (found[k] >= 0) continue;
        found[k] = static_cast<std::int32_t>(open.vertices.size());
        open.vertices.push_back(*corner[k]);
        open.mapCoords.push_back(*map[k]);
    }
    open.faces.push_back({found[0], found[1], found[2]});
    if (open.faces.size() == static_cast<std::size_t>(kMaxFacesPerObject)) FlushMeshObject(scene);
}

}  // namespace ostravel
