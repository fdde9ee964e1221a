#pragma once

// Small, exactly known inputs for the tunnel tests: straight traced paths
// along the forward axis (-z) and square cross-sections.

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/Matrix3D.h"
#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "mesh/MeshScene.h"

namespace ostravel::testing {

// A straight path: segment i starts at z = -i * segmentLength and has
// sampleCount samples half a unit apart, all with the identity orientation
// (track coordinates = frame coordinates shifted along -z).
inline std::vector<SegmentPath> StraightPaths(int segments, int sampleCount, float segmentLength = 10.0f) {
    std::vector<SegmentPath> paths(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        SegmentPath& path = paths[static_cast<std::size_t>(i)];
        path.sampleCount = sampleCount;
        path.length = segmentLength;
        for (int k = 0; k < sampleCount; ++k) {
            PathSample s;
            s.orientation = MatrixIdentity();
            const float z = -(static_cast<float>(i) * segmentLength + 0.5f * static_cast<float>(k));
            s.transform = MatrixTranslate(0.0f, 0.0f, z);
            s.distance = 0.5f * static_cast<float>(k);
            path.samples.push_back(s);
        }
    }
    return paths;
}

// A regular polygon of n nodes, counter-clockwise seen looking forward (x
// right, y up): inside points on radius 1, outside points on radius 2.
inline TunnelShape PolygonShape(int n) {
    TunnelShape shape;
    // Corners of a square first so that n = 4 gives exactly representable points.
    for (int m = 0; m < n; ++m) {
        float x, y;
        if (n == 4) {
            static const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
            x = sx[m];
            y = sy[m];
        } else {
            const double a = 2.0 * 3.14159265358979323846 * m / n;
            x = static_cast<float>(std::cos(a));
            y = static_cast<float>(std::sin(a));
        }
        shape.nodeRing.push_back({Vector3D{x, y, 0.0f}, Vector3D{2 * x, 2 * y, 0.0f}});
    }
    return shape;
}

struct Tri {
    Vector3D p[3];
};

// All triangles of the scene's objects, in object and face order, as positions.
inline std::vector<Tri> Triangles(const MeshScene& scene) {
    std::vector<Tri> out;
    for (const MeshObject& o : scene.objects)
        for (const MeshFace& f : o.faces)
            out.push_back({{o.vertices[static_cast<std::size_t>(f.a)], o.vertices[static_cast<std::size_t>(f.b)],
                            o.vertices[static_cast<std::size_t>(f.c)]}});
    return out;
}

inline std::vector<Tri> Triangles(const MeshObject& o) {
    MeshScene one;
    one.objects.push_back(o);
    return Triangles(one);
}

inline std::int64_t FaceCount(const MeshScene& scene) {
    std::int64_t n = 0;
    for (const MeshObject& o : scene.objects) n += static_cast<std::int64_t>(o.faces.size());
    return n;
}

// The (unnormalised) normal of the side from which the corners run
// counter-clockwise.
inline Vector3D Normal(const Tri& t) {
    const double ax = t.p[1].x - t.p[0].x, ay = t.p[1].y - t.p[0].y, az = t.p[1].z - t.p[0].z;
    const double bx = t.p[2].x - t.p[0].x, by = t.p[2].y - t.p[0].y, bz = t.p[2].z - t.p[0].z;
    return {static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
            static_cast<float>(ax * by - ay * bx)};
}

inline bool Same(const Vector3D& a, const Vector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace ostravel::testing
