// SPDX-License-Identifier: GPL-3.0-or-later
// The formats beside the .3ds give exactly the bytes of the encoders they
// replaced (tinygltf's glTF, the OBJ writer of before): written whole from a
// scene in memory, and streamed from a build's sweep on one thread and on
// several, for builds of every kind and for scenes only a caller makes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ReferenceEncoders.h"
#include "exportscene/SceneExport.h"
#include "exportscene/SceneStream.h"
#include "exportscene/detail/Writers.h"
#include "fileio/FilePath.h"
#include "mesh/MeshBuilder.h"
#include "mesh/MeshNormals.h"
#include "support/BuildFixtures.h"
#include "support/PictureFixtures.h"
#include "support/TrackGenerator.h"
#include "tunnel/BuildRequest.h"
#include "tunnel/OpenTrack.h"

namespace ostravel {
namespace {

using ::testing::HasSubstr;
using testing::Bytes;
using testing::TempDir;
using ByteList = std::vector<std::uint8_t>;

constexpr SceneFormat kFormats[] = {SceneFormat::GltfBinary, SceneFormat::GltfText, SceneFormat::Obj};

std::string NameOf(SceneFormat format) { return std::string("t.") + SceneFormatName(format); }

// The files the reference encoders make of a scene written at path, with
// the pictures the build converts beside it.
std::map<std::string, ByteList> ReferenceFiles(const std::string& path, SceneFormat format, const MeshScene& scene,
                                               const TexturePaths& textures) {
    std::map<std::string, ByteList> files;
    if (format == SceneFormat::Obj) {
        const std::vector<std::string> names = FilesOfSceneFile(path, format);
        reference::EncodeObj(scene, LastPathComponent(names[0]), files[names[1]], files[names[0]]);
        return files;
    }
    std::map<std::string, std::string> pictures;
    std::vector<SceneFileImage> pngs;
    EXPECT_TRUE(GltfPictures(path, scene.materials, textures, pictures, &pngs).ok);
    for (const SceneFileImage& png : pngs) files[png.path] = png.bytes;
    EXPECT_TRUE(reference::EncodeGltf(scene, format == SceneFormat::GltfBinary, pictures, files[path]).ok);
    return files;
}

std::map<std::string, ByteList> EncodedFiles(const std::string& path, SceneFormat format, const MeshScene& scene,
                                             const TexturePaths& textures) {
    std::vector<SceneFileImage> images;
    const Status encoded = EncodeSceneFiles(path, format, scene, textures, images);
    EXPECT_TRUE(encoded.ok) << encoded.reason;
    std::map<std::string, ByteList> files;
    for (SceneFileImage& image : images) files[image.path] = std::move(image.bytes);
    return files;
}

// Bytes compared without printing megabytes: the first place they differ.
void ExpectSameBytes(const ByteList& actual, const ByteList& expected, const std::string& what) {
    if (actual == expected) return;
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    ADD_FAILURE() << what << ": " << actual.size() << " bytes against " << expected.size() << ", first difference at "
                  << at;
}

// ---------------------------------------------------------------------------
// Builds: the files a build streams against the scene of the same build.

struct BuildCase {
    const char* label;
    int segments;
    std::vector<int> tunnelled;
    double length;
    int nodes;
    int detailPosition;
    std::function<void(TunnelSettings&, const TempDir&)> looks;
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.label; }

const BuildCase kBuilds[] = {
    {"plain", 12, {2, 3, 4, 9}, 200.0, 12, kDefaultDetailPosition, {}},
    {"smooth", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 200.0, 24, kDefaultDetailPosition,
     [](TunnelSettings& s, const TempDir&) {
         s.smoothWalls = true;
         s.smoothAngleDegrees = 50;
     }},
    {"textured", 10, {1, 2, 6}, 300.0, 16, 1,
     [](TunnelSettings& s, const TempDir& dir) {
         s.smoothWalls = true;
         s.texturePath = dir / "wall.png";
         s.textureScaleU = 2;
         s.textureScaleV = 3;
     }},
    {"BMP-textured with its own inner picture", 10, {3, 4, 5}, 300.0, 16, 1,
     [](TunnelSettings& s, const TempDir& dir) {
         s.texturePath = dir / "stones.bmp";
         s.innerTexturePath = dir / "wall.png";
     }},
    {"double-sided and see-through", 12, {5, 6, 7}, 200.0, 20, kDefaultDetailPosition,
     [](TunnelSettings& s, const TempDir&) {
         s.doubleSided = true;
         s.transparency = 40;
     }},
    // Segments long enough that each skin is cut at 10000 faces into
    // several objects, a run through the last segment and the first.
    {"objects cut at the face limit", 4, {0, 2, 3}, 1200.0, 64, 0, {}},
    // Runs of one segment each, among them the last one, whose exit cap
    // would be past the end.
    {"short runs", 30, {0, 2, 4, 6, 13, 29}, 300.0, 8, 4, {}},
};

class StreamedBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(StreamedBuild, FilesAreTheBytesOfTheWholeSceneEncoders) {
    const BuildCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "wall.png", testing::PngPicture(4, 2)).ok);
    ASSERT_TRUE(WriteFileAtomically(dir / "stones.bmp", testing::BmpPicture(6, 3)).ok);
    const std::string track = dir / "lap.kvtrack";
    testing::WriteGeneratedTrack(track, c.segments, c.tunnelled, c.length);
    const TunnelShape shape = generated::RoundShape(c.nodes);
    TunnelSettings settings = MakeTunnelSettings(0x4080C0, c.detailPosition, 0, kDefaultDimPercent, true, true,
                                                 true, false, dir / "t.3ds");
    if (c.looks) c.looks(settings, dir);
    const TexturePaths textures = {settings.texturePath, settings.innerTexturePath};

