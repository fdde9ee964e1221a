// Pictures of the preview, drawn by OpenGL (Mesa's software renderer here):
// a straight tunnel of known colours along the z axis seen from known
// cameras, the rider's view inside and outside tunnels, the centre line's
// highlights, pictures of the asked size, and the headless path.
//
// CTest runs the program four times: in a virtual X server of its own
// (everything but Headless and NoContext), with no display and no platform
// chosen (Headless: the surfaceless EGL path), and twice where no context
// can be made (NoContext): with no display on Qt's offscreen platform, and
// with no display and an EGL platform that does not exist.

#include <gtest/gtest.h>

#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

#include "PreviewFixtures.h"
#include "PreviewMeshes.h"
#include "support/TempFolder.h"
#include "support/TrackGenerator.h"
#include "PreviewPictures.h"
#include "render/OffscreenPreview.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewDetail.h"
#include "render/PreviewRenderer.h"
#include "preview/PreviewView.h"

namespace ostravel {
namespace {

using testing::Seen;
using testing::SeenAt;
using testing::ShareSeen;

constexpr Viewport kSize{640, 400};
constexpr Color24 kPlainBlue{40, 60, 200};

// Nothing but the mesh, in front of a plain blue background.
PreviewStyle MeshOnly() {
    PreviewStyle style;
    style.showTrack = style.showNodes = style.showGrid = false;
    style.zenith = style.horizon = style.ground = kPlainBlue;
    return style;
}

struct Picture {
    QImage image;
    PreviewCamera camera;

