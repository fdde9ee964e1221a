// Every format read back with Assimp, a reader that shares no code with the
// writers, against the .3ds of the same scene read back the same way: the
// objects by name, their faces, every corner's position exactly, the
// normals, the mapping coordinates and the materials.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "export3ds/Write3DS.h"
#include "exportscene/SceneExport.h"
#include "mesh/MeshBuilder.h"
#include "mesh/MeshNormals.h"
#include "support/BuildState.h"
#include "support/BuildFixtures.h"
#include "support/TrackGenerator.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

using testing::TempDir;

// A tunnel as a build makes it (several objects, both materials, caps), its
// first object smoothed as one group and its last object's neighbour
// halves in two groups, and an object with mapping coordinates, all in a
// scene whose materials have a transparency.
MeshScene MakeScene(const TempDir& dir) {
    const std::string track = dir / "lap.kvtrack";
    testing::WriteGeneratedTrack(track, 10, {2, 3, 7}, 400.0);
    testing::BuildState state;
    state.tunnelShape = generated::RoundShape(24);
    EXPECT_TRUE(OpenTrackForBuild(state, track));
    const TunnelSettings settings =
        MakeTunnelSettings(0x3080F0, 0, 30, 50, true, true, true, false, dir / "unused.3ds");
    MeshScene scene;
    BuildTunnelMesh(scene, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    EXPECT_GE(scene.objects.size(), 4u);
    for (std::uint32_t& g : scene.objects.front().smoothingGroups) g = 1;
    MeshObject& split = scene.objects[1];
    for (std::size_t f = 0; f < split.smoothingGroups.size(); ++f) split.smoothingGroups[f] = f % 2 ? 2u : 6u;

    BeginMeshObject(scene, "MAPD", 1, true, false);
    const Vector3D p[4] = {{-1.25f, 0.1f, 3.0f}, {1.0f, 0.1f, 3.0f}, {1.0f, 2.5f, 3.5f}, {-1.0f, 2.5f, 3.0f}};
    const MapCoord m[4] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.75f}, {0.0f, 0.75f}};
    AddTriangle(scene, p[0], p[1], p[2], m[0], m[1], m[2]);
    AddTriangle(scene, p[0], p[2], p[3], m[0], m[2], m[3]);
    FlushMeshObject(scene);
    return scene;
}

const aiScene* Read(Assimp::Importer& importer, const std::string& path) {
    const aiScene* read = importer.ReadFile(path, aiProcess_ValidateDataStructure);
    EXPECT_NE(read, nullptr) << path << ": " << importer.GetErrorString();
    return read;
}

// The mesh of every named node, by the node's name (or, for OBJ, whose
// meshes Assimp names after their object, by the mesh's name).
std::map<std::string, const aiMesh*> MeshesByName(const aiScene* scene) {
    std::map<std::string, const aiMesh*> meshes;
    const auto visit = [&](const auto& self, const aiNode* node) -> void {
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
            meshes[node->mName.C_Str()] = mesh;
        }
        for (unsigned i = 0; i < node->mNumChildren; ++i) self(self, node->mChildren[i]);
    };
    visit(visit, scene->mRootNode);
    return meshes;
}

struct Format {
    const char* file;
    SceneFormat format;
};
void PrintTo(const Format& f, std::ostream* os) { *os << f.file; }

// How many floats lie between a and b (0: equal).
std::int64_t UlpsApart(float a, float b) {
    const auto ordered = [](float f) {
        std::int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? std::int64_t{INT32_MIN} - i : std::int64_t{i};
    };
    return std::llabs(ordered(a) - ordered(b));
}

// Assimp's OBJ reader turns decimals into floats with a fast conversion that
// can miss the nearest float by one; the files' own text is exact (the test
// of the OBJ text below reads it with a correct conversion).
std::int64_t Slack(SceneFormat format) { return format == SceneFormat::Obj ? 1 : 0; }

class SceneReadBack : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        scene = MakeScene(dir);
        ASSERT_TRUE(Write3DSFile(dir / "t.3ds", scene).ok);
        path = dir / GetParam().file;
        const Status written = WriteSceneFile(path, GetParam().format, scene);
        ASSERT_TRUE(written.ok) << written.reason;
        read3ds = Read(importer3ds, dir / "t.3ds");
        read = Read(importer, path);
        ASSERT_TRUE(read3ds && read);
    }

    TempDir dir;
    MeshScene scene;
    std::string path;
    Assimp::Importer importer3ds, importer;
    const aiScene* read3ds = nullptr;
    const aiScene* read = nullptr;
};

