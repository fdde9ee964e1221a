#pragma once

// What the 3-D preview shows, made from what a build holds in memory: the
// mesh scene as it would be written, the traced track's centre line, the
// track's nodes and tunnel flags, and a ground grid for scale. Everything is
// in track coordinates, +y up. Plain data; the renderer uploads it once.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mesh/MeshScene.h"
#include "preview/PreviewMath.h"
#include "preview/RidePath.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// An axis-aligned box; empty until a point is included.
struct PreviewBounds {
    Vec3d min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity()};
    Vec3d max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity()};

    bool Empty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void Include(Vec3d p);
    void Include(const PreviewBounds& other);
    Vec3d Centre() const { return (min + max) * 0.5; }
    // Corner i of 0..7: bit 0 picks max.x over min.x, bit 1 y, bit 2 z.
    Vec3d Corner(int i) const {
        return {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    }
};

// The ground grid: lines `spacing` apart over [minX, maxX] x [minZ, maxZ] at
// height y, every majorEvery-th line (counted from x = 0 and z = 0) drawn
// stronger.
struct PreviewGrid {
    double y = 0.0;
    double spacing = 1.0;
    int majorEvery = 5;
    double minX = 0.0, maxX = 0.0, minZ = 0.0, maxZ = 0.0;
};

// A texture picture as it is drawn: 8-bit RGBA pixels, row by row from the
// top row, as an image is seen.
struct PreviewPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // 4 * width * height bytes

    bool Empty() const { return width <= 0 || height <= 0; }
};

// An object as it is drawn with normals of its own and mapping coordinates:
// every corner that needs a normal or a coordinate of its own has a vertex
// of its own. A normal of (0, 0, 0) shades its corner flat, by the face it
// belongs to.
struct PreviewSurface {
    std::vector<Vector3D> positions;
    std::vector<Vector3D> normals;
    std::vector<MapCoord> mapCoords;
    std::vector<MeshFace> faces;
    bool mapped = false;  // the mapping coordinates are the object's own (else all 0)

    bool Empty() const { return faces.empty(); }
};

// What a scene's walls are drawn with beyond their materials' colours:
// normals of their own (smooth walls), a texture, transparency. Known from a
// build's settings before its scene is made, so that the drawing can make
// its passes ready meanwhile.
struct PreviewLooks {
    bool smooth = false;
    bool textured = false;
    bool transparent = false;
};

struct PreviewFarDetail;
struct PreviewSweepSource;

// Above this many triangles in all, a scene made with a far detail leaves
// the surfaces of its objects to the renderer, which makes each as it first
// draws the object at full detail (a far view never does).
inline constexpr std::int64_t kEagerSurfaceTriangles = 100000;

struct PreviewScene {
    MeshScene mesh;  // materials and finished objects; the open object is left empty
    std::vector<PreviewBounds> objectBounds;  // one per mesh object
    PreviewBounds meshBounds;
    // Per material, the picture its texture map shows (null: none, also
    // when the file could not be read); materials naming one file share it.
    std::vector<std::shared_ptr<const PreviewPicture>> textures;
    // Per mesh object: how it is drawn when it has smoothing groups, or
    // mapping coordinates and a textured material; empty for an object
    // drawn faceted in its material's colour, straight from its lists (and
    // for every object left to the renderer, see kEagerSurfaceTriangles).
    std::vector<PreviewSurface> surfaces;
    bool surfacesMade = true;  // false: left to the renderer

    // How the far view is drawn coarser (null for a mesh that no build's
    // sweep made: every object is drawn as it is), and the box of each of
    // its pieces.
    std::shared_ptr<const PreviewFarDetail> farDetail;
    std::vector<PreviewBounds> pieceBounds;

    // Per segment, the points of its centre line: its samples in order and
    // the first sample of the next segment (of segment 0 after the last).
    std::vector<std::vector<Vector3D>> centreLines;
    std::vector<Vector3D> nodes;   // the node positions
    std::vector<bool> tunnel;      // the tunnel flags the mesh was built with
    RidePath ride;
    PreviewBounds trackBounds;     // centre line and nodes

    PreviewGrid grid;
};

// Reads the picture of a texture file: null when it cannot be read.
using PictureReader = std::function<std::shared_ptr<const PreviewPicture>(const std::string& path)>;

// The preview of a build: mesh is what BuildTunnelMesh made (taken over),
// segmentPaths the model's traced track (empty when it could not be traced).
// With source, the shape and settings the mesh was built with, far views
// draw the mesh's pieces coarser (preview/PreviewDetail.h).
//
// A material's texture map names its picture. The picture is read with
// readPicture from the first of texturePaths with that file name (the files
// the build was given, wherever they are), else from the name itself; a
// picture that cannot be read, or no reader, leaves the material untextured.
PreviewScene MakePreviewScene(MeshScene mesh, const std::vector<SegmentPath>& segmentPaths, const TrackModel& model,
                              const std::vector<std::string>& texturePaths = {},
                              const PictureReader& readPicture = nullptr,
                              const PreviewSweepSource* source = nullptr);

// Whether an object of the scene's materials (one of its mesh's, or of a
// coarser level) is drawn with a surface of its own: smooth, or mapped with
// a textured material; and that surface.
bool DrawnWithSurface(const PreviewScene& scene, const MeshObject& object);
PreviewSurface SurfaceFor(const PreviewScene& scene, const MeshObject& object);

// The object as drawn with its own normals and mapping coordinates (see
// PreviewSurface): corner normals from its smoothing groups, and its
// mapping coordinates when mapped is true. Corners of faces in group 0 get
// (0, 0, 0), and so does a corner whose smoothed normal turns away from its
// face (where a face and its reverse, both in one group, cancel out).
PreviewSurface MakePreviewSurface(const MeshObject& object, bool mapped);

// The whole track and tunnel: what "Fit" frames.
PreviewBounds SceneBounds(const PreviewScene& scene);
// Everything drawn, the grid included: what the clip planes must hold.
PreviewBounds DrawnBounds(const PreviewScene& scene);

// The distance along a ray (direction of length 1) to the nearest face of
// the mesh that faces it (back faces are not drawn, so cannot be hit).
std::optional<double> RaycastMesh(const PreviewScene& scene, Vec3d origin, Vec3d direction);

}  // namespace ostravel
