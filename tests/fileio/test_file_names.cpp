// SPDX-License-Identifier: GPL-3.0-or-later
// Names every system a track travels to can hold, and left-over temporary
// files of killed processes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "fileio/FileIdentity.h"
#include "fileio/FileNames.h"
#include "fileio/TemporaryFile.h"
#include "support/TempFolder.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace ostravel {
namespace {

using ::testing::HasSubstr;
using testing::Bytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(PortableFileName, WindowsNamesAreRefusedWithTheReason) {
    const struct {
        std::string name;
        const char* says;  // "" for a name that is taken
    } cases[] = {
        {"tunnel.3ds", ""},
        {"Tunnel of 2027 (v2).3ds", ""},
        {"console.png", ""},
        {"COM10.png", ""},
        {"a.3ds:evil", "the character :"},
        {"w?.png", "the character ?"},
        {"w*.png", "the character *"},
        {"a|b.glb", "the character |"},
        {"\"q\".obj", "the character \""},
        {"<x>.png", "the character <"},
        {"name.", "ends in a dot"},
        {"name ", "ends in a space"},
        {"CON.png", "the device CON"},
        {"nul", "the device NUL"},
        {"Aux.tar.gz", "the device AUX"},
        {"com1", "the device COM1"},
        {"LPT9.txt", "the device LPT9"},
        {"w\x1b[31m.png", "control character (0x1B)"},
        {"w.png\nnewmtl EVIL\nmap_Kd evil.png", "control character (0x0A)"},
        {"del\x7f.png", "control character (0x7F)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Status checked = CheckPortableFileName(c.name);
        EXPECT_EQ(checked.ok, std::string(c.says).empty()) << checked.reason;
        if (!checked.ok) {
            EXPECT_THAT(checked.reason, HasSubstr(c.says));
        }
    }
}

TEST(PortableFileName, NamesCompareAsTheFileSystemDoes) {
    EXPECT_TRUE(SameFileName("lap.kvtrack", "lap.kvtrack"));
#ifdef _WIN32
    EXPECT_TRUE(SameFileName("LAP.KVTRACK", "lap.kvtrack"));
#else
    EXPECT_FALSE(SameFileName("LAP.KVTRACK", "lap.kvtrack"));
#endif
}

// A link at the end of a path leads to the file itself, whose folder and
// name the backups and the lock are made from; on Windows the name is
// spelled as the folder holds it.
TEST(RealFilePath, TheFileItselfBehindLinksAndInItsOwnSpelling) {
    TempFolder folder;
    WriteBytes(folder.File("x.kvtrack"), Bytes("track"));
    std::string real;
    ASSERT_TRUE(RealFilePath(folder.File("x.kvtrack"), real).ok);
    EXPECT_EQ(real, folder.File("x.kvtrack"));
    ASSERT_TRUE(RealFilePath(folder.File("new.kvtrack"), real).ok);
    EXPECT_EQ(real, folder.File("new.kvtrack")) << "a file not there yet stays as it is";
#ifdef _WIN32
    ASSERT_TRUE(RealFilePath(folder.File("X.KVTRACK"), real).ok);
    EXPECT_EQ(real, folder.File("x.kvtrack"));
#else
    std::filesystem::create_directory(folder.File("links"));
    std::filesystem::create_symlink("../x.kvtrack", folder.File("links/l.kvtrack"));
    std::filesystem::create_symlink("l.kvtrack", folder.File("links/ll.kvtrack"));
    ASSERT_TRUE(RealFilePath(folder.File("links/ll.kvtrack"), real).ok);
    EXPECT_EQ(real, folder.File("links/../x.kvtrack"));
    std::filesystem::create_symlink("loop", folder.File("loop"));
    EXPECT_THAT(RealFilePath(folder.File("loop"), real).reason, HasSubstr("loop of symbolic links"));
#endif
}

// A name of a process id no process can have is removed whatever the
// system; this process's own and names of no process stay.
TEST(LeftOverTemporaries, ANameOfNoProcessIsRemoved) {
    TempFolder folder;
#ifdef _WIN32
    const std::string own = ".ostravel-" + std::to_string(::GetCurrentProcessId()) + "-aB3dE9";
    const std::string none = ".ostravel-4000000000-aB3dE9";  // beyond every process id Windows gives
#else
    const std::string own = ".ostravel-" + std::to_string(::getpid()) + "-aB3dE9";
    const std::string none = ".ostravel-99999999999-aB3dE9";  // no process id at all: not taken for one
#endif
    for (const std::string& name : {own, none, std::string(".ostravel-others")})
        WriteBytes(folder.File(name), Bytes("a complete new file"));
#ifdef _WIN32
    EXPECT_EQ(RemoveLeftOverTemporaries(folder.File("t.3ds")), std::vector<std::string>{none});
#else
    EXPECT_TRUE(RemoveLeftOverTemporaries(folder.File("t.3ds")).empty());
#endif
    EXPECT_TRUE(std::filesystem::exists(folder.File(own)));
    EXPECT_TRUE(std::filesystem::exists(folder.File(".ostravel-others")));
}

#ifndef _WIN32
// A process id that no process has: that of a child that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// What a process killed between giving its new file a name and renaming it
// leaves is removed by the next run in that folder; a live process's file,
// one locked by a process, and names not of that form stay.
TEST(LeftOverTemporaries, OnlyThoseOfProcessesThatAreGoneAreRemoved) {
    TempFolder folder;
    const std::string dead = ".ostravel-" + std::to_string(EndedProcess()) + "-aB3dE9";
    const std::string alive = ".ostravel-" + std::to_string(::getppid()) + "-aB3dE9";
    const std::string locked = ".ostravel-" + std::to_string(EndedProcess()) + "-zzzzzz";
    for (const std::string& name : {dead, alive, locked, std::string(".ostravel-others"), std::string(".ostravel-1-x")})
        WriteBytes(folder.File(name), Bytes("a complete new file"));
    const int holder = ::open(folder.File(locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(RemoveLeftOverTemporaries(folder.File("t.3ds")), std::vector<std::string>{dead});
    EXPECT_FALSE(std::filesystem::exists(folder.File(dead)));
    for (const std::string& name : {alive, locked, std::string(".ostravel-others")})
        EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;
    ::close(holder);
}
#endif

}  // namespace
}  // namespace ostravel
