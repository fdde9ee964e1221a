// Replacing a file keeps what it held: generations rotate, nothing the user
// had is lost, and a replacement that changes nothing writes nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fileio/BackupGenerations.h"
#include "fileio/FileIdentity.h"
#include "support/FailWhen.h"
#include "support/TempFolder.h"
#ifndef _WIN32
#include "support/OwnerAndMode.h"
#endif

namespace ostravel {
namespace {

using testing::Bytes;
using testing::FailWhen;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using ::testing::HasSubstr;

// Each n gives different bytes, so a test can tell from content alone which version ended up under
// which name.
std::vector<std::uint8_t> Version(int n) { return Bytes("version " + std::to_string(n)); }

// A failed replacement is recorded as a test failure but does not stop the test, and the caller
// still gets whatever was filled in. Tests that expect a failure call ReplaceKeepingGenerations
// directly instead.
Replacement Replace(const std::string& path, const std::vector<std::uint8_t>& bytes, FileFaults* faults = nullptr) {
    Replacement done;
    const Status r = ReplaceKeepingGenerations(path, bytes, done, faults);
    EXPECT_TRUE(r.ok) << r.reason;
    return done;
}

// Each generation's content, newest first; "-" for a missing one.
std::vector<std::string> Contents(const std::string& path) {
    // Missing generations at the end are trimmed and gaps in the middle stay: with only .bak and
    // .bak.2 present the result has three entries, the second being "-". No generations at all
    // gives an empty list, so tests can compare without knowing the bound.
    std::vector<std::string> contents;
    for (const std::string& g : GenerationPaths(path)) {
        const std::vector<std::uint8_t> bytes = ReadBytes(g);
        // Existence decides the entry, not the bytes read, so an empty generation shows as "" and
        // stays distinct from a missing one.
        contents.push_back(std::filesystem::exists(g) ? std::string(bytes.begin(), bytes.end()) : "-");
    }
    while (!contents.empty() && contents.back() == "-") contents.pop_back();
    return contents;
}

TEST(BackupGenerations, NamesAndTheirOrder) {
    // Index 0 is the newest copy and carries no number; from index 1 on the number is the index
    // itself. That is why the full list has one entry more than kOlderGenerations.
    EXPECT_EQ(GenerationPath("a/x.kvtrack", 0), "a/x.kvtrack.bak");
    EXPECT_EQ(GenerationPath("a/x.kvtrack", 1), "a/x.kvtrack.bak.1");
    EXPECT_EQ(GenerationPath("a/x.kvtrack", 10), "a/x.kvtrack.bak.10");
    EXPECT_EQ(GenerationPaths("x").size(), 1u + kOlderGenerations);
}

TEST(BackupGenerations, EveryReplacementKeepsThePreviousVersionUpToTheBound) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    EXPECT_EQ(Replace(file, Version(0)).kept, "");  // a new file has nothing to keep
    EXPECT_TRUE(Contents(file).empty());

    Replacement done = Replace(file, Version(1));
    EXPECT_EQ(done.kept, file + ".bak");
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 0"}));
    Replace(file, Version(2));
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 1", "version 0"}));

    // After version 13 is written, thirteen earlier versions (0 to 12) have been replaced. Eleven
    // places exist, .bak and ten numbered ones, so 12 down to 2 remain while 1 and 0 have dropped
    // off the end.
    for (int v = 3; v <= 13; ++v) Replace(file, Version(v));
    EXPECT_EQ(ReadBytes(file), Version(13));
    std::vector<std::string> expected;
    for (int v = 12; v >= 2; --v) expected.push_back("version " + std::to_string(v));
    EXPECT_EQ(Contents(file), expected) << "the newest eleven previous versions, the oldest dropped";
    // The count is the file itself, its .bak and the numbered copies. A temporary file left behind
    // by one of the fourteen replacements would raise it.
    EXPECT_EQ(folder.Names().size(), 1u + 1u + kOlderGenerations) << "nothing else is left";
}

TEST(BackupGenerations, TheSameContentWritesNothing) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    WriteBytes(file, Version(0));
#ifdef _WIN32
    FileIdentity before, after;
    ASSERT_TRUE(IdentifyFile(file, before).ok);
    const Replacement done = Replace(file, Version(0));
    ASSERT_TRUE(IdentifyFile(file, after).ok);
    EXPECT_EQ(after.inode, before.inode) << "the file was replaced";
#else
    // A new file moved over the name would bring its own inode, so an equal number before and
    // after shows that the same file is still there. Comparing content could not show this,
    // because the content is equal either way.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const Replacement done = Replace(file, Version(0));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
#endif
    EXPECT_TRUE(done.unchanged);
    EXPECT_EQ(done.kept, "");
    // The exact set of names also rules out a .bak made before the contents were compared.
    EXPECT_EQ(folder.Names(), std::set<std::string>{"x.kvtrack"});
}

