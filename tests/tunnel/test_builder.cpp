/*
 * Tests tunnel building at two levels: the mesh alone, swept in memory by BuildTunnelMesh, and
 * whole builds, where BuildTunnel takes an opened track and writes a .3ds and a changed track into
 * a temporary folder. The Build fixture holds what the whole builds share: Open writes a generated
 * track, loads it into the state and keeps its bytes, Run builds from that state, and the test
 * then compares files, report and dialogs. Open has to come before Run, and a track is opened
 * again where the next build must start from what is on disk. Failures are staged by passing a
 * FailWhen that picks a file and a step of its writing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "fileio/AtomicFile.h"
#include "fileio/FileIdentity.h"
#include "shape/TunnelShape.h"
#include "support/BuildState.h"
#include "support/PictureFixtures.h"
#include "support/BuildFixtures.h"
#include "support/FailWhen.h"
#include "support/TrackGenerator.h"
#include "trace/TraceTrack.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

using testing::Bytes;
using testing::Exists;
using testing::Message;
using testing::RecordingFeedback;
using testing::TempDir;
using testing::WriteGeneratedTrack;
using testing::WriteText;

// ---------------------------------------------------------------------------
// The mesh of a build, on straight paths: segment i starts at z = -10 i.

struct CapRun {
    // Flagged segments in ascending order; neighbours form one run, so {3, 4, 7} is two runs.
    std::vector<int> tunnelled;
    // An entrance is the first segment of a run. An exit is the segment after its last, because
    // the cap lies where that next segment starts: the run 3, 4 has entrance 3 and exit 5.
    std::vector<int> entrances, exits;
};

class Caps : public ::testing::TestWithParam<CapRun> {};

// Flags the given segments of a ten-segment model, sweeps it in memory and reads back from each
// cap's plane and facing which segment it belongs to. No file is involved, so a failure here
// points at the sweep and not at reading or writing.
TEST_P(Caps, EachRunGetsAnEntranceAndAnExitWithoutWrappingAround) {
    const CapRun c = GetParam();
    const int segments = 10;
    TrackModel model;
    model.segmentCount = segments;
    model.segments.resize(segments);
    for (int i : c.tunnelled) model.segments[static_cast<std::size_t>(i)].tunnel = true;
    MeshScene scene;
    const TunnelShape shape = testing::PolygonShape(4);
    TunnelSettings settings;
    settings.detailStep = 1;
    const TunnelMeshCounts counts =
        BuildTunnelMesh(scene, shape, model, testing::StraightPaths(segments, 4), settings);

    // Each flagged segment gives one outer and one inner skin, each small enough here to be a
    // single object. For {3, 4, 7} that is 3 skins a side and 4 caps, so 2 * 3 + 4 = 10 objects.
    const std::size_t skins = c.tunnelled.size(), caps = c.entrances.size() + c.exits.size();
    EXPECT_EQ(counts.tunnelledSegments, static_cast<int>(skins));
    // Runs are counted by their entrances, since a run that reaches the last segment has no exit
    // cap.
    EXPECT_EQ(counts.tunnelledRuns, static_cast<int>(c.entrances.size()));
    // Has to stop the test on a mismatch: the loop below tells skins from caps by index alone.
    ASSERT_EQ(scene.objects.size(), 2 * skins + caps);

    // Flush order: outer skins, caps, inner skins; names run on.
    std::vector<int> entrances, exits;
    for (std::size_t o = 0; o < scene.objects.size(); ++o) {
        const MeshObject& object = scene.objects[o];
        char name[32];
        // The number in the name is the object's place in the whole scene, not within its group,
        // so a skin, a cap and an inner skin continue one sequence.
        std::snprintf(name, sizeof name, "SEGT%04zu", o);
        EXPECT_EQ(object.name, name);
        // Caps share material 0 with the outer skins; only the inner skins use material 1. With 3
        // skins and 4 caps, objects 0 to 6 have material 0 and 7 to 9 have material 1.
        EXPECT_EQ(object.materialIndex, o < skins + caps ? 0 : 1) << object.name;
        // Leaves only the caps, which sit between the two groups of skins.
        if (o < skins || o >= skins + caps) {
            continue;
        }
        const float z = object.vertices[0].z;
        for (const Vector3D& v : object.vertices) EXPECT_EQ(v.z, z) << "a cap lies in one plane";
        // Undoes the layout of the straight paths: a cap at z = -50 belongs to segment 5.
        const int segment = static_cast<int>(-z / 10.0f);
        // The paths run towards negative z, so a normal with positive z looks back along the
        // track. That is the outward side of an entrance; an exit cap looks forward.
        const bool facesBack = testing::Normal(testing::Triangles(object)[0]).z > 0;
        (facesBack ? entrances : exits).push_back(segment);
    }
    EXPECT_EQ(entrances, c.entrances);
    EXPECT_EQ(exits, c.exits);
}

// The cases cover two separate runs, a run at each end of the track, a track that is tunnel
// throughout, and the last segment alone. In {0, 8, 9} the segments 9 and 0 are neighbours on a
// closed lap but still count as two runs, each with its own entrance.
INSTANTIATE_TEST_SUITE_P(Runs, Caps,
                         ::testing::Values(CapRun{{3, 4, 7}, {3, 7}, {5, 8}},
                                           CapRun{{0, 8, 9}, {0, 8}, {1}},  // last run: no exit cap
                                           CapRun{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0}, {}},
                                           CapRun{{9}, {9}, {}}),
                         [](const ::testing::TestParamInfo<CapRun>& info) {
                             // Builds names such as tunnelled_3_4_7. GoogleTest accepts only
                             // letters, digits and underscores here and needs each name to be
                             // unique within the suite.
                             std::string name = "tunnelled";
                             for (int i : info.param.tunnelled) name += "_" + std::to_string(i);
                             return name;
                         });

// Checks the two materials number by number. The odd channel values 255, 1 and 3 are chosen so
// that halving them shows how a half is rounded.
TEST(BuildTunnelMesh, MaterialsUseThePickedColourAndHalfOfItInside) {
    TrackModel model;
    model.segmentCount = 2;
    model.segments.resize(2);
    model.segments[0].tunnel = true;
    MeshScene scene;
    // The first object must still be SEGT0000 at the end, so a build has to restart the counter
    // and not carry on from 17.
    scene.objectNameCounter = 17;  // left over from an earlier build
    // The colour is packed with red in the lowest byte, then green, then blue: 255 + 256 * 1 +
    // 65536 * 3 unpacks to 255, 1, 3.
    TunnelSettings settings = MakeTunnelSettings(255 + 256 * 1 + 65536 * 3, 2, 35, 50, true, true, true, false, "");
    BuildTunnelMesh(scene, testing::PolygonShape(4), model, testing::StraightPaths(2, 3), settings);

    ASSERT_EQ(scene.materials.size(), 2u);
    const MeshMaterial& outer = scene.materials[0];
    const MeshMaterial& inner = scene.materials[1];
    EXPECT_EQ(outer.name, "MATER000");
    EXPECT_EQ(inner.name, "MATER001");
    const auto rgb = [](Color24 c) { return std::vector<int>{c.red, c.green, c.blue}; };
    EXPECT_EQ(rgb(outer.diffuse), (std::vector<int>{255, 1, 3}));
    // Half of 255, 1 and 3 is 127.5, 0.5 and 1.5, which become 128, 0 and 2: a half goes to the
    // even neighbour. Plain rounding up would give green 1.
    EXPECT_EQ(rgb(outer.ambient), (std::vector<int>{128, 0, 2}));
    // The highlight is slightly brighter than the wall colour and stays within a byte: blue goes
    // from 3 to 4, while red remains at 255.
    EXPECT_EQ(rgb(outer.specular), (std::vector<int>{255, 1, 4}));
    EXPECT_EQ(rgb(inner.diffuse), (std::vector<int>{128, 0, 2}));
    // A quarter of the picked colour: 63.75, 0.25 and 0.75 become 64, 0 and 1.
    EXPECT_EQ(rgb(inner.ambient), (std::vector<int>{64, 0, 1}));
    EXPECT_EQ(rgb(inner.specular), (std::vector<int>{128, 0, 2}));
    for (const MeshMaterial& m : scene.materials) {
        EXPECT_EQ(m.shininess, 25);
        EXPECT_EQ(m.shininessStrength, 5);
        EXPECT_EQ(m.transparency, 35);
    }
    ASSERT_FALSE(scene.objects.empty());
    EXPECT_EQ(scene.objects[0].name, "SEGT0000");
}

// ---------------------------------------------------------------------------
// Whole builds with files.

class Build : public ::testing::Test {
protected:
    // Prepares paths and a shape but opens no track, so a test that skips Open sees the state of a
    // program with nothing loaded.
    void SetUp() override {
        track = dir / "lap.kvtrack";
        mesh = dir / "cave.3ds";
        LoadPreShape(state.tunnelShape, kPreShapeBox);
    }

    // Writes a track, opens it for a build and keeps its bytes.
    void Open(int segments, const std::vector<int>& tunnelled) {
        // The ASSERT below ends only this helper, not the calling test. The bytes are kept after
        // opening, so they are what a build must preserve or back up.
        WriteGeneratedTrack(track, segments, tunnelled);
        const Status opened = OpenTrackForBuild(state, track);
        ASSERT_TRUE(opened.ok) << opened.reason;
        original = Bytes(track);
    }

    // The usual build: it dims the colours of tunnel segments, clears their tunnel flags and
    // places the mesh in the track as scenery. All three change the track file, so tests that need
    // an unchanged or still flagged track switch some of them off.
    TunnelSettings Settings() const {
        TunnelSettings s = MakeTunnelSettings(kDefaultTunnelColour, kDefaultDetailPosition, 0, kDefaultDimPercent,
                                              true, true, true, false, mesh);
        return s;
    }

    // Sweeps the shape held in the state, which a test may replace or empty between Open and Run.
    BuildReport Run(const TunnelSettings& s, FileFaults* faults = nullptr) {
        return BuildTunnel(state, state.tunnelShape, s, feedback, faults);
    }

    // For builds that must stop before their first write. It expects no backup at all, so a test
    // that puts one there beforehand has to compare files itself. The bytes are compared only if
    // Open has run, since otherwise there is no track to read.
    void ExpectNothingWritten() {
        EXPECT_FALSE(Exists(mesh));
        EXPECT_FALSE(Exists(TrackBackupPath(track)));
        if (!original.empty()) {
            EXPECT_EQ(Bytes(track), original);
        }
    }

    TempDir dir;
    std::string track, mesh;
    std::vector<std::uint8_t> original;
    testing::BuildState state;
    RecordingFeedback feedback;
};

TEST_F(Build, WritesBothFilesAndKeepsTheOldTrackBeside) {
    Open(12, {2, 3, 4, 9});
    // The build writes its objects out as it makes them and keeps none; the
    // same mesh made in memory is what it reports on.
    MeshScene kept;
    // Made before the build runs, because these settings clear the tunnel flags and a sweep finds
    // its segments by them.
    BuildTunnelMesh(kept, state.tunnelShape, state.trackModel, state.segmentPaths, Settings());
    const BuildReport report = Run(Settings());
    ASSERT_EQ(report.outcome, BuildOutcome::Built) << report.error;
    EXPECT_TRUE(feedback.Dialogs().empty());
    // The stages give the order of work: sweep, mesh file, track file. The track comes last
    // because it names the mesh as scenery and so must not be changed for a mesh that was never
    // written.
    EXPECT_EQ(feedback.Stages(), (std::vector<std::string>{kStageMesh, kStageMeshFile, kStageTrackFile}));
    EXPECT_EQ(report.tunnelledSegments, 4);
    // Segments 2, 3 and 4 are one run and segment 9 is another.
    EXPECT_EQ(report.tunnelledRuns, 2);
    EXPECT_EQ(report.objects, static_cast<int>(kept.objects.size()));
    // Summed in 64 bits like the report, so that large meshes do not overflow the totals.
    std::int64_t faces = 0, vertices = 0;
    for (const MeshObject& o : kept.objects) {
        faces += static_cast<std::int64_t>(o.faces.size());
        vertices += static_cast<std::int64_t>(o.vertices.size());
    }
    EXPECT_EQ(report.faces, faces);
    EXPECT_EQ(report.vertices, vertices);
    EXPECT_EQ(report.meshPath, mesh);
    EXPECT_EQ(report.trackPath, track);
    EXPECT_EQ(report.backupPath, track + ".bak");
    EXPECT_TRUE(Exists(mesh));
    EXPECT_EQ(Bytes(track + ".bak"), original);

    // The rewritten track holds the modifications.
    TrackModel written;
    const Status read = ReadTrackFile(written, track);
    ASSERT_TRUE(read.ok) << read.reason;
    for (int i = 0; i < 12; ++i) {
        const TrackSegment& s = written.segments[static_cast<std::size_t>(i)];
        EXPECT_FALSE(s.tunnel);
        // Dimming gives a segment colours of its own, and only the segments that were tunnels may
        // be touched by it.
        EXPECT_EQ(s.ownColours, i == 2 || i == 3 || i == 4 || i == 9) << i;
    }
    ASSERT_EQ(written.sceneryObjectCount, 1);
    // The scenery record holds the bare file name without the folder, as the .3ds stands beside
    // the track.
    EXPECT_EQ(written.sceneryObjects[0].fileName, "cave.3ds");
    EXPECT_EQ(written.sceneryObjects[0].name, "dummy");
}

// A second build keeps the first build's output as the newest backup and
// the original one generation older, and places the tunnel once.
TEST_F(Build, TwoBuildsKeepOneRecordAndEveryVersion) {
    Open(6, {1, 2});
    TunnelSettings s = Settings();
    // With the flags cleared, the second build would find no tunnels in the file the first one
    // wrote.
    s.removeTunnelFlags = false;
    ASSERT_EQ(Run(s).outcome, BuildOutcome::Built);
    const std::vector<std::uint8_t> afterFirst = Bytes(track);

    // Reads the first build's output back, so the second build meets the scenery record already
    // there and has to reuse it instead of adding another.
    ASSERT_TRUE(OpenTrackForBuild(state, track));
    const BuildReport second = Run(s);
    ASSERT_EQ(second.outcome, BuildOutcome::Built);
    EXPECT_EQ(second.backupPath, track + ".bak");
    EXPECT_EQ(Bytes(track + ".bak"), afterFirst);
    // The older backup moves from .bak to .bak.1 when a new one is made, so after two builds the
    // original is one step further back and not lost.
    EXPECT_EQ(Bytes(track + ".bak.1"), original);
    TrackModel written;
    ASSERT_TRUE(ReadTrackFile(written, track));
    ASSERT_EQ(written.sceneryObjectCount, 1);
    EXPECT_EQ(written.sceneryObjects[0].fileName, "cave.3ds");
}

// Without modifications the track is written as it was read: a track in
// the writer's own form is then left alone, and no backup is made of it.
TEST_F(Build, WithoutModificationsTheTrackIsLeftAsItWas) {
    Open(5, {0});
    TunnelSettings s = Settings();
    // Each of these three would alter the track: own colours for tunnel segments, cleared flags, a
    // scenery record. The mesh is still built with all of them off.
    s.dimColours = s.removeTunnelFlags = s.placeInTrack = false;
    const BuildReport report = Run(s);
    ASSERT_EQ(report.outcome, BuildOutcome::Built);
    EXPECT_TRUE(report.trackUnchanged);
    EXPECT_TRUE(report.backupPath.empty());
    EXPECT_EQ(Bytes(track), original);
    EXPECT_FALSE(Exists(track + ".bak"));
}

// An empty cross-section has nothing to sweep: a notice, and neither file
// is written.
TEST_F(Build, EmptyCrossSectionGivesANoticeAndWritesNothing) {
    Open(4, {1});
    // Emptied after opening, so the track is loaded, traced and has a tunnel; the shape is then
    // the only thing left that can stop the build.
    state.tunnelShape.nodeRing.clear();
    const BuildReport report = Run(Settings());
    EXPECT_EQ(report.outcome, BuildOutcome::NothingToSweep);
    ASSERT_EQ(feedback.Dialogs().size(), 1u);
    EXPECT_EQ(feedback.Dialogs()[0].kind, "notice");
    EXPECT_EQ(feedback.Dialogs()[0].text, "The tunnel shape has no nodes: there is nothing to sweep.");
    EXPECT_EQ(feedback.Dialogs()[0].title, "Notice!");
    ExpectNothingWritten();
}

// The edited track goes to another file, so the one that was read needs no backup. A backup is
// made only of a file that is replaced, which is why the first build reports none and the second
// does.
TEST_F(Build, TrackOutputElsewhereLeavesTheOriginalAlone) {
    Open(5, {2});
    TunnelSettings s = Settings();
    s.trackOutputPath = dir / "edited.kvtrack";
    const BuildReport report = Run(s);
    ASSERT_EQ(report.outcome, BuildOutcome::Built);
    EXPECT_EQ(report.trackPath, s.trackOutputPath);
    EXPECT_TRUE(report.backupPath.empty());  // nothing was replaced
    EXPECT_EQ(Bytes(track), original);
    EXPECT_FALSE(Exists(track + ".bak"));
    EXPECT_TRUE(Exists(s.trackOutputPath));

    // Replacing that file (with other edits) keeps its previous content
    // beside it.
    const std::vector<std::uint8_t> edited = Bytes(s.trackOutputPath);
    // The first build worked on the loaded model, so the track is read afresh before different
    // edits are made to it.
    ASSERT_TRUE(OpenTrackForBuild(state, track));
    // Another dim factor makes the second output differ from the first. The backup can then be
    // told apart from the file that replaced it.
    s.dimFactor = 0.25f;
    ASSERT_EQ(Run(s).outcome, BuildOutcome::Built);
    EXPECT_EQ(Bytes(s.trackOutputPath + ".bak"), edited);
}

// What a build said, progress included, and on which thread.
class ThreadedFeedback : public RecordingFeedback {
public:
    // Records progress as text such as "stage 3/24" in the same list as stages and dialogs, so one
    // comparison covers both the order and the numbers.
    void Progress(const std::string& stage, std::int64_t done, std::int64_t total) override {
        said.push_back({"progress", stage + " " + std::to_string(done) + "/" + std::to_string(total), ""});
        threads.insert(std::this_thread::get_id());
    }
    void Stage(const std::string& stage) override {
        // The base call keeps the stage in the shared list; only the thread id is added here.
        RecordingFeedback::Stage(stage);
        threads.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id> threads;
};

// Builds the same track with different job counts and expects the same messages in the same order,
// all on the thread that called BuildTunnel. A caller may therefore touch its window or its own
// data from the callbacks without locking.
TEST_F(Build, FeedbackArrivesInOrderOnTheCallingThreadWhateverTheThreads) {
    state.tunnelShape = generated::RoundShape(64);
    std::vector<Message> expected = {{"stage", kStageMesh, ""}};
    // Progress counts two passes over the 12 segments, hence a total of 24, and skips segments
    // without a tunnel. Segment 5 is reported as 6/24 in the first pass and as 12 + 5 + 1 = 18/24
    // in the second.
    for (int pass = 0; pass < 2; ++pass)
        for (int i : {0, 1, 2, 5, 9, 10, 11})
            expected.push_back(
                {"progress", std::string(kStageMesh) + " " + std::to_string(12 * pass + i + 1) + "/24", ""});
    expected.push_back({"stage", kStageMeshFile, ""});
    expected.push_back({"stage", kStageTrackFile, ""});

    for (const std::int32_t jobs : {1, 2, 0}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        // Writes the track anew in each round, since the build before it cleared the tunnel flags
        // in the file.
        Open(12, {0, 1, 2, 5, 9, 10, 11});
        TunnelSettings s = Settings();
        s.detailStep = 1;
        s.jobs = jobs;
        ThreadedFeedback said;
        ASSERT_EQ(BuildTunnel(state, state.tunnelShape, s, said).outcome, BuildOutcome::Built);
        ASSERT_EQ(said.said.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(said.said[k].kind, expected[k].kind) << k;
            EXPECT_EQ(said.said[k].text, expected[k].text) << k;
        }
        // Comparing whole sets fails both for a call from another thread and for no call at all.
        EXPECT_EQ(said.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
}

// ---------------------------------------------------------------------------
// Nothing to build.

TEST_F(Build, NoTrackLoadedDoesNothing) {
    // With nothing loaded the build returns silently: no stage and no dialog, only the outcome
    // tells the caller.
    const BuildReport report = Run(Settings());
    EXPECT_EQ(report.outcome, BuildOutcome::NotLoaded);
    EXPECT_TRUE(feedback.said.empty());
    ExpectNothingWritten();
}

// A track without tunnels is an ordinary situation, so the user gets a notice and not an error.
TEST_F(Build, TrackWithoutTunnelsGivesTheNotice) {
    Open(6, {});
    const BuildReport report = Run(Settings());
    EXPECT_EQ(report.outcome, BuildOutcome::NoTunnels);
    ASSERT_EQ(feedback.Dialogs().size(), 1u);
    EXPECT_EQ(feedback.Dialogs()[0].kind, "notice");
    EXPECT_EQ(feedback.Dialogs()[0].text, "Track does not have any tunnels!");
    EXPECT_EQ(feedback.Dialogs()[0].title, "Notice!");
    ExpectNothingWritten();
}

TEST_F(Build, FewerThanTwoSegmentsGivesTheNotice) {
    // The only segment is flagged as a tunnel, so it is the segment count that leads to this
    // outcome. The track is untraced too, yet it gets the notice and not the error for a curve
    // that cannot be traced.
    Open(1, {0});
    EXPECT_FALSE(state.trackTraced);
    const BuildReport report = Run(Settings());
    EXPECT_EQ(report.outcome, BuildOutcome::NoTunnels);
    ASSERT_EQ(feedback.Dialogs().size(), 1u);
    EXPECT_EQ(feedback.Dialogs()[0].text, "Track does not have any tunnels!");
    ExpectNothingWritten();
}

TEST_F(Build, UntraceableTrackIsAnErrorAndNeverUsesTheOldPaths) {
    // A good track first, so that paths of it exist ...
    Open(6, {1, 2});
    ASSERT_TRUE(state.trackTraced);
    ASSERT_EQ(state.segmentPaths.size(), 6u);

    // ... then one whose curve cannot be traced.
    generated::ClosedTrackOptions options;
    // The same count as the good track. Paths left over from that one would fit this model in
    // number, so a check of the count alone would let them through; opening has to clear them.
    options.segmentCount = 6;
    options.totalLength = 200;
    TrackModel bad = generated::GenerateClosedTrack(options);
    // An infinite control point gives segment 3 a curve of infinite length, which is why the error
    // names that segment. The file itself can still be written and read.
    bad.nodes[3].controlOut.x = std::numeric_limits<float>::infinity();
    const std::string badPath = dir / "bad.kvtrack";
    ASSERT_TRUE(WriteTrackFile(badPath, bad).ok);
    const std::vector<std::uint8_t> badBytes = Bytes(badPath);
    // Opening succeeds because the file was read; that tracing failed shows only in trackTraced
    // and the empty paths. The current path moves to the new track, unlike after a failed read.
    ASSERT_TRUE(OpenTrackForBuild(state, badPath));
    EXPECT_TRUE(state.trackLoaded);
    EXPECT_FALSE(state.trackTraced);
    EXPECT_TRUE(state.segmentPaths.empty());
    EXPECT_EQ(state.currentTrackPath, badPath);

    const BuildReport report = Run(Settings());
    EXPECT_EQ(report.outcome, BuildOutcome::Untraceable);
    ASSERT_EQ(feedback.Dialogs().size(), 1u);
    EXPECT_EQ(feedback.Dialogs()[0].kind, "error");
    EXPECT_EQ(feedback.Dialogs()[0].title, "Error!");
    EXPECT_EQ(feedback.Dialogs()[0].text,
              "Cannot build the tunnel: segment 3 has a curve whose length is not finite.");
    EXPECT_TRUE(state.meshScene.objects.empty());
    ExpectNothingWritten();
    EXPECT_EQ(Bytes(badPath), badBytes);
    EXPECT_FALSE(Exists(badPath + ".bak"));
}

TEST_F(Build, PathsThatDoNotMatchTheTrackAreNotSwept) {
    // A caller that changed the model after tracing: the paths no longer fit.
    Open(6, {1});
    // Leaves 5 paths for 6 segments. The path of the tunnel at segment 1 is still there, but the
    // build refuses the whole set, as it cannot know which paths still belong to which segment.
    state.segmentPaths.pop_back();
    EXPECT_EQ(Run(Settings()).outcome, BuildOutcome::Untraceable);
    ExpectNothingWritten();
}

TEST_F(Build, FailedReadKeepsThePathAndUnloadsTheTrack) {
    Open(4, {1});
    const std::string broken = dir / "broken.kvtrack";
    const std::vector<std::uint8_t> junk{'K', 'V', 'R', 'D', 0, 0};
    // Six bytes, too short to be read as a track.
    ASSERT_TRUE(WriteFileAtomically(broken, junk).ok);
    const Status opened = OpenTrackForBuild(state, broken);
    EXPECT_FALSE(opened.ok);
    EXPECT_FALSE(opened.reason.empty());
    EXPECT_FALSE(state.trackLoaded);
    EXPECT_TRUE(state.segmentPaths.empty());
    // The path stays at the last track that could be read, while its model counts as unloaded. A
    // build after this must go by trackLoaded and not by the path.
    EXPECT_EQ(state.currentTrackPath, track);
    EXPECT_EQ(Run(Settings()).outcome, BuildOutcome::NotLoaded);
    ExpectNothingWritten();
}

// ---------------------------------------------------------------------------
// Write failures: never reported as success, never a damaged track.

void ExpectOneError(const RecordingFeedback& feedback, const std::string& start) {
    const std::vector<Message> dialogs = feedback.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "error");
    EXPECT_EQ(dialogs[0].title, "Error!");
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(dialogs[0].text.rfind(start, 0), 0u) << dialogs[0].text;
    EXPECT_GT(dialogs[0].text.size(), start.size()) << "the reason is missing";
}

TEST_F(Build, MeshFolderMissingLeavesTheTrackUntouched) {
    Open(5, {1, 2});
    TunnelSettings s = Settings();
    // The folder is not created for the user. The mesh is written before the track, so this
    // failure is met while the track is still as it was.
    s.outputPath = dir / "no-such-folder/cave.3ds";
    const BuildReport report = Run(s);
    EXPECT_EQ(report.outcome, BuildOutcome::MeshWriteFailed);
    ExpectOneError(feedback, "The 3DS file could not be written: ");
    EXPECT_EQ(Bytes(track), original);
    EXPECT_FALSE(Exists(track + ".bak"));
}

TEST_F(Build, AMeshTooLargeForTheFileIsRefusedBeforeItIsSwept) {
    // About 640 million faces: more than 2 GiB of file from the faces alone.
    Open(4, {0, 1, 2, 3});
    state.tunnelShape = generated::RoundShape(200000);
    TunnelSettings s = Settings();
    s.detailStep = 1;
    s.doubleSided = true;
    // This feedback records progress, which is what would show that sweeping had begun before the
    // size was checked.
    ThreadedFeedback said;
    const BuildReport report = BuildTunnel(state, state.tunnelShape, s, said);
    EXPECT_EQ(report.outcome, BuildOutcome::MeshWriteFailed);
    // The message says "at least" because the size is a lower bound worked out before there is any
    // mesh.
    ExpectOneError(said,
                   "The 3DS file could not be written: cannot write \"" + mesh + "\": the file would be at least ");
    EXPECT_NE(report.error.find(" bytes; a 3DS file holds at most 2147483647"), std::string::npos) << report.error;
    for (const Message& m : said.said) EXPECT_NE(m.kind, "progress") << "something was swept: " << m.text;
    EXPECT_EQ(report.objects, 0);
    ExpectNothingWritten();
    EXPECT_EQ(Bytes(track), original);
    // Lists the whole folder, since a leftover temporary file could have a name that no check for
    // a particular file would find.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"lap.kvtrack"})) << "a temporary file was left";
}

TEST_F(Build, MeshIsNeverWrittenOverTheTrackOrItsBackup) {
    Open(5, {1, 2});
    const std::string elsewhere = dir / "edited.kvtrack";
    // The second case is the track under another spelling, so comparing path texts is not enough.
    // The backup's name is refused although no such file exists yet, because the build would write
    // the backup there. The last case is the same for a track output still to be created.
    const struct {
        std::string output, trackOutput;
    } cases[] = {
        {track, ""},
        {dir / "./lap.kvtrack", ""},
        {track + ".bak", ""},
        {track, elsewhere},  // the track the user asked to leave alone
        {elsewhere, elsewhere},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(OpenTrackForBuild(state, track));
        RecordingFeedback said;
        TunnelSettings s = Settings();
        s.outputPath = c.output;
        s.trackOutputPath = c.trackOutput;
        // BuildTunnel reports this as a failed mesh write, before anything is put on disk.
        EXPECT_EQ(BuildTunnel(state, state.tunnelShape, s, said).outcome, BuildOutcome::MeshWriteFailed)
            << c.output;
        ExpectOneError(said, "The 3DS file could not be written: ");
        EXPECT_EQ(Bytes(track), original);
        EXPECT_FALSE(Exists(track + ".bak"));
        EXPECT_FALSE(Exists(elsewhere));
    }
}

TEST_F(Build, MeshWriteFaultLeavesTheTrackUntouched) {
    Open(5, {1, 2});
    // Goes through the steps of an atomic write in order. Up to the rename the content is outside
    // the final path, so failing at any of them must leave no file under the mesh's name.
    for (FilePoint point : {FilePoint::Create, FilePoint::Write, FilePoint::Flush, FilePoint::Rename}) {
        RecordingFeedback said;
        ASSERT_TRUE(OpenTrackForBuild(state, track));  // each build starts from the track as read
        {
            // The target is compared with the mesh path, so writes of other files go through and
            // the failure is surely the mesh's.
            testing::FailWhen fault([&](FilePoint p, int, const std::string& target) {
                return p == point && target == mesh;
            });
            EXPECT_EQ(BuildTunnel(state, state.tunnelShape, Settings(), said, &fault).outcome,
                      BuildOutcome::MeshWriteFailed);
        }
        ExpectOneError(said, "The 3DS file could not be written: ");
        EXPECT_FALSE(Exists(mesh));
        EXPECT_EQ(Bytes(track), original);
        EXPECT_FALSE(Exists(track + ".bak"));
    }
}

TEST_F(Build, TrackWriteFaultKeepsTheOldTrackByteForByte) {
    Open(5, {1, 2});
    BuildReport report;
    {
        // Fails the last step of the last file. By then the mesh is in place, and it stays there
        // and in the report; the track still has its old content, as only the rename would have
        // replaced it.
        testing::FailWhen fault([&](FilePoint p, int, const std::string& target) {
            return p == FilePoint::Rename && target == track;
        });
        report = Run(Settings(), &fault);
    }
    EXPECT_EQ(report.outcome, BuildOutcome::TrackWriteFailed);
    ExpectOneError(feedback, "The track file could not be written: ");
    EXPECT_EQ(Bytes(track), original);
    EXPECT_TRUE(Exists(mesh));
    EXPECT_EQ(report.meshPath, mesh);
}

// The backup is made before the track is replaced, and the build gives up if that fails: going on
// would destroy the only copy of the old track. The user sees it as a failure to write the track.
TEST_F(Build, BackupFaultMeansTheTrackIsNotReplaced) {
    Open(5, {1, 2});
    // An older backup must survive as well.
    const std::vector<std::uint8_t> olderBackup{1, 2, 3};
    ASSERT_TRUE(WriteFileAtomically(track + ".bak", olderBackup).ok);
    BuildReport report;
    {
        testing::FailWhen fault([&](FilePoint p, int, const std::string& target) {
            return p == FilePoint::Create && target == track + ".bak";
        });
        report = Run(Settings(), &fault);
    }
    EXPECT_EQ(report.outcome, BuildOutcome::TrackWriteFailed);
    ExpectOneError(feedback, "The track file could not be written: ");
    EXPECT_EQ(Bytes(track), original);
    // The earlier backup may not be lost to an attempt that did not finish.
    EXPECT_EQ(Bytes(track + ".bak"), olderBackup);
}

// ---------------------------------------------------------------------------
// Textures: copied beside the .3ds before anything else is written, never
// over a different file without a yes.

class AnsweringFeedback : public RecordingFeedback {
public:
    // Questions go into a list of their own, apart from the recorded dialogs, so a test can count
    // them. The answer is no unless a test sets it.
    bool AskYesNo(const std::string& text, const std::string& title) override {
        asked.push_back({"question", text, title});
        return answer;
    }
    bool answer = false;
    std::vector<Message> asked;
};

std::string Text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = Bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Adds a texture in a subfolder, so that using it means copying it beside the mesh, and opens a
// track with one tunnel run. Its Run takes the answering feedback and hides the one of Build,
// which has the parameter for faults.
class Textures : public Build {
protected:
    void SetUp() override {
        // Comes first, as it sets the track path that Open needs.
        Build::SetUp();
        std::filesystem::create_directory(dir / "pictures");
        texture = dir / "pictures/rock.png";
        // Plain text is enough for a source here: BuildTunnel copies the bytes without asking
        // whether they are a picture.
        WriteText(texture, "rock picture");
        Open(8, {2, 3});
    }
    TunnelSettings Textured() const {
        TunnelSettings s = Settings();
        s.texturePath = texture;
        return s;
    }
    BuildReport Run(const TunnelSettings& s) { return BuildTunnel(state, state.tunnelShape, s, answering); }

    std::string texture;
    AnsweringFeedback answering;
};

TEST_F(Textures, ATextureElsewhereIsCopiedBesideTheMeshAndNamedByItsMaterials) {
    const BuildReport report = Run(Textured());
    ASSERT_EQ(report.outcome, BuildOutcome::Built) << report.error;
    EXPECT_EQ(Text(dir / "rock.png"), "rock picture");
    EXPECT_EQ(Text(texture), "rock picture");
    EXPECT_TRUE(answering.asked.empty());
    const std::vector<std::uint8_t> file = Bytes(mesh);
    const std::string bytes(file.begin(), file.end());
    // Both materials (the inner one takes the same texture) name the file.
    std::size_t named = 0;
    // Counts the name in the raw bytes of the .3ds, so the test depends on no reader of that
    // format.
    for (std::size_t at = bytes.find("rock.png"); at != std::string::npos; at = bytes.find("rock.png", at + 1)) ++named;
    EXPECT_EQ(named, 2u);
}

TEST_F(Textures, TheSameContentAlreadyBesideTheMeshIsLeftAlone) {
    WriteText(dir / "rock.png", "rock picture");
    const auto before = std::filesystem::last_write_time(dir / "rock.png");
    FileIdentity identity, after;
    // A file that was replaced by a copy with equal content would pass a comparison of bytes. The
    // identity shows a replacement and the time shows a rewrite in place.
    ASSERT_TRUE(IdentifyFile(dir / "rock.png", identity).ok);
    ASSERT_EQ(Run(Textured()).outcome, BuildOutcome::Built);
    ASSERT_TRUE(IdentifyFile(dir / "rock.png", after).ok);
    EXPECT_EQ(after, identity) << "the file was replaced";
    EXPECT_EQ(std::filesystem::last_write_time(dir / "rock.png"), before);
    EXPECT_TRUE(answering.asked.empty());
}

TEST_F(Textures, ADifferentFileOfTheSameNameIsReplacedOnlyWithAYes) {
    // Only a picture is what a texture's copy may replace.
    const std::vector<std::uint8_t> theirs = testing::PngPicture(2, 2);
    ASSERT_TRUE(WriteFileAtomically(dir / "rock.png", theirs).ok);
    // No: nothing at all is written.
    const BuildReport refused = Run(Textured());
    // A no ends the whole build, not just the copy: the mesh would otherwise name a texture that
    // is a different picture.
    EXPECT_EQ(refused.outcome, BuildOutcome::Refused);
    ASSERT_EQ(answering.asked.size(), 1u);
    EXPECT_EQ(answering.asked[0].title, kReplaceTextureTitle);
    EXPECT_NE(answering.asked[0].text.find("rock.png"), std::string::npos) << answering.asked[0].text;
    EXPECT_NE(refused.error.find("already in the 3DS file's folder"), std::string::npos) << refused.error;
    EXPECT_EQ(Bytes(dir / "rock.png"), theirs);
    ExpectNothingWritten();

    // Yes: replaced, and the build goes on.
    answering.answer = true;
    // No new opening is needed, because the refused build stopped before it changed anything.
    ASSERT_EQ(Run(Textured()).outcome, BuildOutcome::Built);
    EXPECT_EQ(Text(dir / "rock.png"), "rock picture");
    // One question in each build: the yes is asked for again and not remembered from the first.
    EXPECT_EQ(answering.asked.size(), 2u);
}

TEST_F(Textures, OverwriteTextureReplacesWithoutAsking) {
    ASSERT_TRUE(WriteFileAtomically(dir / "rock.png", testing::PngPicture(2, 2)).ok);
    TunnelSettings s = Textured();
    s.overwriteTexture = true;
    ASSERT_EQ(Run(s).outcome, BuildOutcome::Built);
    EXPECT_EQ(Text(dir / "rock.png"), "rock picture");
    EXPECT_TRUE(answering.asked.empty());
}

// Each case has a different obstacle: a source that is missing or a folder, a name the .3ds cannot
// hold, two sources that would become one file, and a destination that is already a folder.
TEST_F(Textures, TexturesThatCannotBeUsedAreRefusedBeforeTheFirstWrite) {
    std::filesystem::create_directory(dir / "pictures/folder.png");
    WriteText(dir / "pictures/\xE7\x9F\xB3.png", "stone");  // not in Windows-1252
    std::filesystem::create_directory(dir / "other");
    WriteText(dir / "other/rock.png", "another rock");
    std::filesystem::create_directory(dir / "taken.png");
    WriteText(dir / "pictures/taken.png", "a picture");
    const struct {
        const char* what;
        std::string outer, inner;
        const char* reason;
    } cases[] = {
        {"missing", dir / "pictures/none.png", "", "cannot be read"},
        {"folder", dir / "pictures/folder.png", "", "cannot be read"},
        {"name", dir / "pictures/\xE7\x9F\xB3.png", "", "Windows-1252"},
        {"two of one name", texture, dir / "other/rock.png", "same name"},
        {"name taken by a folder", dir / "pictures/taken.png", "", "a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TunnelSettings s = Settings();
        s.texturePath = c.outer;
        s.innerTexturePath = c.inner;
        const BuildReport report = Run(s);
        EXPECT_EQ(report.outcome, BuildOutcome::Refused);
        EXPECT_NE(report.error.find(c.reason), std::string::npos) << report.error;
        ExpectNothingWritten();
        // In the case of two textures with one name the outer one is usable by itself, so this
        // shows that both are checked before either is copied.
        EXPECT_FALSE(Exists(dir / "rock.png"));
    }
}

TEST_F(Textures, TheInnerWallMayTakeATextureOfItsOwn) {
    WriteText(dir / "pictures/brick.png", "brick picture");
    TunnelSettings s = Textured();
    s.innerTexturePath = dir / "pictures/brick.png";
    ASSERT_EQ(Run(s).outcome, BuildOutcome::Built);
    EXPECT_EQ(Text(dir / "brick.png"), "brick picture");
    EXPECT_EQ(Text(dir / "rock.png"), "rock picture");
    MeshScene kept;
    BuildTunnelMesh(kept, state.tunnelShape, state.trackModel, state.segmentPaths, s);
    ASSERT_EQ(kept.materials.size(), 2u);
    // The material holds the bare name, which matches the copy standing beside the mesh and not
    // the place the texture came from.
    EXPECT_EQ(kept.materials[0].textureMap, "rock.png");
    EXPECT_EQ(kept.materials[1].textureMap, "brick.png");
    for (const MeshObject& o : kept.objects) EXPECT_TRUE(o.hasMapping) << o.name;
}

// The looks change what the faces carry, never which objects there are:
// the same objects, names, materials, order and faces per object, cut at
// the same face limit.
TEST(BuildTunnelMesh, LooksKeepTheObjectsTheirNamesAndTheirOrder) {
    TrackModel model;
    model.segmentCount = 4;
    model.segments.resize(4);
    for (int i : {0, 1, 3}) model.segments[static_cast<std::size_t>(i)].tunnel = true;
    const auto paths = testing::StraightPaths(4, 1400, 700.0f);  // skins cut into several objects
    const TunnelShape shape = testing::PolygonShape(7);
    TunnelSettings plain;
    plain.detailStep = 1;
    TunnelSettings dressed = plain;
    dressed.smoothWalls = true;
    // Only the name matters to the sweep: no such file is made for this test.
    dressed.texturePath = "rock.png";
    // Set on both sides, as it changes the number of faces; what remains different is smoothing
    // and texture.
    dressed.doubleSided = plain.doubleSided = true;
    MeshScene a, b;
    BuildTunnelMesh(a, shape, model, paths, plain);
    BuildTunnelMesh(b, shape, model, paths, dressed);
    ASSERT_EQ(a.objects.size(), b.objects.size());
    ASSERT_GT(a.objects.size(), 8u);
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        EXPECT_EQ(a.objects[i].name, b.objects[i].name);
        EXPECT_EQ(a.objects[i].materialIndex, b.objects[i].materialIndex);
        EXPECT_EQ(a.objects[i].faces.size(), b.objects[i].faces.size()) << a.objects[i].name;
        EXPECT_FALSE(a.objects[i].hasMapping);
        EXPECT_TRUE(b.objects[i].hasMapping);
        // Texture mapping must not push an object over the face limit either.
        EXPECT_LE(b.objects[i].faces.size(), static_cast<std::size_t>(kMaxFacesPerObject));
    }
    // Equal counters mean that both sweeps used up the same number of names.
    EXPECT_EQ(a.objectNameCounter, b.objectNameCounter);
}

TEST_F(Textures, AFailedCopyWritesNothingElse) {
    // The copy is the first write: failing it keeps the track and writes no mesh.
    testing::FailWhen faults([](FilePoint point, int, const std::string& path) {
        return point == FilePoint::Rename && path.find("rock.png") != std::string::npos;
    });
    const BuildReport report = BuildTunnel(state, state.tunnelShape, Textured(), answering, &faults);
    EXPECT_EQ(report.outcome, BuildOutcome::MeshWriteFailed);
    EXPECT_NE(report.error.find("texture"), std::string::npos) << report.error;
    EXPECT_FALSE(Exists(dir / "rock.png"));
    ExpectNothingWritten();
}

// Frames turned on their own thread while a build sweeps: what WaitFor lets
// through, and all after Finish, is the trace's, bit for bit; with nothing
// begun there is nothing to wait for.
TEST(FramesInProgress, WaitForLetsThroughOnlyTurnedFrames) {
    generated::ClosedTrackOptions options;
    options.segmentCount = 400;
    options.totalLength = 20000;
    const TrackModel model = generated::GenerateClosedTrack(options);
    std::vector<SegmentPath> want;
    // The plain trace, done in one go, is the reference for the frames turned in the background.
    ASSERT_TRUE(TraceTrack(want, model).ok);
    // Compares segments 0 to upTo, the last included. The sizes are checked first so that the
    // sample index is valid in both.
    const auto same = [&](const std::vector<SegmentPath>& got, std::int32_t upTo) {
        for (std::int32_t i = 0; i <= upTo; ++i) {
            const auto& g = got[static_cast<std::size_t>(i)].samples;
            const auto& w = want[static_cast<std::size_t>(i)].samples;
            if (g.size() != w.size()) return false;
            for (std::size_t k = 0; k < w.size(); ++k) {
                // Compares the matrices as bytes, because == would accept 0.0 for -0.0 and the
                // results must be identical.
                if (std::memcmp(g[k].orientation.m, w[k].orientation.m, sizeof w[k].orientation.m) != 0 ||
                    std::memcmp(g[k].transform.m, w[k].transform.m, sizeof w[k].transform.m) != 0 ||
                    g[k].bank != w[k].bank)
                    return false;
            }
        }
        return true;
    };
    // Waits for the last segment, which means for all of them, then for the first and for one in
    // the middle.
    for (const std::int32_t first : {399, 0, 200}) {
        SCOPED_TRACE(first);
        // Declared before the frames object and so destroyed after it: the frames are turned
        // inside this vector, which has to stay alive and in place until that work is over.
        std::vector<SegmentPath> got;
        PendingFrames pending;
        ASSERT_TRUE(TraceSamples(got, model, pending, 4).ok);
        FramesInProgress frames;
        frames.Begin(got, std::move(pending));
        ASSERT_TRUE(frames.WaitFor(first));
        // Reads no further than the segment waited for, since later ones may still be changing on
        // the other thread.
        EXPECT_TRUE(same(got, first));
        // After this the whole vector may be read, so the next check goes up to 399, the last of
        // 400 segments.
        ASSERT_TRUE(frames.Finish());
        EXPECT_TRUE(same(got, 399));
    }
    // Without Begin both calls return true at once, so a build whose frames are already complete
    // can use the same path.
    FramesInProgress none;
    EXPECT_TRUE(none.WaitFor(5));
    EXPECT_TRUE(none.Finish());
}

}  // namespace
}  // namespace ostravel
