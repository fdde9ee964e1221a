// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool starts lean: only the preview program loads Qt,
// OpenGL and EGL. A build is caught while it waits for a track's lock that
// this test holds, after it has started and read its arguments, and the
// files mapped into it are read from /proc; the libraries each program needs
// are listed by the dynamic loader (ldd), the preview program's among them
// showing that the names looked for are the right ones.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "fileio/TrackLock.h"
#include "tunnel/BuildRequest.h"
#include "support/TempFolder.h"

extern char** environ;

namespace ostravel {
namespace {

const char* const kDrawingLibraries[] = {"libQt6", "libGL", "libEGL", "libOpenGL", "libGLX", "libgbm",
                                         "libX11", "libxcb", "libwayland"};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The drawing libraries named in text (a maps file or ldd's list).
std::vector<std::string> DrawingLibrariesIn(const std::string& text) {
    std::vector<std::string> found;
    for (const char* name : kDrawingLibraries)
        if (text.find(std::string("/") + name) != std::string::npos) found.push_back(name);
    return found;
}

std::string Libraries(const std::string& program, const testing::TempFolder& dir) {
    const testing::RunResult r = testing::RunProgram("ldd", {program}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

TEST(LeanStart, OnlyThePreviewProgramNeedsQtOpenGLOrEgl) {
    const testing::TempFolder dir;
    EXPECT_EQ(DrawingLibrariesIn(Libraries(OSTRAVEL_CLI_PATH, dir)), std::vector<std::string>{});
    // The preview program draws through EGL, without a toolkit.
    const std::vector<std::string> preview = DrawingLibrariesIn(Libraries(OSTRAVEL_CLI_PREVIEW_PATH, dir));
    EXPECT_NE(std::find(preview.begin(), preview.end(), "libEGL"), preview.end());
    EXPECT_EQ(std::find(preview.begin(), preview.end(), "libQt6"), preview.end());
}

TEST(LeanStart, ABuildMapsNoDrawingLibrary) {
    const testing::TempFolder dir;
    const std::string track = dir.File("lap.kvtrack");
    testing::WriteBytes(track, testing::ReadBytes(std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/oval.kvtrack"));
    TrackLock held;
    ASSERT_TRUE(held.Acquire(track, std::chrono::milliseconds(0)).ok);

    // The build, its standard error into a file, waiting up to a minute.
    const std::string errors = dir.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words = {OSTRAVEL_CLI_PATH, "build", track, "-o", dir.File("lap.3ds"), "--lock-wait",
                                      "60"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, OSTRAVEL_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // It says that it waits once it has asked for the lock.
    for (int i = 0; i < 1000 && ReadFile(errors).find(kStageWaiting) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
    const std::string said = ReadFile(errors);
    held.Release();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    EXPECT_NE(said.find(kStageWaiting), std::string::npos) << said;
    EXPECT_NE(maps.find("/ostravel-cli"), std::string::npos) << "the maps of the build itself";
    EXPECT_EQ(DrawingLibrariesIn(maps), std::vector<std::string>{}) << maps;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
}

TEST(LeanStart, WithoutThePreviewProgramPreviewSaysSoAndOtherCommandsRun) {
    // ostravel-cli alone in a folder: the preview program is looked for
    // only beside it and in ../libexec/ostravel/, never on PATH.
    const testing::TempFolder dir;
    const std::filesystem::path alone = dir.path() / "bin" / "ostravel-cli";
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(OSTRAVEL_CLI_PATH, alone);
    const std::string track = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/oval.kvtrack";
    const testing::RunResult preview =
        testing::RunProgram("env", {"PATH=" + std::filesystem::path(OSTRAVEL_CLI_PREVIEW_PATH).parent_path().string(),
                                    alone.string(), "preview", track, "-o", dir.File("p.png")},
                            dir.path());
    EXPECT_EQ(preview.code, 1);
    EXPECT_EQ(preview.err, "ostravel-cli: cannot draw: the preview program ostravel-cli-preview is not installed with "
                           "ostravel-cli\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.png")));
    const testing::RunResult info = testing::RunProgram(alone.string(), {"info", track}, dir.path());
    EXPECT_EQ(info.code, 0) << info.err;
}

}  // namespace
}  // namespace ostravel
