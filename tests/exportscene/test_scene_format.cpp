// Which format a file name asks for, and which files a write of it makes.

#include <gtest/gtest.h>

#include "exportscene/SceneExport.h"

namespace ostravel {
namespace {

TEST(SceneFormat, FromTheExtensionInAnyCase) {
    const struct {
        const char* path;
        std::optional<SceneFormat> format;
    } cases[] = {
        {"out.glb", SceneFormat::GltfBinary},
        {"/a/b/Tunnel.GLB", SceneFormat::GltfBinary},
        {"t.gltf", SceneFormat::GltfText},
        {"t.GlTf", SceneFormat::GltfText},
        {"t.obj", SceneFormat::Obj},
        {"dir/T.OBJ", SceneFormat::Obj},
        {"t.3ds", std::nullopt},
        {"t.glb.txt", std::nullopt},
        {"t.gltf2", std::nullopt},
        {"t.mtl", std::nullopt},
        {".glb", std::nullopt},           // a hidden file without a name before its extension
        {"folder.obj/", std::nullopt},    // a folder
        {"folder.obj/mesh", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SceneFormatOf(c.path), c.format) << c.path;
}

TEST(SceneFormat, ObjWritesItsMaterialLibraryFirst) {
    using Files = std::vector<std::string>;
    EXPECT_EQ(FilesOfSceneFile("out/t.obj", SceneFormat::Obj), (Files{"out/t.mtl", "out/t.obj"}));
    EXPECT_EQ(FilesOfSceneFile("a.b/T.OBJ", SceneFormat::Obj), (Files{"a.b/T.mtl", "a.b/T.OBJ"}));
    EXPECT_EQ(FilesOfSceneFile("t.glb", SceneFormat::GltfBinary), (Files{"t.glb"}));
    EXPECT_EQ(FilesOfSceneFile("t.gltf", SceneFormat::GltfText), (Files{"t.gltf"}));
}

}  // namespace
}  // namespace ostravel
