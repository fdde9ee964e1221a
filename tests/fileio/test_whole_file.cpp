/*
 * Checks reading a whole file into memory, taking the file name from a path, and converting text
 * between UTF-8 and Windows-1252. The reading tests work on real entries in a temporary folder and
 * look at both the status and the output buffer, which has to be empty after the failures tested
 * with it filled. The other two run tables of input and expected output without touching the disk.
 * The tests share no state and can run in any order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/Ansi.h"
#include "fileio/FilePath.h"
#include "fileio/WholeFile.h"
#include "support/TempFolder.h"

namespace ostravel {
namespace {

using testing::Bytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(ReadWholeFile, ReadsAFileAndRefusesMissingFolderAndOversize) {
    TempFolder folder;
    const std::string file = folder.File("a.kvts");
    const std::vector<std::uint8_t> content{'K', 'V', 'T', 'S', 0, 0, 0, 0, 0xFF};
    WriteBytes(file, content);
    // The buffer starts with other bytes, so the comparison shows that reading replaces old
    // content and does not append to it.
    std::vector<std::uint8_t> out{1, 2, 3};
    ASSERT_TRUE(ReadWholeFile(out, file).ok);
    EXPECT_EQ(out, content);
    ASSERT_TRUE(ReadWholeFile(out, file, content.size()).ok);  // the limit itself is allowed

    // Filled again before each failing call; otherwise an empty buffer could be left over from the
    // call before.
    out = {1};
    Status r = ReadWholeFile(out, folder.File("missing.kvts"));
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.reason, ::testing::StartsWith("cannot open"));
    EXPECT_TRUE(out.empty());

    out = {1};
    r = ReadWholeFile(out, folder.path().string());
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.reason, ::testing::HasSubstr("is not a file"));
    EXPECT_TRUE(out.empty());

    WriteBytes(file, std::vector<std::uint8_t>(10, 7));
    // The file holds ten bytes and the limit is nine, the smallest excess there can be.
    r = ReadWholeFile(out, file, 9);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.reason, ::testing::HasSubstr("too large"));
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder.path().string()));
    EXPECT_FALSE(FileExists(folder.File("missing.kvts")));
    EXPECT_FALSE(FileExists(""));
}

TEST(FileNameOfPath, TakesThePartAfterTheLastSlashOfEitherKind) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/u/tracks/loop.kvtrack", "loop.kvtrack"},
        {"C:\\Kavrondo\\objects\\tunnel.3ds", "tunnel.3ds"},
        {"mixed/dir\\file.kvts", "file.kvts"},
        {"mixed\\dir/file.kvts", "file.kvts"},
        {"plain.kvts", "plain.kvts"},
        {"folder/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameOfPath(c.path), c.name) << c.path;
}

TEST(Windows1252, ConvertsBothWaysAndMarksWhatTheCodePageLacks) {
    // Some literals are split, as before "5", because a hex escape takes in every hex digit that
    // follows it: "\xAC5" would be read as one escape.
    const struct {
        std::string utf8;
        std::string ansi;
    } both[] = {
        {"Tunnel 1", "Tunnel 1"},
        {"\xC3\xA9", "\xE9"},                 // é
        {"\xE2\x82\xAC", "\x80"},             // €
        {"\xC5\xA0", "\x8A"},                 // Š, also in the 0x80-0x9F block
        {"caf\xC3\xA9 \xE2\x82\xAC" "5", "caf\xE9 \x80" "5"},
        {"\xC3\xBF", "\xFF"},                 // ÿ, the last byte
    };
    for (const auto& c : both) {
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.ansi) << c.utf8;
        EXPECT_EQ(Windows1252ToUtf8(c.ansi), c.utf8) << c.utf8;
    }
    EXPECT_EQ(Utf8ToWindows1252("\xCE\xA9"), "?");              // Ω
    // All four bytes of the character become a single question mark, not one each. The literal is
    // split because b is a hex digit too.
    EXPECT_EQ(Utf8ToWindows1252("a\xF0\x9F\x98\x80" "b"), "a?b");  // a four-byte character
    EXPECT_EQ(Utf8ToWindows1252("\xC2\x81"), "?");              // U+0081: no byte of the page holds it
    // Bytes that do not form valid UTF-8 are kept as they are, while valid characters missing from
    // the code page become a question mark.
    EXPECT_EQ(Utf8ToWindows1252("x\xFFy"), "x\xFFy");           // a stray byte passes through
    EXPECT_EQ(Utf8ToWindows1252("\xC3"), "\xC3");               // cut-off sequence
    EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xEF\xBF\xBD");       // undefined byte -> U+FFFD
}

TEST(ReadWholeFile, RefusesAFifoWithoutBlocking) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs in folders";
#else
    TempFolder folder;
    const std::string fifo = folder.File("pipe.kvtrack");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> out;
    // Nobody has the FIFO open for writing, and a plain open for reading waits until someone does.
    const Status r = ReadWholeFile(out, fifo);  // would hang on a blocking open
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.reason, ::testing::HasSubstr("is not a file"));
    EXPECT_FALSE(FileExists(fifo));
#endif
}

}  // namespace
}  // namespace ostravel
