#pragma once

// Vertex normals from a finished object's smoothing groups, for the
// consumers that draw or export the mesh with shading (the 3-D preview, the
// glTF and OBJ files). The .3ds file itself carries only the groups.

#include <vector>

#include "geometry/Vector3D.h"
#include "mesh/MeshScene.h"

namespace ostravel {

// One unit normal per face corner, in face order (corner 3 f + k is corner k
// of face f). A corner of a face in smoothing group 0 takes the face's own
// normal; otherwise it takes the area-weighted sum of the normals of every
// face of the object that has a corner at the same position and shares at
// least one smoothing bit with the face. Positions are compared exactly, so
// corners split only for their mapping coordinates (a texture seam) still
// shade as one. The face normal is (b - a) x (c - a), normalised; a
// degenerate face gives (0, 0, 0).
std::vector<Vector3D> ComputeCornerNormals(const MeshObject& object);

}  // namespace ostravel
