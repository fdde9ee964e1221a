#pragma once

// The mesh scene in the formats that general 3-D tools read today, beside
// the .3ds that the track names: glTF 2.0 (binary .glb or text .gltf with
// its buffer inside) and Wavefront OBJ (with its .mtl). Every format gets
// the same objects, named as in the .3ds, with the same vertex positions as
// the .3ds holds them (rounded as there), in the scene's own axes (y up,
// as glTF has it; the .3ds stores the same model turned to z up) and
// units, the faces as triangles with one normal per corner from the
// smoothing groups, the mapping coordinates when an object has them, and
// the materials with their colours, transparency and texture file.

#include <map>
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

// Whether this build can write the format (glTF needs JSON for Modern C++
// and stb at build time).
bool CanWriteSceneFormat(SceneFormat format);

// The pictures of a scene's textures as a build reads them: the paths of
// its texture files, each standing for the texture map of its file name.
// A texture map none of them names is looked for beside the glTF file,
// where that file names it.
using TexturePaths = std::vector<std::string>;

// Every file that writing path in format writes, in the order written: for
// OBJ its material library (the name with .mtl for its extension) first,
// so that the .obj never names a library that is not there; for glTF a PNG
// beside it for each of textures that is no PNG or JPEG (by its first
// bytes; glTF carries those two kinds only), named after the glTF file and
// the texture (tunnel.glb.bricks.bmp.png), before the glTF file; then path
// itself. A texture that cannot be read is left out: the build refuses it.
std::vector<std::string> FilesOfSceneFile(const std::string& path, SceneFormat format,
                                          const TexturePaths& textures = {});

// The PNG that stands for the texture named textureName beside the glTF
// file at path.
std::string ConvertedTexturePath(const std::string& path, const std::string& textureName);

// Writes the scene's objects and materials to path in format, with the
// files FilesOfSceneFile(path, format, textures) lists; each file is
// replaced atomically, and one that cannot be written leaves what was
// there. A texture to convert that cannot be decoded fails before the
// first write. faults, when given, makes chosen steps of the writes fail
// (for tests).
Status WriteSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                      FileFaults* faults = nullptr);
Status WriteSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                      const TexturePaths& textures, FileFaults* faults = nullptr);

// One file's image in memory and where it goes.
struct SceneFileImage {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The same file images in memory, in the order written.
Status EncodeSceneFiles(const std::string& path, SceneFormat format, const MeshScene& scene,
                        const TexturePaths& textures, std::vector<SceneFileImage>& files);
// The pictures of a glTF file's textures: for each texture map of the
// materials, the file that stands for it beside the glTF file at path (the
// name of the PNG made of a picture glTF cannot carry, or the map's own
// name), and with converted given, those PNGs made, in the order
// FilesOfSceneFile lists them. Fails, naming the texture, when one that
// must be converted cannot be read or decoded.
Status GltfPictures(const std::string& path, const std::vector<MeshMaterial>& materials, const TexturePaths& textures,
                    std::map<std::string, std::string>& pictures, std::vector<SceneFileImage>* converted);

// The images alone, of a scene whose textures are not converted.
Status EncodeSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                       std::vector<std::vector<std::uint8_t>>& files);

}  // namespace ostravel
