#pragma once

// The preview's camera: the orbit view with its mouse gestures, "Fit", the
// rider's view on the traced frames, the projection to pixels and back, and
// picking a segment by its centre line. Plain maths, no OpenGL.
//
// Pixels are counted from the top-left corner of the picture, x to the
// right and y down; the pixel (i, j) covers [i, i + 1) x [j, j + 1).

#include <optional>
#include <vector>

#include "geometry/Vector3D.h"
#include "preview/PreviewMath.h"
#include "preview/PreviewScene.h"
#include "preview/RidePath.h"

namespace ostravel {

inline constexpr double kDefaultFieldOfView = 0.872664626;  // 50 degrees, vertical
inline constexpr double kRiderEyeHeight = 1.2;              // above the centre line, along the frame's up
inline constexpr double kPickPixels = 6.0;                  // how near a click must be to a centre line

struct Viewport {
    int width = 1, height = 1;
    double Aspect() const { return height > 0 ? static_cast<double>(width) / height : 1.0; }
};

struct CameraPose {
    Vec3d eye;
    Vec3d forward{0, 0, -1};  // length 1
    Vec3d up{0, 1, 0};        // length 1, at right angles to forward
};

struct Lens {
    double fovY = kDefaultFieldOfView;
    double nearDistance = 0.1, farDistance = 1000.0;
};

struct PreviewCamera {
    CameraPose pose;
    Lens lens;
};

Mat4d ViewMatrix(const CameraPose& pose);
Mat4d ProjectionMatrix(const Lens& lens, Viewport viewport);
inline Mat4d ViewProjection(const PreviewCamera& camera, Viewport viewport) {
    return ProjectionMatrix(camera.lens, viewport) * ViewMatrix(camera.pose);
}

// Near and far clip distances that hold everything in `drawn` as seen from
// the pose.
Lens LensFor(const CameraPose& pose, const PreviewBounds& drawn, double fovY = kDefaultFieldOfView);

// Where a point appears, in pixels; nothing for a point at or behind the
// eye's plane.
std::optional<Vec3d> ProjectToPixel(const Mat4d& viewProjection, Viewport viewport, Vec3d point);

// The ray from the eye through a pixel position; direction of length 1.
struct Ray {
    Vec3d origin, direction;
};
Ray PixelRay(const PreviewCamera& camera, Viewport viewport, double x, double y);

// The orbit view: the eye on a sphere of `distance` around `target`, turned
// by `yaw` about the vertical (0 puts the eye on the +z side of the target)
// and raised by `pitch` (positive looks down on the target).
struct OrbitView {
    Vec3d target;
    double distance = 10.0;
    double yaw = 0.0;
    double pitch = 0.0;
};

inline constexpr double kOrbitRadiansPerPixel = 0.008;
inline constexpr double kMaxOrbitPitch = 1.55;  // just short of straight down or up

CameraPose PoseOf(const OrbitView& view);
// The left-button drag: the eye moves around the target, dx to the right
// turning the scene to the right, dy down tilting it towards the viewer.
OrbitView OrbitBy(OrbitView view, double dx, double dy);
// The right-button drag: the scene moves with the cursor at the target's depth.
OrbitView PanBy(OrbitView view, const Lens& lens, Viewport viewport, double dx, double dy);
// Moves the eye and the target towards `point` (factor < 1) or away from it
// (factor > 1), so that point stays where it appears; the distance stays in
// [minDistance, maxDistance].
OrbitView ZoomAbout(OrbitView view, Vec3d point, double factor, double minDistance, double maxDistance);
// The zoom factor of a turn of the wheel by `steps` notches (positive: away
// from the user, nearer).
double WheelZoomFactor(double steps);

// "Fit": the view from the default direction, above and to one side, at
// which the points fill the picture with a small margin.
OrbitView FitView(const std::vector<Vec3d>& points, Viewport viewport, double fovY = kDefaultFieldOfView);
// The points "Fit" frames in a scene: the centre line, the nodes and the
// corners of the boxes of the build's pieces (of the mesh objects for a
// scene without far detail).
std::vector<Vec3d> FitPoints(const PreviewScene& scene);
// The orbit view of a pose: its eye and direction, target `distance` ahead.
OrbitView OrbitFromPose(const CameraPose& pose, double distance);

// The rider's eye: on the frame at `distance` around the lap, eyeHeight
// along its up axis above the centre line, looking along the track, banked
// with it.
CameraPose RidePose(const RidePath& ride, double distance, double eyeHeight = kRiderEyeHeight);

// The point a zoom keeps under the cursor: the nearest face of the mesh
// there, else the ground grid's plane in front of the eye, else the point
// at the orbit target's depth.
Vec3d PointUnderPixel(const PreviewScene& scene, const PreviewCamera& camera, Viewport viewport, double x, double y,
                      double targetDistance);

// The segment whose projected centre line passes nearest the pixel
// position, if it passes within maxPixels; -1 otherwise. Parts of lines
// behind the eye are cut off at the near plane.
int PickSegment(const std::vector<std::vector<Vector3D>>& centreLines, const Mat4d& viewProjection,
                Viewport viewport, double x, double y, double maxPixels = kPickPixels);

}  // namespace ostravel
