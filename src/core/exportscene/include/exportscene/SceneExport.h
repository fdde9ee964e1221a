#pragma once

// The mesh scene in the formats that general 3-D tools read today, beside
// the .3ds that the track names: glTF 2.0 (binary .glb or text .gltf with
// its buffer inside) and Wavefront OBJ (with its .mtl). Every format gets
// the same objects, named as in the .3ds, with the same vertex positions as
// the .3ds holds them (rounded as there), in the scene's own axes (y up) and
// units, the faces as triangles with one normal per corner from the
// smoothing groups, the mapping coordinates when an object has them, and
// the materials with their colours, transparency and texture file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "mesh/MeshScene.h"

namespace ostravel {

enum class SceneFormat {
    GltfBinary,  // .glb
    GltfText,    // .gltf, the buffer inside as a data URI
    Obj,         // .obj and the .mtl beside it
};

// The format a file name asks for by its extension, in any case: .glb,
// .gltf or .obj; nothing for any other name.
std::optional<SceneFormat> SceneFormatOf(std::string_view path);

// The format's short name as the extension without its dot: "glb", "gltf", "obj".
const char* SceneFormatName(SceneFormat format);

// Whether this build can write the format (glTF needs tinygltf at build time).
bool CanWriteSceneFormat(SceneFormat format);

// Every file that writing path in format writes: path itself and, for OBJ,
// its material library (the name with .mtl for its extension), which is
// written first so that the .obj never names a library that is not there.
std::vector<std::string> FilesOfSceneFile(const std::string& path, SceneFormat format);

// Writes the scene's objects and materials to path in format; each file is
// replaced atomically, and one that cannot be written leaves what was there.
// faults, when given, makes chosen steps of the writes fail (for tests).
Status WriteSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                      FileFaults* faults = nullptr);

// The same file images in memory, in the order of FilesOfSceneFile.
Status EncodeSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                       std::vector<std::vector<std::uint8_t>>& files);

}  // namespace ostravel
