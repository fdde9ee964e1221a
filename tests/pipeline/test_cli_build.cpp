// Runs ostravel-cli build as a user would and checks exit codes, messages and
// the files written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"
#include "support/BuildState.h"
#include "support/PictureFixtures.h"
#include "support/BuildFixtures.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::Bytes;
using testing::Exists;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

// Runs the built command line tool on a small generated track in a temporary folder and judges it
// by exit code, printed text and the files left behind. The fixture writes the track and remembers
// its bytes, Cli runs one build, and Written reads a resulting track back. Some tests repeat the
// build in memory through BuildTunnel and expect the same .3ds byte for byte. A default build
// rewrites its track and clears the flags, so a test that builds again after a success writes the
// track anew first.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The leading :: is needed: inside ostravel, plain testing:: finds the project's own helpers
// before GoogleTest.
class CliBuild : public ::testing::Test {
protected:
    // Twelve segments, 0 to 11, with 2, 3, 4 and 9 flagged: 2 to 4 form one run and 9 another,
    // which is where the summary's 4 tunnelled in 2 runs comes from.
    void SetUp() override {
        track = dir / "lap.kvtrack";
        mesh = dir / "cave.3ds";
        testing::WriteGeneratedTrack(track, 12, {2, 3, 4, 9});
        original = Bytes(track);
    }

    // Takes args by value, so that putting the subcommand in front leaves the caller's list as it
    // was for a second run.
    RunResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), "build");
        return RunProgram(OSTRAVEL_CLI_PATH, args, dir.path());
    }

    // ASSERT macros need a function that returns void, so a failed read is reported with EXPECT
    // and the model is returned all the same.
    TrackModel Written(const std::string& path) {
        TrackModel model;
        const Status read = ReadTrackFile(model, path);
        EXPECT_TRUE(read.ok) << read.reason;
        return model;
    }

    TempDir dir;
    std::string track, mesh;
    // The track as SetUp wrote it, against which tests check that the file was left alone or that
    // its backup is the right version.
    std::vector<std::uint8_t> original;
};

TEST_F(CliBuild, DefaultsBuildInPlaceAndPrintASummary) {
    const RunResult r = Cli({track, "-o", mesh});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, HasSubstr("traced 12 segments: 4 tunnelled in 2 runs\n"));
    EXPECT_THAT(r.out, HasSubstr(" objects, "));
    EXPECT_THAT(r.out, HasSubstr("wrote " + mesh + " ("));
    EXPECT_THAT(r.out, HasSubstr("wrote " + track + " ("));
    EXPECT_THAT(r.out, HasSubstr("the previous track kept as " + track + ".bak"));
    EXPECT_THAT(r.out, HasSubstr("took "));
    EXPECT_TRUE(Exists(mesh));
    EXPECT_EQ(Bytes(track + ".bak"), original);

    // The dialog's defaults: dim 50 %, flags cleared, object placed.
    const TrackModel model = Written(track);
    // The expected colour is the track's first colour with each component halved, packed with red
    // in the low byte, green times 256 and blue times 65536. Segment 2 is the first flagged one.
    const Colour trackColour0 = model.trackColours[0];
    std::int32_t r0, g0, b0;
    SplitColour(trackColour0, r0, g0, b0);
    const TrackSegment& s = model.segments[2];
    EXPECT_TRUE(s.ownColours);
    EXPECT_EQ(s.colour1, ScaleComponent(r0, 0.5) + 256 * ScaleComponent(g0, 0.5) + 65536 * ScaleComponent(b0, 0.5));
    for (const TrackSegment& seg : model.segments) EXPECT_FALSE(seg.tunnel);
    // Stops the test here if no object was placed, since the next line reads the first one. The
    // track holds the bare file name, not the path given to -o.
    ASSERT_EQ(model.sceneryObjectCount, 1);
    EXPECT_EQ(model.sceneryObjects[0].fileName, "cave.3ds");
}

