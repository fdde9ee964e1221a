// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the glTF files: a texture that is not PNG or JPEG is
// written beside the glTF file as a PNG of the same pixels, listed with the
// files the write makes; every picture is listed once, and the materials
// keep their colours beside their textures.

#include <gtest/gtest.h>

#include <stb_image.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exportscene/SceneExport.h"
#include "exportscene/detail/TexturePictures.h"
#include "mesh/MeshBuilder.h"
#include "support/TempFolder.h"

namespace ostravel {
namespace {

using testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;
using Files = std::vector<std::string>;

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP of width x height, each pixel's colour from its place; a
// header may claim another size than the pixels it holds.
Bytes Bmp(int width, int height, int claimedWidth = 0, int claimedHeight = 0) {
    const int row = (width * 3 + 3) / 4 * 4;
    Bytes b = {'B', 'M'};
    Put32(b, static_cast<std::uint32_t>(54 + row * height));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(claimedWidth ? claimedWidth : width));
    Put32(b, static_cast<std::uint32_t>(claimedHeight ? claimedHeight : height));
    b.insert(b.end(), {1, 0, 24, 0});
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) b.insert(b.end(), {std::uint8_t(x * 40), std::uint8_t(y * 60), 200});
        for (int pad = width * 3; pad < row; ++pad) b.push_back(0);
    }
    return b;
}

const Bytes kPngStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
const Bytes kJpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};

// Two materials of different colours on one object each, as a build makes
// them: the outer wall's texture and the inner wall's.
MeshScene TexturedScene(const std::string& outer, const std::string& inner) {
    MeshScene scene;
    const std::int16_t walls = AddMaterial(scene, {10, 20, 30}, {200, 100, 50}, {255, 255, 255}, 20, 0, 0);
    const std::int16_t insides = AddMaterial(scene, {5, 10, 15}, {100, 50, 25}, {128, 128, 128}, 20, 0, 0);
    scene.materials[static_cast<std::size_t>(walls)].textureMap = outer;
    scene.materials[static_cast<std::size_t>(insides)].textureMap = inner;
    for (const std::int16_t material : {walls, insides}) {
        BeginMeshObject(scene, "SEGT", material, true, false);
        AddTriangle(scene, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0}, {1, 0}, {1, 1});
        FlushMeshObject(scene);
    }
    return scene;
}

// The glTF file read back with tinygltf, the pictures left unread.
tinygltf::Model ReadGltf(const std::string& path) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader([](tinygltf::Image*, int, std::string*, std::string*, int, int, const unsigned char*, int,
                             void*) { return true; },
                          nullptr);
    tinygltf::Model model;
    std::string error, warning;
    EXPECT_TRUE(loader.LoadASCIIFromFile(&model, &error, &warning, path)) << error;
    return model;
}

double Linear(std::uint8_t c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

TEST(GltfPictures, APngIsListedBeforeTheGltfFileForEachPictureItCannotCarry) {
    TempFolder dir;
    testing::WriteBytes(dir.File("rock.bmp"), Bmp(2, 2));
    testing::WriteBytes(dir.File("wall.png"), kPngStart);
    testing::WriteBytes(dir.File("wall.jpg"), kJpegStart);
    testing::WriteBytes(dir.File("notes.txt"), {'h', 'i', '\n'});
    testing::WriteBytes(dir.File("short.bin"), {0x89, 'P'});
    const std::string out = dir.File("out/t.glb");
    const struct {
        Files textures;
        Files files;
    } cases[] = {
        {{}, {out}},
        {{dir.File("wall.png"), dir.File("wall.jpg")}, {out}},
        {{dir.File("rock.bmp"), ""}, {dir.File("out/t.glb.rock.bmp.png"), out}},
        // The inner wall's texture the same as the outer one's: one picture.
        {{dir.File("rock.bmp"), dir.File("rock.bmp")}, {dir.File("out/t.glb.rock.bmp.png"), out}},
        // No picture, too short to be one: converted (and refused when written).
        {{dir.File("wall.png"), dir.File("notes.txt")}, {dir.File("out/t.glb.notes.txt.png"), out}},
        {{dir.File("short.bin")}, {dir.File("out/t.glb.short.bin.png"), out}},
        // A texture that cannot be read: the build refuses it itself.
        {{dir.File("missing.bmp")}, {out}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.textures));
        EXPECT_EQ(FilesOfSceneFile(out, SceneFormat::GltfBinary, c.textures), c.files);
        Files text = c.files;
        for (std::string& f : text) f.replace(f.find("t.glb"), 5, "t.gltf");
        EXPECT_EQ(FilesOfSceneFile(dir.File("out/t.gltf"), SceneFormat::GltfText, c.textures), text);
        // OBJ names the texture as it is.
        EXPECT_EQ(FilesOfSceneFile(dir.File("out/t.obj"), SceneFormat::Obj, c.textures),
                  (Files{dir.File("out/t.mtl"), dir.File("out/t.obj")}));
    }
}

