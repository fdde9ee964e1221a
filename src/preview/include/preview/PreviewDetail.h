#pragma once

// The level of detail of the far view. A scene made from a build's inputs
// knows the build's pieces (each segment's outer and inner skin, each cap)
// and how far each may be from the eye before a coarser sweep of it, with
// rings and cross-section nodes merged, differs from the build's by less
// than half a pixel: the renderer draws every piece at the coarsest level
// the view allows, and the build's own objects (full detail) close up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mesh/MeshScene.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"
#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "tunnel/SectionExtrusion.h"
#include "tunnel/SweepPieces.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

// The coarsest level is kFarLevels: level L sweeps every 2^L-th ring with
// the cross-section simplified to within its size / 2^(9 - L).
inline constexpr int kFarLevels = 6;
// How far a coarser level may stray from the build's mesh, in pixels.
inline constexpr double kFarDetailPixels = 0.5;

// What the build was swept from: enough to sweep any of its pieces again.
struct PreviewSweepSource {
    const TunnelShape& shape;
    const TunnelSettings& settings;
};

struct PreviewFarDetail {
    TunnelShape shape;
    TunnelSettings settings;
    std::optional<SectionLooks> looks;
    std::vector<SegmentPath> segmentPaths;
    std::vector<SweepPiece> pieces;   // in the build's order
    std::vector<CoarserSweep> levels;  // level L at L - 1
    // Per piece, per level 1 .. kFarLevels (at L - 1): how far its surface
    // may lie from the build's, in track units.
    std::vector<std::vector<double>> errors;
    int tunnelledSegments = 0, tunnelledRuns = 0;
    // The scene holds no objects of the build: its pieces are swept at full
    // detail too as frames first need them.
    bool sweepsFullDetail = false;
};

// What the walls of a build with these settings are drawn with.
PreviewLooks LooksOf(const TunnelSettings& settings);

// The pieces of a build and their levels' errors.
std::shared_ptr<PreviewFarDetail> MakeFarDetail(const PreviewSweepSource& source, const TrackModel& model,
                                                      const std::vector<SegmentPath>& segmentPaths);

// The preview of a build made without its mesh, for a picture that needs
// little of it at full detail: the scene's mesh holds the build's materials
// and no objects, and every piece is swept as frames first need it, at full
// detail too (the same objects as BuildTunnelMesh's, their names aside).
// Otherwise as MakePreviewScene with source.
PreviewScene MakeSweptPreviewScene(const PreviewSweepSource& source, const TrackModel& model,
                                   const std::vector<SegmentPath>& segmentPaths,
                                   const std::vector<std::string>& texturePaths = {},
                                   const PictureReader& readPicture = nullptr);

// The nodes of a ring kept at a tolerance (in the cross-section's units):
// node 0, every node where the smoothing group changes, and the fewest
// others that keep every node left out within tolerance of the kept
// outline, inside and outside; at least three. error is how far the
// farthest node left out lies.
std::vector<std::int32_t> SimplifiedNodes(const TunnelShape& shape, const std::vector<std::uint32_t>& outerGroups,
                                          const std::vector<std::uint32_t>& innerGroups, double tolerance,
                                          double& error);

// The size of a pixel, in track units, at the point of a box nearest the
// eye (0 for an eye inside the box).
double PixelSizeAt(const PreviewBounds& bounds, const PreviewCamera& camera, Viewport viewport);

// The level a piece is drawn at from a camera: 0 for the build's own
// objects, else the coarsest whose error is within kFarDetailPixels of a
// pixel at the piece's nearest point.
int FarLevelOf(const PreviewFarDetail& detail, std::size_t piece, const PreviewBounds& bounds,
               const PreviewCamera& camera, Viewport viewport);

// The box of a piece's surface, from the points its rings place: the box
// of its objects' vertices.
PreviewBounds SweptPieceBounds(const PreviewFarDetail& detail, std::size_t piece);

// The piece at a level (1 .. kFarLevels, or 0 for the build's own detail)
// as objects, in the build's materials. scratch is the scene it is swept in (kept between calls, as
// its weld index is costly to make).
std::vector<MeshObject> SweepFarLevel(const PreviewFarDetail& detail, std::size_t piece, int level,
                                      MeshScene& scratch);

}  // namespace ostravel