TEST_F(CliBuild, OptionsReachTheBuild) {
    const std::string shapeFile = dir / "ring.kvts";
    ASSERT_TRUE(WriteShapeFile(shapeFile, generated::RoundShape(6)).ok);
    const RunResult r = Cli({track, "-o", mesh, "--shape", shapeFile, "--colour", "FF8000", "--detail", "extreme",
                             "--transparency", "30", "--double-sided", "--dim", "20", "--keep-tunnel-flags",
                             "--no-place"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Segment 2 keeps its flag and no object is added, the reverse of the default build. Dimming
    // by 20 percent leaves 0.8 of each component.
    const TrackModel model = Written(track);
    EXPECT_TRUE(model.segments[2].tunnel);
    EXPECT_EQ(model.sceneryObjectCount, 0);
    std::int32_t r0, g0, b0;
    SplitColour(model.trackColours[0], r0, g0, b0);
    EXPECT_EQ(model.segments[2].colour1,
              ScaleComponent(r0, 0.8f) + 256 * ScaleComponent(g0, 0.8f) + 65536 * ScaleComponent(b0, 0.8f));

    // The same build in memory gives the same file.
    testing::BuildState state;
    state.tunnelShape = generated::RoundShape(6);
    // A fresh track is needed because the tool has already dimmed the colours in the first one.
    testing::WriteGeneratedTrack(dir / "again.kvtrack", 12, {2, 3, 4, 9});
    ASSERT_TRUE(OpenTrackForBuild(state, dir / "again.kvtrack"));
    // FF8000 is written red first on the command line, but the packed number has red lowest: 0xFF
    // + 0x80 * 256 = 33023, with blue 0. The other values repeat the options given above.
    TunnelSettings s = MakeTunnelSettings(0xFF + 0x80 * 256, 0, 30, 20, true, false, false, true, dir / "again.3ds");
    testing::RecordingFeedback feedback;
    ASSERT_EQ(BuildTunnel(state, state.tunnelShape, s, feedback).outcome, BuildOutcome::Built);
    // The two files have different names, so equal bytes also show that the .3ds does not depend
    // on its own name.
    EXPECT_EQ(Bytes(mesh), Bytes(dir / "again.3ds"));
}

// The looks reach the build as the settings would give them; a texture is
// copied beside the .3ds, never over a different file without --force.
TEST_F(CliBuild, SmoothingAndTexturesReachTheBuildAndForceReplacesATexture) {
    std::filesystem::create_directory(dir / "pictures");
    {
        // Both pictures are called rock.png but differ in size, so the copy beside the .3ds would
        // replace different content. Each stream is a temporary that closes at the end of its
        // statement, so the bytes are on disk before the tool runs.
        std::ofstream(dir / "pictures/rock.png", std::ios::binary) << testing::AsText(testing::PngPicture(2, 2));
        std::ofstream(dir / "rock.png", std::ios::binary) << testing::AsText(testing::PngPicture(3, 3));
    }
    const std::vector<std::string> args = {track,       "-o", mesh, "--smooth", "50", "--texture",
                                           dir / "pictures/rock.png", "--texture-scale", "2", "3"};
    // The clash stops the whole build, not just the copy: no .3ds appears and the track keeps its
    // flags, so the forced run below can use the same track.
    const RunResult refused = Cli(args);
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("a different file named \"rock.png\" is already in the 3DS file's folder"));
    EXPECT_THAT(refused.err, HasSubstr("--force"));
    EXPECT_FALSE(Exists(mesh));
    EXPECT_EQ(Bytes(track), original);
    EXPECT_EQ(ReadText(dir / "rock.png"), testing::AsText(testing::PngPicture(3, 3)));

    std::vector<std::string> forced = args;
    forced.push_back("--force");
    const RunResult r = Cli(forced);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("copied the texture " + dir / "pictures/rock.png" + " to " + dir / "rock.png\n"));
    EXPECT_EQ(ReadText(dir / "rock.png"), testing::AsText(testing::PngPicture(2, 2)));

    // The same build in memory gives the same file.
    testing::BuildState state;
    LoadPreShape(state.tunnelShape, kPreShapeBox);
    // The forced run cleared the flags in the first track, which would leave this build without a
    // tunnel.
    testing::WriteGeneratedTrack(dir / "again.kvtrack", 12, {2, 3, 4, 9});
    ASSERT_TRUE(OpenTrackForBuild(state, dir / "again.kvtrack"));
    TunnelSettings s = MakeTunnelSettings(kDefaultTunnelColour, kDefaultDetailPosition, 0, kDefaultDimPercent, true,
                                          true, true, false, dir / "again.3ds");
    s.smoothWalls = true;
    s.smoothAngleDegrees = 50;
    // Names the copy already beside the .3ds, while the tool was given the one in pictures. The
    // bytes still match, so the source folder does not reach the .3ds.
    s.texturePath = dir / "rock.png";
    s.textureScaleU = 2;
    s.textureScaleV = 3;
    testing::RecordingFeedback feedback;
    ASSERT_EQ(BuildTunnel(state, state.tunnelShape, s, feedback).outcome, BuildOutcome::Built);
    EXPECT_EQ(Bytes(mesh), Bytes(dir / "again.3ds"));
}

