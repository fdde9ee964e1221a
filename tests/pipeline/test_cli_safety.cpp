// ostravel-cli as real processes, the way users and accidents run it: many
// builds of one track at once, builds interrupted by signals, odd files at
// the outputs, very long names and paths, huge inputs. Whatever happens,
// every version of the track the user had is still on disk, nothing is left
// behind, and a refusal says why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Spawn.h"
#include "fileio/BackupGenerations.h"
#include "fileio/TrackLock.h"
#include "shape/ShapeFile.h"
#include "support/CharacterDevice.h"
#include "support/BuildFixtures.h"
#include "support/ChunkTree3DS.h"
#include "support/OwnerAndMode.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"

namespace ostravel {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::Bytes;
using testing::Ended;
using testing::Exists;
using testing::TempDir;
using robustness::Check3DSChunkTree;

const std::string kCli = OSTRAVEL_CLI_PATH;

std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

std::vector<std::string> SceneryOf(const std::string& path) {
    InputFile file;
    TrackModel model;
    EXPECT_TRUE(file.Open(path).ok) << path;
    const Status read = DecodeTrackFile(model, file);
    EXPECT_TRUE(read.ok) << path << ": " << read.reason;
    std::vector<std::string> names;
    for (const SceneryObject& o : model.sceneryObjects) names.push_back(o.fileName);
    return names;
}

// A folder for the test's files and one for the processes' output.
class Safety : public ::testing::Test {
protected:
    void SetUp() override {
        track = work / "lap.kvtrack";
        testing::WriteGeneratedTrack(track, 12, {2, 3, 4, 9});
        original = Bytes(track);
    }

    Ended Cli(const std::vector<std::string>& args) { return testing::RunIn(kCli, args, work.path(), logs.path()); }
    testing::Process StartCli(const std::vector<std::string>& args, const std::string& name) {
        return testing::Start(kCli, args, work.path(), logs.path(), name);
    }

