// Builds on any number of threads write the bytes of the serial build: the
// bundled sample tracks and generated large ones, each built at --jobs 1, 2,
// the default and an odd count, against the generators called one after
// another into one scene in the build's order and encoded whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export3ds/Write3DS.h"
#include "mesh/MeshBuilder.h"
#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"
#include "support/BuildState.h"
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
MeshScene SerialMesh(const testing::BuildState& state, const TunnelSettings& settings) {
    const TrackModel& model = state.trackModel;
    const auto count = static_cast<std::int32_t>(model.segments.size());
    const auto tunnelled = [&](std::int32_t i) { return model.segments[static_cast<std::size_t>(i)].tunnel; };
    const auto halved = [](Color24 c) {
        return Color24{ScaleComponent(c.red, 0.5), ScaleComponent(c.green, 0.5), ScaleComponent(c.blue, 0.5)};
    };
    const TunnelShape& shape = state.tunnelShape;
    const auto& paths = state.segmentPaths;
    MeshScene scene;
    // AddMaterial runs twice, so the full colours become material 0 and the halved ones material
    // 1. The numbers passed to build below count on this order: 0 for outer skins and caps, 1 for
    // inner skins.
    AddMaterial(scene, settings.darkColour, settings.baseColour, settings.brightColour, 25, 5, settings.transparency);
    AddMaterial(scene, halved(settings.darkColour), halved(settings.baseColour), halved(settings.brightColour), 25, 5,
                settings.transparency);
    const bool dressed = settings.smoothWalls || !settings.texturePath.empty();
    if (!settings.texturePath.empty()) {
        // Just the file name goes into the materials. The serial bytes are encoded in the first
        // round and compared in later rounds with builds made in other temporary folders, so a
        // name with its folder would differ from round to round.
        scene.materials[0].textureMap = scene.materials[1].textureMap =
            fs::path(settings.texturePath).filename().string();
    }
    const SectionLooks looks =
        MakeSectionLooks(shape, paths, count, settings.smoothWalls, settings.smoothAngleDegrees,
                         !settings.texturePath.empty(), settings.textureScaleU, settings.textureScaleV);
    // The looks are handed over as soon as either smoothing or a texture is asked for; otherwise
    // the pointer is null and the sweep is a plain one.
    const SweepInput input{shape, paths, count, settings.detailStep, settings.doubleSided, dressed ? &looks : nullptr};
    const auto build = [&](SectionPart part, std::int32_t i, std::int16_t material) {
        BuildSection(scene, input, {part, i, material});
    };
    // The three passes run over the whole track one after another, so the outer skins come first,
    // then the caps, then the inner skins. Swapping passes would keep the same surfaces but put
    // the scene's objects in another order, and the byte comparison would fail.
    for (std::int32_t i = 0; i < count; ++i)
        if (tunnelled(i)) build(SectionPart::OuterSkin, i, 0);
    bool inTunnel = false;
    for (std::int32_t i = 0; i < count; ++i) {
        // inTunnel holds the flag of the segment before. With flags 1 1 0 1 the entrance caps are
        // built at 0 and 3 and the exit cap at 2, the first open segment after the run. The last
        // run reaches the end of the track and gets no exit cap, and the tunnelled last segment
        // does not suppress the entrance at 0.
        if (tunnelled(i) && !inTunnel) build(SectionPart::EntranceCap, i, 0);
        if (!tunnelled(i) && inTunnel) build(SectionPart::ExitCap, i, 0);
        inTunnel = tunnelled(i);
    }
    for (std::int32_t i = 0; i < count; ++i)
        if (tunnelled(i)) build(SectionPart::InnerSkin, i, 1);
    return scene;
}