    // What the picture shows where the camera puts a point.
    QColor At(Vec3d p) const {
        const std::optional<Vec3d> pixel = ProjectToPixel(ViewProjection(camera, kSize), kSize, p);
        if (!pixel) return {};
        return image.pixelColor(static_cast<int>(std::floor(pixel->x)), static_cast<int>(std::floor(pixel->y)));
    }
    Seen SeenWhere(Vec3d p) const {
        const std::optional<Vec3d> pixel = ProjectToPixel(ViewProjection(camera, kSize), kSize, p);
        return SeenAt(image, static_cast<int>(std::floor(pixel->x)), static_cast<int>(std::floor(pixel->y)));
    }
};

Picture Draw(const PreviewScene& scene, CameraPose pose, const PreviewStyle& style = MeshOnly(),
             const std::vector<bool>* tunnelFlags = nullptr) {
    std::unique_ptr<OffscreenPreview> preview;
    const Status made = OffscreenPreview::Create(preview, kSize);
    EXPECT_TRUE(made.ok) << made.reason;
    if (!made) return {};
    preview->Renderer().SetStyle(style);
    preview->Upload(scene);
    if (tunnelFlags) preview->Renderer().SetSegmentStates(*tunnelFlags, -1);
    Picture picture;
    picture.camera.pose = pose;
    picture.camera.lens = LensFor(pose, DrawnBounds(scene));
    preview->Draw(picture.camera);
    picture.image = ToQImage(preview->Picture());
    return picture;
}

bool IsBackground(const QColor& c) {
    return c.red() == kPlainBlue.red && c.green() == kPlainBlue.green && c.blue() == kPlainBlue.blue;
}

// From the side: the eye 40 units out on +x, level with the track, facing
// the tunnel's middle.
const CameraPose kSideView{{40, 1, -25}, {-1, 0, 0}, {0, 1, 0}};
// In front of the entrance on the axis, looking down the tunnel.
const CameraPose kEndView{{0, 1, 5}, {0, 0, -1}, {0, 1, 0}};

void ExpectTheSideOfTheStraightTunnel(const Picture& side) {
    struct Case {
        Vec3d point;
        bool tunnel;
    } cases[] = {
        {{2.5, 1, -25}, true},  {{2.5, 3.2, -12}, true}, {{2.5, -1.2, -38}, true},  // the outer wall
        {{2.5, 1, -5}, false},  {{2.5, 1, -45}, false},                            // before and after it
        {{2.5, 6, -25}, false}, {{2.5, -4, -25}, false},                           // above and below it
    };
    for (const Case& c : cases) {
        const QColor colour = side.At(c.point);
        const std::string where = std::to_string(c.point.y) + ", " + std::to_string(c.point.z) + ": " +
                                  colour.name().toStdString();
        if (c.tunnel)
            EXPECT_EQ(side.SeenWhere(c.point), Seen::Outer) << where;
        else
            EXPECT_TRUE(IsBackground(colour)) << where;
    }
}

TEST(PreviewPicture, TheOuterWallShowsWhereTheProjectionPutsIt) {
    ExpectTheSideOfTheStraightTunnel(Draw(testing::StraightTunnelScene(), kSideView));
}

TEST(PreviewPicture, DownTheTunnelTheCapAndTheInnerWallAreToldApart) {
    const Picture end = Draw(testing::StraightTunnelScene(), kEndView);
    EXPECT_EQ(end.SeenWhere({2.25, 1, -10}), Seen::Outer) << "the entrance cap, in the outer wall's material";
    EXPECT_EQ(end.SeenWhere({-2.25, 3.25, -10}), Seen::Outer);
    EXPECT_EQ(end.SeenWhere({1.95, 1, -20}), Seen::Inner) << "the right inner wall, through the entrance";
    EXPECT_EQ(end.SeenWhere({-1.95, 2.5, -30}), Seen::Inner);
    EXPECT_EQ(end.SeenWhere({0, -1, -20}), Seen::Inner) << "the floor";
    EXPECT_TRUE(IsBackground(end.At({0, 1, -60}))) << "straight through: the exit cap faces away";
    EXPECT_TRUE(IsBackground(end.At({3.5, 1, -10}))) << "beside the tunnel";
}

TEST(PreviewPicture, FacesAreSingleSidedUnlessTheBuildWasDoubleSided) {
    // From inside the wall, between its two skins, looking out: the outer
    // skin faces away, and only a double-sided build has its other face.
    const CameraPose inWall{{2.25, 1, -25}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_TRUE(IsBackground(Draw(testing::StraightTunnelScene(0, false), inWall).At({3, 1, -25})));
    EXPECT_EQ(Draw(testing::StraightTunnelScene(0, true), inWall).SeenWhere({3, 1, -25}), Seen::Outer);
}

int Difference(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(PreviewPicture, ATransparentWallShowsWhatLiesBehindIt) {
    const Picture opaque = Draw(testing::StraightTunnelScene(0), kSideView);
    const Picture half = Draw(testing::StraightTunnelScene(50), kSideView);
    const QColor solid = opaque.At({2.5, 1, -25});
    const QColor seeThrough = half.At({2.5, 1, -25});
    EXPECT_LT(solid.green(), 10);
    EXPECT_GT(seeThrough.red(), 30) << "the outer wall, at half strength";
    EXPECT_GT(seeThrough.green(), 30) << "the inner wall beyond it shows through";
    EXPECT_GT(seeThrough.blue(), 20) << "and so does the background";
    EXPECT_TRUE(IsBackground(half.At({2.5, 6, -25})));

    PreviewScene invisible = testing::StraightTunnelScene(100);
    EXPECT_TRUE(IsBackground(Draw(invisible, kSideView).At({2.5, 1, -25}))) << "100 % is not drawn at all";
}

TEST(PreviewPicture, ATransparentWallShowsAsMuchOfWhatLiesBehindItAsItsPercentage) {
    // Whatever order the walls are drawn in, at t % a pixel moves at most t %
    // of the way from the opaque picture's colour (the sum of its three
    // channels by at most 7.65 t), up to the rounding of the blend and the
    // edges that multisampling smooths. At 1 % the picture is the opaque one.
    const PreviewStyle withTrack = [] {
        PreviewStyle style = MeshOnly();
        style.showTrack = style.showNodes = true;
        return style;
    }();
    const struct View {
        const char* name;
        CameraPose pose;
        PreviewStyle style;
    } views[] = {{"side", kSideView, MeshOnly()},
                 {"down the tunnel", kEndView, MeshOnly()},
                 {"side, with the centre line inside", kSideView, withTrack}};
    for (const View& v : views) {
        const QImage opaque = Draw(testing::StraightTunnelScene(0), v.pose, v.style).image;
        for (const int percent : {1, 5, 20}) {
            SCOPED_TRACE(std::string(v.name) + ", " + std::to_string(percent) + " %");
            const QImage seen = Draw(testing::StraightTunnelScene(percent), v.pose, v.style).image;
            long beyond = 0;
            int worst = 0;
            for (int y = 0; y < opaque.height(); ++y)
                for (int x = 0; x < opaque.width(); ++x) {
                    const int moved = Difference(opaque.pixelColor(x, y), seen.pixelColor(x, y));
                    worst = std::max(worst, moved);
                    beyond += moved > 7.65 * percent + 12;
                }
            EXPECT_LT(static_cast<double>(beyond) / (opaque.width() * opaque.height()), 0.002)
                << "the worst pixel moved by " << worst;
        }
    }
}

// ---------------------------------------------------------------------------
// Smooth shading and textures, on hand-made meshes.

TEST(PreviewShading, ARidgeInOneSmoothingGroupShowsRoundAndInTwoSharp) {
    // From above the roof, looking down: the sun stands to the left, so
    // that a faceted left slope is far brighter than the right one.
    const CameraPose above{{0, 8, -1}, {0, -1, 0}, {0, 0, -1}};
    const auto across = [&](std::uint32_t left, std::uint32_t right) {
        const Picture picture = Draw(testing::PreviewOf(testing::Roof(left, right)), above);
        return Difference(picture.At({-0.04, 0.96, -1}), picture.At({0.04, 0.96, -1}));
    };
    const int faceted = across(0, 0), creased = across(1, 2), smooth = across(1, 1);
    EXPECT_GT(faceted, 60);
    EXPECT_GT(creased, 60);
    EXPECT_LT(smooth, 15) << "faceted " << faceted;
}

TEST(PreviewShading, ATexturedSquareShowsItsPictureUprightAndAMissingOneItsColour) {
    testing::TempFolder folder;
    const std::string wall = folder.File("wall.png");
    ASSERT_TRUE(testing::Quarters().save(QString::fromStdString(wall)));
    const CameraPose front{{0, 0, 5}, {0, 0, -1}, {0, 1, 0}};

    const Picture textured =
        Draw(testing::PreviewOf(testing::MappedSquare(), testing::GreyMaterial("wall.png"), {wall}), front);
    const auto dominant = [](const QColor& c, bool red, bool green, bool blue) {
        const auto high = [](int v) { return v > 90; };
        const auto low = [](int v) { return v < 40; };
        return (red ? high(c.red()) : low(c.red())) && (green ? high(c.green()) : low(c.green())) &&
               (blue ? high(c.blue()) : low(c.blue()));
    };
    const struct Quarter {
        Vec3d at;
        bool red, green, blue;
    } quarters[] = {{{-0.5, 0.5, 0}, true, false, false},
                    {{0.5, 0.5, 0}, false, true, false},
                    {{-0.5, -0.5, 0}, false, false, true},
                    {{0.5, -0.5, 0}, true, true, false}};
    for (const Quarter& q : quarters) {
        const QColor c = textured.At(q.at);
        EXPECT_TRUE(dominant(c, q.red, q.green, q.blue)) << q.at.x << ", " << q.at.y << ": " << c.name().toStdString();
    }

    // A texture that cannot be read: the material's own grey.
    testing::WriteBytes(folder.File("broken.png"), testing::Bytes("no picture"));
    const Picture grey = Draw(
        testing::PreviewOf(testing::MappedSquare(), testing::GreyMaterial("broken.png"), {folder.File("broken.png")}),
        front);
    for (const Quarter& q : quarters) {
        const QColor c = grey.At(q.at);
        EXPECT_GT(c.red(), 60);
        EXPECT_EQ(c.red(), c.green());
        EXPECT_EQ(c.green(), c.blue());
    }
}

// ---------------------------------------------------------------------------
// The rider's view.

Picture DrawView(const PreviewScene& scene, const char* view) {
    PreviewView v;
    EXPECT_TRUE(ParsePreviewView(v, view, static_cast<int>(scene.centreLines.size())).ok) << view;
    return Draw(scene, CameraForView(scene, v, kSize).pose, PreviewStyle{});
}

TEST(PreviewRide, InsideATunnelTheInnerWallFillsThePictureOutsideTheSkyDoes) {
    const PreviewScene straight = testing::StraightTunnelScene();
    EXPECT_GT(ShareSeen(DrawView(straight, "ride:2:0.5").image, Seen::Inner), 0.75);
    EXPECT_GT(ShareSeen(DrawView(straight, "ride:4:0.2").image, Seen::Other), 0.95);
}

TEST(PreviewRide, OnASampleTrackWithBankedCurves) {
    // twin-tunnels: segments 0-2 and 12-15 tunnelled.
    const PreviewScene scene = testing::SampleTrackScene("twin-tunnels.kvtrack");
    ASSERT_EQ(scene.centreLines.size(), 22u);
    for (const char* inside : {"ride:13:0.5", "ride:1:0.2", "ride:15:0.3"})
        EXPECT_GT(ShareSeen(DrawView(scene, inside).image, Seen::Inner), 0.6) << inside;
    for (const char* outside : {"ride:6:0.5", "ride:9:0"})
        EXPECT_GT(ShareSeen(DrawView(scene, outside).image, Seen::Other), 0.9) << outside;
}

// ---------------------------------------------------------------------------
// The centre line.

TEST(PreviewTrack, TunnelledSegmentsAreDrawnWiderInTheirHighlight) {
    const PreviewScene scene = testing::StraightTunnelScene();
    // From above segment 4, beyond the tunnel, looking straight down. (Its
    // closing piece back to segment 0 runs along the whole track, over the
    // others.)
    const CameraPose above{{0, 30, -45}, {0, -1, 0}, {-1, 0, 0}};
    PreviewStyle style = MeshOnly();
    style.showTrack = true;
    const std::vector<bool> plain{false, true, true, true, false};
    const std::vector<bool> picked{false, true, true, true, true};
    const Picture before = Draw(scene, above, style, &plain);
    const Picture after = Draw(scene, above, style, &picked);

    const SegmentLineStyle normal = SegmentLineStyleFor(4, false, false);
    const SegmentLineStyle highlit = SegmentLineStyleFor(4, true, false);
    const auto same = [](const QColor& c, Color24 want) {
        return std::abs(c.red() - want.red) <= 2 && std::abs(c.green() - want.green) <= 2 &&
               std::abs(c.blue() - want.blue) <= 2;
    };
    const Vec3d onLine{0, 0, -45};
    EXPECT_TRUE(same(before.At(onLine), normal.colour)) << before.At(onLine).name().toStdString();
    EXPECT_TRUE(same(after.At(onLine), highlit.colour)) << after.At(onLine).name().toStdString();
    // The row of pixels whose centres lie 2 to 3 pixels beside the line:
    // beyond the normal line's half width of 1.5, within the highlight's 3.5.
    ASSERT_EQ(normal.width, 3.0f);
    ASSERT_EQ(highlit.width, 7.0f);
    const std::optional<Vec3d> centre = ProjectToPixel(ViewProjection(after.camera, kSize), kSize, onLine);
    const int x = static_cast<int>(std::floor(centre->x)), beside = static_cast<int>(std::floor(centre->y + 2.5));
    const QColor plainBeside = before.image.pixelColor(x, beside), highlitBeside = after.image.pixelColor(x, beside);
    EXPECT_TRUE(IsBackground(plainBeside)) << plainBeside.name().toStdString();
    EXPECT_TRUE(same(highlitBeside, highlit.colour)) << highlitBeside.name().toStdString();
}

TEST(PreviewTrack, TheFitViewShowsTheWholeTrackOnItsGrid) {
    const PreviewScene scene = testing::SampleTrackScene("twin-tunnels.kvtrack");
    QImage image;
    PreviewView fit;
    const Status drawn = RenderPreviewImage(image, scene, fit, kSize);
    ASSERT_TRUE(drawn.ok) << drawn.reason;
    const double tunnel = ShareSeen(image, Seen::Outer) + ShareSeen(image, Seen::Inner);
    EXPECT_GT(tunnel, 0.01) << "both tunnels in view";
    EXPECT_LT(tunnel, 0.5);
    // Every node is in the picture.
    const PreviewCamera camera = CameraForView(scene, fit, kSize);
    for (const Vector3D& node : scene.nodes) {
        const std::optional<Vec3d> p = ProjectToPixel(ViewProjection(camera, kSize), kSize, ToVec3d(node));
        ASSERT_TRUE(p.has_value());
        EXPECT_GT(p->x, 0);
        EXPECT_LT(p->x, kSize.width);
        EXPECT_GT(p->y, 0);
        EXPECT_LT(p->y, kSize.height);
    }
}

TEST(PreviewPicture, HasTheSizeAsked) {
    const PreviewScene scene = testing::StraightTunnelScene();
    for (const Viewport size : {Viewport{320, 200}, Viewport{257, 129}, Viewport{16, 16}}) {
        QImage image;
        ASSERT_TRUE(RenderPreviewImage(image, scene, PreviewView{}, size).ok);
        EXPECT_EQ(image.width(), size.width);
        EXPECT_EQ(image.height(), size.height);
        EXPECT_FALSE(image.hasAlphaChannel());
    }
}

TEST(PreviewPicture, ALargePictureDrawnTileByTileIsTheWholePicture) {
    // Wider than a tile, and taller than one: each drawn in two tiles, and
    // compared with the same picture drawn in one framebuffer.
    const PreviewScene scene = testing::SampleTrackScene("twin-tunnels.kvtrack");
    for (const Viewport size : {Viewport{3000, 400}, Viewport{900, 2500}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const Viewport tile = TileSizeFor(size);
        ASSERT_TRUE(tile.width < size.width || tile.height < size.height);
        QImage tiled;
        ASSERT_TRUE(RenderPreviewImage(tiled, scene, PreviewView{}, size).ok);
        std::unique_ptr<OffscreenPreview> whole;
        ASSERT_TRUE(OffscreenPreview::Create(whole, size).ok);
        whole->Upload(scene);
        whole->Draw(CameraForView(scene, PreviewView{}, size));
        const QImage expected = ToQImage(whole->Picture());
        ASSERT_EQ(tiled.size(), expected.size());
        long differ = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) differ += Difference(tiled.pixelColor(x, y), expected.pixelColor(x, y)) > 6;
        EXPECT_LT(differ, size.width * size.height / 1000) << differ << " pixels differ";
    }
}

// ---------------------------------------------------------------------------
// The far view's level of detail.

struct Counted {
    QImage image;
    std::int64_t triangles = 0;  // uploaded for the frame
};

Counted DrawCounted(const PreviewScene& scene, const PreviewCamera& camera) {
    std::unique_ptr<OffscreenPreview> preview;
    const Status made = OffscreenPreview::Create(preview, kSize);
    EXPECT_TRUE(made.ok) << made.reason;
    if (!made) return {};
    preview->Upload(scene);
    preview->Draw(camera);
    return {ToQImage(preview->Picture()), preview->Renderer().UploadedTriangles()};
}

TEST(PreviewFarDetail, FarPiecesDrawnCoarserLookAsTheFullMeshDoes) {
    // The same views of one build drawn with the far view's levels and
    // without: the walls cover the same pixels (a few edge pixels aside),
    // while the whole-track view needs far fewer triangles. Close up the
    // ride keeps the build's own objects.
    const struct Case {
        const char* name;
        int units, nodes;
        bool looks;
        const char* view;
        double fewerAtLeast;  // full triangles / far triangles
    } cases[] = {
        {"a lap, the whole track", 1250, 64, false, "fit", 8.0},
        {"a lap with smooth textured walls, the whole track", 1250, 64, true, "fit", 8.0},
        {"a lap, riding inside the tunnel", 1250, 64, false, "ride:20:0.5", 1.5},
        {"a lap of few nodes, the whole track", 2500, 8, false, "fit", 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewScene full = testing::LapScene(c.units, c.nodes, c.looks, false);
        const PreviewScene far = testing::LapScene(c.units, c.nodes, c.looks, true);
        ASSERT_TRUE(far.farDetail != nullptr);
        PreviewView view;
        ASSERT_TRUE(ParsePreviewView(view, c.view, static_cast<int>(full.centreLines.size())).ok);
        const PreviewCamera camera = CameraForView(full, view, kSize);
        const Counted a = DrawCounted(full, camera), b = DrawCounted(far, camera);
        long differ = 0, walls = 0;
        for (int y = 0; y < kSize.height; ++y)
            for (int x = 0; x < kSize.width; ++x) {
                const Seen seen = SeenAt(a.image, x, y);
                walls += seen != Seen::Other;
                differ += SeenAt(b.image, x, y) != seen;
            }
        EXPECT_GT(walls, 500) << "the walls are in the picture";
        EXPECT_LT(static_cast<double>(differ), 0.03 * static_cast<double>(walls) + 20.0) << "of " << walls;
        for (const Seen what : {Seen::Outer, Seen::Inner})
            EXPECT_NEAR(ShareSeen(b.image, what), ShareSeen(a.image, what), 0.002);
        EXPECT_GT(static_cast<double>(a.triangles), c.fewerAtLeast * static_cast<double>(b.triangles))
            << a.triangles << " against " << b.triangles;
    }
}

TEST(PreviewFarDetail, ASceneSweptWithoutTheMeshIsTheMeshsScene) {
    // ostravel-cli preview sweeps every piece as the picture needs it: the
    // pieces' boxes are those of the build's objects, and a ride close up
    // shows the build's own objects.
    const struct Case {
        const char* name;
        int units, nodes;
        bool looks;
        bool doubleSided;
    } cases[] = {{"a lap", 1250, 16, false, false},
                 {"double-sided, smooth and textured", 1250, 16, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        generated::ClosedTrackOptions options;
        options.segmentCount = c.units / 25;
        options.totalLength = c.units;
        TrackModel model = generated::GenerateClosedTrack(options);
        // Two runs, so that the pieces include caps.
        for (int s : {3, 4, 30}) model.segments[static_cast<std::size_t>(s)].tunnel = false;
        std::vector<SegmentPath> paths;
        ASSERT_TRUE(TraceTrack(paths, model));
        const TunnelShape shape = generated::RoundShape(c.nodes);
        TunnelSettings settings =
            MakeTunnelSettings(kDefaultTunnelColour, 1, 0, 50, true, true, true, c.doubleSided, "");
        if (c.looks) {
            settings.smoothWalls = true;
            settings.texturePath = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/textures/bricks.png";
        }
        MeshScene mesh;
        BuildTunnelMesh(mesh, shape, model, paths, settings);
        const PreviewSweepSource source{shape, settings};
        const PreviewScene built =
            MakePreviewScene(std::move(mesh), paths, model, {settings.texturePath}, ReadPreviewPicture, &source);
        const PreviewScene swept = MakeSweptPreviewScene(source, model, paths, {settings.texturePath}, ReadPreviewPicture);
        ASSERT_EQ(swept.pieceBounds.size(), built.pieceBounds.size());
        for (std::size_t p = 0; p < built.pieceBounds.size(); ++p) {
            const PreviewBounds &a = built.pieceBounds[p], &b = swept.pieceBounds[p];
            EXPECT_TRUE(a.min.x == b.min.x && a.min.y == b.min.y && a.min.z == b.min.z && a.max.x == b.max.x &&
                        a.max.y == b.max.y && a.max.z == b.max.z)
                << "piece " << p;
        }
        EXPECT_TRUE(swept.mesh.objects.empty());
        EXPECT_EQ(swept.mesh.materials.size(), built.mesh.materials.size());
        PreviewView ride;
        ASSERT_TRUE(ParsePreviewView(ride, "ride:10:0.5", static_cast<int>(built.centreLines.size())).ok);
        const PreviewCamera camera = CameraForView(built, ride, kSize);
        const Counted a = DrawCounted(built, camera), b = DrawCounted(swept, camera);
        EXPECT_EQ(a.triangles, b.triangles);
        long differ = 0;
        for (int y = 0; y < kSize.height; ++y)
            for (int x = 0; x < kSize.width; ++x) differ += a.image.pixel(x, y) != b.image.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

TEST(PreviewFarDetail, ALevelIsChosenByTheSizeOfAPixelAtThePiece) {
    const PreviewScene scene = testing::LapScene(1250, 64, false, true);
    ASSERT_TRUE(scene.farDetail != nullptr);
    const PreviewFarDetail& detail = *scene.farDetail;
    ASSERT_EQ(detail.pieces.size(), scene.pieceBounds.size());
    // Looking at piece 0 from inside it, from nearby and from far away.
    const PreviewBounds& box = scene.pieceBounds[0];
    int last = -1;
    for (const double away : {0.0, 20.0, 200.0, 2000.0, 20000.0}) {
        PreviewCamera camera;
        camera.pose.eye = box.Centre() + Vec3d{0, away, 0};
        camera.pose.forward = {0, -1, 0};
        camera.pose.up = {0, 0, -1};
        const int level = FarLevelOf(detail, 0, box, camera, kSize);
        EXPECT_GE(level, last) << away;
        if (away == 0.0) {
            EXPECT_EQ(level, 0) << "inside the piece: the build's own objects";
        }
        last = level;
    }
    EXPECT_EQ(last, kFarLevels) << "a whole lap's width away: the coarsest";
    // Every level's error is what a pixel allows there.
    for (std::size_t p = 0; p < detail.errors.size(); ++p)
        EXPECT_TRUE(std::is_sorted(detail.errors[p].begin(), detail.errors[p].end())) << p;
}

// ---------------------------------------------------------------------------
// The picture's PNG file: the exact pixels, whatever the size and however the
// rows fall into the bands compressed apart; a stream zlib reads to its end.

PreviewImage Noise(int width, int height) {
    PreviewImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(image.RowBytes() * static_cast<std::size_t>(height));
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(width * 7 + height);
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        // Smooth runs with noise in them, so that every filter is chosen somewhere.
        state = state * 1664525u + 1013904223u;
        image.rgb[i] = static_cast<std::uint8_t>((i % 97 < 40 ? i / 3 : state >> 24) & 0xFF);
    }
    return image;
}

TEST(PreviewPng, HoldsThePixelsExactlyInAStreamThatEndsRight) {
    for (const Viewport size : {Viewport{1, 1}, Viewport{7, 3}, Viewport{301, 517}, Viewport{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const PreviewImage image = Noise(size.width, size.height);
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(EncodePreviewPng(image, png).ok);

        QImage read;
        ASSERT_TRUE(read.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        ASSERT_EQ(read.width(), size.width);
        ASSERT_EQ(read.height(), size.height);
        EXPECT_FALSE(read.hasAlphaChannel());
        read = read.convertToFormat(QImage::Format_RGB888);
        bool same = true;
        for (int y = 0; y < size.height && same; ++y)
            same = std::memcmp(read.constScanLine(y), image.Row(y), image.RowBytes()) == 0;
        EXPECT_TRUE(same);

        // The zlib stream of the IDAT chunks inflates to every filtered row and
        // its check sum holds.
        std::vector<std::uint8_t> stream;
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                       (std::size_t{png[at + 2]} << 8) | png[at + 3];
            if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
                stream.insert(stream.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                              png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
            at += 12 + length;
        }
        std::vector<std::uint8_t> rows((image.RowBytes() + 1) * static_cast<std::size_t>(size.height) + 1);
        uLongf inflated = static_cast<uLongf>(rows.size());
        EXPECT_EQ(uncompress(rows.data(), &inflated, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
        EXPECT_EQ(inflated, rows.size() - 1);
    }
    std::vector<std::uint8_t> png;
    EXPECT_FALSE(EncodePreviewPng(PreviewImage{}, png).ok);
}

// ---------------------------------------------------------------------------
// The preview program's way to a picture: the preview made on threads of its
// own and made ready for the looks, the levels swept beforehand, the picture
// read straight into its rows. It must give the very pixels of the plain way.

bool SamePixels(const PreviewImage& a, const PreviewImage& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

TEST(PreviewStart, AStartedPreviewDrawsThePixelsOfAFreshOne) {
    const struct Case {
        const char* name;
        PreviewScene scene;
        PreviewLooks looks;
        const char* view;
    } cases[] = {
        {"a sample track", testing::SampleTrackScene("twin-tunnels.kvtrack"), {}, "fit"},
        {"a lap from afar", testing::LapScene(1250, 64, false, true), {}, "fit"},
        {"a lap with smooth textured walls", testing::LapScene(1250, 64, true, true), {true, true, false}, "fit"},
        {"inside the tunnel", testing::LapScene(1250, 64, false, true), {}, "ride:20:0.5"},
        {"transparent walls", testing::StraightTunnelScene(40), {false, false, true}, "fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewView view;
        ASSERT_TRUE(ParsePreviewView(view, c.view, static_cast<int>(c.scene.centreLines.size())).ok);
        PreviewImage plain;
        ASSERT_TRUE(RenderPreviewImage(plain, c.scene, view, kSize).ok);

        OffscreenPreviewStart start(TileSizeFor(kSize), c.looks);
        PreviewLevels levels = PrepareLevels(c.scene, CameraForView(c.scene, view, kSize), kSize);
        std::unique_ptr<OffscreenPreview> preview;
        const Status taken = start.Take(preview);
        ASSERT_TRUE(taken.ok) << taken.reason;
        PreviewImage started;
        ASSERT_TRUE(DrawPreviewImage(*preview, started, c.scene, view, kSize, {}, std::move(levels)).ok);
        EXPECT_TRUE(SamePixels(started, plain));
        // Taken once only.
        std::unique_ptr<OffscreenPreview> again;
        EXPECT_FALSE(start.Take(again).ok);
    }
}

TEST(PreviewStart, APreviewOfOtherTilesIsRefused) {
    OffscreenPreviewStart start(Viewport{64, 48});
    std::unique_ptr<OffscreenPreview> preview;
    ASSERT_TRUE(start.Take(preview).ok);
    PreviewImage image;
    EXPECT_FALSE(DrawPreviewImage(*preview, image, testing::StraightTunnelScene(), PreviewView{}, kSize).ok);
    EXPECT_TRUE(image.Empty());
}

// ---------------------------------------------------------------------------
// Without a display.

TEST(Headless, PicturesAreDrawnWithoutADisplay) {
    ExpectTheSideOfTheStraightTunnel(Draw(testing::StraightTunnelScene(), kSideView));
}

TEST(Headless, TexturesAndSmoothShadingAreDrawnWithoutADisplay) {
    testing::TempFolder folder;
    const std::string wall = folder.File("wall.png");
    ASSERT_TRUE(testing::Quarters().save(QString::fromStdString(wall)));
    MeshObject square = testing::MappedSquare();
    square.smoothingGroups = {1, 1};
    const Picture front = Draw(testing::PreviewOf(square, testing::GreyMaterial("wall.png"), {wall}),
                               CameraPose{{0, 0, 5}, {0, 0, -1}, {0, 1, 0}});
    const QColor topLeft = front.At({-0.5, 0.5, 0});
    EXPECT_GT(topLeft.red(), 90) << topLeft.name().toStdString();
    EXPECT_LT(topLeft.green(), 40);
    EXPECT_LT(topLeft.blue(), 40);
}

TEST(NoContext, IsReportedInOneLine) {
    std::unique_ptr<OffscreenPreview> preview;
    const Status made = OffscreenPreview::Create(preview, kSize);
    if (made.ok) GTEST_SKIP() << "an OpenGL context can be made here";
    EXPECT_EQ(made.reason, kNoOpenGLContextText);
    EXPECT_EQ(made.reason.find('\n'), std::string::npos);
    EXPECT_NE(made.reason.find("xvfb-run"), std::string::npos);
    QImage image;
    EXPECT_FALSE(RenderPreviewImage(image, testing::StraightTunnelScene(), PreviewView{}, kSize).ok);
    EXPECT_TRUE(image.isNull());    OffscreenPreviewStart start(kSize);
    const Status taken = start.Take(preview);
    EXPECT_EQ(taken.reason, kNoOpenGLContextText);
}

}  // namespace
}  // namespace ostravel

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