TEST(BackupGenerations, ACopyAlreadyKeptIsNotMadeAgain) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    WriteBytes(file, Version(1));
    // The newest generation already equals the current file, so replacing it has nothing to keep.
    // A rotation here would give version 1 twice and push version 0 one place further towards
    // being dropped.
    WriteBytes(file + ".bak", Version(1));  // left by a build whose track write failed
    WriteBytes(file + ".bak.1", Version(0));
    Replace(file, Version(2));
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 1", "version 0"}));
}

TEST(BackupGenerations, OnlyTheRunUpToTheFirstGapMoves) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    WriteBytes(file, Bytes("now"));
    WriteBytes(file + ".bak", Bytes("a"));
    WriteBytes(file + ".bak.1", Bytes("b"));
    WriteBytes(file + ".bak.3", Bytes("d"));  // the user removed .bak.2
    // The run is .bak and .bak.1. Each moves up one place, so "b" fills the free .bak.2 and the
    // shift ends there. Moving .bak.3 as well would bring "d" closer to the bound for no gain.
    Replace(file, Bytes("next"));
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"now", "a", "b", "d"}));
}

// A link or a hard link among the generations is moved as a name; nothing
// is written through it and no version is lost.
TEST(BackupGenerations, ALinkToTheFileIsNeverTakenForItsCopy) {
#ifndef _WIN32  // symbolic links need a privilege on Windows; the hard link below is the case there
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    WriteBytes(file, Version(0));
    // Read through the link, .bak has the same bytes as the file, so a comparison of content alone
    // would take it for a copy already kept. After the replacement the link would then show
    // version 1, and version 0 would be gone.
    std::filesystem::create_symlink("x.kvtrack", file + ".bak");
    Replace(file, Version(1));
    EXPECT_EQ(ReadBytes(file), Version(1));
    EXPECT_EQ(ReadBytes(file + ".bak"), Version(0));
    EXPECT_FALSE(std::filesystem::is_symlink(file + ".bak"));
#endif

    TempFolder other;
    const std::string second = other.File("y.kvtrack");
    WriteBytes(second, Version(0));
    // Both names share one inode, so equal bytes do not prove a second copy here either. The
    // linked name moves on to .bak.1 and a separate copy is made as .bak, which is why version 0
    // is expected twice.
    std::filesystem::create_hard_link(second, second + ".bak");
    Replace(second, Version(1));
    EXPECT_EQ(ReadBytes(second + ".bak"), Version(0));
    EXPECT_EQ(ReadBytes(second + ".bak.1"), Version(0));
}

TEST(BackupGenerations, ACopyHasTheModeAndOwnerOfTheFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and owners";
#else
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    WriteBytes(file, Version(0));
    const testing::OwnerAndMode kept;
    // A fatal failure inside a helper returns only from that helper; the macro ends the test as
    // well, so nothing is checked against a file that was never set up.
    ASSERT_NO_FATAL_FAILURE(kept.GiveTo(file));
    // This mask strips group and other write permission from newly created files, so a mode that
    // was only passed at creation could come out narrower than the original. It applies to the
    // whole process and is therefore put back right after the call.
    const mode_t mask = ::umask(022);
    Replace(file, Version(1));
    ::umask(mask);
    for (const std::string& path : {file, file + ".bak"}) ASSERT_NO_FATAL_FAILURE(kept.ExpectOn(path));
#endif
}