TEST_P(SceneReadBack, ObjectsFacesAndPositionsAreThoseOfThe3dsFile) {
    // The .3ds meshes come in object order; the file's axes are (x, -z, y).
    ASSERT_EQ(read3ds->mNumMeshes, scene.objects.size());
    const std::int64_t slack = Slack(GetParam().format);
    const std::map<std::string, const aiMesh*> meshes = MeshesByName(read);
    ASSERT_EQ(meshes.size(), scene.objects.size());
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const MeshObject& object = scene.objects[i];
        SCOPED_TRACE(object.name);
        const auto found = meshes.find(object.name);
        ASSERT_NE(found, meshes.end());
        const aiMesh* mesh = found->second;
        const aiMesh* mesh3ds = read3ds->mMeshes[i];
        ASSERT_EQ(mesh->mNumFaces, object.faces.size());
        ASSERT_EQ(mesh3ds->mNumFaces, object.faces.size());
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            ASSERT_EQ(mesh->mFaces[f].mNumIndices, 3u);
            for (unsigned k = 0; k < 3; ++k) {
                const aiVector3D& p = mesh->mVertices[mesh->mFaces[f].mIndices[k]];
                const aiVector3D& q = mesh3ds->mVertices[mesh3ds->mFaces[f].mIndices[k]];
                ASSERT_LE(UlpsApart(p.x, q.x), slack) << "face " << f << " corner " << k;
                ASSERT_LE(UlpsApart(p.y, q.z), slack) << "face " << f << " corner " << k;
                ASSERT_LE(UlpsApart(p.z, -q.y), slack) << "face " << f << " corner " << k;
            }
        }
    }
}

TEST_P(SceneReadBack, NormalsFollowTheSmoothingGroups) {
    const std::map<std::string, const aiMesh*> meshes = MeshesByName(read);
    const std::int64_t slack = Slack(GetParam().format);
    for (const MeshObject& object : scene.objects) {
        SCOPED_TRACE(object.name);
        const aiMesh* mesh = meshes.at(object.name);
        ASSERT_TRUE(mesh->HasNormals());
        const std::vector<Vector3D> normals = ComputeCornerNormals(object);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            for (unsigned k = 0; k < 3; ++k) {
                const aiVector3D& n = mesh->mNormals[mesh->mFaces[f].mIndices[k]];
                const Vector3D& want = normals[3 * f + k];
                ASSERT_LE(UlpsApart(n.x, want.x), slack) << "face " << f << " corner " << k;
                ASSERT_LE(UlpsApart(n.y, want.y), slack) << "face " << f << " corner " << k;
                ASSERT_LE(UlpsApart(n.z, want.z), slack) << "face " << f << " corner " << k;
            }
        }
    }
    // Faces of the smoothed object have corners with normals of their own;
    // a flat object's corners take their face's normal.
    const auto cornersDiffer = [&](const aiMesh* mesh) {
        int faces = 0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiVector3D& n0 = mesh->mNormals[mesh->mFaces[f].mIndices[0]];
            for (unsigned k = 1; k < 3; ++k) {
                const aiVector3D& n = mesh->mNormals[mesh->mFaces[f].mIndices[k]];
                if (UlpsApart(n.x, n0.x) > slack || UlpsApart(n.y, n0.y) > slack || UlpsApart(n.z, n0.z) > slack) {
                    ++faces;
                    break;
                }
            }
        }
        return faces;
    };
    EXPECT_GT(cornersDiffer(meshes.at(scene.objects.front().name)), 0);
    EXPECT_EQ(cornersDiffer(meshes.at(scene.objects[2].name)), 0);
}

// The OBJ text read with a correct decimal conversion: every face corner is
// exactly where the .3ds has it.
TEST(ObjText, CornersAreExactlyThoseOfThe3dsFile) {
    TempDir dir;
    const MeshScene scene = MakeScene(dir);
    ASSERT_TRUE(Write3DSFile(dir / "t.3ds", scene).ok);
    ASSERT_TRUE(WriteSceneFile(dir / "t.obj", SceneFormat::Obj, scene).ok);
    Assimp::Importer importer;
    const aiScene* read3ds = Read(importer, dir / "t.3ds");
    ASSERT_NE(read3ds, nullptr);

    std::ifstream in(dir / "t.obj");
    std::vector<aiVector3D> v;
    std::vector<std::string> objects;
    std::vector<std::vector<std::array<std::size_t, 3>>> faces;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "v") {
            std::string x, y, z;
            words >> x >> y >> z;
            v.emplace_back(std::strtof(x.c_str(), nullptr), std::strtof(y.c_str(), nullptr),
                           std::strtof(z.c_str(), nullptr));
        } else if (key == "o") {
            objects.emplace_back();
            words >> objects.back();
            faces.emplace_back();
        } else if (key == "f") {
            std::array<std::size_t, 3> corner{};
            for (std::size_t& c : corner) {
                std::string word;
                words >> word;
                c = std::stoul(word.substr(0, word.find('/'))) - 1;
            }
            ASSERT_FALSE(faces.empty());
            faces.back().push_back(corner);
        }
    }
    ASSERT_EQ(objects.size(), scene.objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i], scene.objects[i].name);
        const aiMesh* mesh3ds = read3ds->mMeshes[i];
        ASSERT_EQ(faces[i].size(), mesh3ds->mNumFaces) << objects[i];
        for (unsigned f = 0; f < mesh3ds->mNumFaces; ++f) {
            for (unsigned k = 0; k < 3; ++k) {
                const aiVector3D& p = v.at(faces[i][f][k]);
                const aiVector3D& q = mesh3ds->mVertices[mesh3ds->mFaces[f].mIndices[k]];
                ASSERT_EQ(p.x, q.x) << objects[i] << " face " << f;
                ASSERT_EQ(p.y, q.z) << objects[i] << " face " << f;
                ASSERT_EQ(p.z, -q.y) << objects[i] << " face " << f;
            }
        }
    }
}

