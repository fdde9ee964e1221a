// Every file the program writes, failing at every step of the file layer and
// against the real system: the writer says why, the file it would have
// replaced is byte for byte as it was, and no temporary file is left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "RobustnessUtil.h"
#include "export3ds/Write3DS.h"
#include "fileio/AtomicFile.h"
#include "mesh/MeshBuilder.h"
#include "shape/ShapeFile.h"
#include "support/BuildState.h"
#include "support/ChunkTree3DS.h"
#include "support/FailWhen.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel::robustness {
namespace {

// ---------------------------------------------------------------- contents

// A track with a terrain grid of columns x rows, large enough to take
// several buffer flushes when the grid is big.
TrackModel TrackWithTerrain(int columns, int rows) {
    // The track itself is the same for each size; the terrain alone decides how large the file
    // gets. 800 x 800 cells of 4 bytes make 2.56 MB, 2 x 2 cells just 16 bytes.
    generated::ClosedTrackOptions options;
    options.segmentCount = 40;
    options.totalLength = 800;
    TrackModel model = generated::GenerateClosedTrack(options);
    model.terrainPresent = true;
    model.terrainColumns = columns;
    model.terrainRows = rows;
    // Both factors are widened before they are multiplied, so a large grid cannot overflow int.
    model.terrainGrid.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    // The values run from 0 to 976 and start again. 977 is odd, so the pattern does not line up
    // with buffers whose size is a power of two, and a block written twice or left out would show.
    for (std::size_t i = 0; i < model.terrainGrid.size(); ++i) model.terrainGrid[i] = static_cast<float>(i % 977);
    return model;
}

// A scene of `objects` objects of 3000 vertices and 1000 faces each.
MeshScene SceneOf(int objects) {
    // No vertex is shared: face f uses 3f, 3f + 1 and 3f + 2. The last index is 3 * 999 + 2 =
    // 2999, which is the last vertex and well inside the 16-bit index type.
    MeshScene scene;
    AddMaterial(scene, {96, 96, 96}, {192, 192, 192}, {230, 230, 230}, 25, 5, 0);
    for (int k = 0; k < objects; ++k) {
        MeshObject object;
        char name[16];
        std::snprintf(name, sizeof name, "SEGT%04d", k);
        object.name = name;
        for (int v = 0; v < 3000; ++v)
            object.vertices.push_back({static_cast<float>(v), static_cast<float>(k), static_cast<float>(v % 7)});
        for (int f = 0; f < 1000; ++f) {
            object.faces.push_back({static_cast<std::int16_t>(3 * f), static_cast<std::int16_t>(3 * f + 1),
                                    static_cast<std::int16_t>(3 * f + 2)});
            // Kept in step with faces, one entry for each.
            object.smoothingGroups.push_back(1);
        }
        scene.objects.push_back(std::move(object));
    }
    return scene;
}

// The same objects written as a streamed build writes them: each encoded
// as its flush finishes it and handed to the file at once.
struct StreamingSink final : MeshObjectSink {
    // Both pointers are borrowed and have no usable default. They must be set before the first
    // flush, and what they point to must last until the last one.
    Stream3DSWriter* writer = nullptr;
    const std::vector<MeshMaterial>* materials = nullptr;
    ByteBlock block;
    // Holds the first failure. TakeObject returns nothing, so later objects are dropped once this
    // is set, and the caller has to look here after a flush.
    Status status;
    void TakeObject(const std::string& name, const OpenMesh& open) override {
        if (!status) return;
        // The block is reused from object to object. Without clearing it, each Put would send the
        // earlier objects again.
        block.Clear();
        status = AppendOpenObject3DS(block, name, open, *materials);
        if (status) status = writer->Put(block.Bytes());
    }
};

// Goes through the steps in the order a streamed file needs: Begin with the materials, then one
// Put for each finished object, then Finish. The scene here collects triangles for one object at a
// time and passes them on through the sink.
Status StreamSceneOf(const std::string& path, int objects, FileFaults* faults) {
    MeshScene scene;
    AddMaterial(scene, {96, 96, 96}, {192, 192, 192}, {230, 230, 230}, 25, 5, 0);
    Stream3DSWriter writer(path, faults);
    Status r = writer.Begin(scene.materials);
    if (!r) return r;
    StreamingSink sink;
    sink.writer = &writer;
    sink.materials = &scene.materials;
    scene.objectSink = &sink;
    for (int k = 0; k < objects; ++k) {
        BeginMeshObject(scene, "SEGT", 0, false, true);
        for (int f = 0; f < 1000; ++f) {
            const auto x = static_cast<float>(3 * f), y = static_cast<float>(k);
            // Three new corners for each triangle, as in SceneOf, so the two ways of writing
            // handle objects of similar size.
            AddTriangle(scene, {x, y, 0}, {x + 1, y, 1}, {x + 2, y, 2}, {}, {}, {});
        }
        FlushMeshObject(scene);
        // A failed Put is noticed here, after the object it belongs to. Returning skips Finish,
        // and the fault tests expect that an unfinished writer leaves the old target in place and
        // no temporary file behind.
        if (!sink.status) return sink.status;
    }
    return writer.Finish();
}

// The same label and size give the same bytes throughout one run, so a test can call this again
// for comparison instead of keeping a copy. std::hash promises that much within a single run, not
// between runs.
std::vector<std::uint8_t> OldBytes(const std::string& label, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(label)));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// ---------------------------------------------------------------- writers

