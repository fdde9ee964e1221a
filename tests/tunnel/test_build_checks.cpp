// What a build refuses before it writes anything, each case a way the user
// could have lost a file: the refusal says why (naming both files where two
// clash), and every file is as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "Fixtures.h"
#include "export3ds/Write3DS.h"
#include "fileio/AtomicFile.h"
#include "shape/ShapeFile.h"
#include "support/BuildState.h"
#include "support/BuildFixtures.h"
#ifndef _WIN32
#include "support/CharacterDevice.h"
#endif
#include "tunnel/BuildChecks.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

using testing::RecordingFeedback;
using testing::TempDir;
using testing::WriteGeneratedTrack;
using testing::WriteText;
using ::testing::HasSubstr;

// ---------------------------------------------------------------- the mesh size

// The bound is a true lower bound (a writable build is never refused) and
// close enough to matter.
TEST(LeastMeshFileBytes, NeverMoreThanTheFileAndNotFarBelow) {
    // The rows vary what drives the mesh size: segments, samples, ring nodes, detail step,
    // sidedness and which segments are tunnelled. Several push an edge, such as a single sample
    // per segment with a step of 8, or a ring of one node.
    const struct {
        int segments, samples, nodes, step;
        bool doubleSided;
        std::vector<int> tunnelled;
    } cases[] = {
        {4, 9, 4, 1, false, {1}},
        {6, 30, 8, 2, true, {0, 1, 4, 5}},
        {5, 200, 40, 1, false, {0, 1, 2, 3, 4}},  // objects cut at the face limit
        {5, 200, 40, 3, true, {2}},
        {8, 1, 3, 8, false, {7}},                 // the last segment, wrapping to the first
        {3, 12, 1, 4, false, {0, 2}},
    };
    for (const auto& c : cases) {
        TrackModel model;
        model.segmentCount = c.segments;
        // The list must have its full length before the flags below are set by index.
        model.segments.resize(static_cast<std::size_t>(c.segments));
        for (int i : c.tunnelled) model.segments[static_cast<std::size_t>(i)].tunnel = true;
        const std::vector<SegmentPath> paths = testing::StraightPaths(c.segments, c.samples);
        const TunnelShape shape = testing::PolygonShape(c.nodes);
        TunnelSettings settings;
        settings.detailStep = c.step;
        settings.doubleSided = c.doubleSided;
        MeshScene scene;
        // The mesh is really built here, so the estimate is held against the exact size of the
        // file it would give.
        BuildTunnelMesh(scene, shape, model, paths, settings);
        const std::int64_t actual = Compute3DSFileSize(scene);
        const std::int64_t least = LeastMeshFileBytes(model, paths, shape, settings);
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes, step " + std::to_string(c.step));
        // An estimate above the real size could refuse a build whose file would still fit.
        EXPECT_LE(least, actual);
        // The estimate may fall to half the real size, rounded down: for 1001 bytes, 500 still
        // passes.
        EXPECT_GE(least, actual / 2);
    }
}

// Checks the estimate at both ends without building a mesh: a small result despite a huge claimed
// sample count, then a huge result from lists that really are long.
TEST(LeastMeshFileBytes, SaturatesInsteadOfOverflowing) {
    TrackModel model;
    model.segmentCount = 2;
    model.segments.resize(2);
    model.segments[0].tunnel = true;
    std::vector<SegmentPath> paths = testing::StraightPaths(2, 2);
    paths[0].sampleCount = std::numeric_limits<std::int32_t>::max();  // more than it holds: the list counts
    TunnelShape shape = testing::PolygonShape(3);
    TunnelSettings settings;
    settings.detailStep = 1;
    EXPECT_LT(LeastMeshFileBytes(model, paths, shape, settings), 10000);
    // The shifts run left to right, so this is 2 to the power 20, or 1048576 nodes. The three
    // polygon nodes stay and the added ones are value-initialised.
    shape.nodeRing.resize(std::size_t{1} << 40 >> 20);  // a million nodes
    // Raises the samples of the tunnelled segment from 2 to 42. With a step of 1 that is 42 *
    // 1048576 = 44040192 ring points, so about 49 bytes for each already exceed the 32-bit maximum
    // of 2147483647.
    for (int i = 0; i < 40; ++i) paths[0].samples.push_back(paths[0].samples[0]);
    EXPECT_GT(LeastMeshFileBytes(model, paths, shape, settings), std::numeric_limits<std::int32_t>::max());
}

