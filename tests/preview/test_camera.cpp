// The preview's camera without OpenGL: projection and pixel rays, the orbit
// gestures, "Fit", the clip planes, the ride along the track, picking a
// segment, and the views and sizes the command line names.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PreviewFixtures.h"
#include "geometry/Math3D.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"
#include "preview/PreviewView.h"
#include "preview/RidePath.h"
#include "support/TrackGenerator.h"

namespace ostravel {
namespace {

using testing::StraightModel;
using testing::StraightPaths;

// Many expected pixels below are written out for this size: the centre is (400, 300) and the
// aspect ratio is 4 / 3.
constexpr Viewport kView{800, 600};

::testing::AssertionResult Near(Vec3d got, Vec3d want, double tolerance = 1e-6) {
    // The tolerance applies to the length of the difference, not to each coordinate. On failure
    // both vectors are printed, which a plain EXPECT_TRUE on a bool could not do.
    if (Length(got - want) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") instead of (" << want.x
                                         << ", " << want.y << ", " << want.z << ")";
}

// Only the eye and the clip distances are set. The direction, the up vector and the field of view
// come from the camera's defaults, and the tests that use this helper depend on those facing along
// -z with y up.
PreviewCamera LookingAlongMinusZ(Vec3d eye = {0, 0, 0}) {
    PreviewCamera camera;
    camera.pose.eye = eye;
    camera.lens.nearDistance = 0.1;
    camera.lens.farDistance = 100.0;
    return camera;
}

Vec3d Projected(const PreviewCamera& camera, Vec3d p, Viewport viewport = kView) {
    const std::optional<Vec3d> pixel = ProjectToPixel(ViewProjection(camera, viewport), viewport, p);
    // A function that returns a value can't use ASSERT, so a missing pixel is recorded here and a
    // point far outside any picture is returned. The caller's own comparisons then fail too,
    // instead of reading an empty optional.
    EXPECT_TRUE(pixel.has_value());
    return pixel.value_or(Vec3d{-1e9, -1e9, 0});
}

// ---------------------------------------------------------------------------
// Projection.

TEST(PreviewProjection, PointsLandWhereTheFieldOfViewPutsThem) {
    const PreviewCamera camera = LookingAlongMinusZ();
    // The field of view is vertical: half of it spans distance * tan(angle / 2) upwards, so a
    // point at that height lands exactly on the top edge. The horizontal half follows from the
    // aspect ratio.
    const double halfHeight = 10.0 * std::tan(kDefaultFieldOfView / 2);  // at 10 units ahead
    const double halfWidth = halfHeight * kView.Aspect();
    // Half of each half extent moves a point half way to the edge, 400 - 200 = 200 and 300 - 150 =
    // 150. The last point is 1.5 half extents out at three times the depth, so it has the same
    // slope and must hit the same pixel.
    struct Case {
        Vec3d point;
        double x, y;
    } cases[] = {
        {{0, 0, -10}, 400, 300},                                 // straight ahead: the centre
        {{0, halfHeight, -10}, 400, 0},                          // top edge
        {{0, -halfHeight, -10}, 400, 600},                       // bottom edge (y counts down)
        {{halfWidth, 0, -10}, 800, 300},                         // right edge
        {{-halfWidth / 2, halfHeight / 2, -10}, 200, 150},       // up and to the left
        {{-halfWidth / 2 * 3, halfHeight / 2 * 3, -30}, 200, 150},  // three times as far, same direction
    };
    for (const Case& c : cases) {
        const Vec3d p = Projected(camera, c.point);
        EXPECT_NEAR(p.x, c.x, 1e-6);
        EXPECT_NEAR(p.y, c.y, 1e-6);
    }
    // Dividing by a negative depth would give a mirrored but plausible pixel, so the projection
    // must return nothing here.
    EXPECT_FALSE(ProjectToPixel(ViewProjection(camera, kView), kView, {0, 0, 5}).has_value()) << "behind the eye";
}

TEST(PreviewProjection, PixelRaysGoBackThroughTheirPixels) {
    PreviewCamera camera;
    camera.pose = PoseOf(OrbitView{{3, 1, -2}, 25.0, 0.7, 0.4});
    camera.lens = Lens{0.9, 0.5, 200.0};
    // Two opposite corners, a fractional position and the centre, so that rounding to whole pixels
    // or a swapped axis would show.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {800.0, 600.0}, {123.5, 456.25}, {400.0, 300.0}}) {
        const Ray ray = PixelRay(camera, kView, x, y);
        EXPECT_NEAR(Length(ray.direction), 1.0, 1e-12);
        // A point at any distance along the ray must project to the pixel it came from; 17 is
        // simply a depth well between the lens's limits of 0.5 and 200.
        const Vec3d p = Projected(camera, ray.origin + ray.direction * 17.0);
        EXPECT_NEAR(p.x, x, 1e-6);
        EXPECT_NEAR(p.y, y, 1e-6);
    }
}

TEST(PreviewProjection, ClipPlanesHoldEverythingDrawn) {
    PreviewBounds box;
    box.Include(Vec3d{-50, -2, -80});
    box.Include(Vec3d{50, 10, 20});
    const CameraPose outside = PoseOf(OrbitView{{0, 0, 0}, 150.0, 0.3, 0.5});
    const CameraPose inside{{0, 1, 0}, {0, 0, -1}, {0, 1, 0}};
    for (const CameraPose& pose : {outside, inside}) {
        const Lens lens = LensFor(pose, box);
        EXPECT_GT(lens.nearDistance, 0.0);
        // Depth is measured along the view direction, not as the straight distance. For the inside
        // pose the corners at z = -80 lie 80 ahead, so the far plane must be beyond that, while
        // those at z = 20 lie behind the eye and pass with a negative depth.
        for (int i = 0; i < 8; ++i) EXPECT_LT(Dot(box.Corner(i) - pose.eye, pose.forward), lens.farDistance);
    }
    EXPECT_GT(LensFor(outside, box).nearDistance, 1.0) << "from outside, the near plane moves up to the box";
    EXPECT_LE(LensFor(inside, box).nearDistance, 0.1) << "from inside, walls close to the eye stay in view";
}

// ---------------------------------------------------------------------------
// The orbit view and its gestures.

TEST(PreviewOrbit, YawAndPitchPlaceTheEye) {
    // Here eye is the offset from the target. Yaw 0 looks from +z and a quarter turn moves the eye
    // to +x. A pitch of 30 degrees at distance 10 raises it by 10 sin(30°) = 5 and leaves about
    // 8.66 along z.
    struct Case {
        double yaw, pitch;
        Vec3d eye;
    } cases[] = {
        {0, 0, {0, 0, 10}},
        {kPi / 2, 0, {10, 0, 0}},
        {0, kPi / 6, {0, 5, 10 * std::cos(kPi / 6)}},
    };
    for (const Case& c : cases) {
        // The target is away from the origin so that an eye placed without adding the target would
        // be caught.
        const CameraPose pose = PoseOf(OrbitView{{1, 2, 3}, 10.0, c.yaw, c.pitch});
        EXPECT_TRUE(Near(pose.eye, Vec3d{1, 2, 3} + c.eye));
        EXPECT_TRUE(Near(pose.forward, Normalized(-c.eye)));
        EXPECT_NEAR(Dot(pose.up, pose.forward), 0.0, 1e-12);
        EXPECT_GT(pose.up.y, 0.0) << "the picture stays upright";
    }
}

TEST(PreviewOrbit, DraggingTurnsAroundTheTargetAndStopsShortOfTheTop) {
    const OrbitView start{{5, 0, -5}, 20.0, 0.2, 0.3};
    const OrbitView turned = OrbitBy(start, 100, -40);
    EXPECT_TRUE(Near(turned.target, start.target));
    EXPECT_EQ(turned.distance, start.distance);
    // The signs fix the feel of the gesture: dragging right lowers the yaw, and dragging up, which
    // is negative in pixels, lowers the pitch.
    EXPECT_NEAR(turned.yaw, 0.2 - 100 * kOrbitRadiansPerPixel, 1e-12);
    EXPECT_NEAR(turned.pitch, 0.3 - 40 * kOrbitRadiansPerPixel, 1e-12);
    // Extreme drags must end exactly on the limit in both directions, hence the exact comparison
    // rather than a tolerance.
    EXPECT_EQ(OrbitBy(start, 0, 1e6).pitch, kMaxOrbitPitch);
    EXPECT_EQ(OrbitBy(start, 0, -1e6).pitch, -kMaxOrbitPitch);
}

TEST(PreviewOrbit, PanningMovesTheTargetWithTheCursor) {
    const OrbitView start{{5, 1, -5}, 30.0, 0.5, 0.4};
    for (const auto& [dx, dy] : {std::pair{40.0, 0.0}, {0.0, -25.0}, {-13.0, 77.0}}) {
        // After the pan the old target must appear at the centre plus the drag: a drag of (40, 0)
        // puts it at (440, 300). This holds because the camera below keeps its default lens, the
        // same one handed to PanBy.
        const OrbitView panned = PanBy(start, Lens{}, kView, dx, dy);
        PreviewCamera camera;
        camera.pose = PoseOf(panned);
        const Vec3d old = Projected(camera, start.target);
        EXPECT_NEAR(old.x, 400 + dx, 1e-6);
        EXPECT_NEAR(old.y, 300 + dy, 1e-6);
        EXPECT_EQ(panned.distance, start.distance);
    }
}

TEST(PreviewOrbit, ZoomKeepsThePointUnderTheCursorInPlace) {
    const OrbitView start{{0, 0, 0}, 40.0, -0.4, 0.5};
    const Vec3d point{7, 1, -3};
    PreviewCamera before;
    before.pose = PoseOf(start);
    const Vec3d was = Projected(before, point);
    for (double factor : {0.5, 0.85, 1.3, 0.001}) {
        // The last two arguments limit the distance. A factor of 0.001 would give 0.04 and is held
        // at 2, so the zoom that takes place is 2 / 40 = 0.05. The point must stay under the
        // cursor in that case too, which means the target has to move by the clamped factor and
        // not by the one asked for.
        const OrbitView zoomed = ZoomAbout(start, point, factor, 2.0, 100.0);
        EXPECT_NEAR(zoomed.distance, std::clamp(40.0 * factor, 2.0, 100.0), 1e-9);
        PreviewCamera after;
        after.pose = PoseOf(zoomed);
        const Vec3d now = Projected(after, point);
        EXPECT_NEAR(now.x, was.x, 1e-6) << factor;
        EXPECT_NEAR(now.y, was.y, 1e-6) << factor;
    }
    EXPECT_LT(WheelZoomFactor(1), 1.0) << "a notch away from the user comes nearer";
    // Notches multiply, so turning the wheel by two at once must equal two single turns.
    EXPECT_NEAR(WheelZoomFactor(2), WheelZoomFactor(1) * WheelZoomFactor(1), 1e-12);
}

TEST(PreviewOrbit, FitFillsThePictureWithEveryPoint) {
    const std::vector<std::vector<Vec3d>> clouds = {
        {{-100, 0, -30}, {100, 0, 30}, {0, 5, 0}},  // a wide, flat track
        {{0, 0, 0}, {0, 80, 0}, {3, 40, 3}},        // a tall one
        {{10, 10, 10}},                             // a single point
    };
    // Landscape and portrait sizes make different sides the limiting one: a view fitted by height
    // alone would lose the wide cloud in the 300 by 900 picture.
    for (const Viewport viewport : {kView, Viewport{1280, 720}, Viewport{300, 900}}) {
        for (const std::vector<Vec3d>& cloud : clouds) {
            PreviewCamera camera;
            camera.pose = PoseOf(FitView(cloud, viewport));
            // Each margin starts at the full size of the picture and shrinks to the smallest gap
            // between a point and either edge on that axis.
            double marginX = viewport.width, marginY = viewport.height;
            for (const Vec3d& p : cloud) {
                const Vec3d pixel = Projected(camera, p, viewport);
                EXPECT_GE(pixel.x, 0.0);
                EXPECT_LE(pixel.x, viewport.width);
                EXPECT_GE(pixel.y, 0.0);
                EXPECT_LE(pixel.y, viewport.height);
                marginX = std::min({marginX, pixel.x, viewport.width - pixel.x});
                marginY = std::min({marginY, pixel.y, viewport.height - pixel.y});
            }
            // A single point has no extent to fill the picture with, so only its visibility is
            // checked. For the other clouds the smaller of the two relative margins counts, since
            // normally one axis alone limits the fit; 0.06 of a width of 800 is 48 pixels.
            if (cloud.size() > 1) {
                EXPECT_LT(std::min(marginX / viewport.width, marginY / viewport.height), 0.06)
                    << "the points reach the picture's margin on one side at least";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The ride.

TEST(RidePath, DistancesAddUpSegmentBySegmentAndCloseTheLap) {
    const RidePath ride(StraightPaths());
    ASSERT_EQ(ride.SegmentCount(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ride.SegmentStart(i), 10.0 * i, 1e-9);
        // The 20 samples end 9.5 units in, and the last half unit is the step to the next
        // segment's first sample. Leaving out that step would give 9.5 and open a gap between
        // segments.
        EXPECT_NEAR(ride.SegmentLength(i), 10.0, 1e-9) << "19 half-unit steps and the chord to the next segment";
    }
    // The last segment runs from z = -40 to its last sample at -49.5 and back
    // to segment 0's first sample at z = 0.
    EXPECT_NEAR(ride.SegmentLength(4), 9.5 + 49.5, 1e-9);
    // The first four segments give 40 and the closing one 59, so the later wrap tests work on a
    // lap of 99.
    EXPECT_NEAR(ride.Length(), 40.0 + 59.0, 1e-9);
}

TEST(RidePath, PositionsAndDistancesAgreeAndWrapAroundTheLap) {
    const RidePath ride(StraightPaths());
    // t is a share of the segment's own length: a quarter of segment 2 is 20 + 2.5 = 22.5, and
    // half of the 59 units of segment 4 is 29.5.
    struct Case {
        RidePosition position;
        double distance;
    } cases[] = {
        {{0, 0.0}, 0.0}, {{0, 0.5}, 5.0}, {{2, 0.25}, 22.5}, {{3, 1.0}, 40.0}, {{4, 0.5}, 40.0 + 29.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ride.DistanceOf(c.position), c.distance, 1e-9);
        // The way back is compared by distance and not by position, because a segment border has
        // two names: {3, 1.0} and {4, 0.0} are both 40.
        const RidePosition back = ride.PositionAt(c.distance);
        EXPECT_NEAR(ride.DistanceOf(back), c.distance, 1e-9);
    }
    EXPECT_EQ(ride.PositionAt(40.0).segment, 4) << "a segment's end is the next one's start";
    // On the lap of 99 units, -1 wraps to 98 and 101.5 wraps to 2.5.
    EXPECT_NEAR(ride.Wrapped(-1.0), ride.Length() - 1.0, 1e-9);
    EXPECT_NEAR(ride.Wrapped(ride.Length() + 2.5), 2.5, 1e-9);
    // An index and a t beyond the range are held at the end of the last segment. The result is the
    // full length, not 0, so clamping must not be followed by wrapping.
    EXPECT_EQ(ride.DistanceOf({99, 2.0}), ride.Length()) << "out of range positions are brought into range";
    // A ride without samples has length 0 and must still answer, with segment 0, where wrapping by
    // the length would mean dividing by zero.
    EXPECT_EQ(RidePath().Length(), 0.0);
    EXPECT_EQ(RidePath().PositionAt(5.0).segment, 0);
}

TEST(RidePath, TheRiderSitsAboveTheBankedCentreLineLookingAlongIt) {
    // One straight segment of samples banked by 0.3 radians, and a second.
    std::vector<SegmentPath> paths = StraightPaths();
    // Orientation and transform get the same turn so that the two fields of a sample agree.
    // Segment 0 stays level, which leaves a change of bank at distance 10 for the checks further
    // down.
    for (PathSample& s : paths[1].samples) {
        s.orientation = MatrixRotateZ(0.3f);
        s.transform = MatrixMultiply(s.transform, s.orientation);
    }
    const RidePath ride(paths);
    // 12.25 lies half way between the samples at 12 and 12.5. Both carry the full bank, so
    // interpolation must return it unchanged.
    const CameraPose pose = RidePose(ride, 12.25);
    const Vec3d up{-std::sin(0.3), std::cos(0.3), 0.0};  // the frame's up, turned towards its right
    EXPECT_TRUE(Near(pose.eye, Vec3d{0, 0, -12.25} + up * kRiderEyeHeight, 1e-6));
    EXPECT_TRUE(Near(pose.forward, {0, 0, -1}, 1e-6));
    EXPECT_TRUE(Near(pose.up, up, 1e-6));

    // Between an unbanked and a banked sample the frame turns part way and
    // stays square.
    const RideFrame between = ride.FrameAt(9.75);
    EXPECT_NEAR(Dot(between.up, between.forward), 0.0, 1e-12);
    EXPECT_NEAR(Length(between.up), 1.0, 1e-12);
    EXPECT_GT(-between.up.x, 0.0);
    EXPECT_LT(-between.up.x, std::sin(0.3));
}

TEST(RidePath, FollowsATracedLap) {
    generated::ClosedTrackOptions options;
    options.segmentCount = 12;
    options.totalLength = 600.0;
    const TrackModel model = generated::GenerateClosedTrack(options);
    std::vector<SegmentPath> paths;
    ASSERT_TRUE(TraceTrack(paths, model).ok);
    const RidePath ride(paths);
    double curves = 0.0;
    for (const SegmentPath& p : paths) curves += p.length;
    // The ride adds up straight chords between samples and the trace measures the curves, so the
    // two agree closely but not exactly.
    EXPECT_NEAR(ride.Length(), curves, 0.5) << "the length of the curves, sample by sample";
    for (int i = 0; i < 12; ++i) {
        // Each segment begins at its node.
        const RideFrame f = ride.FrameAt(ride.SegmentStart(i));
        // The limit is looser than elsewhere because the traced samples are stored as floats and
        // come out of an iterative trace.
        EXPECT_TRUE(Near(f.point, ToVec3d(model.nodes[static_cast<std::size_t>(i)].position), 1e-3));
    }
    // Along the whole lap the eye moves on in small steps, never jumps.
    Vec3d last = RidePose(ride, 0.0).eye;
    // The eye sits above the centre line, so it can move a little more than the line does, for
    // instance on the outside of a bend. Steps of 0.5 therefore get a limit of 0.75, which a jump
    // at a segment border would exceed.
    for (double d = 0.5; d <= ride.Length(); d += 0.5) {
        const Vec3d eye = RidePose(ride, d).eye;
        EXPECT_LT(Length(eye - last), 0.75) << d;
        last = eye;
    }
}

// ---------------------------------------------------------------------------
// Picking.

TEST(PreviewPicking, AClickPicksTheNearestCentreLineWithinAFewPixels) {
    // Three lines across the view, ten units ahead, at heights -1, 0 and 1,
    // and two more a twentieth of a unit apart at height 2.
    const std::vector<std::vector<Vector3D>> lines = {{{-5, -1, -10}, {5, -1, -10}},
                                                      {{-5, 0, -10}, {0, 0, -10}, {5, 0, -10}},
                                                      {{-5, 1, -10}, {5, 1, -10}},
                                                      {{-5, 2, -10}, {5, 2, -10}},
                                                      {{-5, 2.05f, -10}, {5, 2.05f, -10}}};
    const PreviewCamera camera = LookingAlongMinusZ();
    const Mat4d vp = ViewProjection(camera, kView);
    // Pixel rows count downwards, so a greater height gives a smaller y: adding to lineY moves the
    // cursor below a line, subtracting moves it above.
    const auto lineY = [&](double height) { return Projected(camera, {0, height, -10}).y; };
    // These two conditions make the cases below mean what they say. Neighbouring lines are more
    // than three reaches apart, so the middle between them is out of reach of both. The pair at 2
    // and 2.05 lies within one reach, so only the nearer distance can decide.
    ASSERT_GT(lineY(0) - lineY(1), 3 * kPickPixels);
    ASSERT_LT(lineY(2) - lineY(2.05), kPickPixels);
    const double endX = Projected(camera, {5, 0, -10}).x;
    struct Case {
        double x, y;
        // The expected value is the index into lines, with -1 for no segment in reach.
        int segment;
    } cases[] = {
        {400, lineY(0), 1},
        {100, lineY(1) + 4, 2},                // just below line 2
        {400, lineY(-1) - 5, 0},               // near line 0, far from line 1
        {400, lineY(1) - kPickPixels + 0.5, 2},  // just within reach above line 2
        {400, lineY(2.05) - 1, 4},             // of two lines within reach, the nearer
        {400, (lineY(-1) + lineY(0)) / 2, -1}, // halfway between two lines, too far from both
        {endX + kPickPixels + 1, lineY(0), -1},  // beyond the lines' ends
        {endX + kPickPixels - 1, lineY(0), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(PickSegment(lines, vp, kView, c.x, c.y), c.segment) << c.x << ", " << c.y;
}

TEST(PreviewPicking, LinesBehindTheEyeAreNotPickedAndLinesPastItAreCut) {
    const PreviewCamera camera = LookingAlongMinusZ({0, 1, 0});
    const Mat4d vp = ViewProjection(camera, kView);
    // Behind the eye, where its projection would cross the picture's centre.
    const std::vector<std::vector<Vector3D>> behind = {{{-5, 1, 10}, {5, 1, 10}}};
    EXPECT_EQ(PickSegment(behind, vp, kView, 400, 300), -1);
    // The track below the rider, from behind the eye to far ahead: the part
    // in front is picked where it appears.
    const std::vector<std::vector<Vector3D>> ahead = {{{0, 0, 20}, {0, 0, -100}}};
    // The track runs straight ahead at x = 0 and so appears as an upright line in the picture. The
    // sideways offsets of 2 and 40 pixels are then its true distances from the cursor, one within
    // reach and one beyond it.
    const Vec3d at = Projected(camera, {0, 0, -20});
    EXPECT_EQ(PickSegment(ahead, vp, kView, at.x + 2, at.y), 0);
    EXPECT_EQ(PickSegment(ahead, vp, kView, at.x + 40, at.y), -1);
}

// ---------------------------------------------------------------------------
// The scene and what a zoom keeps under the cursor.

TEST(PreviewScene, HoldsTheCentreLineTheNodesAndAGridUnderEverything) {
    const PreviewScene scene = testing::StraightTunnelScene();
    ASSERT_EQ(scene.centreLines.size(), 5u);
    // The extra point joins neighbouring lines: segment 1 ends where segment 2 begins, at z = -20.
    // Without it the drawn track would have gaps of half a unit.
    EXPECT_EQ(scene.centreLines[1].size(), 21u) << "20 samples and the next segment's first";
    EXPECT_EQ(scene.centreLines[1].back().z, -20.0f);
    EXPECT_EQ(scene.centreLines[4].back().z, 0.0f) << "the last segment closes on segment 0";
    EXPECT_EQ(scene.nodes.size(), 5u);
    EXPECT_EQ(scene.tunnel, (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(scene.objectBounds.size(), scene.mesh.objects.size());
    EXPECT_FLOAT_EQ(static_cast<float>(scene.meshBounds.min.y), -1.5f) << "the Box's outer floor";
    EXPECT_EQ(scene.grid.y, scene.meshBounds.min.y) << "the grid lies under the tunnel's floor";
    // The grid must reach past the tunnel to the whole track, whose last sample is at z = -49.5,
    // and sideways at least to the outer wall at x = 2.5.
    EXPECT_LE(scene.grid.minZ, -49.5);
    EXPECT_GE(scene.grid.maxX, 2.5);
    EXPECT_TRUE(scene.mesh.openMesh.vertices.empty());
}

TEST(PreviewScene, AZoomHoldsOnToTheWallUnderTheCursorElseTheGroundElseTheTargetsDepth) {
    const PreviewScene scene = testing::StraightTunnelScene();
    // From the side, at the height of the track, looking at the outer wall.
    PreviewCamera camera;
    // The centre pixel looks straight along -x from x = 20 and meets the outer wall at 2.5, after
    // 17.5 units. The fallback depth of 20 would give x = 0, so the result shows which rule was
    // used.
    camera.pose = CameraPose{{20, 1, -25}, {-1, 0, 0}, {0, 1, 0}};
    camera.lens = LensFor(camera.pose, DrawnBounds(scene));
    const Vec3d wall = PointUnderPixel(scene, camera, kView, 400, 300, 20.0);
    EXPECT_TRUE(Near(wall, {2.5, 1, -25}, 1e-6));

    // Looking down past the tunnel: the grid's plane.
    camera.pose = CameraPose{{20, 10, 20}, {0, -1, 0}, {0, 0, -1}};
    const Vec3d ground = PointUnderPixel(scene, camera, kView, 400, 300, 5.0);
    EXPECT_TRUE(Near(ground, {20, scene.grid.y, 20}, 1e-6));

    // Looking up into the sky: the depth of the target.
    camera.pose = CameraPose{{20, 10, 20}, {0, 1, 0}, {0, 0, 1}};
    const Vec3d sky = PointUnderPixel(scene, camera, kView, 400, 300, 5.0);
    EXPECT_TRUE(Near(sky, {20, 15, 20}, 1e-6));
}

TEST(PreviewScene, RaysHitFrontFacesOnly) {
    const PreviewScene scene = testing::StraightTunnelScene();
    // From the track's centre: the inner wall faces the track ...
    const std::optional<double> inner = RaycastMesh(scene, {0, 1, -25}, {1, 0, 0});
    ASSERT_TRUE(inner.has_value());
    EXPECT_NEAR(*inner, 2.0, 1e-6);
    // ... and from outside the outer wall faces away from the tunnel, so a
    // ray from between the walls leaving the tunnel meets nothing.
    EXPECT_FALSE(RaycastMesh(scene, {2.25, 1, -25}, {1, 0, 0}).has_value());
    // z = -5 belongs to segment 0, which has no tunnel, so nothing is overhead there.
    EXPECT_FALSE(RaycastMesh(scene, {0, 1, -5}, {0, 1, 0}).has_value());
}

// ---------------------------------------------------------------------------
// Views and picture sizes by name.

TEST(PreviewViewNames, ReadFitAndRidePositions) {
    // A ride view without a t starts at 0, and both ends of the range from 0 to 1 are valid.
    struct Case {
        const char* text;
        PreviewView::Kind kind;
        int segment;
        double t;
    } cases[] = {
        {"fit", PreviewView::Kind::Fit, 0, 0.0},
        {"ride:0", PreviewView::Kind::Ride, 0, 0.0},
        {"ride:4:0.5", PreviewView::Kind::Ride, 4, 0.5},
        {"ride:2:1", PreviewView::Kind::Ride, 2, 1.0},
        {"ride:3:0", PreviewView::Kind::Ride, 3, 0.0},
    };
    for (const Case& c : cases) {
        PreviewView view;
        // The 5 is the number of segments, so 0 to 4 are accepted and "ride:5" is the first index
        // refused.
        const Status parsed = ParsePreviewView(view, c.text, 5);
        ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.reason;
        EXPECT_EQ(view.kind, c.kind) << c.text;
        EXPECT_EQ(view.ride.segment, c.segment) << c.text;
        EXPECT_EQ(view.ride.t, c.t) << c.text;
    }
    // "nan" is listed on its own because it compares false with both ends of the range, so a check
    // written as t < 0 || t > 1 would let it through.
    for (const char* bad : {"", "Fit", "ride", "ride:", "ride:5", "ride:-1", "ride:x", "ride:1:", "ride:1:1.5",
                            "ride:1:-0.1", "ride:1:nan", "ride:1:2:3", "orbit"}) {
        PreviewView view;
        // Set to a value other than the default beforehand, so that a parser writing to the view
        // before it has finished checking would be noticed.
        view.ride.segment = 3;
        EXPECT_FALSE(ParsePreviewView(view, bad, 5).ok) << bad;
        EXPECT_EQ(view.ride.segment, 3) << bad << ": a refused view leaves the view as it was";
    }
}

TEST(PreviewViewNames, ReadPictureSizesWithinLimits) {
    int w = 0, h = 0;
    ASSERT_TRUE(ParsePictureSize(w, h, "1280x720").ok);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The limits themselves are allowed: 16 and 8192 pass here, while 15 and 8193 are refused
    // below.
    ASSERT_TRUE(ParsePictureSize(w, h, "16x8192").ok);
    for (const char* bad : {"", "1280", "1280x", "x720", "1280X720", "1280x720x3", "15x720", "1280x8193", "-5x5",
                            "1280 x 720", "+1280x720"}) {
        // Reset on each round to 7, a size no accepted text can produce, so a partly parsed width
        // would show in the check after the refusal.
        w = h = 7;
        EXPECT_FALSE(ParsePictureSize(w, h, bad).ok) << bad;
        EXPECT_EQ(w, 7) << bad;
    }
}

TEST(PreviewViewNames, TheRideViewSitsOnThePositionNamed) {
    const PreviewScene scene = testing::StraightTunnelScene();
    PreviewView view;
    // Segment 2 runs from z = -20 to z = -30, so its middle is at -25. The track is level, which
    // leaves the rider's eye height as the whole of y.
    ASSERT_TRUE(ParsePreviewView(view, "ride:2:0.5", 5).ok);
    const PreviewCamera camera = CameraForView(scene, view, kView);
    EXPECT_TRUE(Near(camera.pose.eye, {0, kRiderEyeHeight, -25}, 1e-6));
    EXPECT_TRUE(Near(camera.pose.forward, {0, 0, -1}, 1e-6));
}

}  // namespace
}  // namespace ostravel