TEST_P(SceneReadBack, MappedObjectKeepsItsCoordinates) {
    const MeshObject& object = scene.objects.back();
    ASSERT_TRUE(object.hasMapping);
    const aiMesh* mesh = MeshesByName(read).at(object.name);
    ASSERT_TRUE(mesh->HasTextureCoords(0));
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const std::int16_t corners[3] = {object.faces[f].a, object.faces[f].b, object.faces[f].c};
        for (unsigned k = 0; k < 3; ++k) {
            const aiVector3D& uv = mesh->mTextureCoords[0][mesh->mFaces[f].mIndices[k]];
            const MapCoord& want = object.mapCoords[static_cast<std::size_t>(corners[k])];
            EXPECT_NEAR(uv.x, want.u, 1e-6) << "face " << f;
            EXPECT_NEAR(uv.y, want.v, 1e-6) << "face " << f;
        }
    }
    // The others have none.
    EXPECT_FALSE(MeshesByName(read).at(scene.objects.front().name)->HasTextureCoords(0));
}

TEST_P(SceneReadBack, MaterialsByNameWithTheirColoursAndTransparency) {
    std::map<std::string, const aiMaterial*> materials;
    for (unsigned i = 0; i < read->mNumMaterials; ++i) {
        aiString name;
        if (read->mMaterials[i]->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS) materials[name.C_Str()] = read->mMaterials[i];
    }
    ASSERT_EQ(scene.materials.size(), 2u);
    const bool gltf = GetParam().format != SceneFormat::Obj;
    for (const MeshMaterial& m : scene.materials) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(materials.count(m.name), 1u);
        const aiMaterial* got = materials[m.name];
        aiColor4D diffuse;
        ASSERT_EQ(got->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse), aiReturn_SUCCESS);
        // glTF keeps colours in linear light, OBJ as the .3ds does.
        const auto expected = [&](std::uint8_t c) {
            const double s = c / 255.0;
            return gltf ? (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4)) : s;
        };
        EXPECT_NEAR(diffuse.r, expected(m.diffuse.red), 1e-6);
        EXPECT_NEAR(diffuse.g, expected(m.diffuse.green), 1e-6);
        EXPECT_NEAR(diffuse.b, expected(m.diffuse.blue), 1e-6);
        float opacity = -1.0f;
        if (gltf) {
            opacity = diffuse.a;
        } else {
            ASSERT_EQ(got->Get(AI_MATKEY_OPACITY, opacity), aiReturn_SUCCESS);
        }
        EXPECT_NEAR(opacity, 1.0f - m.transparency / 100.0f, 1e-6);
    }
    // Every mesh has its object's material.
    const std::map<std::string, const aiMesh*> meshes = MeshesByName(read);
    for (const MeshObject& object : scene.objects) {
        aiString name;
        ASSERT_EQ(read->mMaterials[meshes.at(object.name)->mMaterialIndex]->Get(AI_MATKEY_NAME, name), aiReturn_SUCCESS);
        EXPECT_EQ(std::string(name.C_Str()), scene.materials[static_cast<std::size_t>(object.materialIndex)].name)
            << object.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SceneReadBack,
                         ::testing::Values(Format{"t.glb", SceneFormat::GltfBinary},
                                           Format{"t.gltf", SceneFormat::GltfText}, Format{"t.obj", SceneFormat::Obj}),
                         [](const auto& info) { return std::string(SceneFormatName(info.param.format)); });

TEST(SceneFile, AFileThatCannotBeWrittenLeavesNothing) {
    TempDir dir;
    MeshScene scene = MakeScene(dir);
    for (const char* name : {"missing/t.glb", "missing/t.obj"}) {
        const std::string path = dir / name;
        const Status written = WriteSceneFile(path, *SceneFormatOf(path), scene);
        EXPECT_FALSE(written.ok) << name;
        EXPECT_NE(written.reason.find("missing"), std::string::npos) << written.reason;
    }
    EXPECT_FALSE(testing::Exists(dir / "missing"));
}

// A name that is no UTF-8 cannot go into a glTF document: the write fails
// with a reason and leaves nothing, instead of ending the program.
TEST(SceneFile, ANameTheGltfCannotHoldIsRefused) {
    TempDir dir;
    MeshScene scene = MakeScene(dir);
    scene.objects.front().name = "SEGT\xff";
    const std::string path = dir / "t.glb";
    const Status written = WriteSceneFile(path, SceneFormat::GltfBinary, scene);
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.reason.find("t.glb"), std::string::npos) << written.reason;
    EXPECT_FALSE(testing::Exists(path));
}

}  // namespace
}  // namespace ostravel