// The failed assertions of the running test so far.
int FailedParts() {
    // Works inside a running test; elsewhere current_test_info() is null. The count covers the
    // test from its beginning, so callers compare the values before and after a step.
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed();
    return failed;
}

// One way to write one file. The contents are made inside write, so each call starts afresh and a
// failed attempt cannot affect the next. A null faults means that nothing is injected.
struct Writer {
    std::string label;
    std::string fileName;  // in the test's folder
    std::function<Status(const std::string& path, FileFaults* faults)> write;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the namespace of
// Writer. Without it, the parameter would be printed as raw bytes.
void PrintTo(const Writer& w, std::ostream* os) { *os << w.label; }

// The sizes run from an empty ring to several megabytes, so that some files go out in a single
// write and others in many. The fault tests try each of those writes separately.
std::vector<Writer> Writers() {
    return {
        {"track (small)", "t.kvtrack",
         [](const std::string& p, FileFaults* f) {
             TrackModel m = TrackWithTerrain(2, 2);
             return WriteTrackFile(p, m, f);
         }},
        {"track (2.5 MB terrain)", "t.kvtrack",
         [](const std::string& p, FileFaults* f) {
             TrackModel m = TrackWithTerrain(800, 800);
             return WriteTrackFile(p, m, f);
         }},
        {"shape (8 nodes)", "s.kvts",
         [](const std::string& p, FileFaults* f) { return WriteShapeFile(p, generated::RoundShape(8), f); }},
        {"shape (100000 nodes)", "s.kvts",
         [](const std::string& p, FileFaults* f) { return WriteShapeFile(p, generated::RoundShape(100000), f); }},
        {"shape (empty ring)", "s.kvts",
         [](const std::string& p, FileFaults* f) { return WriteShapeFile(p, TunnelShape{}, f); }},
        {"3ds (one object)", "o.3ds",
         [](const std::string& p, FileFaults* f) { return Write3DSFile(p, SceneOf(1), {}, f); }},
        {"3ds (60 objects, 3 MB)", "o.3ds",
         [](const std::string& p, FileFaults* f) { return Write3DSFile(p, SceneOf(60), {}, f); }},
        {"3ds streamed (60 objects)", "o.3ds",
         [](const std::string& p, FileFaults* f) { return StreamSceneOf(p, 60, f); }},
    };
}

// A fault at one point of the file layer (writeIndex only for Write).
struct Fault {
    FilePoint point;
    // Set to 0 for the other points, where FailAt does not look at it.
    int writeIndex;
};

std::string Describe(const Fault& f) {
    switch (f.point) {
        case FilePoint::Create: return "Create";
        case FilePoint::Write: return "Write " + std::to_string(f.writeIndex);
        case FilePoint::Flush: return "Flush";
        case FilePoint::Rename: return "Rename";
        case FilePoint::UnnamedTemporary: return "UnnamedTemporary";
    }
    return "?";
}

// The faults a write to target reaches: runs `write` with faults that only
// count, and returns Create, every Write index seen, Flush and Rename.
std::vector<Fault> FaultsReached(const std::string& target, const std::function<void(FileFaults*)>& write) {
    // Finding the points by a trial run keeps the tests right when a file grows or the buffer size
    // changes: nobody has to maintain a list of write indexes.
    std::map<FilePoint, int> seen;
    int writes = 0;
    {
        // Returning false lets the operation go ahead. Other targets are left out because a whole
        // build sends three files through the same faults object.
        testing::FailWhen count([&](FilePoint point, int index, const std::string& t) {
            if (t != target) return false;
            ++seen[point];
            // The highest index plus one: indexes 0, 1 and 2 give 3, which becomes Write 0, Write
            // 1 and Write 2 below.
            if (point == FilePoint::Write) writes = std::max(writes, index + 1);
            return false;
        });
        write(&count);
    }
    // Listed in the order in which a file is made, so the printed matrix reads the same way. A
    // point that was not reached gets no entry, since a fault there would not fire and the write
    // would succeed.
    std::vector<Fault> faults;
    if (seen.count(FilePoint::Create)) faults.push_back({FilePoint::Create, 0});
    for (int i = 0; i < writes; ++i) faults.push_back({FilePoint::Write, i});
    if (seen.count(FilePoint::Flush)) faults.push_back({FilePoint::Flush, 0});
    if (seen.count(FilePoint::Rename)) faults.push_back({FilePoint::Rename, 0});
    return faults;
}

// Captures the target and the fault by value because the returned object outlives this call's
// arguments. The index is compared for Write alone; for Write 2, the writes 0 and 1 go through
// first, so the file is part written when it fails.
testing::FailWhen FailAt(const std::string& target, Fault fault) {
    return testing::FailWhen([target, fault](FilePoint point, int index, const std::string& t) {
        return t == target && point == fault.point && (point != FilePoint::Write || index == fault.writeIndex);
    });
}

// ---------------------------------------------------------------- injected faults

class WriterFaults : public ::testing::TestWithParam<Writer> {};

// Runs the writer once to learn its points, then once more for each point with that one failing,
// in a new folder each time. What an earlier failure left behind can thus not hide or cause a
// later one.
TEST_P(WriterFaults, EveryPointReportsAndKeepsTheOldFile) {
    const Writer& w = GetParam();
    std::vector<Fault> faults;
    {
        Scratch dir;
        const std::string target = dir / w.fileName;
        // An old file is put there first so that the counting run takes the path of replacing a
        // file, as the failing runs do.
        WriteBytes(target, OldBytes("old", 100));
        faults = FaultsReached(target, [&](FileFaults* counting) {
            const Status r = w.write(target, counting);
            EXPECT_TRUE(r.ok) << r.reason;
        });
        // Guards against a writer that reports success without writing: the points would have been
        // counted, but the later checks for an unchanged file would prove nothing.
        EXPECT_NE(ReadBytes(target), OldBytes("old", 100)) << "the counting run replaces the file";
    }
    // If a writer stopped going through the file layer, the list would be empty and the loop below
    // would pass without testing anything.
    ASSERT_GE(faults.size(), 4u) << "Create, at least one Write, Flush and Rename";

    std::string row;
    for (const Fault& fault : faults) {
        // Remembered so that the matrix can mark this one fault as ok or FAIL, although the test's
        // failures add up over the whole loop.
        const int before = FailedParts();
        SCOPED_TRACE(w.label + " failing at " + Describe(fault));
        Scratch dir;
        const std::string target = dir / w.fileName;
        const std::vector<std::uint8_t> old = OldBytes(w.label, 5000);
        WriteBytes(target, old);
        Status r;
        {
            // The fault lives in a block of its own, so it is gone before the folder is read and
            // compared.
            auto failing = FailAt(target, fault);
            r = w.write(target, &failing);
        }
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_NE(r.reason.find(dir.path().string()), std::string::npos) << "names the file or its folder: " << r.reason;
        EXPECT_EQ(ReadBytes(target), old);
        // Comparing the whole set also notices a temporary file whose name is not known here.
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{w.fileName}) << "a temporary file was left";
        row += " " + Describe(fault) + (FailedParts() > before ? ":FAIL" : ":ok");
    }
    std::printf("[fault matrix] %-24s%s\n", w.label.c_str(), row.c_str());
}

