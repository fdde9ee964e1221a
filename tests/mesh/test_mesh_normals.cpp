// Corner normals from smoothing groups: flat where the group is 0 or no bit
// is shared, averaged over faces at the same position that share a bit.

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/MeshNormals.h"

namespace ostravel {
namespace {

// Two triangles folded 90 degrees along the edge (0,0,0)-(1,0,0): one in
// the plane z = 0 facing +z, one in y = 0 facing +y. The second face's
// corners on the fold are separate vertices at the same positions, as a
// texture seam leaves them.
MeshObject Fold(std::uint32_t groupA, std::uint32_t groupB) {
    MeshObject object;
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    object.faces = {{0, 1, 2}, {3, 4, 5}};
    object.smoothingGroups = {groupA, groupB};
    return object;
}

TEST(MeshNormals, FoldIsCreaseOrSmoothByGroups) {
    const float h = static_cast<float>(1.0 / std::sqrt(2.0));
    struct Case {
        std::uint32_t a, b;
        bool smooth;
    } cases[] = {{0, 0, false}, {1, 2, false}, {0, 1, false}, {1, 1, true}, {3, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "groups " << c.a << ", " << c.b);
        const std::vector<Vector3D> n = ComputeCornerNormals(Fold(c.a, c.b));
        ASSERT_EQ(n.size(), 6u);
        // Corner 2 of face 0 lies off the fold: always the face's own normal.
        EXPECT_FLOAT_EQ(n[2].z, 1.0f);
        // Corner 0 of each face lies on the fold.
        if (c.smooth) {
            EXPECT_NEAR(n[0].y, h, 1e-6f);
            EXPECT_NEAR(n[0].z, h, 1e-6f);
            EXPECT_NEAR(n[3].y, h, 1e-6f);
            EXPECT_NEAR(n[3].z, h, 1e-6f);
        } else {
            EXPECT_FLOAT_EQ(n[0].z, 1.0f);
            EXPECT_FLOAT_EQ(n[3].y, 1.0f);
        }
    }
}

TEST(MeshNormals, DegenerateFaceGivesZeroAndMissingGroupsAreFlat) {
    MeshObject object;
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    object.faces = {{0, 1, 2}};
    const std::vector<Vector3D> n = ComputeCornerNormals(object);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].x, 0.0f);
    EXPECT_EQ(n[0].y, 0.0f);
    EXPECT_EQ(n[0].z, 0.0f);
}

}  // namespace
}  // namespace ostravel