    // The scene the build makes, whole, from the track as it is now.
    TrackForBuild state;
    ASSERT_TRUE(OpenTrackForBuild(state, track).ok);
    MeshScene scene;
    BuildTunnelMesh(scene, shape, state.trackModel, state.segmentPaths, settings);
    ASSERT_FALSE(scene.objects.empty());
    std::map<std::string, ByteList> expected;
    for (const SceneFormat format : kFormats) {
        const std::string path = dir / NameOf(format);
        const std::map<std::string, ByteList> whole = EncodedFiles(path, format, scene, textures);
        const std::map<std::string, ByteList> before = ReferenceFiles(path, format, scene, textures);
        ASSERT_EQ(whole.size(), before.size());
        for (const auto& [file, bytes] : whole) ExpectSameBytes(bytes, before.at(file), "encoded " + file);
        expected.insert(whole.begin(), whole.end());
    }

    const std::vector<std::uint8_t> original = Bytes(track);
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << jobs << " threads");
        ASSERT_TRUE(WriteFileAtomically(track, original).ok);
        BuildRequest request;
        request.trackPath = track;
        request.shape = shape;
        request.settings = settings;
        request.settings.jobs = jobs;
        for (const SceneFormat format : kFormats) request.otherFormats.push_back({dir / NameOf(format), format});
        testing::RecordingFeedback feedback;
        const BuildRequestReport r = RunBuildRequest(request, feedback);
        ASSERT_EQ(r.build.outcome, BuildOutcome::Built) << r.build.error;
        EXPECT_EQ(r.build.objects, static_cast<int>(scene.objects.size()));
        std::size_t also = 0;
        for (const WrittenFile& f : r.build.written) also += f.role == "also";
        EXPECT_EQ(also, expected.size());
        for (const auto& [file, bytes] : expected) ExpectSameBytes(Bytes(file), bytes, "streamed " + file);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, StreamedBuild, ::testing::ValuesIn(kBuilds));

// ---------------------------------------------------------------------------
// Scenes only a caller makes: what no build gives but the encoders take.

MeshScene WithMaterials() {
    MeshScene scene;
    AddMaterial(scene, {10, 20, 30}, {200, 100, 50}, {255, 255, 255}, 20, 0, 0);
    // White and opaque, shininess 0: every factor at glTF's default.
    AddMaterial(scene, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, 0, 0, 0);
    AddMaterial(scene, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 100, 0, 100);
    scene.materials[0].textureMap = "walls and floors é.png";
    scene.materials[2].textureMap = "walls and floors é.png";  // one texture for two materials
    scene.materials[1].name.clear();
    return scene;
}