INSTANTIATE_TEST_SUITE_P(AllWriters, WriterFaults, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and wants them distinct. "track (2.5 MB terrain)" becomes
                             // "track25MBterrain", so two labels must differ in more than spaces
                             // and punctuation.
                             std::string name;
                             for (char c : info.param.label)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// ---------------------------------------------------------------- the whole build

// The three files a build writes, each failing at every point it reaches.
// A failed .3ds leaves the track and its copy alone; a failed copy leaves
// the track alone; a failed track keeps the copy of what it would replace.
struct BuildFiles {
    // The paths of one build and the bytes each file held before it. The checks compare against
    // these, so a test that changes a file during set-up must read it again.
    std::string track, backup, mesh;
    std::vector<std::uint8_t> trackBytes, oldBackup, oldMesh;
};

BuildFiles PrepareBuild(const Scratch& dir) {
    BuildFiles f{dir / "t.kvtrack", dir / "t.kvtrack.bak", dir / "out.3ds", {}, {}, {}};
    generated::ClosedTrackOptions options;
    options.segmentCount = 30;
    options.totalLength = 4000;  // a .3ds of about 3 MB: several buffer flushes
    TrackModel model = generated::GenerateClosedTrack(options);
    for (int i = 10; i < 15; ++i) model.segments[static_cast<std::size_t>(i)].tunnel = false;
    EXPECT_TRUE(WriteTrackFile(f.track, model).ok);
    f.trackBytes = ReadBytes(f.track);
    f.oldBackup = OldBytes("backup", 3000);
    f.oldMesh = OldBytes("mesh", 7000);
    // A 3DS file's first chunk, so that the build may replace it.
    f.oldMesh[0] = f.oldMesh[1] = 0x4D;
    WriteBytes(f.backup, f.oldBackup);
    WriteBytes(f.mesh, f.oldMesh);
    return f;
}

// smallMesh builds a triangle at the lowest detail instead of the box at the
// highest, for a .3ds of a few kilobytes.
BuildReport RunBuild(const BuildFiles& f, RecordingFeedback& feedback, FileFaults* faults = nullptr,
                     bool smallMesh = false) {
    testing::BuildState state;
    if (smallMesh)
        state.tunnelShape = generated::RoundShape(3);
    else
        LoadPreShape(state.tunnelShape, kPreShapeBox);
    const Status opened = OpenTrackForBuild(state, f.track);
    EXPECT_TRUE(opened.ok) << opened.reason;
    EXPECT_TRUE(state.trackTraced) << state.traceFailure;
    const TunnelSettings settings =
        MakeTunnelSettings(kDefaultTunnelColour, smallMesh ? 4 : 0, 0, 50, true, true, true, false, f.mesh);
    return BuildTunnel(state, state.tunnelShape, settings, feedback, faults);
}

// Takes the three files in turn: one full build counts the points that file reaches, then one
// build for each point fails there. Together the checks pin down the order of a build: .3ds first,
// then the copy of the track, then the track.
TEST(BuildWriteFaults, EveryFileAtEveryPoint) {
    enum Which { kMesh, kBackup, kTrack };
    for (Which which : {kMesh, kBackup, kTrack}) {
        const char* label = which == kMesh ? "build: .3ds" : which == kBackup ? "build: .kvtrack.bak" : "build: track";
        std::vector<Fault> faults;
        {
            Scratch dir;
            const BuildFiles f = PrepareBuild(dir);
            // Chosen again in the loop below, because each run has its own folder and so its own
            // paths.
            const std::string target = which == kMesh ? f.mesh : which == kBackup ? f.backup : f.track;
            faults = FaultsReached(target, [&](FileFaults* counting) {
                RecordingFeedback feedback;
                EXPECT_EQ(RunBuild(f, feedback, counting).outcome, BuildOutcome::Built);
            });
        }
        ASSERT_GE(faults.size(), 4u) << label;
        std::string row;
        for (const Fault& fault : faults) {
            const int before = FailedParts();
            SCOPED_TRACE(std::string(label) + " failing at " + Describe(fault));
            Scratch dir;
            const BuildFiles f = PrepareBuild(dir);
            const std::string target = which == kMesh ? f.mesh : which == kBackup ? f.backup : f.track;
            RecordingFeedback feedback;
            BuildReport report;
            {
                auto failing = FailAt(target, fault);
                report = RunBuild(f, feedback, &failing);
            }
            // A failed copy counts as a failed track: without a copy the track is not replaced.
            EXPECT_EQ(report.outcome, which == kMesh ? BuildOutcome::MeshWriteFailed : BuildOutcome::TrackWriteFailed);
            // An ASSERT, since errors[0] is read right after it. It also makes sure that a single
            // failure is not reported twice.
            ASSERT_EQ(feedback.errors.size(), 1u);
            EXPECT_FALSE(report.error.empty());
            EXPECT_NE(feedback.errors[0].find(report.error), std::string::npos);
            EXPECT_NE(report.error.find(dir.path().string()), std::string::npos) << report.error;
            EXPECT_EQ(ReadBytes(f.track), f.trackBytes) << "the track changed";
            if (which == kMesh) {
                EXPECT_EQ(ReadBytes(f.mesh), f.oldMesh);
                EXPECT_EQ(ReadBytes(f.backup), f.oldBackup);
            } else {
                // By the time the copy or the track fails, the new .3ds is already in place and
                // stays there, so it must be complete.
                EXPECT_EQ(Check3DSChunkTree(ReadBytes(f.mesh)), "");
                // If making the copy fails, the older copy is still there untouched. If the track
                // fails, the copy has been made and holds the current track.
                EXPECT_EQ(ReadBytes(f.backup), which == kBackup ? f.oldBackup : f.trackBytes);
            }
            // A failed track keeps the copy it made; the backup that was
            // there is then one generation older.
            std::set<std::string> names{"t.kvtrack", "t.kvtrack.bak", "out.3ds"};
            if (which == kTrack) {
                // The 3000 old bytes moved from .bak to .bak.1 when the new copy took their place.
                // With a failure in the .3ds or the copy, that move must not be visible, so the
                // name is not expected there.
                names.insert("t.kvtrack.bak.1");
                EXPECT_EQ(ReadBytes(f.backup + ".1"), f.oldBackup);
            }
            EXPECT_EQ(NamesIn(dir.path()), names);
            row += " " + Describe(fault) + (FailedParts() > before ? ":FAIL" : ":ok");
        }
        std::printf("[fault matrix] %-24s%s\n", label, row.c_str());
    }
}

// ---------------------------------------------------------------- the real system

TEST(WriterOnTheSystem, MissingFolderAndFolderTarget) {
    // Uses no injected faults: the operating system itself refuses. These are errors a user can
    // cause by choosing the wrong path.
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.label);
        Scratch dir;
        const std::string missing = dir / ("missing/" + w.fileName);
        Status r = w.write(missing, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
        // The folder is still empty, so the writer has not created the missing folder on the way.
        EXPECT_TRUE(NamesIn(dir.path()).empty());

        // A folder where the file should go: it stays a folder with its content.
        const std::string folder = dir / w.fileName;
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        WriteBytes(folder + "/inside", Bytes("keep me"));
        // A file cannot be renamed over a folder, so this can fail as late as the last step, when
        // a complete temporary file may already exist. The checks below make sure that it is
        // removed.
        r = w.write(folder, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(ReadBytes(folder + "/inside"), Bytes("keep me"));
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{w.fileName});
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"inside"});
    }
}

