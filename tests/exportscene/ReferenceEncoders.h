// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole-scene encoders of glTF (through tinygltf) and OBJ as they were
// before the formats were streamed from the sweep: the reference that every
// writer of these formats must match byte for byte.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fileio/Status.h"
#include "mesh/MeshScene.h"

namespace ostravel::reference {

struct Position {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct CornerMesh {
    std::vector<Position> positions;
    std::vector<Position> normals;
    std::vector<MapCoord> mapCoords;
    std::vector<std::uint32_t> indices;
};

std::vector<Vector3D> ReferenceCornerNormals(const MeshObject& object);
CornerMesh CornersOf(const MeshObject& object);

Status EncodeGltf(const MeshScene& scene, bool binary, const std::map<std::string, std::string>& pictures,
                  std::vector<std::uint8_t>& out);
void EncodeObj(const MeshScene& scene, const std::string& mtlName, std::vector<std::uint8_t>& obj,
               std::vector<std::uint8_t>& mtl);

}  // namespace ostravel::reference