// Corners that make the normals work: a seam (two vertices at one place), a
// degenerate face, both zeros, a NaN, and faces in groups that share bits
// with some of their neighbours and not others.
MeshObject AwkwardObject() {
    MeshObject o;
    o.name = "AWKWARD";
    o.materialIndex = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    o.vertices = {{0, 0, 0},  {1, 0, 0},   {0, 1, 0},  {0, 0, 0}, {1, 1, 0.5f}, {2, 0, -0.0f},
                  {2, 1, 0.0f}, {nan, 0, 0}, {3, 3, 3}, {3, 3, 3}, {-0.0f, 2, 1}};
    o.faces = {{0, 1, 2}, {3, 1, 4}, {1, 5, 6}, {1, 6, 4}, {7, 8, 9}, {2, 4, 10}, {8, 8, 9}, {10, 4, 6}};
    o.smoothingGroups = {1, 1, 2, 6, 1, 0, 4, 3};
    o.hasMapping = true;
    for (std::size_t v = 0; v < o.vertices.size(); ++v)
        o.mapCoords.push_back({0.25f * static_cast<float>(v), -0.5f * static_cast<float>(v % 3)});
    return o;
}

// More than 65535 distinct corners: 32-bit indices.
MeshObject ManyCorners() {
    MeshObject o;
    o.name = "FAN";
    o.materialIndex = 7;  // no such material
    std::minstd_rand random(5);
    std::uniform_real_distribution<float> at(-50.0f, 50.0f);
    for (int v = 0; v < 30000; ++v) o.vertices.push_back({at(random), at(random), at(random)});
    for (int f = 0; f < 23000; ++f) {
        o.faces.push_back({static_cast<std::int16_t>(random() % 30000), static_cast<std::int16_t>(random() % 30000),
                           static_cast<std::int16_t>(random() % 30000)});
    }
    return o;
}

struct SceneCase {
    const char* label;
    std::function<MeshScene()> make;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.label; }

const SceneCase kScenes[] = {
    {"no objects", [] { return WithMaterials(); }},
    {"no materials and an object without faces",
     [] {
         MeshScene scene;
         scene.objects.push_back({});
         scene.objects.back().name = "EMPTY";
         scene.objects.push_back(AwkwardObject());
         scene.objects.back().materialIndex = -1;
         return scene;
     }},
    {"awkward normals",
     [] {
         MeshScene scene = WithMaterials();
         scene.objects.push_back(AwkwardObject());
         MeshObject flat = AwkwardObject();
         flat.name = "";
         flat.smoothingGroups.clear();
         flat.hasMapping = false;
         flat.materialIndex = 1;
         scene.objects.push_back(flat);
         return scene;
     }},
    {"32-bit indices",
     [] {
         MeshScene scene = WithMaterials();
         scene.objects.push_back(AwkwardObject());  // an odd count of indices before
         scene.objects.push_back(ManyCorners());
         return scene;
     }},
};

class WholeScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(WholeScene, EncodersGiveTheBytesOfTheReference) {
    const MeshScene scene = GetParam().make();
    TempDir dir;
    for (const SceneFormat format : kFormats) {
        const std::string path = dir / NameOf(format);
        const std::map<std::string, ByteList> whole = EncodedFiles(path, format, scene, {});
        const std::map<std::string, ByteList> before = ReferenceFiles(path, format, scene, {});
        ASSERT_EQ(whole.size(), before.size()) << path;
        for (const auto& [file, bytes] : whole) ExpectSameBytes(bytes, before.at(file), file);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, WholeScene, ::testing::ValuesIn(kScenes));

TEST(WholeScene, CornerNormalsAreThoseOfTheReference) {
    for (const MeshObject& object : {AwkwardObject(), ManyCorners()}) {
        const std::vector<Vector3D> made = ComputeCornerNormals(object);
        const std::vector<Vector3D> before = reference::ReferenceCornerNormals(object);
        ASSERT_EQ(made.size(), before.size());
        EXPECT_EQ(std::memcmp(made.data(), before.data(), made.size() * sizeof(Vector3D)), 0) << object.name;
    }
}

// What the old encoders could not take is refused with a reason: a face
// outside its object's vertices (they read outside the list) and a name
// that is not UTF-8 (the JSON library refuses it).
TEST(WholeScene, WhatCannotBeWrittenIsRefusedWithAReason) {
    TempDir dir;
    MeshScene outside = WithMaterials();
    outside.objects.push_back(AwkwardObject());
    outside.objects.back().faces.push_back({0, 1, -3});
    MeshScene badName = WithMaterials();
    badName.objects.push_back(AwkwardObject());
    badName.objects.back().name = "SEGT\xff";
    for (const SceneFormat format : kFormats) {
        std::vector<SceneFileImage> files;
        const Status refused = EncodeSceneFiles(dir / NameOf(format), format, outside, {}, files);
        EXPECT_FALSE(refused.ok);
        EXPECT_THAT(refused.reason, HasSubstr("object \"AWKWARD\" has a face with a vertex index outside its 11"));
        EXPECT_TRUE(files.empty());
        if (format == SceneFormat::Obj) continue;  // OBJ takes names as bytes
        EXPECT_THAT(EncodeSceneFiles(dir / NameOf(format), format, badName, {}, files).reason,
                    HasSubstr("the glTF encoder failed"));
    }
}

// A .glb says its lengths in 32 bits: one that would need more is refused
// before a byte is written (the old encoder wrote them cut short).
TEST(GltfStream, AGlbBeyondItsLengthsIsRefused) {
    using exportscene_detail::CheckGlbSize;
    using exportscene_detail::GlbLayoutOf;
    const std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    // Header, chunk headers and padding: 28 bytes around a 4-byte JSON.
    EXPECT_TRUE(CheckGlbSize(GlbLayoutOf(4, most - 32 - 3)).ok);
    const Status refused = CheckGlbSize(GlbLayoutOf(4, most - 31));
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.reason, HasSubstr("a .glb file holds at most 4294967295"));
}

// A .gltf's buffer reaches the writer in pieces cut anywhere, in base64 made
// where the pieces were: joined, they are the text the whole encoder makes.
TEST(GltfStream, Base64PiecesCutAnywhereJoinToTheWholeText) {
    MeshScene scene = WithMaterials();
    scene.objects.push_back(AwkwardObject());
    SceneObjectEncoder encoder;
    ASSERT_TRUE(encoder.Take(scene.objects[0]).ok);
    const std::vector<GltfObjectHead> heads = {{scene.objects[0].name, 0, encoder.GltfShape()}};
    ByteBlock buffer;
    encoder.AppendGltfViews(buffer, 0);
    const std::span<const std::uint8_t> bytes = buffer.Bytes();
    TempDir dir;
    std::map<std::string, std::string> pictures;
    ASSERT_TRUE(GltfPictures(dir / "t.gltf", scene.materials, {}, pictures, nullptr).ok);
    const ByteList whole = EncodedFiles(dir / "t.gltf", SceneFormat::GltfText, scene, {}).at(dir / "t.gltf");
    // Pieces of every length from 0 to 7, then the rest.
    for (std::size_t first = 0; first < 8; ++first) {
        SCOPED_TRACE(first);
        GltfStreamWriter writer(dir / "t.gltf", false);
        ASSERT_TRUE(writer.Begin(scene.materials, pictures, heads).ok);
        std::size_t at = 0;
        for (std::size_t length = first; at < bytes.size(); length = length % 7 + 1) {
            const std::size_t n = std::min(length, bytes.size() - at);
            Base64Piece piece;
            EncodeBase64Piece(bytes.subspan(at, n), at, piece);
            ASSERT_TRUE(writer.PutBase64(piece).ok);
            at += n;
        }
        ASSERT_TRUE(writer.Finish().ok);
        ASSERT_TRUE(writer.Publish().ok);
        ExpectSameBytes(Bytes(dir / "t.gltf"), whole, "joined");
    }
}

}  // namespace
}  // namespace ostravel
