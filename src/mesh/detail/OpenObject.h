#pragma once

// Work on the open object's lists that the two ways of adding a triangle
// share: AddTriangle and the sweep's AddTriangleRemembering. Internal to the
// mesh module.

#include <cstdint>

#include "mesh/MeshScene.h"
#include "mesh/WeldIndex.h"

namespace ostravel::mesh_detail {

// Brings the weld index in step with the open object's lists and reserves
// room for the lists, so that adding corners seldom reallocates.
void PrepareForTriangle(OpenMesh& open);

// Appends a vertex at p with mapping coordinate m and records it in the weld
// index where an earlier Find for p ended. Returns the vertex's index.
std::int32_t AppendOpenVertex(OpenMesh& open, const Vector3D& p, const MapCoord& m, const WeldIndex::Probe& probe);

// Appends the face and flushes the open object once it holds the most faces
// an object may have.
void AppendOpenFace(MeshScene& scene, std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace ostravel::mesh_detail
