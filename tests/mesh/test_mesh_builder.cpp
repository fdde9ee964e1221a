/*
 * Exercises the building of mesh objects one triangle at a time. AddTriangle collects faces in
 * scene.openMesh and reuses a vertex that is already at an equal position, FlushMeshObject turns
 * the open mesh into a named entry of scene.objects, and BeginMeshObject starts afresh with a new
 * name and material. The tests share a fixture that gives each of them a new scene with an object
 * already begun, so triangles can be added at once. The last tests cover materials and the
 * functions that append straight to an object by its index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh/MeshBuilder.h"

namespace ostravel {
namespace {

constexpr MapCoord kNoMap{};

class MeshBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScene(scene);
        // ResetScene leaves the name counter as it is, so it needs a value of its own here.
        scene.objectNameCounter = 0;
        BeginMeshObject(scene, "SEGT", 0, false, false);
    }
    void Tri(Vector3D a, Vector3D b, Vector3D c) { AddTriangle(scene, a, b, c, kNoMap, kNoMap, kNoMap); }
    const OpenMesh& open() const { return scene.openMesh; }

    MeshScene scene;
    // Three distinct positions, so the first Tri(p, q, r) of an object adds the vertices 0, 1 and
    // 2.
    const Vector3D p{0, 0, 0}, q{1, 0, 0}, r{0, 1, 0};
};

void ExpectFace(const OpenFace& f, int a, int b, int c) {
    EXPECT_EQ(f.a, a);
    EXPECT_EQ(f.b, b);
    EXPECT_EQ(f.c, c);
}

TEST_F(MeshBuilderTest, RepeatedAndReversedTrianglesReuseTheirVertices) {
    Tri(p, q, r);
    Tri(p, q, r);
    Tri(r, q, p);
    ASSERT_EQ(open().vertices.size(), 3u);
    ASSERT_EQ(open().faces.size(), 3u);
    ExpectFace(open().faces[0], 0, 1, 2);
    ExpectFace(open().faces[1], 0, 1, 2);
    // Reuse keeps the corner order of each triangle, so the reversed one keeps its opposite
    // winding.
    ExpectFace(open().faces[2], 2, 1, 0);
}

// Welding follows float equality: -0.0 == 0.0 holds, while a NaN is unequal even to itself.
TEST_F(MeshBuilderTest, NegativeZeroWeldsToPositiveZeroButNaNNeverWelds) {
    Tri({0.0f, 1, 2}, q, r);
    Tri({-0.0f, 1, 2}, q, r);
    EXPECT_EQ(open().vertices.size(), 3u);
    ExpectFace(open().faces[1], 0, 1, 2);
    // The first vertex keeps the sign it was added with.
    EXPECT_FALSE(std::signbit(open().vertices[0].x));

    const Vector3D nan{std::nanf(""), 1, 2};
    Tri(nan, q, r);
    Tri(nan, q, r);
    // Three vertices from before plus one for each NaN corner; q and r still weld to 1 and 2.
    EXPECT_EQ(open().vertices.size(), 5u);
    ExpectFace(open().faces[2], 3, 1, 2);
    ExpectFace(open().faces[3], 4, 1, 2);
}

// The corners of a triangle are matched against the vertices that were there before it, not
// against each other, so p given twice to an empty mesh becomes the vertices 0 and 1.
TEST_F(MeshBuilderTest, EqualNewCornersOfOneTriangleBecomeTwoVertices) {
    Tri(p, p, q);
    ASSERT_EQ(open().vertices.size(), 3u);
    ExpectFace(open().faces[0], 0, 1, 2);
    // A later corner at that position welds to the last of the two.
    Tri(p, q, r);
    ExpectFace(open().faces[1], 1, 2, 3);
}

TEST_F(MeshBuilderTest, MatchedCornerKeepsTheFirstMappingCoordinate) {
    BeginMeshObject(scene, "SEGT", 0, true, true);
    AddTriangle(scene, p, q, r, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f});
    // Corners r and q weld to 2 and 1 and their {9, 9} is dropped; only the new position brings
    // its coordinate in, as entry 3.
    AddTriangle(scene, r, q, {5, 5, 5}, {9, 9}, {9, 9}, {0.7f, 0.8f});
    FlushMeshObject(scene);
    ASSERT_EQ(scene.objects.size(), 1u);
    const MeshObject& o = scene.objects[0];
    EXPECT_TRUE(o.hasMapping);
    ASSERT_EQ(o.mapCoords.size(), 4u);
    EXPECT_EQ(o.mapCoords[2].u, 0.5f);
    EXPECT_EQ(o.mapCoords[1].v, 0.4f);
    EXPECT_EQ(o.mapCoords[3].u, 0.7f);
}

TEST_F(MeshBuilderTest, WithoutMappingTheObjectHasNoMapCoords) {
    AddTriangle(scene, p, q, r, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f});
    // The open mesh keeps a coordinate for each vertex even when mapping is off; the flush is what
    // leaves them out.
    EXPECT_EQ(open().mapCoords.size(), 3u);
    FlushMeshObject(scene);
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_TRUE(scene.objects[0].mapCoords.empty());
    EXPECT_FALSE(scene.objects[0].hasMapping);
}

TEST_F(MeshBuilderTest, FlushMovesTheOpenObjectIntoTheScene) {
    BeginMeshObject(scene, "SEGT", 1, false, true);
    Tri(p, q, r);
    Tri(q, {1, 1, 0}, r);
    FlushMeshObject(scene);
    ASSERT_EQ(scene.objects.size(), 1u);
    const MeshObject& o = scene.objects[0];
    EXPECT_EQ(o.name, "SEGT0000");
    EXPECT_EQ(o.materialIndex, 1);
    ASSERT_EQ(o.vertices.size(), 4u);
    EXPECT_EQ(o.vertices[3].y, 1.0f);
    ASSERT_EQ(o.faces.size(), 2u);
    EXPECT_EQ(o.faces[1].a, 1);
    // The second triangle is q, the new corner, r: q is 1, r is 2, and the new position takes the
    // next free index, 3.
    EXPECT_EQ(o.faces[1].b, 3);
    EXPECT_EQ(o.faces[1].c, 2);
    EXPECT_EQ(o.smoothingGroups, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(scene.objectNameCounter, 1);
    EXPECT_TRUE(open().vertices.empty());
    EXPECT_TRUE(open().faces.empty());
    // Name and material outlive the flush, so more triangles can follow without another
    // BeginMeshObject and go into a further object of the same kind.
    EXPECT_EQ(open().baseName, "SEGT");
    EXPECT_EQ(open().materialIndex, 1);

    // An empty open object flushes to nothing.
    FlushMeshObject(scene);
    EXPECT_EQ(scene.objects.size(), 1u);
    // An empty flush uses up no number, so the object names stay consecutive.
    EXPECT_EQ(scene.objectNameCounter, 1);
}

// The object closes inside the call that adds face 10000, not at the start of the next one, so it
// is already in the scene when the loop ends. No position repeats, which gives 3 * 10000 = 30000
// vertices.
TEST_F(MeshBuilderTest, TenThousandFacesCloseTheObjectAndTheNextIsNotWelded) {
    for (int i = 0; i < kMaxFacesPerObject; ++i) Tri({float(i), 0, 0}, {float(i), 1, 0}, {float(i), 0, 1});
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0].faces.size(), 10000u);
    EXPECT_EQ(scene.objects[0].vertices.size(), 30000u);
    EXPECT_EQ(scene.objectNameCounter, 1);
    EXPECT_TRUE(open().vertices.empty());
    EXPECT_TRUE(open().faces.empty());
    // A caller's closing flush right after an automatic one finds nothing open and adds no empty
    // object.
    FlushMeshObject(scene);
    EXPECT_EQ(scene.objects.size(), 1u);

    // The same positions again: new vertices in the new object.
    Tri({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(open().vertices.size(), 3u);
    FlushMeshObject(scene);
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[1].name, "SEGT0001");
    ExpectFace({scene.objects[1].faces[0].a, scene.objects[1].faces[0].b, scene.objects[1].faces[0].c}, 0, 1, 2);
}

// BeginMeshObject does not flush: triangles not yet flushed are lost, so a caller who wants them
// calls FlushMeshObject first. The last argument decides the counter: true keeps the 7, false sets
// it to 0.
TEST_F(MeshBuilderTest, BeginDiscardsTheOpenObjectAndResetsTheCounterOnlyWhenAsked) {
    scene.objectNameCounter = 7;
    Tri(p, q, r);
    BeginMeshObject(scene, "X", 0, false, true);
    EXPECT_TRUE(open().vertices.empty());
    EXPECT_EQ(scene.objectNameCounter, 7);
    // The discarded vertices no longer weld.
    Tri(p, q, r);
    EXPECT_EQ(open().vertices.size(), 3u);
    BeginMeshObject(scene, "X", 0, false, false);
    EXPECT_EQ(scene.objectNameCounter, 0);
    EXPECT_TRUE(scene.objects.empty());
}

// Four is a minimum width, not a limit: 42 is padded to 0042, and 10000 is written in full instead
// of being cut or wrapped.
TEST_F(MeshBuilderTest, ObjectNamesHaveAtLeastFourDigits) {
    const struct {
        int counter;
        const char* name;
    } cases[] = {{0, "SEGT0000"}, {42, "SEGT0042"}, {9999, "SEGT9999"}, {10000, "SEGT10000"}, {123456, "SEGT123456"}};
    for (const auto& c : cases) {
        scene.objectNameCounter = c.counter;
        Tri(p, q, r);
        FlushMeshObject(scene);
        EXPECT_EQ(scene.objects.back().name, c.name);
        EXPECT_EQ(scene.objectNameCounter, c.counter + 1);
    }
}

TEST_F(MeshBuilderTest, MaterialsAreNumberedWithThreeDigitsAndFilledIn) {
    const Color24 a{1, 2, 3}, d{4, 5, 6}, s{7, 8, 9};
    EXPECT_EQ(AddMaterial(scene, a, d, s, 10, 20, 30), 0);
    EXPECT_EQ(AddMaterial(scene, s, d, a, 0, 0, 0), 1);
    const MeshMaterial& m = scene.materials[0];
    EXPECT_EQ(m.name, "MATER000");
    EXPECT_EQ(scene.materials[1].name, "MATER001");
    EXPECT_EQ(m.ambient.red, 1);
    EXPECT_EQ(m.diffuse.green, 5);
    EXPECT_EQ(m.specular.blue, 9);
    EXPECT_EQ(m.shininess, 10);
    EXPECT_EQ(m.shininessStrength, 20);
    EXPECT_EQ(m.transparency, 30);
    // From here on the values are not arguments of AddMaterial but constants it fills in itself.
    EXPECT_EQ(m.transparencyFalloff, 0);
    EXPECT_EQ(m.reflectionBlur, 0);
    EXPECT_EQ(m.shading, 3);
    EXPECT_EQ(m.selfIllumination, 0);
    EXPECT_EQ(m.wireSize, 1.0f);

    Tri(p, q, r);
    FlushMeshObject(scene);
    ResetScene(scene);
    EXPECT_TRUE(scene.materials.empty());
    EXPECT_TRUE(scene.objects.empty());
    // ResetScene empties materials and objects but keeps the name counter, while material numbers
    // start again at 0.
    EXPECT_EQ(scene.objectNameCounter, 1);
    EXPECT_EQ(AddMaterial(scene, a, d, s, 0, 0, 0), 0);
}

// These functions take the object's index as their last argument and work on scene.objects, not on
// the open mesh. Each returns the position of what it appended, counted within its own list.
TEST_F(MeshBuilderTest, ObjectOperationsAppendAndReturnTheirIndex) {
    EXPECT_EQ(AddSceneObject(scene, "A", 0), 0);
    EXPECT_EQ(AddSceneObject(scene, "B", 2), 1);
    EXPECT_EQ(AddObjectVertex(scene, p, 1), 0);
    EXPECT_EQ(AddObjectVertex(scene, q, 1), 1);
    EXPECT_FALSE(scene.objects[1].hasMapping);
    EXPECT_EQ(AddObjectMapCoord(scene, {1, 2}, 1), 0);
    // The first mapping coordinate turns hasMapping on; no separate call is needed.
    EXPECT_TRUE(scene.objects[1].hasMapping);
    EXPECT_EQ(AddObjectFace(scene, 0, 1, 0, 5u, 1), 0);
    EXPECT_EQ(AddObjectFace(scene, 1, 0, 1, 6u, 1), 1);
    EXPECT_EQ(scene.objects[1].smoothingGroups, (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(scene.objects[1].materialIndex, 2);
    EXPECT_TRUE(scene.objects[0].vertices.empty());
}

TEST_F(MeshBuilderTest, DirectEditsOfTheOpenVerticesAreSeenByWelding) {
    scene.openMesh.vertices.push_back({9, 9, 9});
    // Entry i of mapCoords belongs to vertex i, so a vertex pushed by hand needs a coordinate
    // pushed with it. The weld lookup then has to take in a vertex that AddTriangle did not add.
    scene.openMesh.mapCoords.push_back({});
    Tri({9, 9, 9}, q, r);
    EXPECT_EQ(open().vertices.size(), 3u);
    ExpectFace(open().faces[0], 0, 1, 2);
}

}  // namespace
}  // namespace ostravel