// ---------------------------------------------------------------- whole builds

// A folder with a track of six segments, two tunnelled, opened for a build
// with the box cross-section.
struct Workspace {
    // The track has to be on disk before it can be opened. The check is an EXPECT because a fatal
    // ASSERT cannot be used in a constructor.
    Workspace() {
        track = dir / "lap.kvtrack";
        WriteGeneratedTrack(track, 6, {1, 2});
        LoadPreShape(state.tunnelShape, kPreShapeBox);
        EXPECT_TRUE(OpenTrackForBuild(state, track).ok);
    }

    // Settings that build successfully with a usable output path; a test then changes just the
    // fields its case is about.
    TunnelSettings Settings(const std::string& output) const {
        return MakeTunnelSettings(kDefaultTunnelColour, kDefaultDetailPosition, 0, kDefaultDimPercent, true, true,
                                  true, false, output);
    }

    // What is in the folder: every name with its content (or its link target).
    std::map<std::string, std::string> Snapshot() const {
        // The map is ordered by name, so two snapshots compare equal whatever order the directory
        // is walked in.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().lexically_relative(dir.path()).string();
            // Links must be tested first, since is_regular_file follows them: a link to the track
            // would otherwise be recorded as a copy of its content, and a change of target could
            // go unnoticed.
            if (entry.is_symlink()) {
                files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
            } else if (entry.is_regular_file()) {
                const std::vector<std::uint8_t> bytes = testing::Bytes(entry.path().string());
                files[name] = std::string(bytes.begin(), bytes.end());
            } else {
                // Folders, FIFOs and the like are recorded by name and not opened; reading a FIFO
                // without a writer would block the test.
                files[name] = "(not a file)";
            }
        }
        return files;
    }

    // Declared first so that it exists before the other members and is destroyed after them.
    TempDir dir;
    std::string track;
    testing::BuildState state;
};

// One row of the refusal test. The make function runs in a fresh workspace whose settings already
// name cave.3ds as output, so a row that leaves outputPath alone keeps that name.
struct RefusedCase {
    const char* name;
    // Makes what the case needs in the folder and fills in the settings.
    std::function<void(const TempDir& dir, const std::string& track, TunnelSettings& s, testing::BuildState& state)> make;
    // Tells which output was at fault: MeshWriteFailed for the .3ds path, TrackWriteFailed for the
    // edited track or its backup, and Refused for further files, a name the track cannot store or
    // a bad cross-section.
    BuildOutcome outcome;
    std::vector<std::string> says;  // parts of the message ("@" stands for the folder)
};

