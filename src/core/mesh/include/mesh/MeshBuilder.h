#pragma once

// The mesh builder's operations: materials, the open object that triangles
// are welded into, and the flush that turns it into a named scene object.

#include <cstdint>
#include <string>

#include "geometry/Vector3D.h"
#include "mesh/MeshScene.h"

namespace ostravel {

void ResetScene(MeshScene& scene);
std::int16_t AddMaterial(MeshScene& scene, Color24 ambient, Color24 diffuse, Color24 specular,
                         std::int16_t shininess, std::int16_t shininessStrength, std::int16_t transparency);
void BeginMeshObject(MeshScene& scene, const std::string& baseName, std::int16_t materialIndex, bool useMapping,
                     bool keepCounter);
// Welds each corner to the last vertex of the open object at exactly the same
// position (which keeps its first mapping coordinate); with useMapping and
// SetWeldByMapping only to one with the same position and the same mapping
// coordinate, so that a texture's seam keeps its own vertices.
void AddTriangle(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3, const MapCoord& m1,
                 const MapCoord& m2, const MapCoord& m3);
// The smoothing group of the faces added to the open object from now on
// (0, no smoothing, after BeginMeshObject).
void SetSmoothingGroup(MeshScene& scene, std::uint32_t group);
// Whether the open object (and the objects a flush at the face limit opens
// after it) welds by mapping coordinate as well as position, when it uses
// mapping; BeginMeshObject turns it off.
void SetWeldByMapping(MeshScene& scene, bool byMapping);
void FlushMeshObject(MeshScene& scene);
std::int16_t AddSceneObject(MeshScene& scene, const std::string& name, std::int16_t materialIndex);
std::int16_t AddObjectVertex(MeshScene& scene, const Vector3D& vertex, std::int16_t object);
std::int16_t AddObjectMapCoord(MeshScene& scene, const MapCoord& coordinate, std::int16_t object);
std::int16_t AddObjectFace(MeshScene& scene, std::int16_t a, std::int16_t b, std::int16_t c,
                           std::uint32_t smoothingGroup, std::int16_t object);

}  // namespace ostravel
