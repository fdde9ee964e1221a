#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/InputFile.h"
#include "fileio/TrackLock.h"
#include "support/FailWhen.h"
#include "support/TempFolder.h"

namespace ostravel {
namespace {

using testing::Bytes;
using testing::FailWhen;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
    return bytes;
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}
#endif

// Windows has no unnamed files: every temporary file there has the short
// hidden name.
#ifdef _WIN32
constexpr bool kUnnamedTemporaries = false;
#else
constexpr bool kUnnamedTemporaries = true;
#endif

struct FaultCase {
    const char* name;
    FilePoint point;
    int writeIndex;
    std::size_t size;  // bytes written; over 1 MiB the data goes out in several writes
};

class AtomicWriteFault : public ::testing::TestWithParam<FaultCase> {};

// The two kinds of temporary file: unnamed where the filesystem has them
// (as here), named where it has not (made so by failing the unnamed one).
enum class Temporary { Unnamed, Named };

const char* Describe(Temporary t) { return t == Temporary::Unnamed ? "unnamed temporary" : "named temporary"; }

bool Forced(Temporary t, FilePoint point) { return t == Temporary::Named && point == FilePoint::UnnamedTemporary; }

// Whatever step fails, the call says so, the old file is untouched and no
// temporary file is left beside it.
TEST_P(AtomicWriteFault, LeavesTheTargetAndNoTemporaryFile) {
    const FaultCase& c = GetParam();
    for (const Temporary kind : {Temporary::Unnamed, Temporary::Named})
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "target exists" : "no target");
        SCOPED_TRACE(Describe(kind));
        TempFolder folder;
        const std::string target = folder.File("track.kvtrack");
        const std::vector<std::uint8_t> old = Bytes("the user's track");
        if (targetExists) WriteBytes(target, old);

        int hits = 0;
        FailWhen fault([&](FilePoint point, int index, const std::string& path) {
            EXPECT_EQ(path, target);
            if (Forced(kind, point)) return true;
            const bool fire = point == c.point && index == c.writeIndex;
            hits += fire;
            return fire;
        });
        const Status r = WriteFileAtomically(target, Pattern(c.size), &fault);
        EXPECT_EQ(hits, 1) << "the fault point was not reached";
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_THAT(r.reason, ::testing::HasSubstr(c.point == FilePoint::Create ? folder.path().string() : target));
        // The reason is the failing step's own, not a left-over error of an
        // earlier call (such as the look-up of a target that does not exist).
        EXPECT_THAT(r.reason, ::testing::Not(::testing::HasSubstr("No such file")));
        if (targetExists) {
            EXPECT_EQ(ReadBytes(target), old);
            EXPECT_EQ(folder.Names(), std::set<std::string>{"track.kvtrack"});
        } else {
            EXPECT_TRUE(folder.Names().empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, AtomicWriteFault,
    ::testing::Values(FaultCase{"Create", FilePoint::Create, 0, 100},
                      FaultCase{"OnlyWrite", FilePoint::Write, 0, 100},
                      FaultCase{"FirstOfThreeWrites", FilePoint::Write, 0, 2 * kMiB + 5},
                      FaultCase{"SecondOfThreeWrites", FilePoint::Write, 1, 2 * kMiB + 5},
                      FaultCase{"LastOfThreeWrites", FilePoint::Write, 2, 2 * kMiB + 5},
                      FaultCase{"Flush", FilePoint::Flush, 0, 100},
                      FaultCase{"Rename", FilePoint::Rename, 0, 100}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(AtomicFileWriter, AfterAFailedWriteEveryLaterCallFails) {
    TempFolder folder;
    const std::string target = folder.File("out.3ds");
    WriteBytes(target, Bytes("old"));
    FailWhen fault([](FilePoint point, int, const std::string&) { return point == FilePoint::Write; });
    AtomicFileWriter writer(target, &fault);
    ASSERT_TRUE(writer.Open().ok);
    const std::vector<std::uint8_t> big = Pattern(kMiB);  // fills the buffer: written at once
    EXPECT_FALSE(writer.Write(big).ok);
    EXPECT_FALSE(writer.Write(big.data(), 10).ok);
    EXPECT_FALSE(writer.Commit().ok);
    EXPECT_EQ(ReadBytes(target), Bytes("old"));
    EXPECT_EQ(folder.Names(), std::set<std::string>{"out.3ds"});
}

TEST(AtomicFileWriter, AbandonedWriteRemovesItsTemporaryFile) {
    for (const Temporary kind : {Temporary::Unnamed, Temporary::Named}) {
        SCOPED_TRACE(Describe(kind));
        TempFolder folder;
        const std::string target = folder.File("out.3ds");
        WriteBytes(target, Bytes("old"));
        FailWhen named([kind](FilePoint point, int, const std::string&) { return Forced(kind, point); });
        {
            AtomicFileWriter writer(target, &named);
            ASSERT_TRUE(writer.Open().ok);
            ASSERT_TRUE(writer.Write(Pattern(3 * kMiB)).ok);  // some of it already on disk
            // Only a named temporary file shows in the folder, under a short
            // hidden name.
            EXPECT_EQ(folder.Names().size(), kind == Temporary::Named || !kUnnamedTemporaries ? 2u : 1u);
            for (const std::string& name : folder.Names()) {
                if (name != "out.3ds") {
                    EXPECT_EQ(name.rfind(".ostravel-", 0), 0u) << name;
                }
            }
        }
        EXPECT_EQ(ReadBytes(target), Bytes("old"));
        EXPECT_EQ(folder.Names(), std::set<std::string>{"out.3ds"});
    }

    TempFolder folder;
    const std::string target = folder.File("out.3ds");
    WriteBytes(target, Bytes("old"));
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open().ok);
    writer.Abort();
    EXPECT_FALSE(writer.Commit().ok);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"out.3ds"});
}

#ifdef _WIN32
// On Windows the replaced file keeps the attributes that say how it is shown
// (hidden, here) and not read-only, which would stop the next replacement.
TEST(AtomicFileWriter, ReplacesContentAndKeepsTheAttributes) {
    TempFolder folder;
    const std::string target = folder.File("shape.kvts");
    WriteBytes(target, Pattern(5000));
    const std::wstring wide = std::filesystem::path(target).wstring();
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::vector<std::uint8_t> fresh = Bytes("short");
    const Status r = WriteFileAtomically(target, fresh);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(ReadBytes(target), fresh);
    EXPECT_NE(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"shape.kvts"});
}

