// What the preview draws an object with: corner normals from its smoothing
// groups and its mapping coordinates, and the texture pictures its
// materials name; the sample texture. No OpenGL here.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "BrickTexture.h"
#include "PreviewMeshes.h"
#include "preview/PreviewScene.h"
#include "textures/PreviewTextures.h"
#include "support/TempFolder.h"

namespace ostravel {
namespace {

using testing::MappedSquare;
using testing::PreviewOf;
using testing::Roof;

// Exact, with no tolerance: a normal that is merely tiny does not count as zero. The tests use (0,
// 0, 0) as the mark of a corner that shades by its face.
bool IsZero(const Vector3D& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The vertices of a surface at a position.
std::vector<std::size_t> VerticesAt(const PreviewSurface& surface, Vector3D p) {
    // Indices come back in ascending order, and an unknown position gives an empty list. Two
    // indices for one position mean that the vertex was split, so the size of the result tells a
    // crease from a smooth edge. The comparison is exact, so the caller has to pass the
    // coordinates just as the mesh holds them.
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < surface.positions.size(); ++i) {
        const Vector3D& q = surface.positions[i];
        if (q.x == p.x && q.y == p.y && q.z == p.z) found.push_back(i);
    }
    return found;
}

TEST(PreviewSurface, SmoothingGroupsDecideWhereTheRidgeIsRoundOrSharp) {
    // Groups are bit masks: 3 and 6 share the bit of value 2 (3 & 6 = 2) and so smooth across the
    // ridge, while 1 & 2 = 0 leaves a crease with one vertex for each slope.
    const struct Case {
        const char* name;
        std::uint32_t left, right;
        std::size_t ridgeVertices;  // at one end of the ridge
        bool ridgeUp;               // the ridge's normal points straight up
    } cases[] = {
        {"one group: smooth over the ridge", 1, 1, 1, true},
        {"sharing one of their bits", 3, 6, 1, true},
        {"groups with no bit in common: a crease", 1, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewSurface surface = MakePreviewSurface(Roof(c.left, c.right), false);
        // Splitting vertices must not add or drop faces: two for each slope, whatever the groups.
        ASSERT_EQ(surface.faces.size(), 4u);
        for (const Vector3D ridgeEnd : {Vector3D{0, 1, 0}, Vector3D{0, 1, -2}}) {
            const std::vector<std::size_t> at = VerticesAt(surface, ridgeEnd);
            ASSERT_EQ(at.size(), c.ridgeVertices);
            for (std::size_t i : at) {
                const Vector3D& n = surface.normals[i];
                EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-6);
                // The slopes' normals are (-0.707, 0.707, 0) and (0.707, 0.707, 0). Smoothed,
                // their sum (0, 1.414, 0) normalises to (0, 1, 0). At a crease each vertex keeps
                // one of them, and as the order of the two is not fixed, x is compared without its
                // sign.
                if (c.ridgeUp) {
                    EXPECT_NEAR(n.y, 1.0, 1e-6);
                } else {
                    // Each slope's own normal: up and out to its side.
                    EXPECT_NEAR(std::abs(n.x), std::sqrt(0.5), 1e-6);
                    EXPECT_NEAR(n.y, std::sqrt(0.5), 1e-6);
                }
            }
        }
        // An eave belongs to one slope: one vertex, that slope's normal.
        const std::vector<std::size_t> eave = VerticesAt(surface, {-1, 0, 0});
        // Has to stop the test on a mismatch, since eave[0] is read next.
        ASSERT_EQ(eave.size(), 1u);
        EXPECT_NEAR(surface.normals[eave[0]].x, -std::sqrt(0.5), 1e-6);
    }
}

TEST(PreviewSurface, FacesOfGroupZeroStayFaceted) {
    // Group 0 on the left slope: its corners shade by the face, (0, 0, 0).
    const PreviewSurface surface = MakePreviewSurface(Roof(0, 1), false);
    // The left slope's faces are the first two. Corners are looked up through the surface's own
    // faces, because its vertices may be numbered differently from the roof's.
    for (std::size_t f : {0u, 1u}) {
        const MeshFace& face = surface.faces[f];
        for (std::int16_t corner : {face.a, face.b, face.c})
            EXPECT_TRUE(IsZero(surface.normals[static_cast<std::size_t>(corner)]));
    }
    // An object without any smoothing is drawn straight from its lists.
    const PreviewScene flat = PreviewOf(Roof(0, 0));
    ASSERT_EQ(flat.surfaces.size(), 1u);
    // An empty surface is the sign to draw from the object's own lists.
    EXPECT_TRUE(flat.surfaces[0].Empty());
    const PreviewScene smooth = PreviewOf(Roof(1, 1));
    EXPECT_FALSE(smooth.surfaces[0].Empty());
}

TEST(PreviewSurface, AFaceAndItsReverseInOneGroupShadeFlatInsteadOfCancellingOut) {
    // Double-sided faces: each face also backwards, in the same group.
    MeshObject roof = Roof(1, 1);
    // Counted before the loop, which appends to the same list and would otherwise never reach its
    // end.
    const std::size_t faces = roof.faces.size();
    for (std::size_t f = 0; f < faces; ++f) {
        // Swapping b and c reverses the winding, which turns the face's normal round.
        roof.faces.push_back({roof.faces[f].a, roof.faces[f].c, roof.faces[f].b});
        roof.smoothingGroups.push_back(1);
    }
    const PreviewSurface surface = MakePreviewSurface(roof, false);
    // At each corner every normal n meets its opposite -n, so the sum is zero and has no direction
    // to normalise. The corner has to stay (0, 0, 0) instead of becoming a division by zero.
    for (const Vector3D& n : surface.normals) EXPECT_TRUE(IsZero(n)) << n.x << ", " << n.y << ", " << n.z;
}

TEST(PreviewSurface, MappingCoordinatesFollowTheirVertices) {
    MeshObject square = MappedSquare();
    square.smoothingGroups = {1, 1};
    const PreviewSurface mapped = MakePreviewSurface(square, true);
    EXPECT_TRUE(mapped.mapped);
    ASSERT_EQ(mapped.positions.size(), 4u) << "a flat square in one group needs no vertex twice";
    for (std::size_t i = 0; i < mapped.positions.size(); ++i) {
        // Checked against the position and not the index, so the order of the vertices does not
        // matter: x = -1 gives u = 0, x = 1 gives u = 1.
        EXPECT_FLOAT_EQ(mapped.mapCoords[i].u, (mapped.positions[i].x + 1.0f) / 2.0f);
        EXPECT_FLOAT_EQ(mapped.mapCoords[i].v, (mapped.positions[i].y + 1.0f) / 2.0f);
    }
    // Without coordinates for every vertex there is no mapping to draw.
    square.mapCoords.pop_back();
    EXPECT_FALSE(MakePreviewSurface(square, true).mapped);
}

TEST(PreviewTextures, AMaterialShowsThePictureItsTextureMapNames) {
    testing::TempFolder folder;
    ASSERT_TRUE(testing::Quarters().save(QString::fromStdString(folder.File("wall.png"))));
    // The file exists and has a picture's extension, so only reading its contents can show that it
    // is none.
    testing::WriteBytes(folder.File("broken.png"), testing::Bytes("not a picture"));
    const std::string wall = folder.File("wall.png");

    // In the third case wall.png does lie in the folder, but neither the bare name nor the listed
    // path leads there.
    const struct Case {
        const char* name;
        std::string textureMap;
        std::vector<std::string> texturePaths;
        bool shown;
    } cases[] = {
        {"the file name, found among the build's textures", "wall.png", {"/elsewhere/other.png", wall}, true},
        {"a path of its own", wall, {}, true},
        {"a name the build's textures do not have", "wall.png", {"/elsewhere/other.png"}, false},
        {"a file that is no picture", "broken.png", {folder.File("broken.png")}, false},
        {"a file that is not there", "gone.png", {folder.File("gone.png")}, false},
        {"no texture map", "", {wall}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewScene scene = PreviewOf(MappedSquare(), testing::GreyMaterial(c.textureMap), c.texturePaths);
        // The material keeps its entry when no picture can be shown; the entry is then null.
        ASSERT_EQ(scene.textures.size(), 1u);
        EXPECT_EQ(scene.textures[0] != nullptr, c.shown);
        // Only a textured material needs the mapping drawn.
        ASSERT_EQ(scene.surfaces.size(), 1u);
        EXPECT_EQ(!scene.surfaces[0].Empty(), c.shown);
        if (c.shown) {
            // The first four bytes are the first pixel in the order red, green, blue, alpha.
            const std::vector<std::uint8_t>& rgba = scene.textures[0]->rgba;
            EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4),
                      (std::vector<std::uint8_t>{255, 0, 0, 255}))
                << "upright: red at the top left";
            EXPECT_TRUE(scene.surfaces[0].mapped);
        }
    }
}

TEST(PreviewTextures, LargePicturesAreScaledDownAsTheyAreRead) {
    testing::TempFolder folder;
    const std::string path = folder.File("wide.bmp");
    // Six times as wide as high. The width must shrink to a third to fit, and the height with it:
    // half the limit becomes a sixth.
    ASSERT_TRUE(testing::Quarters(8).scaled(3 * kMaxPreviewTextureSide, kMaxPreviewTextureSide / 2)
                    .save(QString::fromStdString(path)));
    const QImage read = LoadPreviewTexture(path);
    EXPECT_EQ(read.width(), kMaxPreviewTextureSide);
    EXPECT_EQ(read.height(), kMaxPreviewTextureSide / 6);
    EXPECT_TRUE(LoadPreviewTexture("").isNull());
}

TEST(SampleTexture, TheCommittedBricksAreWhatTheGeneratorDraws) {
    const QImage committed(QString(OSTRAVEL_SOURCE_DIR) + "/samples/textures/bricks.png");
    ASSERT_FALSE(committed.isNull());
    const QImage drawn = tools::MakeBrickTexture();
    // The loop below takes its bounds from the drawn picture but also reads the committed one, so
    // the sizes have to agree first.
    ASSERT_EQ(committed.size(), drawn.size());
    EXPECT_LE(committed.width(), 256);
    EXPECT_LE(committed.height(), 256);
    // One pixel format makes the values comparable however the PNG stores them; RGB32 reports
    // every pixel as opaque.
    const QImage a = committed.convertToFormat(QImage::Format_RGB32);
    // The first differing pixel ends the test, so a changed texture gives one message and not
    // thousands.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), drawn.pixel(x, y)) << x << ", " << y << ": regenerate with: make-textures samples";
}

}  // namespace
}  // namespace ostravel