// A fault at any step of making the copy, or of moving the older copies out
// of its way: the file and every generation are as they were, and nothing
// is left over.
TEST(BackupGenerations, AFailedCopyChangesNothing) {
    for (const FilePoint point : {FilePoint::Create, FilePoint::Write, FilePoint::Flush, FilePoint::Rename}) {
        SCOPED_TRACE(static_cast<int>(point));
        TempFolder folder;
        const std::string file = folder.File("x.kvtrack");
        WriteBytes(file, Version(2));
        WriteBytes(file + ".bak", Version(1));
        WriteBytes(file + ".bak.1", Version(0));
        // Only steps aimed at .bak are made to fail. Steps on the file itself are left alone, so
        // the error has to come from keeping the old version.
        FailWhen fault([&](FilePoint p, int, const std::string& target) { return p == point && target == file + ".bak"; });
        Replacement done;
        const Status r = ReplaceKeepingGenerations(file, Version(3), done, &fault);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(done.keepingFailed);
        EXPECT_THAT(r.reason, HasSubstr(folder.path().string()));
        EXPECT_EQ(ReadBytes(file), Version(2));
        EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 1", "version 0"}));
        // An unfinished rotation would show here as .bak.2, and an abandoned copy as an extra
        // name.
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"x.kvtrack", "x.kvtrack.bak", "x.kvtrack.bak.1"}));
    }
}

TEST(BackupGenerations, ReplacingWithAFileCopiesIt) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    WriteBytes(file, Version(1));
    WriteBytes(folder.File("older"), Version(0));
    InputFile older;
    ASSERT_TRUE(older.Open(folder.File("older")).ok);
    Replacement done;
    ASSERT_TRUE(ReplaceKeepingGenerations(file, older, done).ok);
    EXPECT_EQ(ReadBytes(file), Version(0));
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 1"}));
    // The same open InputFile is passed again after the first call has read it. Finding the
    // content unchanged requires a comparison from its start, not from where the earlier reading
    // ended.
    ASSERT_TRUE(ReplaceKeepingGenerations(file, older, done).ok);
    EXPECT_TRUE(done.unchanged);
}

TEST(BackupGenerations, NamesThatDoNotFitAreFoundBeforeAnythingIsWritten) {
    TempFolder folder;
    const struct {
        std::size_t nameLength;  // of the file itself
        bool withBak;            // PATH.bak exists, so PATH.bak.1 is needed too
        bool fits;
    } cases[] = {
        {251, false, true},   // .bak makes 255
        {252, false, false},  // .bak makes 256
        {249, true, true},    // .bak.1 makes 255
        {250, true, false},   // .bak.1 makes 256
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameLength);
        // The length also picks the letter, for example 251 % 26 = 17 gives 'r', so the cases
        // sharing this folder have clearly different names.
        const std::string file = folder.File(std::string(c.nameLength, 'a' + static_cast<char>(c.nameLength % 26)));
        WriteBytes(file, Version(0));
        // For the 250-byte name, .bak comes to 254 bytes and can be created; it is the next
        // generation that no longer fits.
        if (c.withBak) WriteBytes(file + ".bak", Version(0));
        const Status r = CheckGenerationNames(file);
        EXPECT_EQ(r.ok, c.fits) << r.reason;
        if (!r.ok) {
            // Both failing cases reach the same length, 252 + 4 and 250 + 6, so one text serves
            // for both.
            EXPECT_THAT(r.reason, HasSubstr("256 bytes"));
        }
    }
}

}  // namespace
}  // namespace ostravel

