#pragma once

// Scenes of known shape for the preview's tests: a straight track along -z
// traced by hand, its tunnel built with the Box section, and the sample
// tracks built as the program builds them.

#include <QColor>
#include <QImage>

#include <string>
#include <utility>
#include <vector>

#include "geometry/Matrix3D.h"
#include "preview/PreviewDetail.h"
#include "preview/PreviewScene.h"
#include "textures/PreviewTextures.h"
#include "support/BuildState.h"
#include "support/TrackGenerator.h"
#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel::testing {

constexpr int kStraightSegments = 5;
constexpr float kStraightSegmentLength = 10.0f;

// Segment i of the straight track runs from z = -10 i to z = -10 (i + 1),
// sampled every half unit, with the frame of the track's start (forward
// -z, up +y, no bank) throughout. As on every traced track, the last
// segment runs on to segment 0's first sample.
inline std::vector<SegmentPath> StraightPaths() {
    std::vector<SegmentPath> paths(kStraightSegments);
    for (int i = 0; i < kStraightSegments; ++i) {
        SegmentPath& path = paths[static_cast<std::size_t>(i)];
        for (int k = 0; k < 20; ++k) {
            PathSample s;
            s.orientation = MatrixIdentity();
            s.transform = MatrixTranslate(0.0f, 0.0f, -kStraightSegmentLength * i - 0.5f * k);
            s.t = k / 20.0f;
            s.distance = 0.5f * k;
            path.samples.push_back(s);
        }
        path.sampleCount = 20;
        path.length = kStraightSegmentLength;
    }
    return paths;
}

inline TrackModel StraightModel(const std::vector<int>& tunnelled) {
    TrackModel model;
    model.nodeCount = model.segmentCount = kStraightSegments;
    model.nodes.resize(kStraightSegments);
    model.segments.resize(kStraightSegments);
    for (int i = 0; i < kStraightSegments; ++i)
        model.nodes[static_cast<std::size_t>(i)].position = {0.0f, 0.0f, -kStraightSegmentLength * i};
    for (int i : tunnelled) model.segments[static_cast<std::size_t>(i)].tunnel = true;
    return model;
}

inline Color24 Rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// The outer wall and the caps red, the inner wall green, so that a picture
// tells the two materials apart.
inline void MarkMaterials(MeshScene& mesh, int transparency = 0) {
    if (mesh.materials.size() < 2) return;
    mesh.materials[0].ambient = Rgb(110, 0, 0);
    mesh.materials[0].diffuse = Rgb(220, 0, 0);
    mesh.materials[1].ambient = Rgb(0, 110, 0);
    mesh.materials[1].diffuse = Rgb(0, 220, 0);
    for (MeshMaterial& m : mesh.materials) {
        m.specular = Rgb(0, 0, 0);
        m.transparency = static_cast<std::int16_t>(transparency);
    }
}

// The straight track with segments 1 to 3 tunnelled: a Box tunnel from
// z = -10 to z = -40 around the z axis (inside x -2..2, y -1..3; outside
// x -2.5..2.5, y -1.5..3.5), its materials marked.
inline PreviewScene StraightTunnelScene(int transparency = 0, bool doubleSided = false) {
    TunnelShape shape;
    LoadPreShape(shape, kPreShapeBox);
    const TrackModel model = StraightModel({1, 2, 3});
    const std::vector<SegmentPath> paths = StraightPaths();
    TunnelSettings settings = MakeTunnelSettings(kDefaultTunnelColour, 0, 0, 50, false, false, false, doubleSided, "");
    MeshScene mesh;
    BuildTunnelMesh(mesh, shape, model, paths, settings);
    MarkMaterials(mesh, transparency);
    return MakePreviewScene(std::move(mesh), paths, model);
}

// A sample track built with the Box section at the given detail (list
// position), materials marked.
inline PreviewScene SampleTrackScene(const std::string& name, int detail = kDefaultDetailPosition) {
    BuildState state;
    LoadPreShape(state.tunnelShape, kPreShapeBox);
    const std::string path = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/" + name;
    if (!OpenTrackForBuild(state, path).ok || !state.trackTraced) return {};
    const TunnelSettings settings =
        MakeTunnelSettings(kDefaultTunnelColour, detail, 0, 50, true, true, true, false, "");
    BuildTunnelMesh(state.meshScene, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    MarkMaterials(state.meshScene);
    return MakePreviewScene(std::move(state.meshScene), state.segmentPaths, state.trackModel);
}

// A generated lap (one segment per 25 units, all tunnelled) swept at
// Extreme detail with a round section of `nodes` nodes, materials marked;
// with looks, smooth walls and the sample bricks as texture. With far, the
// scene draws far pieces coarser, as the programs' scenes do.
inline PreviewScene LapScene(int units, int nodes, bool looks, bool far) {
    generated::ClosedTrackOptions options;
    options.segmentCount = units / 25;
    options.totalLength = units;
    const TrackModel model = generated::GenerateClosedTrack(options);
    std::vector<SegmentPath> paths;
    if (!TraceTrack(paths, model)) return {};
    const TunnelShape shape = generated::RoundShape(nodes);
    TunnelSettings settings = MakeTunnelSettings(kDefaultTunnelColour, 0, 0, 50, true, true, true, false, "");
    if (looks) {
        settings.smoothWalls = true;
        settings.texturePath = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/textures/bricks.png";
    }
    MeshScene mesh;
    BuildTunnelMesh(mesh, shape, model, paths, settings);
    MarkMaterials(mesh);
    const PreviewSweepSource source{shape, settings};
    return MakePreviewScene(std::move(mesh), paths, model, {settings.texturePath}, ReadPreviewPicture,
                            far ? &source : nullptr);
}

// What a pixel shows: the red outer material, the green inner one, or
// anything else (sky, grid, ground).
enum class Seen { Outer, Inner, Other };

inline Seen SeenAt(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    if (c.red() > c.green() + 40 && c.red() > c.blue() + 40) return Seen::Outer;
    if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) return Seen::Inner;
    return Seen::Other;
}

// The share of the picture's pixels that show `what`.
inline double ShareSeen(const QImage& image, Seen what) {
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += SeenAt(image, x, y) == what;
    return static_cast<double>(count) / (static_cast<double>(image.width()) * image.height());
}

}  // namespace ostravel::testing