// A read-only file is not replaced, and nothing is left beside it.
TEST(AtomicFileWriter, AReadOnlyFileIsRefusedAndKept) {
    TempFolder folder;
    const std::string target = folder.File("track.kvtrack");
    WriteBytes(target, Bytes("old"));
    const std::wstring wide = std::filesystem::path(target).wstring();
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    const Status r = WriteFileAtomically(target, Bytes("new"));
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.reason, ::testing::HasSubstr(target));
    EXPECT_EQ(ReadBytes(target), Bytes("old"));
    EXPECT_EQ(folder.Names(), std::set<std::string>{"track.kvtrack"});
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#else
TEST(AtomicFileWriter, ReplacesContentAndKeepsThePermissionBits) {
    TempFolder folder;
    const std::string target = folder.File("shape.kvts");
    WriteBytes(target, Pattern(5000));
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    const std::vector<std::uint8_t> fresh = Bytes("short");
    const Status r = WriteFileAtomically(target, fresh);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(ReadBytes(target), fresh);  // nothing of the longer old file is left
    EXPECT_EQ(ModeOf(target), 0604u);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"shape.kvts"});
}

TEST(AtomicFileWriter, NewFileGetsTheUsualPermissionsAndEmptyContentWorks) {
    TempFolder folder;
    const std::string target = folder.File("empty.bin");
    const mode_t mask = ::umask(022);
    const Status r = WriteFileAtomically(target, {});
    ::umask(mask);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(ReadBytes(target).empty());
    EXPECT_EQ(ModeOf(target), 0644u);
}
#endif

TEST(AtomicFileWriter, LargeWritesInPiecesOverTheBuffer) {
    TempFolder folder;
    const std::string target = folder.File("big.3ds");
    const std::vector<std::uint8_t> data = Pattern(3 * kMiB + 12345);
    int writes = 0;
    FailWhen count([&](FilePoint point, int index, const std::string&) {
        if (point == FilePoint::Write) {
            EXPECT_EQ(index, writes++);
        }
        return false;
    });
    AtomicFileWriter writer(target, &count);
    ASSERT_TRUE(writer.Open().ok);
    // Odd-sized pieces so that pieces straddle the buffer's end.
    for (std::size_t at = 0; at < data.size(); at += 99991) {
        const std::size_t n = std::min<std::size_t>(99991, data.size() - at);
        ASSERT_TRUE(writer.Write(data.data() + at, n).ok);
    }
    ASSERT_TRUE(writer.Commit().ok);
    EXPECT_EQ(ReadBytes(target), data);
    EXPECT_EQ(writes, 4);  // three full buffers and the rest
    EXPECT_EQ(folder.Names(), std::set<std::string>{"big.3ds"});
}