std::vector<RefusedCase> RefusedCases() {
    // Makes the step for rows that need nothing but an output path. The inner lambda copies the
    // path, because the argument is gone by the time the step runs.
    const auto output = [](const std::string& path) {
        return [path](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) { s.outputPath = dir / path; };
    };
    return {
        {"-o the track's backup, spelled with ./", output("./lap.kvtrack.bak"), BuildOutcome::MeshWriteFailed,
         {"@/./lap.kvtrack.bak\" is the track's backup \"@/lap.kvtrack.bak\""}},
        {"-o an older backup that exists",
         [](const TempDir& dir, const std::string& track, TunnelSettings& s, testing::BuildState&) {
             WriteText(track + ".bak", "older");
             WriteText(track + ".bak.1", "oldest");
             // On POSIX "sub/.." resolves only if sub exists, so the folder is needed for the path
             // to reach the backup.
             std::filesystem::create_directory(dir / "sub");
             s.outputPath = dir / "sub/../lap.kvtrack.bak.1";
         },
         BuildOutcome::MeshWriteFailed, {"the track's backup \"@/lap.kvtrack.bak.1\""}},
#ifndef _WIN32  // FIFOs, devices and symbolic links are POSIX cases
        {"-o the track through a symbolic link",
         [](const TempDir& dir, const std::string& track, TunnelSettings& s, testing::BuildState&) {
             // The link holds the full path of the track, so writing through link.3ds would
             // replace or alter the track itself.
             std::filesystem::create_symlink(track, dir / "link.3ds");
             s.outputPath = dir / "link.3ds";
         },
         BuildOutcome::MeshWriteFailed, {"is the track \"@/lap.kvtrack\""}},
#endif
        {"-o a hard link of the track",
         [](const TempDir& dir, const std::string& track, TunnelSettings& s, testing::BuildState&) {
             // A hard link has a path of its own that resolves to nothing else, so comparing paths
             // cannot find this clash; the identity of the file on disk has to be compared.
             std::filesystem::create_hard_link(track, dir / "hard.3ds");
             s.outputPath = dir / "hard.3ds";
         },
         BuildOutcome::MeshWriteFailed, {"\"@/hard.3ds\" is the track \"@/lap.kvtrack\""}},
        {"-o the edited track's new name",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             // Neither spelling exists on disk yet, so here the clash must be found from the
             // paths, not from file identity.
             s.outputPath = dir / "./new.kvtrack";
             s.trackOutputPath = dir / "new.kvtrack";
         },
         BuildOutcome::MeshWriteFailed, {"\"@/new.kvtrack\" is another file the build writes \"@/./new.kvtrack\""}},
        {"-o the tunnel shape file",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState& state) {
             // A failed ASSERT inside a lambda leaves just the lambda; the test goes on and then
             // reports the missing refusal as well.
             ASSERT_TRUE(WriteShapeFile(dir / "box.kvts", state.tunnelShape).ok);
             s.shapePath = dir / "box.kvts";
             s.outputPath = dir / "./box.kvts";
         },
         BuildOutcome::MeshWriteFailed, {"is the tunnel shape \"@/box.kvts\""}},
#ifndef _WIN32  // FIFOs, devices and symbolic links are POSIX cases
        {"-o a FIFO",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             // Opening a FIFO for writing normally blocks until someone reads from it, so the
             // refusal has to come from the file's type, before any attempt to open it.
             ASSERT_EQ(::mkfifo((dir / "pipe.3ds").c_str(), 0600), 0);
             s.outputPath = dir / "pipe.3ds";
         },
         BuildOutcome::MeshWriteFailed, {"\"@/pipe.3ds\": it is a FIFO, not a file"}},
        {"-o a link to /dev/null",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             std::filesystem::create_symlink(testing::CharacterDeviceIn(dir.path()),
                                             dir / "null.3ds");
             s.outputPath = dir / "null.3ds";
         },
         BuildOutcome::MeshWriteFailed, {"is a character device, not a file"}},
        {"-o a loop of links",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             // Link targets are relative to the folder of the link and need not exist yet, so a
             // can point to b before b is made. Following either one goes round without end.
             std::filesystem::create_symlink("b.3ds", dir / "a.3ds");
             std::filesystem::create_symlink("a.3ds", dir / "b.3ds");
             s.outputPath = dir / "a.3ds";
         },
         BuildOutcome::MeshWriteFailed, {"loop of symbolic links"}},
#endif
        {"-o a name longer than the folder takes", output(std::string(253, 'm') + ".3ds"),
         BuildOutcome::MeshWriteFailed, {"257 bytes long"}},
#ifndef _WIN32  // FIFOs, devices and symbolic links are POSIX cases
        {"--track-out a FIFO",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             ASSERT_EQ(::mkfifo((dir / "out.kvtrack").c_str(), 0600), 0);
             // The .3ds path is a usable one, which leaves the track's output as the sole reason
             // to refuse.
             s.outputPath = dir / "cave.3ds";
             s.trackOutputPath = dir / "out.kvtrack";
         },
         BuildOutcome::TrackWriteFailed, {"\"@/out.kvtrack\": it is a FIFO, not a file"}},
        {"the backup a symbolic link to the track",
         [](const TempDir& dir, const std::string& track, TunnelSettings& s, testing::BuildState&) {
             // The relative target resolves beside the link, so the backup's name leads back to
             // the track, and a backup written through it would land on the file it is meant to
             // preserve.
             std::filesystem::create_symlink("lap.kvtrack", track + ".bak");
             s.outputPath = dir / "cave.3ds";
         },
         BuildOutcome::TrackWriteFailed, {"\"@/lap.kvtrack\" is the track's backup \"@/lap.kvtrack.bak\""}},
