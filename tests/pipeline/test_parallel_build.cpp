// Builds on any number of threads write the bytes of the serial build: the
// bundled sample tracks and generated large ones, each built at --jobs 1, 2,
// the default and an odd count, against the generators called one after
// another into one scene in the build's order and encoded whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export3ds/Write3DS.h"
#include "mesh/MeshBuilder.h"
#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"
#include "support/BuildFixtures.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/SectionExtrusion.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::RecordingFeedback;
using testing::TempDir;

const fs::path kSamples = fs::path(OSTRAVEL_SOURCE_DIR) / "samples";

// The build in its plainest form: one scene, the generators called in the
// build's order, every flush kept.
MeshScene SerialMesh(const AppState& state, const TunnelSettings& settings) {
    const TrackModel& model = state.trackModel;
    const auto count = static_cast<std::int32_t>(model.segments.size());
    const auto tunnelled = [&](std::int32_t i) { return model.segments[static_cast<std::size_t>(i)].tunnel; };
    const auto halved = [](Color24 c) {
        return Color24{ScaleComponent(c.red, 0.5), ScaleComponent(c.green, 0.5), ScaleComponent(c.blue, 0.5)};
    };
    const TunnelShape& shape = state.tunnelShape;
    const auto& paths = state.segmentPaths;
    MeshScene scene;
    AddMaterial(scene, settings.darkColour, settings.baseColour, settings.brightColour, 25, 5, settings.transparency);
    AddMaterial(scene, halved(settings.darkColour), halved(settings.baseColour), halved(settings.brightColour), 25, 5,
                settings.transparency);
    for (std::int32_t i = 0; i < count; ++i)
        if (tunnelled(i)) BuildOuterSkin(scene, shape, paths, count, i, 0, settings.detailStep, settings.doubleSided);
    bool inTunnel = false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (tunnelled(i) && !inTunnel) BuildEntranceCap(scene, shape, paths, i, 0, settings.doubleSided);
        if (!tunnelled(i) && inTunnel) BuildExitCap(scene, shape, paths, i, 0, settings.doubleSided);
        inTunnel = tunnelled(i);
    }
    for (std::int32_t i = 0; i < count; ++i)
        if (tunnelled(i)) BuildInnerSkin(scene, shape, paths, count, i, 1, settings.detailStep, settings.doubleSided);
    return scene;
}

struct JobsCase {
    std::string name;
    std::function<void(const std::string& trackPath)> writeTrack;
    std::function<TunnelShape()> shape;
    int detailPosition;
    bool doubleSided;
};

void PrintTo(const JobsCase& c, std::ostream* os) { *os << c.name; }

std::function<void(const std::string&)> Sample(const std::string& name) {
    return [name](const std::string& path) { fs::copy_file(kSamples / "tracks" / name, path); };
}

std::function<void(const std::string&)> Generated(int segments, double length, std::vector<int> untunnelled = {}) {
    return [=](const std::string& path) {
        generated::ClosedTrackOptions options;
        options.segmentCount = segments;
        options.totalLength = length;
        TrackModel model = generated::GenerateClosedTrack(options);
        for (int i : untunnelled) model.segments[static_cast<std::size_t>(i)].tunnel = false;
        ASSERT_TRUE(WriteTrackFile(path, model).ok);
    };
}

std::function<TunnelShape()> ShapeFile(const std::string& name) {
    return [name] {
        TunnelShape shape;
        ShapeView view;
        EXPECT_TRUE(ReadShapeFile(shape, view, (kSamples / "elements" / name).string()).ok);
        return shape;
    };
}

std::function<TunnelShape()> Round(int nodes) {
    return [nodes] { return generated::RoundShape(nodes); };
}

class ParallelBuild : public ::testing::TestWithParam<JobsCase> {};

TEST_P(ParallelBuild, EveryThreadCountWritesTheSerialBytes) {
    const JobsCase& c = GetParam();
    std::vector<std::uint8_t> serial, track;
    for (const std::int32_t jobs : {1, 2, 0, 7}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        TempDir dir;
        const std::string trackPath = dir / "track.kvtrack", meshPath = dir / "tunnel.3ds";
        c.writeTrack(trackPath);
        AppState state;
        state.tunnelShape = c.shape();
        ASSERT_TRUE(OpenTrackForBuild(state, trackPath).ok);
        ASSERT_TRUE(state.trackTraced) << state.traceFailure;
        TunnelSettings settings = MakeTunnelSettings(0x4080C0, c.detailPosition, 20, 30, true, true, true,
                                                     c.doubleSided, meshPath);
        settings.jobs = jobs;
        if (serial.empty()) {
            const MeshScene scene = SerialMesh(state, settings);
            ASSERT_TRUE(Encode3DSFile(serial, scene).ok);
            ASSERT_GT(scene.objects.size(), 0u);
        }

        // The same objects in memory ...
        MeshScene kept;
        BuildTunnelMesh(kept, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
        std::vector<std::uint8_t> encoded;
        ASSERT_TRUE(Encode3DSFile(encoded, kept).ok);
        EXPECT_TRUE(encoded == serial) << "the mesh in memory differs";

        // ... and in the file written as they are made.
        RecordingFeedback feedback;
        const BuildReport report = BuildTunnel(state, settings, feedback);
        ASSERT_EQ(report.outcome, BuildOutcome::Built) << report.error;
        const std::vector<std::uint8_t> written = Bytes(meshPath);
        EXPECT_EQ(written.size(), serial.size());
        EXPECT_TRUE(written == serial) << "the .3ds differs";
        EXPECT_EQ(report.objects, static_cast<int>(kept.objects.size()));
        if (track.empty()) track = Bytes(trackPath);
        EXPECT_EQ(Bytes(trackPath), track);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, ParallelBuild,
    ::testing::Values(
        JobsCase{"oval_box", Sample("oval.kvtrack"), ShapeFile("Box.kvts"), 2, false},
        JobsCase{"hills_rounded_extreme_double", Sample("hills.kvtrack"), ShapeFile("Rounded.kvts"), 0, true},
        JobsCase{"twin_tunnels_round48_high", Sample("twin-tunnels.kvtrack"), Round(48), 1, false},
        // About 930 000 triangles in 93 objects of whole segments.
        JobsCase{"lap_2000_units_64_nodes_extreme", Generated(80, 2000), Round(64), 0, false},
        // Two long segments: every skin is cut into many objects.
        JobsCase{"two_segments_of_500_units", Generated(2, 1000), Round(61), 0, true},
        // Many runs, small objects gathered into shared pieces of work.
        JobsCase{"many_runs_of_short_segments", Generated(600, 1200, {3, 4, 50, 51, 52, 300, 599}), Round(5), 0,
                 false}),
    [](const ::testing::TestParamInfo<JobsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ostravel