TEST_F(CliBuild, AnyNumberOfJobsWritesTheSameFiles) {
    std::vector<std::uint8_t> first;
    for (const char* jobs : {"1", "2", "0", "5"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        // Each round needs its flags back, as the build before cleared them. The rewritten track
        // has the same bytes every time, so the backup must equal the original after each round.
        testing::WriteGeneratedTrack(track, 12, {2, 3, 4, 9});
        const RunResult r = Cli({track, "-o", mesh, "--detail", "extreme", "--preshape", "rounded", "--jobs", jobs});
        ASSERT_EQ(r.code, 0) << r.err;
        // The run with one job sets the reference that the later counts are compared with.
        if (first.empty()) first = Bytes(mesh);
        EXPECT_EQ(Bytes(mesh), first);
        EXPECT_EQ(Bytes(track + ".bak"), original);
    }
}

TEST_F(CliBuild, NoDimKeepsTheColours) {
    ASSERT_EQ(Cli({track, "-o", mesh, "--no-dim", "--preshape", "rounded"}).code, 0);
    // Without dimming the segment gets no colours of its own, though it is tunnelled.
    EXPECT_FALSE(Written(track).segments[2].ownColours);
}

TEST_F(CliBuild, TrackOutLeavesTheOriginalAlone) {
    const std::string edited = dir / "edited.kvtrack";
    const RunResult r = Cli({track, "-o", mesh, "--track-out", edited});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Bytes(track), original);
    // Neither file gets a backup: the original is not replaced, and the edited one did not exist
    // before.
    EXPECT_FALSE(Exists(track + ".bak"));
    EXPECT_FALSE(Exists(edited + ".bak"));
    EXPECT_EQ(Written(edited).sceneryObjectCount, 1);
}

TEST_F(CliBuild, FailuresExitWithOneAndTheMessage) {
    const std::string junk = dir / "junk.kvtrack", badShape = dir / "bad.kvts", plain = dir / "plain.kvtrack";
    {
        std::ofstream(junk) << "not a track";
        std::ofstream(badShape) << "not a shape";
    }
    testing::WriteGeneratedTrack(plain, 6, {});
    const std::vector<std::uint8_t> plainBytes = Bytes(plain);
    // The messages are compared by their start, as some go on with details. The last row has a
    // good track and fails only at writing the .3ds; the track checked after the loop must still
    // be whole, so it may not be rewritten before that point.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{junk, "-o", mesh}, "Error - Invalid Track File! ("},
        {{dir / "missing.kvtrack", "-o", mesh}, "Error - Invalid Track File! ("},
        {{track, "-o", mesh, "--shape", badShape}, "Error - Invalid Tunnel Shape File! ("},
        {{plain, "-o", mesh}, "Track does not have any tunnels!\n"},
        {{track, "-o", dir / "no-such-folder/cave.3ds"}, "The 3DS file could not be written: "},
    };
    for (const auto& c : cases) {
        const RunResult r = Cli(c.args);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_THAT(r.err, StartsWith(c.message));
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(mesh));
    }
    EXPECT_EQ(Bytes(track), original);
    EXPECT_EQ(Bytes(plain), plainBytes);
    EXPECT_FALSE(Exists(track + ".bak"));
}

TEST_F(CliBuild, UsageErrorsExitWithTwoAndWriteNothing) {
    // Exit code 2 means the request itself is wrong, 1 that a well-formed one failed. Segment
    // numbers belong to the first kind although the track must be read to judge them: 12 is one
    // past the last segment, and 2,11-12 fails for its final number alone.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {track},
        {"-o", mesh},
        {track, track, "-o", mesh},
        {track, "-o"},
        {track, "-o", mesh, "--bogus"},
        {track, "-o", mesh, "--detail", "ultra"},
        {track, "-o", mesh, "--transparency", "101"},
        {track, "-o", mesh, "--transparency", "-5"},
        {track, "-o", mesh, "--dim", "x"},
        {track, "-o", mesh, "--dim", "20", "--no-dim"},
        {track, "-o", mesh, "--colour", "GG0000"},
        {track, "-o", mesh, "--colour", "FFF"},
        {track, "-o", mesh, "--preshape", "oval"},
        {track, "-o", mesh, "--preshape", "box", "--shape", "x.kvts"},
        {track, "-o", mesh, "--tunnels", "3,x"},
        {track, "-o", mesh, "--tunnels", "12"},     // the track has segments 0-11
        {track, "-o", mesh, "--tunnels", "2,11-12"},
        {track, "-o", mesh, "--jobs", "-1"},
        {track, "-o", mesh, "--jobs", "1025"},
        {track, "-o", mesh, "--jobs", "two"},
        {track, "-o", mesh, "--jobs"},
    };
    for (const auto& args : cases) {
        const RunResult r = Cli(args);
        std::string line;
        // Joins the arguments so that a failure shows which row it came from.
        for (const std::string& a : args) line += " " + a;
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_THAT(r.err, StartsWith("ostravel-cli: ")) << line;
    }
    EXPECT_FALSE(Exists(mesh));
    EXPECT_EQ(Bytes(track), original);
}