// A 256 KB file system, unmounted at the end.
class SmallFileSystem {
public:
    // Mounting needs privileges, so failure is an expected result: the caller asks mounted() and
    // may skip. errno is read at once, before another call can change it.
    explicit SmallFileSystem(const std::string& at) : at_(at) {
        std::filesystem::create_directory(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        // MNT_DETACH takes the file system out of the tree at once, even if a file on it is still
        // open, where a plain unmount would report it busy.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};

TEST(WriterOnTheSystem, FullFileSystem) {
    Scratch dir;
    const std::string full = dir / "full";
    // Declared after dir and therefore destroyed before it, so the file system is unmounted by the
    // time the folder around it is cleared up.
    SmallFileSystem fs(full);
    if (!fs.mounted()) GTEST_SKIP() << "cannot mount a 256 KB tmpfs (" << fs.why() << "); needs root";

    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.label);
        const std::string target = full + "/" + w.fileName;
        // The old file takes 20 000 of the 262 144 bytes and must survive, so the new one has to
        // fit beside it. Small contents do; the files of several megabytes cannot.
        const std::vector<std::uint8_t> old = OldBytes(w.label, 20000);
        WriteBytes(target, old);
        const Status r = w.write(target, nullptr);
        std::printf("[full disk] %-24s %s\n", w.label.c_str(), r.ok ? "fits, written" : r.reason.c_str());
        if (r.ok) {
            // Small files fit: then they must be complete.
            EXPECT_LT(std::filesystem::file_size(target), 240u * 1024u);
        } else {
            EXPECT_FALSE(r.reason.empty());
            // Looks for a word of the system's own message, "No space left on device", so the real
            // cause has to reach the user.
            EXPECT_NE(r.reason.find("space"), std::string::npos) << r.reason;
            EXPECT_EQ(ReadBytes(target), old);
        }
        EXPECT_EQ(NamesIn(full), std::set<std::string>{w.fileName});
        // Gives the space back, so the next writer starts with an empty file system and the result
        // does not depend on the order of the list.
        std::filesystem::remove(target);
    }

    // A whole build whose .3ds does not fit: the track is not touched.
    BuildFiles f{full + "/t.kvtrack", full + "/t.kvtrack.bak", full + "/out.3ds", {}, {}, {}};
    // The byte fields above are still empty; trackBytes is filled once the track is written. There
    // is no old copy or .3ds in this part, so neither may be there afterwards.
    generated::ClosedTrackOptions options;
    options.segmentCount = 30;
    options.totalLength = 1500;
    TrackModel model = generated::GenerateClosedTrack(options);
    ASSERT_TRUE(WriteTrackFile(f.track, model).ok);
    f.trackBytes = ReadBytes(f.track);
    RecordingFeedback feedback;
    const BuildReport report = RunBuild(f, feedback);
    EXPECT_EQ(report.outcome, BuildOutcome::MeshWriteFailed);
    EXPECT_EQ(feedback.errors.size(), 1u);
    EXPECT_EQ(ReadBytes(f.track), f.trackBytes);
    // No .bak either: the build gave up at the .3ds, before it came to copying the track.
    EXPECT_EQ(NamesIn(full), std::set<std::string>{"t.kvtrack"});

    // A small .3ds fits, the copy of a 150 KB track does not: the track
    // stays as it was.
    TrackModel large = TrackWithTerrain(190, 190);
    for (TrackSegment& s : large.segments) s.tunnel = true;
    ASSERT_TRUE(WriteTrackFile(f.track, large).ok);
    f.trackBytes = ReadBytes(f.track);
    // A new object, so that the error count below does not include the one from the first build.
    RecordingFeedback second;
    const BuildReport noCopy = RunBuild(f, second, nullptr, true);
    EXPECT_EQ(noCopy.outcome, BuildOutcome::TrackWriteFailed);
    ASSERT_EQ(second.errors.size(), 1u);
    // The message has to say that the copy was the problem, because the outcome alone is the same
    // as for a track that could not be written.
    EXPECT_NE(second.errors[0].find("no copy of the old track"), std::string::npos) << second.errors[0];
    EXPECT_EQ(ReadBytes(f.track), f.trackBytes);
    EXPECT_EQ(Check3DSChunkTree(ReadBytes(f.mesh)), "");
    EXPECT_EQ(NamesIn(full), (std::set<std::string>{"t.kvtrack", "out.3ds"}));
}

// A writer killed at random moments while it replaces a 30 MB file over and
// over with one of two contents: the target is always one of them, whole.
TEST(WriterOnTheSystem, KilledWriterLeavesOldOrNewFile) {
    // 31 457 280 bytes, a multiple of 8, so the loop that fills 8 bytes at a time ends exactly at
    // the end. The size also makes a write last long enough for a kill to land inside it.
    constexpr std::size_t kSize = 30u << 20;
    // Two contents that differ in every byte, so that any mix shows.
    std::vector<std::uint8_t> a(kSize), b(kSize);
    std::uint64_t x = 7;
    for (std::size_t i = 0; i < kSize; i += 8) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        std::memcpy(&a[i], &x, 8);
        // The complement flips each bit, so a and b differ at each position and one foreign byte
        // is enough to make a mixture equal to neither.
        const std::uint64_t y = ~x;
        std::memcpy(&b[i], &y, 8);
    }
    Scratch dir;
    const std::string target = dir / "big.3ds";
    // Puts a complete file there before the first trial. Even a child killed before its first
    // replacement must leave this one.
    ASSERT_TRUE(WriteFileAtomically(target, a).ok);

