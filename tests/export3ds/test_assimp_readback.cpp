// Reads written files back with Assimp's 3DS importer, a reader that shares
// no code with the writer.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "export3ds/Write3DS.h"
#include "export3ds/detail/Chunk3DS.h"
#include "mesh/MeshBuilder.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;

// A ring of quads swept along x, like a tunnel skin: welded corners, and
// enough faces for the 10000-face cut to make several objects.
void AddTube(MeshScene& scene, int steps, int sides, float radius) {
    auto at = [&](int s, int k) {
        const double a = 2.0 * 3.14159265358979 * (k % sides) / sides;
        return Vector3D{0.5f * static_cast<float>(s), static_cast<float>(radius * std::cos(a)),
                        static_cast<float>(radius * std::sin(a))};
    };
    for (int s = 0; s < steps; ++s) {
        for (int k = 0; k < sides; ++k) {
            const MapCoord m0{float(s), float(k)}, m1{float(s + 1), float(k)}, m2{float(s), float(k + 1)};
            AddTriangle(scene, at(s, k), at(s + 1, k), at(s, k + 1), m0, m1, m2);
            AddTriangle(scene, at(s + 1, k), at(s + 1, k + 1), at(s, k + 1), m1, {}, m2);
        }
    }
}

class AssimpReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        BeginMeshObject(scene, "SEGT", 0, false, false);
        AddMaterial(scene, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, 25, 50, 30);
        AddMaterial(scene, {255, 0, 128}, {5, 10, 15}, {200, 100, 0}, 0, 0, 0);
        AddTube(scene, 600, 12, 3.5f);  // 14400 faces: two objects
        FlushMeshObject(scene);
        BeginMeshObject(scene, "SEGT", 1, true, true);
        AddTube(scene, 20, 8, 2.0f);
        FlushMeshObject(scene);
        ASSERT_EQ(scene.objects.size(), 3u);

        // One file per test: CTest runs the cases of this fixture in parallel.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path = fs::path(OSTRAVEL_BINARY_DIR) / ("tmp-export3ds-assimp-" + test + ".3ds");
        const Status r = Write3DSFile(path.string(), scene);
        ASSERT_TRUE(r.ok) << r.reason;
        read = importer.ReadFile(path.string(), 0);
        ASSERT_NE(read, nullptr) << importer.GetErrorString();
    }
    void TearDown() override { fs::remove(path); }

    MeshScene scene;
    fs::path path;
    Assimp::Importer importer;
    const aiScene* read = nullptr;
};

TEST_F(AssimpReadBack, MeshesHaveTheObjectsFacesAndPositions) {
    // One mesh per object, in order; Assimp gives every face corner its own
    // vertex and keeps the corners in winding order.
    ASSERT_EQ(read->mNumMeshes, scene.objects.size());
    for (unsigned i = 0; i < read->mNumMeshes; ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        const MeshObject& o = scene.objects[i];
        const aiMesh* mesh = read->mMeshes[i];
        ASSERT_EQ(mesh->mNumFaces, o.faces.size());
        EXPECT_EQ(mesh->mNumVertices, 3 * o.faces.size());
        EXPECT_EQ(mesh->mMaterialIndex, static_cast<unsigned>(o.materialIndex));
        EXPECT_EQ(mesh->HasTextureCoords(0), o.hasMapping);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            ASSERT_EQ(mesh->mFaces[f].mNumIndices, 3u);
            const std::int16_t corners[3] = {o.faces[f].a, o.faces[f].b, o.faces[f].c};
            for (int k = 0; k < 3; ++k) {
                const unsigned vi = mesh->mFaces[f].mIndices[k];
                const Vector3D& v = o.vertices[static_cast<std::size_t>(corners[k])];
                // The file's axes: (x, -z, y), rounded to six decimals.
                const aiVector3D& p = mesh->mVertices[vi];
                ASSERT_EQ(p.x, RoundToSixDecimals(v.x)) << "face " << f;
                ASSERT_EQ(p.y, RoundToSixDecimals(-v.z)) << "face " << f;
                ASSERT_EQ(p.z, RoundToSixDecimals(v.y)) << "face " << f;
                if (o.hasMapping) {
                    const MapCoord& m = o.mapCoords[static_cast<std::size_t>(corners[k])];
                    ASSERT_EQ(mesh->mTextureCoords[0][vi].x, m.u);
                    ASSERT_EQ(mesh->mTextureCoords[0][vi].y, m.v);
                }
            }
        }
    }
}