// --tunnels builds the listed segments as if the track had flagged them: the
// same .3ds and the same track as a build of a track that has those flags.
TEST_F(CliBuild, TunnelsBuildTheListedSegmentsInPlaceOfTheFlags) {
    // A run is a stretch of neighbouring segments. 0-1 and 10-11 count as two, so the last segment
    // does not join up with the first. In 9,2-4,3 the 3 is listed twice but counted once, giving 4
    // segments in 2 runs; order does not matter either.
    const struct {
        const char* list;
        std::vector<int> segments;
        int runs;
    } cases[] = {
        {"5", {5}, 1},
        {"3-5,9", {3, 4, 5, 9}, 2},
        {"0-1, 10-11", {0, 1, 10, 11}, 2},
        {"9,2-4,3", {2, 3, 4, 9}, 2},  // the file's own flags, in another order
        {"0-11", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Two folders let both builds use the same file names. The track stores the name of the
        // .3ds placed in it, so different names would make the tracks differ.
        TempDir listed, flagged;
        const std::string listedTrack = listed / "lap.kvtrack", flaggedTrack = flagged / "lap.kvtrack";
        for (const bool keepFlags : {false, true}) {
            // Both tracks as they were before each build: a build rewrites them.
            testing::WriteGeneratedTrack(listedTrack, 12, {2, 3, 4, 9});
            testing::WriteGeneratedTrack(flaggedTrack, 12, c.segments);
            std::vector<std::string> args = {listedTrack, "-o", listed / "cave.3ds", "--tunnels", c.list};
            std::vector<std::string> reference = {flaggedTrack, "-o", flagged / "cave.3ds"};
            if (keepFlags) {
                args.push_back("--keep-tunnel-flags");
                reference.push_back("--keep-tunnel-flags");
            }
            const RunResult r = Cli(args);
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_THAT(r.out, HasSubstr(std::to_string(c.segments.size()) + " tunnelled in " +
                                         std::to_string(c.runs) + (c.runs == 1 ? " run" : " runs")));
            const RunResult flaggedRun = Cli(reference);
            ASSERT_EQ(flaggedRun.code, 0) << flaggedRun.err;
            EXPECT_EQ(Bytes(listed / "cave.3ds"), Bytes(flagged / "cave.3ds"));
            EXPECT_EQ(Bytes(listedTrack), Bytes(flaggedTrack));
            const TrackModel written = Written(listedTrack);
            for (int i = 0; i < 12; ++i) {
                const bool listedHere = std::find(c.segments.begin(), c.segments.end(), i) != c.segments.end();
                // With the flags kept, exactly the listed segments carry one: for the list 5,
                // segment 5 is flagged and the file's own 2, 3, 4 and 9 no longer are. Otherwise
                // none is.
                EXPECT_EQ(written.segments[static_cast<std::size_t>(i)].tunnel, keepFlags && listedHere) << i;
            }
        }
    }
}

TEST_F(CliBuild, TunnelsNamingAMissingSegmentSayWhichAndExitTwo) {
    // The valid part 3-5 does not save the list: one missing segment refuses it all, and the
    // message names that segment and the range there is.
    const RunResult r = Cli({track, "-o", mesh, "--tunnels", "3-5,14"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "ostravel-cli: --tunnels: segment 14 does not exist: the track has 12 segments, 0-11\n"
              "Try 'ostravel-cli help build' for more information.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(mesh));
    EXPECT_EQ(Bytes(track), original);
}

TEST_F(CliBuild, Help) {
    // Asking for help needs neither a track nor -o; it succeeds and prints to standard output, not
    // to standard error as a usage error does.
    const RunResult r = Cli({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.out, StartsWith("Usage: ostravel-cli build TRACK.kvtrack -o OUT.3ds"));
}

}  // namespace
}  // namespace ostravel