namespace ostravel {
namespace {

// Every version held by the file and its generations, as a multiset.
std::multiset<std::string> Versions(const std::string& file) {
    std::multiset<std::string> all;
    const std::vector<std::uint8_t> now = ReadBytes(file);
    all.insert(std::string(now.begin(), now.end()));
    for (const std::string& held : Contents(file)) {
        if (held != "-") all.insert(held);
    }
    return all;
}

// A file replaced n times from version 0 on: it holds version n.
void Versioned(const std::string& file, int n, OldestCopy oldest = OldestCopy::Dropped) {
    WriteBytes(file, Version(0));
    for (int v = 1; v <= n; ++v) {
        Replacement done;
        ASSERT_TRUE(ReplaceKeepingGenerations(file, Version(v), done, nullptr, kOlderGenerations, oldest).ok);
    }
}

// Restores never cost a version nor keep one twice: from twelve versions
// (the file and eleven copies) any run of restores keeps all twelve.
TEST(RestoreGeneration, RestoresInAFullListLoseAndDoubleNothing) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    Versioned(file, 11);
    std::multiset<std::string> twelve;
    for (int v = 0; v <= 11; ++v) twelve.insert("version " + std::to_string(v));
    ASSERT_EQ(Versions(file), twelve);
    const struct {
        int n;
        int now;  // the version the file holds after it
    } steps[] = {{2, 8}, {0, 11}, {0, 8}, {10, 0}, {5, 6}};
    for (const auto& step : steps) {
        SCOPED_TRACE("restore " + std::to_string(step.n));
        const std::vector<std::uint8_t> before = ReadBytes(file);
        Replacement done;
        const Status r = RestoreGeneration(file, step.n, done);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(ReadBytes(file), Version(step.now));
        EXPECT_EQ(ReadBytes(file + ".bak"), before) << "the version replaced is the newest copy";
        EXPECT_EQ(Versions(file), twelve);
        EXPECT_EQ(folder.Names().size(), 12u) << "nothing else is left";
    }
}

// With room in the list the restored copy stays in it, and a version the
// list already holds is not copied again but becomes the newest.
TEST(RestoreGeneration, WithRoomTheCopyStaysAndAHeldVersionMovesToTheFront) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    Versioned(file, 3);  // 3; copies 2, 1, 0
    Replacement done;
    ASSERT_TRUE(RestoreGeneration(file, 2, done).ok);  // back to 0
    EXPECT_EQ(ReadBytes(file), Version(0));
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 3", "version 2", "version 1", "version 0"}));
    ASSERT_TRUE(RestoreGeneration(file, 0, done).ok);  // back to 3; 0 is held by .bak.3
    EXPECT_EQ(ReadBytes(file), Version(3));
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 0", "version 3", "version 2", "version 1"}));
    ASSERT_TRUE(RestoreGeneration(file, 1, done).ok);  // 3 again: nothing to do
    EXPECT_TRUE(done.unchanged);
    EXPECT_EQ(Contents(file), (std::vector<std::string>{"version 0", "version 3", "version 2", "version 1"}));
}

// More replacements in a row than the bound keeps the version from before
// the first of them, when the oldest is pinned; the others rotate as ever.
TEST(BackupGenerations, APinnedOldestCopyOutlivesAnyRunOfReplacements) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    Versioned(file, 20, OldestCopy::Pinned);
    std::vector<std::string> expected;
    for (int v = 19; v >= 10; --v) expected.push_back("version " + std::to_string(v));
    expected.push_back("version 0");
    EXPECT_EQ(Contents(file), expected);
    EXPECT_EQ(folder.Names().size(), 1u + 1u + kOlderGenerations);
}

// A rotation moves only files: a folder or a FIFO in the chain makes the
// replacement fail before anything is written, naming it; the chain check
// also refuses links and files of several names.
TEST(BackupGenerations, OnlyTheFilesOwnCopiesAreMoved) {
    TempFolder folder;
    const std::string file = folder.File("x.kvtrack");
    WriteBytes(file, Version(1));
    WriteBytes(file + ".bak", Version(0));
    std::filesystem::create_directory(file + ".bak.1");
    Replacement done;
    const Status refused = ReplaceKeepingGenerations(file, Version(2), done);
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.reason, HasSubstr("x.kvtrack.bak.1\" is a folder, not a copy of the file"));
    EXPECT_EQ(ReadBytes(file), Version(1));
    EXPECT_EQ(ReadBytes(file + ".bak"), Version(0));
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"x.kvtrack", "x.kvtrack.bak", "x.kvtrack.bak.1"}));
    EXPECT_THAT(CheckGenerationChain(file).reason, HasSubstr("x.kvtrack.bak.1\" is a folder"));

    std::filesystem::remove(file + ".bak.1");
    EXPECT_TRUE(CheckGenerationChain(file).ok);
    std::filesystem::create_hard_link(file, file + ".bak.2");
    EXPECT_THAT(CheckGenerationChain(file).reason, HasSubstr("2 names (hard links)"));
#ifndef _WIN32
    std::filesystem::remove(file + ".bak.2");
    std::filesystem::create_symlink("x.kvtrack", file + ".bak.3");
    EXPECT_THAT(CheckGenerationChain(file).reason, HasSubstr("x.kvtrack.bak.3\" is a symbolic link"));
    std::filesystem::remove(file + ".bak.3");
    ASSERT_EQ(::mkfifo((file + ".bak.1").c_str(), 0600), 0);
    EXPECT_THAT(ReplaceKeepingGenerations(file, Version(2), done).reason, HasSubstr("is a FIFO"));
    EXPECT_TRUE(std::filesystem::is_fifo(file + ".bak.1")) << "the FIFO was not dropped";
#endif
}

}  // namespace
}  // namespace ostravel