#endif
        {"a track whose backup's name would be too long",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState& state) {
             // 244 letters and the 8 bytes of .kvtrack make 252, which still fits the usual limit
             // of 255; adding .bak makes 256, which does not.
             const std::string longTrack = dir / (std::string(244, 't') + ".kvtrack");
             WriteGeneratedTrack(longTrack, 6, {1, 2});
             // Opens the long-named track in place of the workspace's own, so the build works on
             // this one.
             ASSERT_TRUE(OpenTrackForBuild(state, longTrack).ok);
             s.outputPath = dir / "cave.3ds";
         },
         BuildOutcome::TrackWriteFailed, {".kvtrack.bak\", a name of 256 bytes"}},
        {"a further file the .3ds, spelled with ./",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             s.otherOutputPaths = {dir / "cave.glb", dir / "./cave.3ds"};
         },
         BuildOutcome::Refused, {"\"@/./cave.3ds\" is another file the build writes \"@/cave.3ds\""}},
        {"a further file the track through a hard link",
         [](const TempDir& dir, const std::string& track, TunnelSettings& s, testing::BuildState&) {
             std::filesystem::create_hard_link(track, dir / "hard.obj");
             s.otherOutputPaths = {dir / "hard.obj"};
         },
         BuildOutcome::Refused, {"\"@/hard.obj\" is the track \"@/lap.kvtrack\""}},
        {"a further file the track's backup",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             // No backup exists in this workspace, so the clash is with a name the build is going
             // to write.
             s.otherOutputPaths = {dir / "lap.kvtrack.bak"};
         },
         BuildOutcome::Refused, {"is the track's backup \"@/lap.kvtrack.bak\""}},
        {"a further file the tunnel shape",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState& state) {
             ASSERT_TRUE(WriteShapeFile(dir / "box.kvts", state.tunnelShape).ok);
             s.shapePath = dir / "box.kvts";
             s.otherOutputPaths = {dir / "sub/../box.kvts"};
             std::filesystem::create_directory(dir / "sub");
         },
         BuildOutcome::Refused, {"is the tunnel shape \"@/box.kvts\""}},
        {"two further files that are one",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             // The two spellings of t.glb are separated by t.mtl, so comparing neighbours alone
             // would miss the clash.
             s.otherOutputPaths = {dir / "t.glb", dir / "t.mtl", dir / "./t.glb"};
         },
         BuildOutcome::Refused, {"\"@/./t.glb\" is another file the build writes \"@/t.glb\""}},
#ifndef _WIN32  // FIFOs are a POSIX case
        {"a further file a FIFO",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             ASSERT_EQ(::mkfifo((dir / "pipe.gltf").c_str(), 0600), 0);
             s.otherOutputPaths = {dir / "pipe.gltf"};
         },
         BuildOutcome::Refused, {"\"@/pipe.gltf\": it is a FIFO, not a file"}},
#endif
        {"a further file in a missing folder",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState&) {
             // The folder is deliberately not created, and the snapshot shows that the build does
             // not create it either.
             s.otherOutputPaths = {dir / "gone/t.obj"};
         },
         BuildOutcome::Refused, {"\"@/gone/t.obj\""}},
        {"a .3ds name the track cannot store", output("\xd1\x82\xd1\x83\xd0\xbd.3ds"), BuildOutcome::Refused,
         {"cannot store \xd1\x82, \xd1\x83, \xd0\xbd of \"\xd1\x82\xd1\x83\xd0\xbd.3ds\""}},
        {"a cross-section with a NaN",
         [](const TempDir& dir, const std::string&, TunnelSettings& s, testing::BuildState& state) {
             // The index counts from zero, as does the "node 2" in the expected message.
             state.tunnelShape.nodeRing[2].outsidePoint.z = std::numeric_limits<float>::quiet_NaN();
             s.outputPath = dir / "cave.3ds";
         },
         BuildOutcome::Refused, {"node 2 of the tunnel shape has an outside z that is not a number"}},
    };
}