TEST(GltfPictures, ABmpIsWrittenBesideTheGltfFileAsThePngOfItsPixels) {
    TempFolder dir;
    std::filesystem::create_directory(dir.File("textures"));
    const Bytes bmp = Bmp(5, 3);  // rows padded to four bytes
    testing::WriteBytes(dir.File("textures/rock.bmp"), bmp);
    testing::WriteBytes(dir.File("textures/wall.png"), kPngStart);
    const MeshScene scene = TexturedScene("rock.bmp", "wall.png");
    const Files textures = {dir.File("textures/rock.bmp"), dir.File("textures/wall.png")};
    const std::string path = dir.File("t.gltf");
    const Status written = WriteSceneFile(path, SceneFormat::GltfText, scene, textures);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"t.gltf", "t.gltf.rock.bmp.png", "textures"}));

    const Bytes png = testing::ReadBytes(dir.File("t.gltf.rock.bmp.png"));
    EXPECT_TRUE(exportscene_detail::IsPngOrJpeg(png));
    int width = 0, height = 0, channels = 0, bmpWidth = 0, bmpHeight = 0, bmpChannels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 0),
        stbi_image_free);
    const std::unique_ptr<stbi_uc, void (*)(void*)> original(
        stbi_load_from_memory(bmp.data(), static_cast<int>(bmp.size()), &bmpWidth, &bmpHeight, &bmpChannels, 0),
        stbi_image_free);
    ASSERT_TRUE(pixels && original);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(channels, 3);
    EXPECT_TRUE(std::equal(pixels.get(), pixels.get() + 5 * 3 * 3, original.get()));

    const tinygltf::Model model = ReadGltf(path);
    ASSERT_EQ(model.images.size(), 2u);
    EXPECT_EQ(model.images[0].uri, "t.gltf.rock.bmp.png");
    EXPECT_EQ(model.images[1].uri, "wall.png");
    ASSERT_EQ(model.materials.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& pbr = model.materials[i].pbrMetallicRoughness;
        const Color24 c = scene.materials[i].diffuse;
        EXPECT_EQ(pbr.baseColorFactor, (std::vector<double>{Linear(c.red), Linear(c.green), Linear(c.blue), 1.0}));
        ASSERT_GE(pbr.baseColorTexture.index, 0);
        EXPECT_EQ(model.textures.at(static_cast<std::size_t>(pbr.baseColorTexture.index)).source, static_cast<int>(i));
    }
}

TEST(GltfPictures, EachPictureIsListedOnceAndFoundBesideTheFileWithoutPaths) {
    TempFolder dir;
    testing::WriteBytes(dir.File("rock.bmp"), Bmp(2, 2));
    const MeshScene scene = TexturedScene("rock.bmp", "rock.bmp");
    // Without the texture paths the picture is read where the glTF file
    // names it, beside it (where the build copied it).
    const Status written = WriteSceneFile(dir.File("t.gltf"), SceneFormat::GltfText, scene);
    ASSERT_TRUE(written.ok) << written.reason;
    const tinygltf::Model model = ReadGltf(dir.File("t.gltf"));
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].uri, "t.gltf.rock.bmp.png");
    EXPECT_EQ(model.textures.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.File("t.gltf.rock.bmp.png")));
}

TEST(GltfPictures, ATextureThatIsNoPictureWritesNothing) {
    TempFolder dir;
    testing::WriteBytes(dir.File("notes.txt"), {'n', 'o', 't', 'e', 's', '\n'});
    // A header that claims more pixels than a texture may have is refused
    // from the header, before anything is decoded.
    testing::WriteBytes(dir.File("huge.bmp"), Bmp(1, 1, 20000, 20000));
    for (const char* texture : {"notes.txt", "huge.bmp"}) {
        SCOPED_TRACE(texture);
        const MeshScene scene = TexturedScene(texture, "");
        const Status written = WriteSceneFile(dir.File("t.glb"), SceneFormat::GltfBinary, scene, {dir.File(texture)});
        EXPECT_FALSE(written.ok);
        EXPECT_NE(written.reason.find(texture), std::string::npos) << written.reason;
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"huge.bmp", "notes.txt"}));
    }
}

}  // namespace
}  // namespace ostravel