    TempDir work, logs;
    std::string track;
    std::vector<std::uint8_t> original;
};

// ---------------------------------------------------------------- overlapping runs

// Eight builds of one track started together, each placing its own .3ds:
// every build that succeeds has its object in the final track, and the
// backups hold every version in between, back to the original.
TEST_F(Safety, EightBuildsStartedTogetherLoseNothing) {
    constexpr int kBuilds = 8;
    std::vector<testing::Process> running;
    for (int i = 0; i < kBuilds; ++i) {
        running.push_back(StartCli({"build", "lap.kvtrack", "-o", "t" + std::to_string(i) + ".3ds",
                                    "--keep-tunnel-flags"},
                                   "build" + std::to_string(i)));
    }
    std::set<std::string> built;
    for (int i = 0; i < kBuilds; ++i) {
        const Ended e = testing::Finish(running[static_cast<std::size_t>(i)]);
        EXPECT_EQ(e.code, 0) << e.err;
        if (e.code == 0) built.insert("t" + std::to_string(i) + ".3ds");
    }
    const std::vector<std::string> last = SceneryOf(track);
    EXPECT_EQ(std::set<std::string>(last.begin(), last.end()), built);
    EXPECT_EQ(last.size(), built.size()) << "an object was placed twice";

    // Newest first: the track, then each backup has one object fewer, each
    // a beginning of the list of the one after it, down to the original.
    std::vector<std::string> versions{track};
    for (int n = 0; n < static_cast<int>(built.size()); ++n) versions.push_back(GenerationPath(track, n));
    for (std::size_t k = 1; k < versions.size(); ++k) {
        SCOPED_TRACE(versions[k]);
        const std::vector<std::string> newer = SceneryOf(versions[k - 1]), older = SceneryOf(versions[k]);
        ASSERT_EQ(older.size() + 1, newer.size());
        EXPECT_TRUE(std::equal(older.begin(), older.end(), newer.begin()));
    }
    EXPECT_EQ(Bytes(versions.back()), original);
    std::set<std::string> expected(built.begin(), built.end());
    for (const std::string& v : versions) expected.insert(std::filesystem::path(v).filename());
    EXPECT_EQ(Names(work.path()), expected) << "something was left behind";
}

// A build waits for the lock another process holds, builds once it is
// free, and with no wait left it refuses with a message and writes nothing.
TEST_F(Safety, ABuildWaitsForTheTracksLockOrRefuses) {
    TrackLock held;
    ASSERT_TRUE(held.Acquire(track, 0ms).ok);
    const Ended refused = Cli({"build", "lap.kvtrack", "-o", "a.3ds", "--lock-wait", "0"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("another Ostravel process is changing the track \"lap.kvtrack\""));
    const Ended rewrite = Cli({"rewrite", "lap.kvtrack", "lap.kvtrack", "--lock-wait", "0"});
    EXPECT_EQ(rewrite.code, 1);
    EXPECT_THAT(rewrite.err, HasSubstr("another Ostravel process is changing the track"));
    EXPECT_EQ(Names(work.path()), std::set<std::string>{"lap.kvtrack"});

    const testing::Process waiting = StartCli({"build", "lap.kvtrack", "-o", "b.3ds"}, "waiting");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Names(work.path()), std::set<std::string>{"lap.kvtrack"}) << "it did not wait";
    held.Release();
    const Ended built = testing::Finish(waiting);
    EXPECT_EQ(built.code, 0) << built.err;
    EXPECT_THAT(built.err, HasSubstr("Waiting for another Ostravel process to finish with the track"));
    EXPECT_EQ(SceneryOf(track), std::vector<std::string>{"b.3ds"});
    EXPECT_EQ(Bytes(track + ".bak"), original);
}

// ---------------------------------------------------------------- signals

// A slow build (a large track, a fine shape, the highest detail) ended by a
// signal at many moments: nothing is left beside the files, the track is its
// old or its new content, whole, and its backup is the original.
TEST_F(Safety, InterruptedBuildsLeaveNothingBehind) {
    generated::ClosedTrackOptions options;
    options.segmentCount = 120;
    options.totalLength = 3000;
    TrackModel big = generated::GenerateClosedTrack(options);
    ASSERT_TRUE(WriteTrackFile(track, big).ok);
    original = Bytes(track);
    ASSERT_TRUE(WriteShapeFile(work / "fine.kvts", generated::RoundShape(192)).ok);
    const std::vector<std::string> args{"build", "lap.kvtrack", "-o", "cave.3ds", "--shape", "fine.kvts",
                                        "--detail", "extreme"};

    // How long it takes whole, for the moments to end it at.
    const auto start = std::chrono::steady_clock::now();
    const Ended whole = Cli(args);
    ASSERT_EQ(whole.code, 0) << whole.err;
    const auto takes = std::chrono::steady_clock::now() - start;
    const std::vector<std::uint8_t> built = Bytes(track);

    int interrupted = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        for (const double at : {0.05, 0.3, 0.6, 0.85, 0.97}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " at " + std::to_string(at));
            for (const char* name : {"cave.3ds", "lap.kvtrack.bak"}) std::filesystem::remove(work / name);
            ASSERT_TRUE(WriteTrackFile(track, big).ok);
            const testing::Process p = StartCli(args, "interrupted");
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(takes * at));
            ::kill(p.pid, signal);
            const Ended e = testing::Finish(p);
            interrupted += e.signal == signal;
            for (const std::string& name : Names(work.path()))
                EXPECT_TRUE(name == "lap.kvtrack" || name == "lap.kvtrack.bak" || name == "cave.3ds" ||
                            name == "fine.kvts")
                    << "left behind: " << name;
            const std::vector<std::uint8_t> now = Bytes(track);
            EXPECT_TRUE(now == original || now == built) << "the track is neither its old nor its new content";
            if (Exists(track + ".bak")) {
                EXPECT_EQ(Bytes(track + ".bak"), original);
            }
            if (Exists(work / "cave.3ds")) {
                EXPECT_EQ(Check3DSChunkTree(Bytes(work / "cave.3ds")), "");
            }
        }
    }
    std::printf("[interrupted builds] a whole build takes %.2f s; %d of 20 ended by their signal\n",
                std::chrono::duration<double>(takes).count(), interrupted);
}

// ---------------------------------------------------------------- the files

