#pragma once

// The encoders behind WriteSceneFile, one per format.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fileio/Status.h"
#include "mesh/MeshScene.h"

namespace ostravel::exportscene_detail {

#ifdef OSTRAVEL_EXPORT_GLTF
inline constexpr bool kCanWriteGltf = true;
#else
inline constexpr bool kCanWriteGltf = false;
#endif

// The .obj (naming the material library mtlName, a file name beside it) and
// the .mtl of the scene.
void EncodeObj(const MeshScene& scene, const std::string& mtlName, std::vector<std::uint8_t>& obj,
               std::vector<std::uint8_t>& mtl);

// The scene as a .glb (binary) or a .gltf with its buffer as a data URI.
// pictures gives the file that stands for each texture map, beside the
// glTF file; a texture map it does not list is named as it is.
Status EncodeGltf(const MeshScene& scene, bool binary, const std::map<std::string, std::string>& pictures,
                  std::vector<std::uint8_t>& out);

}  // namespace ostravel::exportscene_detail