struct JobsCase {
    std::string name;
    std::function<void(const std::string& trackPath)> writeTrack;
    std::function<TunnelShape()> shape;
    int detailPosition;
    bool doubleSided;
    bool smoothAndTextured = false;  // --smooth 50 --texture rock.png --texture-scale 2 3
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would show the
// parameter as raw bytes.
void PrintTo(const JobsCase& c, std::ostream* os) { *os << c.name; }

std::function<void(const std::string&)> Sample(const std::string& name) {
    return [name](const std::string& path) { fs::copy_file(kSamples / "tracks" / name, path); };
}

std::function<void(const std::string&)> Generated(int segments, double length, std::vector<int> untunnelled = {}) {
    // The lambda runs after Generated has returned, so it holds copies. Indices in untunnelled
    // must be below segments. ASSERT_TRUE returns from the lambda, not from the test that calls
    // it.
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
        // EXPECT, not ASSERT: the fatal form returns without a value and would not compile in a
        // lambda that returns a shape.
        EXPECT_TRUE(ReadShapeFile(shape, (kSamples / "elements" / name).string()).ok);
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
        // Each round starts from a new folder and a fresh track because BuildTunnel rewrites the
        // track file; a second build on the same file would start from the first one's output.
        TempDir dir;
        const std::string trackPath = dir / "track.kvtrack", meshPath = dir / "tunnel.3ds";
        c.writeTrack(trackPath);
        testing::BuildState state;
        state.tunnelShape = c.shape();
        ASSERT_TRUE(OpenTrackForBuild(state, trackPath).ok);
        ASSERT_TRUE(state.trackTraced) << state.traceFailure;
        TunnelSettings settings = MakeTunnelSettings(0x4080C0, c.detailPosition, 20, 30, true, true, true,
                                                     c.doubleSided, meshPath);
        settings.jobs = jobs;
        if (c.smoothAndTextured) {
            settings.smoothWalls = true;
            settings.smoothAngleDegrees = 50;
            settings.texturePath = dir / "rock.png";
            settings.textureScaleU = 2;
            settings.textureScaleV = 3;
            std::FILE* texture = std::fopen(settings.texturePath.c_str(), "wb");
            ASSERT_NE(texture, nullptr);
            std::fputs("not really a picture", texture);
            std::fclose(texture);
        }
        if (serial.empty()) {
            const MeshScene scene = SerialMesh(state, settings);
            ASSERT_TRUE(Encode3DSFile(serial, scene).ok);
            // Two empty scenes would encode alike, so the reference has to hold at least one
            // object.
            ASSERT_GT(scene.objects.size(), 0u);
        }

        // The same objects in memory ...
        MeshScene kept;
        BuildTunnelMesh(kept, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
        std::vector<std::uint8_t> encoded;
        ASSERT_TRUE(Encode3DSFile(encoded, kept).ok);
        // Compared inside EXPECT_TRUE, a mismatch prints this text and not the elements of two
        // large vectors.
        EXPECT_TRUE(encoded == serial) << "the mesh in memory differs";

        // ... and in the file written as they are made.
        RecordingFeedback feedback;
        const BuildReport report = BuildTunnel(state, state.tunnelShape, settings, feedback);
        ASSERT_EQ(report.outcome, BuildOutcome::Built) << report.error;
        const std::vector<std::uint8_t> written = Bytes(meshPath);
        EXPECT_EQ(written.size(), serial.size());
        EXPECT_TRUE(written == serial) << "the .3ds differs";
        EXPECT_EQ(report.objects, static_cast<int>(kept.objects.size()));
        // The first round sets the reference and so passes by itself; the rounds with 2, 0 and 7
        // jobs must then leave the same track bytes.
        if (track.empty()) track = Bytes(trackPath);
        EXPECT_EQ(Bytes(trackPath), track);
    }
}

// In the case of 600 segments, the open ones 3, 4, 50 to 52, 300 and 599 leave the runs 0 to 2, 5
// to 49, 53 to 299 and 301 to 598. As 599 is open, the last run ends in an exit cap too.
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
                 false},
        // Smoothing groups and mapping coordinates, objects cut mid-band.
        JobsCase{"smooth_textured_rounded", Sample("hills.kvtrack"), ShapeFile("Rounded.kvts"), 0, true, true},
        JobsCase{"smooth_textured_long_segments", Generated(2, 1000), Round(61), 0, false, true}),
    [](const ::testing::TestParamInfo<JobsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ostravel