TEST(Refusal, EveryCaseIsRefusedBeforeAnythingIsWritten) {
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.name);
        // A new workspace for every row keeps the links, backups and changed shapes of one case
        // out of the next.
        Workspace w;
        TunnelSettings s = w.Settings(w.dir / "cave.3ds");
        c.make(w.dir, w.track, s, w.state);
        // Taken after the case has made its files, so these belong to the expected state and just
        // the build can cause a difference.
        const auto before = w.Snapshot();
        RecordingFeedback feedback;
        const BuildReport report = BuildTunnel(w.state, w.state.tunnelShape, s, feedback);
        EXPECT_EQ(report.outcome, c.outcome) << report.error;
        // The user is told once: neither a silent refusal nor a second dialog for the same problem
        // passes.
        ASSERT_EQ(feedback.Dialogs().size(), 1u);
        // Taken by value because the folder is filled in below.
        for (std::string part : c.says) {
            const std::string folder = (w.dir.path() / "").string();  // with the system's separator
            // Replaces every "@/" with the real folder. The search starts again from the front
            // each time, so it ends only if the folder's own path contains no "@/".
            for (std::size_t at; (at = part.find("@/")) != std::string::npos;) part.replace(at, 2, folder);
            EXPECT_THAT(report.error, HasSubstr(part));
        }
        EXPECT_EQ(w.Snapshot(), before) << "a file was written";
    }
}

// Names up to the longest the folder takes work for the .3ds, and the track's
// as long as its backups' names fit.
TEST(Refusal, LongNamesThatFitAreBuilt) {
    Workspace w;
    const std::string longTrack = w.dir / (std::string(241, 't') + ".kvtrack");  // 249 bytes
    WriteGeneratedTrack(longTrack, 6, {1, 2});
    // The first build makes .bak and the second .bak.1, whose name is the longest: 249 + 6 = 255
    // bytes. The .3ds name is also 255 bytes, 251 letters and the extension.
    for (int build = 0; build < 2; ++build) {
        // The track is opened again each time, since the build before may have rewritten the file.
        ASSERT_TRUE(OpenTrackForBuild(w.state, longTrack).ok);
        TunnelSettings s = w.Settings(w.dir / (std::string(251, 'm') + ".3ds"));
        // Keeps the tunnel flags in the written track, so that the second build still finds
        // segments 1 and 2 tunnelled.
        s.removeTunnelFlags = false;
        RecordingFeedback feedback;
        const BuildReport report = BuildTunnel(w.state, w.state.tunnelShape, s, feedback);
        EXPECT_EQ(report.outcome, BuildOutcome::Built) << report.error;
    }
    EXPECT_TRUE(testing::Exists(longTrack + ".bak"));
    EXPECT_TRUE(testing::Exists(longTrack + ".bak.1"));
}

TEST(Refusal, AnUnstorableNameIsFineWhenTheTrackDoesNotNameIt) {
    Workspace w;
    TunnelSettings s = w.Settings(w.dir / "\xe6\x97\xa5\xe6\x9c\xac.3ds");
    // With nothing placed in the track, the .3ds name is not stored there, so the characters the
    // track cannot hold do not matter. The file system takes the name as it is.
    s.placeInTrack = false;
    RecordingFeedback feedback;
    EXPECT_EQ(BuildTunnel(w.state, w.state.tunnelShape, s, feedback).outcome, BuildOutcome::Built);
}

// The texture's name in the .3ds is the last component of its path as the
// system splits it, so a Windows path with backslashes names the file alone.
TEST(TextureFileName, IsTheLastComponentOfThePath) {
    // The expected names depend on the platform: a backslash separates folders on Windows but is
    // an ordinary character of a POSIX name, so the same kind of path is cut in one build and kept
    // whole in the other.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"rock.png", "rock.png"},
        {"pictures/rock.png", "rock.png"},
        {"/a/b/rock.png", "rock.png"},
#ifdef _WIN32
        {"samples\\textures\\rock.png", "rock.png"},
        {"C:\\pictures/rock.png", "rock.png"},
#else
        {"samples\\rock.png", "samples\\rock.png"},  // a backslash is part of a POSIX name
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(TextureFileName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace ostravel