// A file written as a streamed build writes it: a buffered head with a
// length left open, large blocks straight from the caller, and the length
// put in at the end.
struct Streamed {
    std::vector<std::uint8_t> head, block, tail, patch;
    std::uint64_t patchAt;
    std::vector<std::uint8_t> Expected() const {
        std::vector<std::uint8_t> all = head;
        all.insert(all.end(), block.begin(), block.end());
        all.insert(all.end(), tail.begin(), tail.end());
        std::copy(patch.begin(), patch.end(), all.begin() + static_cast<std::ptrdiff_t>(patchAt));
        return all;
    }
};

// The change falls in the tail, which is still in the buffer when it is made.
Streamed StreamedFile() {
    return {Pattern(1000), Pattern(2 * kMiB + 7), Bytes("tail, still buffered at the end"), Bytes("LENGTH"),
            1000 + 2 * kMiB + 7 + 5};
}

Status WriteStreamed(const std::string& target, const Streamed& f, FileFaults* faults = nullptr) {
    AtomicFileWriter writer(target, faults);
    Status r = writer.Open();
    if (r) r = writer.Write(f.head);
    if (r) r = writer.WriteDirect(f.block);
    if (r) r = writer.Write(f.tail);
    if (r) r = writer.WriteAt(f.patchAt, f.patch);
    if (r) r = writer.Commit();
    return r;
}

TEST(AtomicFileWriter, DirectBlocksAndALateChangeGiveTheFileInOrder) {
    TempFolder folder;
    const std::string target = folder.File("tunnel.3ds");
    const Streamed f = StreamedFile();
    std::vector<int> writes;
    FailWhen count([&](FilePoint point, int index, const std::string&) {
        if (point == FilePoint::Write) writes.push_back(index);
        return false;
    });
    const Status r = WriteStreamed(target, f, &count);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(ReadBytes(target), f.Expected());
    // The head, the block in three pieces of at most 1 MiB, the tail and the
    // change, each one low-level write.
    EXPECT_EQ(writes, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(folder.Names(), std::set<std::string>{"tunnel.3ds"});
}

// Wherever such a write fails, also in the late change, the old file stays
// and no temporary file is left.
TEST(AtomicFileWriter, StreamedWriteFailingAnywhereKeepsTheOldFile) {
    const Streamed f = StreamedFile();
    std::vector<std::pair<FilePoint, int>> points = {{FilePoint::Create, 0}, {FilePoint::Flush, 0},
                                                     {FilePoint::Rename, 0}};
    for (int i = 0; i < 6; ++i) points.emplace_back(FilePoint::Write, i);
    for (const auto& [point, index] : points) {
        SCOPED_TRACE(std::to_string(static_cast<int>(point)) + "/" + std::to_string(index));
        TempFolder folder;
        const std::string target = folder.File("tunnel.3ds");
        WriteBytes(target, Bytes("the old mesh"));
        int hits = 0;
        FailWhen fault([&, point = point, index = index](FilePoint p, int i, const std::string&) {
            const bool fire = p == point && i == index;
            hits += fire;
            return fire;
        });
        const Status r = WriteStreamed(target, f, &fault);
        EXPECT_EQ(hits, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_THAT(r.reason, ::testing::HasSubstr(point == FilePoint::Create ? folder.path().string() : target));
        EXPECT_EQ(ReadBytes(target), Bytes("the old mesh"));
        EXPECT_EQ(folder.Names(), std::set<std::string>{"tunnel.3ds"});
    }
}

TEST(AtomicFileWriter, AChangeBeyondTheEndFailsTheWrite) {
    TempFolder folder;
    const std::string target = folder.File("tunnel.3ds");
    WriteBytes(target, Bytes("old"));
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open().ok);
    ASSERT_TRUE(writer.Write(Pattern(10)).ok);
    EXPECT_EQ(writer.Size(), 10u);
    EXPECT_FALSE(writer.WriteAt(8, Pattern(3)).ok);
    EXPECT_FALSE(writer.Commit().ok);
    EXPECT_EQ(ReadBytes(target), Bytes("old"));
    EXPECT_EQ(folder.Names(), std::set<std::string>{"tunnel.3ds"});
}

// A track is open for reading and under its lock while it is replaced; the
// replacement must go through all the same (on Windows an open file cannot
// simply be renamed over) and leave nothing beside it once the old file is
// closed.
TEST(AtomicFileWriter, ReplacesAFileThatIsOpenAndLocked) {
    TempFolder folder;
    const std::string track = folder.File("track.kvtrack");
    WriteBytes(track, Bytes("version 0"));
    {
        TrackLock lock;
        ASSERT_TRUE(lock.Acquire(track, std::chrono::milliseconds(0)).ok);
        InputFile reading;
        ASSERT_TRUE(reading.Open(track).ok);
        for (int version = 1; version <= 2; ++version) {
            const Status r = WriteFileAtomically(track, Bytes("version " + std::to_string(version)));
            ASSERT_TRUE(r.ok) << r.reason;
            EXPECT_EQ(ReadBytes(track), Bytes("version " + std::to_string(version)));
        }
        std::vector<std::uint8_t> old;
        ASSERT_TRUE(reading.ReadStart(old, reading.size()).ok);
        EXPECT_EQ(old, Bytes("version 0")) << "what was open reads as it was";
    }
    EXPECT_EQ(folder.Names(), std::set<std::string>{"track.kvtrack"});
}

TEST(AtomicFileWriter, RefusesMissingFolderFolderTargetAndEmptyName) {
    TempFolder folder;
    const Status missing = WriteFileAtomically(folder.File("nowhere/out.3ds"), Bytes("x"));
    EXPECT_FALSE(missing.ok);
    EXPECT_THAT(missing.reason, ::testing::HasSubstr("nowhere"));

    std::filesystem::create_directory(folder.File("objects"));
    const Status dir = WriteFileAtomically(folder.File("objects"), Bytes("x"));
    EXPECT_FALSE(dir.ok);
    EXPECT_THAT(dir.reason, ::testing::HasSubstr("it is a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("objects")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("objects")));

    const Status unnamed = WriteFileAtomically("", Bytes("x"));
    EXPECT_FALSE(unnamed.ok);
    EXPECT_FALSE(unnamed.reason.empty());
    EXPECT_EQ(folder.Names(), std::set<std::string>{"objects"});
}

TEST(AtomicFileWriter, WritesThroughASymbolicLink) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "real");
    const std::string real = (folder.path() / "real" / "track.kvtrack").string();
    WriteBytes(real, {1, 2, 3});
    const std::string link = folder.File("track.kvtrack");
#ifdef _WIN32
    std::error_code made;
    std::filesystem::create_symlink(real, link, made);
    if (made) GTEST_SKIP() << "no symbolic links can be made here (on Windows they need a privilege)";
#else
    std::filesystem::create_symlink(real, link);
#endif
    const std::vector<std::uint8_t> fresh{4, 5, 6, 7};
    const Status r = WriteFileAtomically(link, fresh);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), fresh);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"real", "track.kvtrack"}));
}

}  // namespace
}  // namespace ostravel