// Twice the same build: the first build's output is the newest backup, the
// original one older, and the tunnel is placed once. A backup that is a
// link to the track is refused before anything is written.
TEST_F(Safety, RepeatedBuildsKeepEveryVersion) {
    const std::vector<std::string> args{"build", "lap.kvtrack", "-o", "t.3ds", "--keep-tunnel-flags"};
    ASSERT_EQ(Cli(args).code, 0);
    const std::vector<std::uint8_t> first = Bytes(track);
    const Ended second = Cli(args);
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("the previous track kept as lap.kvtrack.bak\n"));
    EXPECT_EQ(Bytes(track + ".bak"), first);
    EXPECT_EQ(Bytes(track + ".bak.1"), original);
    EXPECT_EQ(SceneryOf(track), std::vector<std::string>{"t.3ds"});

    const Ended listed = Cli({"backups", "lap.kvtrack"});
    ASSERT_EQ(listed.code, 0);
    EXPECT_THAT(listed.out, HasSubstr("0  lap.kvtrack.bak    "));
    EXPECT_THAT(listed.out, HasSubstr("1  lap.kvtrack.bak.1  "));
    EXPECT_THAT(listed.out, HasSubstr("scenery objects: none\n"));
    const Ended restored = Cli({"restore", "lap.kvtrack", "1"});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(Bytes(track), original);
    EXPECT_EQ(Bytes(track + ".bak.2"), original);  // the restored backup, moved up
    std::filesystem::remove(track + ".bak");
    std::ofstream(track + ".bak") << "not a track";
    const Ended junk = Cli({"restore", "lap.kvtrack"});
    EXPECT_EQ(junk.code, 1);
    EXPECT_THAT(junk.err, HasSubstr("Error - Invalid Track File!"));
    EXPECT_EQ(Bytes(track), original);

    std::filesystem::remove(track + ".bak");
    std::filesystem::create_symlink("lap.kvtrack", track + ".bak");
    const auto before = Names(work.path());
    const Ended link = Cli(args);
    EXPECT_EQ(link.code, 1);
    EXPECT_THAT(link.err, HasSubstr("\"lap.kvtrack\" is the track's backup \"lap.kvtrack.bak\""));
    EXPECT_EQ(Bytes(track), original);
    EXPECT_EQ(Names(work.path()), before);
}

