#pragma once

// Vertex normals from a finished object's smoothing groups, for the
// consumers that draw or export the mesh with shading (the 3-D preview, the
// glTF and OBJ files). The .3ds file itself carries only the groups.

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/Vector3D.h"
#include "mesh/ExactPoint.h"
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

// The same normals, bit for bit, for an object's lists as the sweep's open
// object holds them (each face with its smoothing group), made in memory
// that is kept from one object to the next. A face with a corner outside
// the vertices gets (0, 0, 0) at every corner and adds to no other corner.
class CornerNormalMaker {
public:
    void Make(std::span<const Vector3D> vertices, std::span<const OpenFace> faces, std::vector<Vector3D>& normals);

private:
    struct Sum {
        double x = 0.0, y = 0.0, z = 0.0;
    };
    // The vertices' positions numbered as ExactPoint tells them apart.
    std::uint32_t NumberPositions(std::span<const Vector3D> vertices);

    std::vector<Sum> faceNormals_;
    std::vector<std::uint8_t> valid_;          // per face: every corner names a vertex
    std::vector<std::uint32_t> position_;      // per vertex: its position's number
    std::vector<std::uint32_t> slots_;         // hash table: position number + 1, 0 empty
    std::vector<ExactPoint> positionKeys_;     // per position number
    std::vector<std::uint32_t> listStart_;     // per position: where its faces begin in faceList_
    std::vector<std::uint32_t> faceList_;      // the smoothed faces at each position, in face order
    std::vector<std::uint32_t> cachedGroup_;   // per position: the group of the normal last summed there
    std::vector<Vector3D> cachedNormal_;
};

}  // namespace ostravel