namespace ostravel {
namespace {

#ifdef _WIN32
TEST(AtomicFileWriter, SignalsRemoveANamedTemporaryFile) { GTEST_SKIP() << "POSIX signals"; }
TEST(AtomicFileWriter, CopyOfASparseFileStaysSparse) { GTEST_SKIP() << "the Windows copy writes every byte"; }
#else
// A writer ended by a signal in the middle of its work, with a named
// temporary file on disk: the signal removes that file and ends the process
// as it would have, and a file of the same kind that is not the process's
// own stays where it is.
TEST(AtomicFileWriter, SignalsRemoveANamedTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempFolder folder;
        const std::string target = folder.File("tunnel.3ds");
        WriteBytes(target, Bytes("old"));
        WriteBytes(folder.File(".ostravel-others"), Bytes("another process's"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FailWhen interrupt([&](FilePoint point, int index, const std::string&) {
                if (point == FilePoint::UnnamedTemporary) return true;  // a named one
                if (point == FilePoint::Write && index == 1) ::raise(signal);
                return false;
            });
            (void)WriteFileAtomically(target, Pattern(3 * kMiB), &interrupt);
            ::_exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the process ended on its own";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"tunnel.3ds", ".ostravel-others"}));
        EXPECT_EQ(ReadBytes(target), Bytes("old"));
    }
}

// A sparse file is copied with its holes and its data.
TEST(AtomicFileWriter, CopyOfASparseFileStaysSparse) {
    TempFolder folder;
    const std::string source = folder.File("padded.kvtrack");
    {
        const int fd = ::open(source.c_str(), O_CREAT | O_WRONLY, 0640);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "KVRD", 4, 0), 4);
        ASSERT_EQ(::pwrite(fd, "middle", 6, 32 * kMiB), 6);
        ASSERT_EQ(::ftruncate(fd, 256 * kMiB), 0);
        ::close(fd);
    }
    InputFile in;
    ASSERT_TRUE(in.Open(source).ok);
    const std::string copy = folder.File("padded.kvtrack.bak");
    AtomicFileWriter writer(copy);
    ASSERT_TRUE(writer.OpenForCopyOf(in).ok);
    ASSERT_TRUE(writer.CopyFrom(in).ok);
    ASSERT_TRUE(writer.Commit().ok);

    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), 256 * kMiB);
    EXPECT_LT(static_cast<std::size_t>(st.st_blocks) * 512, 4 * kMiB) << "the holes were filled in";
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the copy has its model's mode
    InputFile back;
    ASSERT_TRUE(back.Open(copy).ok);
    EXPECT_TRUE(back.SameContentAs(in));
}

#endif

}  // namespace
}  // namespace ostravel