    // A fixed seed repeats the delays, between 20 and 419 ms, but not the exact point of the kill,
    // which depends on the machine. Several trials make up for that.
    std::mt19937 random(20261218);
    int sawA = 0, sawB = 0, leftovers = 0;
    constexpr int kTrials = 20;
    for (int trial = 0; trial < kTrials; ++trial) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The loop has no end, so the child cannot run on into the parent's part of the test. It
        // begins with b, as k starts at 1, and then alternates, so that replacements go in both
        // directions.
        if (child == 0) {
            // The outcome does not matter: the child is killed mid-write.
            for (int k = 1;; ++k) (void)WriteFileAtomically(target, k % 2 ? b : a);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 400));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone before the file is read; otherwise a
        // replacement could still happen during the comparison.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Shows that the child was still writing when the signal came. A child that had ended by
        // itself would make the trial worthless.
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::vector<std::uint8_t> now = ReadBytes(target);
        const bool isA = now == a, isB = now == b;
        // The size in the message helps to tell the cases apart: a short file was cut off, a
        // full-sized one is a mixture.
        EXPECT_TRUE(isA || isB) << "trial " << trial << ": the target has " << now.size()
                                << " bytes that are neither content";
        sawA += isA;
        sawB += isB;
        // A killed writer can leave its temporary file; it is never the target.
        for (const std::string& name : NamesIn(dir.path())) {
            if (name == "big.3ds") continue;
            // Leftovers are allowed here, as a killed process cannot clean up after itself. They
            // are counted and removed, so that each trial counts its own and 30 MB files do not
            // pile up.
            ++leftovers;
            std::filesystem::remove(dir.path() / name);
        }
    }
    // The totals are printed and not checked, since they depend on timing. If one of the two
    // contents hardly appears, the delays do not suit the speed of the machine.
    std::printf("[killed writer] %d trials: old content %d, new content %d, temporary files left by kills %d\n",
                kTrials, sawA, sawB, leftovers);
}

}  // namespace
}  // namespace ostravel::robustness