TEST_F(AssimpReadBack, RootTransformTurnsTheFileAxesBackAndAppliesTheMasterScale) {
    // The root node maps file (X, Y, Z) to (X, Z, -Y) / 39.370079: the
    // scene's own axes again, in metres if the scene is in inches.
    const aiNode* root = read->mRootNode;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mNumChildren, scene.objects.size());
    const aiMatrix4x4& t = root->mTransformation;
    const float s = 1.0f / 39.370079f;
    const float expected[4][4] = {{s, 0, 0, 0}, {0, 0, s, 0}, {0, -s, 0, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(t[r][c], expected[r][c], 1e-7) << r << "," << c;
    }
    // The children carry no transform of their own: the mesh matrix of the
    // file does not move the vertices.
    for (unsigned i = 0; i < root->mNumChildren; ++i) {
        EXPECT_TRUE(root->mChildren[i]->mTransformation.IsIdentity());
        ASSERT_EQ(root->mChildren[i]->mNumMeshes, 1u);
        EXPECT_EQ(root->mChildren[i]->mMeshes[0], i);
    }
}

TEST_F(AssimpReadBack, MaterialsKeepNamesColoursAndPercentages) {
    // Two materials and no default one: every face was in a material group.
    ASSERT_EQ(read->mNumMaterials, scene.materials.size());
    for (unsigned i = 0; i < read->mNumMaterials; ++i) {
        SCOPED_TRACE("material " + std::to_string(i));
        const MeshMaterial& m = scene.materials[i];
        const aiMaterial* mat = read->mMaterials[i];
        aiString name;
        ASSERT_EQ(mat->Get(AI_MATKEY_NAME, name), aiReturn_SUCCESS);
        EXPECT_EQ(std::string(name.C_Str()), m.name);
        const std::pair<const char*, Color24> colours[] = {
            {"ambient", m.ambient}, {"diffuse", m.diffuse}, {"specular", m.specular}};
        for (const auto& [what, c] : colours) {
            aiColor3D got;
            const aiReturn found = std::string(what) == "ambient"   ? mat->Get(AI_MATKEY_COLOR_AMBIENT, got)
                                   : std::string(what) == "diffuse" ? mat->Get(AI_MATKEY_COLOR_DIFFUSE, got)
                                                                    : mat->Get(AI_MATKEY_COLOR_SPECULAR, got);
            ASSERT_EQ(found, aiReturn_SUCCESS) << what;
            EXPECT_FLOAT_EQ(got.r, c.red / 255.0f) << what;
            EXPECT_FLOAT_EQ(got.g, c.green / 255.0f) << what;
            EXPECT_FLOAT_EQ(got.b, c.blue / 255.0f) << what;
        }
        float opacity = -1, strength = -1;
        ASSERT_EQ(mat->Get(AI_MATKEY_OPACITY, opacity), aiReturn_SUCCESS);
        EXPECT_FLOAT_EQ(opacity, 1.0f - m.transparency / 100.0f);
        if (mat->Get(AI_MATKEY_SHININESS_STRENGTH, strength) == aiReturn_SUCCESS) {
            EXPECT_FLOAT_EQ(strength, m.shininessStrength / 100.0f);
        }
        float shininess = -1;
        if (mat->Get(AI_MATKEY_SHININESS, shininess) == aiReturn_SUCCESS) {
            EXPECT_FLOAT_EQ(shininess, m.shininess);
        }
        // Shading 3 is Phong; Assimp reports Phong without any shininess as
        // Gouraud.
        int shading = -1;
        ASSERT_EQ(mat->Get(AI_MATKEY_SHADING_MODEL, shading), aiReturn_SUCCESS);
        EXPECT_EQ(shading, m.shininess > 0 ? aiShadingMode_Phong : aiShadingMode_Gouraud);
    }
}

}  // namespace
}  // namespace ostravel
