#include "preview/PreviewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "geometry/Math3D.h"

namespace ostravel {
namespace {

// The default "Fit" direction: from the front left, looking down at 30 degrees.
constexpr double kFitYaw = -0.6;
constexpr double kFitPitch = 0.52;
constexpr double kFitMargin = 0.92;  // of the half picture

Vec3d Right(const CameraPose& pose) { return Normalized(Cross(pose.forward, pose.up)); }

// Clip coordinates to pixels.
Vec3d ClipToPixel(const Vec4d& c, Viewport viewport) {
    return {(c.x / c.w + 1.0) * 0.5 * viewport.width, (1.0 - c.y / c.w) * 0.5 * viewport.height, c.z / c.w};
}

double DistanceToSegment2D(double px, double py, Vec3d a, Vec3d b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double f = length2 > 0.0 ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    const double ex = a.x + f * dx - px, ey = a.y + f * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Mat4d ViewMatrix(const CameraPose& pose) { return LookAlong(pose.eye, pose.forward, pose.up); }

Mat4d ProjectionMatrix(const Lens& lens, Viewport viewport) {
    return Perspective(lens.fovY, viewport.Aspect(), lens.nearDistance, lens.farDistance);
}

Lens LensFor(const CameraPose& pose, const PreviewBounds& drawn, double fovY) {
    Lens lens;
    lens.fovY = fovY;
    if (drawn.Empty()) return lens;
    double nearest = std::numeric_limits<double>::infinity(), farthest = 0.0;
    for (int i = 0; i < 8; ++i) {
        const double depth = Dot(drawn.Corner(i) - pose.eye, pose.forward);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    // Depth along the view is linear, so the box's nearest and farthest
    // points are among its corners. The near plane keeps to a floor, for the
    // eye inside the box and for the depth buffer's precision.
    lens.farDistance = std::max(farthest * 1.02 + 1.0, 2.0);
    lens.nearDistance = std::max({0.05, lens.farDistance / 20000.0, nearest * 0.9});
    return lens;
}

std::optional<Vec3d> ProjectToPixel(const Mat4d& viewProjection, Viewport viewport, Vec3d point) {
    const Vec4d c = Transform(viewProjection, point);
    if (c.w <= 1e-9) return std::nullopt;
    return ClipToPixel(c, viewport);
}

Ray PixelRay(const PreviewCamera& camera, Viewport viewport, double x, double y) {
    const double tanY = std::tan(camera.lens.fovY / 2.0);
    const double ndcX = 2.0 * x / viewport.width - 1.0;
    const double ndcY = 1.0 - 2.0 * y / viewport.height;
    const Vec3d right = Right(camera.pose);
    const Vec3d direction =
        camera.pose.forward + right * (ndcX * tanY * viewport.Aspect()) + camera.pose.up * (ndcY * tanY);
    return {camera.pose.eye, Normalized(direction)};
}

CameraPose PoseOf(const OrbitView& view) {
    const Vec3d back{std::cos(view.pitch) * std::sin(view.yaw), std::sin(view.pitch),
                     std::cos(view.pitch) * std::cos(view.yaw)};
    CameraPose pose;
    pose.eye = view.target + back * view.distance;
    pose.forward = -back;
    const Vec3d right = Normalized(Cross(pose.forward, Vec3d{0, 1, 0}));
    pose.up = Cross(right, pose.forward);
    return pose;
}

OrbitView OrbitBy(OrbitView view, double dx, double dy) {
    view.yaw -= dx * kOrbitRadiansPerPixel;
    view.yaw = std::remainder(view.yaw, 2.0 * kPi);
    view.pitch = std::clamp(view.pitch + dy * kOrbitRadiansPerPixel, -kMaxOrbitPitch, kMaxOrbitPitch);
    return view;
}

OrbitView PanBy(OrbitView view, const Lens& lens, Viewport viewport, double dx, double dy) {
    const CameraPose pose = PoseOf(view);
    const double unitsPerPixel = 2.0 * view.distance * std::tan(lens.fovY / 2.0) / std::max(viewport.height, 1);
    view.target = view.target - Right(pose) * (dx * unitsPerPixel) + pose.up * (dy * unitsPerPixel);
    return view;
}

OrbitView ZoomAbout(OrbitView view, Vec3d point, double factor, double minDistance, double maxDistance) {
    if (!(factor > 0.0)) return view;
    const double distance = std::clamp(view.distance * factor, minDistance, maxDistance);
    factor = distance / view.distance;
    // Scaling the eye and the target about the point keeps the direction
    // from the eye to the point, so the point stays where it appears.
    view.target = point + (view.target - point) * factor;
    view.distance = distance;
    return view;
}

double WheelZoomFactor(double steps) { return std::pow(0.85, steps); }

OrbitView FitView(const std::vector<Vec3d>& points, Viewport viewport, double fovY) {
    OrbitView view;
    view.yaw = kFitYaw;
    view.pitch = kFitPitch;
    if (points.empty()) return view;
    PreviewBounds box;
    for (const Vec3d& p : points) box.Include(p);
    view.target = box.Centre();
    const CameraPose pose = PoseOf(view);
    const Vec3d right = Right(pose);
    // The target moves to the middle of the points as seen across the view.
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
    for (const Vec3d& p : points) {
        const Vec3d c = p - view.target;
        lowX = std::min(lowX, Dot(c, right)), highX = std::max(highX, Dot(c, right));
        lowY = std::min(lowY, Dot(c, pose.up)), highY = std::max(highY, Dot(c, pose.up));
    }
    view.target = view.target + right * ((lowX + highX) / 2) + pose.up * ((lowY + highY) / 2);
    // The nearest distance at which every point lies inside the picture
    // (less the margin): a point at (x, y) across the view and d along it
    // needs |x| <= (distance + d) tan(fovX / 2), and the same for y.
    const double tanY = std::tan(fovY / 2.0) * kFitMargin;
    const double tanX = std::tan(fovY / 2.0) * viewport.Aspect() * kFitMargin;
    double distance = 1.0;
    for (const Vec3d& p : points) {
        const Vec3d c = p - view.target;
        const double along = Dot(c, pose.forward);
        distance = std::max(distance, std::fabs(Dot(c, right)) / tanX - along);
        distance = std::max(distance, std::fabs(Dot(c, pose.up)) / tanY - along);
    }
    view.distance = distance;
    return view;
}

std::vector<Vec3d> FitPoints(const PreviewScene& scene) {
    std::vector<Vec3d> points;
    for (const std::vector<Vector3D>& line : scene.centreLines)
        for (const Vector3D& p : line) points.push_back(ToVec3d(p));
    for (const Vector3D& p : scene.nodes) points.push_back(ToVec3d(p));
    // The boxes of the build's pieces where the scene knows them (it may
    // hold no objects), else of its objects.
    for (const PreviewBounds& box : scene.farDetail ? scene.pieceBounds : scene.objectBounds)
        if (!box.Empty())
            for (int i = 0; i < 8; ++i) points.push_back(box.Corner(i));
    return points;
}

OrbitView OrbitFromPose(const CameraPose& pose, double distance) {
    OrbitView view;
    view.distance = distance;
    view.target = pose.eye + pose.forward * distance;
    view.pitch = std::clamp(std::asin(std::clamp(-pose.forward.y, -1.0, 1.0)), -kMaxOrbitPitch, kMaxOrbitPitch);
    view.yaw = std::atan2(-pose.forward.x, -pose.forward.z);
    return view;
}

CameraPose RidePose(const RidePath& ride, double distance, double eyeHeight) {
    const RideFrame frame = ride.FrameAt(distance);
    return {frame.point + frame.up * eyeHeight, frame.forward, frame.up};
}

Vec3d PointUnderPixel(const PreviewScene& scene, const PreviewCamera& camera, Viewport viewport, double x, double y,
                      double targetDistance) {
    const Ray ray = PixelRay(camera, viewport, x, y);
    if (const std::optional<double> hit = RaycastMesh(scene, ray.origin, ray.direction))
        return ray.origin + ray.direction * *hit;
    if (std::fabs(ray.direction.y) > 1e-9) {
        const double t = (scene.grid.y - ray.origin.y) / ray.direction.y;
        if (t > 0.0 && t < camera.lens.farDistance) return ray.origin + ray.direction * t;
    }
    // On the plane through the target, across the view.
    const double along = Dot(ray.direction, camera.pose.forward);
    return ray.origin + ray.direction * (targetDistance / std::max(along, 1e-6));
}

int PickSegment(const std::vector<std::vector<Vector3D>>& centreLines, const Mat4d& viewProjection,
                Viewport viewport, double x, double y, double maxPixels) {
    int best = -1;
    double bestDistance = maxPixels;
    for (std::size_t s = 0; s < centreLines.size(); ++s) {
        const std::vector<Vector3D>& line = centreLines[s];
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            Vec4d a = Transform(viewProjection, ToVec3d(line[i]));
            Vec4d b = Transform(viewProjection, ToVec3d(line[i + 1]));
            // In front of the near plane: z >= -w in clip coordinates.
            const double da = a.z + a.w, db = b.z + b.w;
            if (da < 0.0 && db < 0.0) continue;
            // p moved towards q to where the distance to the plane, dp at p
            // and dq at q, is 0.
            const auto cut = [](Vec4d p, Vec4d q, double dp, double dq) {
                const double f = dp / (dp - dq);
                return Vec4d{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f,
                             p.w + (q.w - p.w) * f};
            };
            if (da < 0.0) a = cut(a, b, da, db);
            if (db < 0.0) b = cut(b, a, db, da);
            if (a.w <= 1e-12 || b.w <= 1e-12) continue;
            const double d = DistanceToSegment2D(x, y, ClipToPixel(a, viewport), ClipToPixel(b, viewport));
            if (d <= bestDistance) {
                bestDistance = d;
                best = static_cast<int>(s);
            }
        }
    }
    return best;
}

}  // namespace ostravel