// Whatever is at an output that is not a regular file is refused at once,
// without the process blocking on it.
TEST_F(Safety, OddFilesAtTheOutputsAreRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);
    const std::string device = testing::CharacterDeviceIn(work.path());
    std::filesystem::create_symlink(device, work / "null.3ds");
    std::filesystem::create_symlink(device, work / "null.kvtrack");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((work / "device.3ds").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    const struct {
        std::vector<std::string> args;
        const char* says;
        bool needsRoot;
    } cases[] = {
        {{"build", "lap.kvtrack", "-o", "fifo"}, "\"fifo\": it is a FIFO, not a file", false},
        {{"build", "lap.kvtrack", "-o", "null.3ds"}, "\"null.3ds\": it is a character device, not a file", false},
        {{"build", "lap.kvtrack", "-o", "device.3ds"}, "is a character device, not a file", true},
        {{"build", "lap.kvtrack", "-o", "t.3ds", "--track-out", "null.kvtrack"}, "is a character device", false},
        {{"rewrite", "lap.kvtrack", "null.kvtrack"}, "it is a character device, not a file", false},
    };
    const auto before = Names(work.path());
    for (const auto& c : cases) {
        if (c.needsRoot && !root) continue;
        SCOPED_TRACE(c.args.back());
        const testing::Process p = StartCli(c.args, "odd");
        int status = 0;
        for (int waited = 0; waited < 200 && ::waitpid(p.pid, &status, WNOHANG) == 0; ++waited)
            std::this_thread::sleep_for(50ms);
        if (::kill(p.pid, 0) == 0) {
            ::kill(p.pid, SIGKILL);
            ADD_FAILURE() << "the process blocked";
        }
        ::waitpid(p.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_THAT(testing::ReadLog(p.errPath), HasSubstr(c.says));
        EXPECT_EQ(Names(work.path()), before);
        EXPECT_EQ(Bytes(track), original);
    }
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

TEST_F(Safety, OwnerAndModeOfTheTrackAreKept) {
    const testing::OwnerAndMode kept;
    ASSERT_NO_FATAL_FAILURE(kept.GiveTo(track));
    const Ended e = Cli({"build", "lap.kvtrack", "-o", "t.3ds"});
    ASSERT_EQ(e.code, 0) << e.err;
    for (const std::string& path : {track, track + ".bak"}) ASSERT_NO_FATAL_FAILURE(kept.ExpectOn(path));
}

// Names up to the longest a folder takes, links that lead nowhere or round
// in circles, and a folder whose full path is longer than the system takes.
TEST_F(Safety, LongNamesLinksAndDeepFolders) {
    const std::string longTrack = std::string(243, 'x') + ".kvtrack";  // 251 bytes: its .bak just fits
    std::filesystem::copy_file(track, work / longTrack);
    const Ended fits = Cli({"build", longTrack, "-o", std::string(251, 'm') + ".3ds"});
    EXPECT_EQ(fits.code, 0) << fits.err;
    EXPECT_TRUE(Exists(work / (longTrack + ".bak")));

    const std::string tooLong = std::string(245, 'y') + ".kvtrack";  // 253 bytes
    std::filesystem::copy_file(track, work / tooLong);
    auto before = Names(work.path());
    const Ended refused = Cli({"build", tooLong, "-o", "t.3ds"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("a name of 257 bytes"));
    EXPECT_EQ(Names(work.path()), before);

    std::filesystem::create_directory(work / "objects");
    std::filesystem::create_symlink("objects/made.3ds", work / "dangling.3ds");
    EXPECT_EQ(Cli({"build", "lap.kvtrack", "-o", "dangling.3ds", "--no-place", "--keep-tunnel-flags"}).code, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(work / "dangling.3ds"));
    EXPECT_EQ(Check3DSChunkTree(Bytes(work / "objects/made.3ds")), "");
    std::filesystem::create_symlink("loop-b.3ds", work / "loop-a.3ds");
    std::filesystem::create_symlink("loop-a.3ds", work / "loop-b.3ds");
    before = Names(work.path());
    const Ended loop = Cli({"build", "lap.kvtrack", "-o", "loop-a.3ds"});
    EXPECT_EQ(loop.code, 1);
    EXPECT_THAT(loop.err, HasSubstr("loop of symbolic links"));
    EXPECT_EQ(Names(work.path()), before);

    // Deeper than the system takes a path, reached one folder at a time by a
    // shell that then runs the tool there with relative names.
    const std::string step(200, 'd');
    const std::string down = "for i in $(seq 22); do mkdir -p " + step + " && cd -P " + step + " || exit 9; done; ";
    const auto deep = [&](const std::string& then, const std::vector<std::string>& args) {
        std::vector<std::string> words{"-c", down + then, kCli};
        words.insert(words.end(), args.begin(), args.end());
        return testing::RunIn("/bin/sh", words, work.path(), logs.path());
    };
    ASSERT_EQ(deep("cp \"$1\" x.kvtrack", {track}).code, 0);
    const Ended same = deep("exec \"$0\" \"$@\"", {"build", "x.kvtrack", "-o", "./x.kvtrack"});
    EXPECT_EQ(same.code, 1);
    EXPECT_THAT(same.err, HasSubstr("\"./x.kvtrack\" is the track \"x.kvtrack\""));
    const Ended deepBuild = deep("exec \"$0\" \"$@\"", {"build", "x.kvtrack", "-o", "t.3ds"});
    EXPECT_EQ(deepBuild.code, 0) << deepBuild.err;
    EXPECT_EQ(deep("ls -a", {}).out, ".\n..\nt.3ds\nx.kvtrack\nx.kvtrack.bak\n");
}

// ---------------------------------------------------------------- huge inputs

// A track padded to 2 GiB is read only as far as it goes and its backup is
// as sparse as it is; a cross-section whose mesh could never be written is
// refused before it is swept; neither costs much memory.
TEST_F(Safety, HugeInputsAreCheapToRefuseOrToKeep) {
    constexpr off_t kPadded = off_t{2} << 30;
    ASSERT_EQ(::truncate(track.c_str(), kPadded), 0);
    const Ended padded = Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--keep-tunnel-flags"});
    EXPECT_EQ(padded.code, 0) << padded.err;
    EXPECT_LT(padded.megabytes, 256);
    struct stat backup {};
    ASSERT_EQ(::stat((track + ".bak").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_size, kPadded);
    EXPECT_LT(backup.st_blocks * 512, 16 << 20) << "the backup's holes were filled in";
    EXPECT_LT(std::filesystem::file_size(track), 1u << 20);

    ASSERT_TRUE(WriteShapeFile(work / "million.kvts", generated::RoundShape(1'000'000)).ok);
    const auto before = Names(work.path());
    const Ended huge = Cli({"build", "lap.kvtrack", "-o", "huge.3ds", "--shape", "million.kvts", "--detail", "extreme"});
    EXPECT_EQ(huge.code, 1);
    EXPECT_THAT(huge.err, HasSubstr("the file would be at least"));
    EXPECT_LT(huge.megabytes, 512);
    EXPECT_EQ(Names(work.path()), before);
}

}  // namespace
}  // namespace ostravel
