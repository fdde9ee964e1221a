// SPDX-License-Identifier: GPL-3.0-or-later
// Every file ostravel-cli writes passes one guard before the first byte:
// crossed as a table of every pair of roles a build, a preview, a rewrite
// and a restore can be given, each pair as the same name, a symbolic link
// and a hard link, each refused with nothing on disk touched; and the
// faults that guard mends, one test each, through the tool as users run it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Spawn.h"
#include "fileio/BackupGenerations.h"
#include "fileio/InputFile.h"
#include "shape/ShapeFile.h"
#include "support/BuildFixtures.h"
#include "support/PictureFixtures.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildRequest.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::Bytes;
using testing::Ended;
using testing::Exists;
using testing::TempDir;

const std::string kCli = OSTRAVEL_CLI_PATH;

// Everything in a folder, each entry as what it is: a file's bytes, a link's
// target, a folder.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            all[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            all[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            all[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return all;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        track = work / "lap.kvtrack";
        testing::WriteGeneratedTrack(track, 12, {2, 3, 4, 9});
        original = Bytes(track);
    }
    Ended Cli(const std::vector<std::string>& args) { return testing::RunIn(kCli, args, work.path(), logs.path()); }

    TempDir work, logs;
    std::string track;
    std::vector<std::uint8_t> original;
};

// ---------------------------------------------------------------- the table of roles

// A role's file in the folder of the table.
struct Role {
    std::string name;  // as the table names it
    std::string path;  // relative to the folder
};

// How an output is given the file of another role.
enum class Spelling { SameName, SymbolicLink, HardLink };

const char* SpellingName(Spelling s) {
    switch (s) {
        case Spelling::SameName: return "the same name";
        case Spelling::SymbolicLink: return "a symbolic link";
        case Spelling::HardLink: return "a hard link";
    }
    return "";
}

// An output of a command, and how its option takes a path.
struct OutputRole {
    std::string command;  // build, preview, rewrite
    std::string name;
    std::string extension;  // what a name for it must end in to be taken as it is
};

// The inputs and backups of the commands below at their usual names, in a
// fresh folder.
void LayOutRoles(const TempDir& work) {
    testing::WriteGeneratedTrack(work / "lap.kvtrack", 12, {2, 3, 4, 9});
    // The backups as a build makes them: other versions of the track.
    testing::WriteGeneratedTrack(work / "older.kvtrack", 12, {2, 3});
    fs::rename(work / "older.kvtrack", work / "lap.kvtrack.bak");
    testing::WriteGeneratedTrack(work / "oldest.kvtrack", 12, {4});
    fs::rename(work / "oldest.kvtrack", work / "lap.kvtrack.bak.1");
    ASSERT_TRUE(WriteShapeFile(work / "s.kvts", generated::RoundShape(12)).ok);
    for (const char* folder : {"src", "v", "tex"}) fs::create_directories(work / folder);
    WriteFile(work / "src/wall.png", testing::PngPicture(4, 4));
    WriteFile(work / "src/inner.png", testing::PngPicture(2, 2, 10, 20, 30));
}

TEST(Roles, EveryPairOfRolesIsRefusedWithNothingTouched) {
    const std::vector<Role> others = {
        {"the track", "lap.kvtrack"},          {"the track's backup", "lap.kvtrack.bak"},
        {"an older backup", "lap.kvtrack.bak.1"}, {"the shape", "s.kvts"},
        {"the texture", "src/wall.png"},       {"the inner texture", "src/inner.png"},
        {"the .3ds", "out.3ds"},               {"--track-out", "edited.kvtrack"},
        {"the .glb", "a.glb"},                 {"the .obj", "b.obj"},
        {"the .obj's .mtl", "b.mtl"},          {"the texture's copy", "wall.png"},
        {"the preview picture", "p.png"},
    };
    const std::vector<OutputRole> outputs = {
        {"build", "the .3ds", ".3ds"},     {"build", "--track-out", ".kvtrack"}, {"build", "the .glb", ".glb"},
        {"build", "the .obj", ".obj"},     {"build", "the .obj's .mtl", ".mtl"}, {"build", "the texture's copy", ".png"},
        {"preview", "the preview picture", ".png"}, {"rewrite", "the track written", ".kvtrack"},
    };
    // The command with one output spelled as value (the others at their
    // usual names).
    std::unique_ptr<TempDir> folder;
    const auto command = [&](const OutputRole& out, const std::string& value) {
        const TempDir& work = *folder;
        const auto is = [&](const char* name) { return out.name == name; };
        std::vector<std::string> args;
        if (out.command == "rewrite") return std::vector<std::string>{"rewrite", "lap.kvtrack", value};
        if (out.command == "preview") {
            return std::vector<std::string>{"preview",       "lap.kvtrack", "-o", value, "--shape", "s.kvts",
                                            "--texture", "src/wall.png", "--inner-texture", "src/inner.png"};
        }
        std::string texture = "src/wall.png";
        if (is("the texture's copy")) {
            // The copy lands beside the .3ds under the texture's own name.
            texture = "tex/" + fs::path(value).filename().string();
            WriteFile(work / texture, testing::PngPicture(3, 3, 1, 2, 3));
        }
        std::string obj = "b.obj";
        if (is("the .obj")) obj = value;
        if (is("the .obj's .mtl")) obj = value.substr(0, value.size() - 4) + ".obj";
        return std::vector<std::string>{"build", "lap.kvtrack", "-o", is("the .3ds") ? value : "out.3ds",
                                        "--shape", "s.kvts", "--texture", texture,
                                        "--inner-texture", "src/inner.png",
                                        "--track-out", is("--track-out") ? value : "edited.kvtrack",
                                        "--also", is("the .glb") ? value : "a.glb", "--also", obj, "--force"};
    };
    // The pairs that are no clash: a track written back over itself.
    const auto allowed = [](const OutputRole& out, const Role& other, Spelling s) {
        const bool inPlace = (out.name == "--track-out" || out.name == "the track written") && other.path == "lap.kvtrack";
        return inPlace && s != Spelling::HardLink;
    };
    TempDir logs;
    int tried = 0, link = 0;
    for (const OutputRole& out : outputs) {
        for (const Role& other : others) {
            if (other.name == out.name) continue;
            if (out.command == "preview" && other.path.find('.') != std::string::npos &&
                (other.name == "the .3ds" || other.name == "--track-out" || other.name == "the .glb" ||
                 other.name == "the .obj" || other.name == "the .obj's .mtl" || other.name == "the texture's copy"))
                continue;  // not the preview's files
            if (out.command == "rewrite" && other.name != "the track's backup" && other.name != "an older backup" &&
                other.name != "the shape" && other.name != "the texture" && other.name != "the track")
                continue;
            if (out.command == "build" && other.name == "the preview picture") continue;
            if (out.name == "the texture's copy" && (other.name == "the texture" || other.name == "the inner texture"))
                continue;  // the texture is the copy's source, which names its place
            // Files that the command given this output does not have: the
            // .obj and its .mtl come together, and the texture's copy lies
            // beside the .3ds, wherever that is.
            const bool objFiles = other.name == "the .obj" || other.name == "the .obj's .mtl";
            if ((out.name == "the .obj" || out.name == "the .obj's .mtl") && objFiles) continue;
            if (out.name == "the .3ds" && other.name == "the texture's copy") continue;
            for (Spelling s : {Spelling::SameName, Spelling::SymbolicLink, Spelling::HardLink}) {
                if (allowed(out, other, s)) continue;
                folder = std::make_unique<TempDir>();
                const TempDir& work = *folder;
                ASSERT_NO_FATAL_FAILURE(LayOutRoles(work));
                const bool there = fs::exists(work / other.path);
                std::string value;
                if (s == Spelling::SameName) {
                    // Only a name the option takes as it is.
                    const bool named = other.path.size() > out.extension.size() &&
                                       other.path.compare(other.path.size() - out.extension.size(),
                                                          out.extension.size(), out.extension) == 0;
                    if (!named && out.command != "preview") continue;
                    if (out.name == "the texture's copy" && other.path.find('/') != std::string::npos) continue;
                    value = other.path;
                } else {
                    if (s == Spelling::HardLink && !there) continue;
                    const std::string folder = out.name == "the texture's copy" ? "" : "v/";
                    value = folder + "l" + std::to_string(++link) + out.extension;
                    if (s == Spelling::SymbolicLink) {
                        fs::create_symlink(work / other.path, work / value);
                    } else {
                        fs::create_hard_link(work / other.path, work / value);
                    }
                }
                const std::vector<std::string> args = command(out, value);
                SCOPED_TRACE(out.command + ": " + out.name + " as " + other.name + ", by " + SpellingName(s) + " (" +
                             value + ")");
                const auto before = Snapshot(work.path());
                const Ended e = testing::RunIn(kCli, args, work.path(), logs.path());
                EXPECT_EQ(e.code, 1) << e.out << e.err;
                EXPECT_FALSE(e.err.empty());
                EXPECT_EQ(Snapshot(work.path()), before) << e.err;
                ++tried;
            }
        }
    }
    // The restore's roles: the track and its chain, as links of each other.
    for (Spelling s : {Spelling::SymbolicLink, Spelling::HardLink}) {
        SCOPED_TRACE(std::string("restore with a backup that is ") + SpellingName(s) + " to the track");
        folder = std::make_unique<TempDir>();
        const TempDir& work = *folder;
        ASSERT_NO_FATAL_FAILURE(LayOutRoles(work));
        const std::string track = work / "lap.kvtrack";
        if (s == Spelling::SymbolicLink) {
            fs::create_symlink("lap.kvtrack", track + ".bak.2");
        } else {
            fs::create_hard_link(track, track + ".bak.2");
        }
        const auto before = Snapshot(work.path());
        const Ended e = testing::RunIn(kCli, {"restore", "lap.kvtrack", "1"}, work.path(), logs.path());
        EXPECT_EQ(e.code, 1) << e.out;
        EXPECT_THAT(e.err, HasSubstr("lap.kvtrack.bak.2"));
        EXPECT_EQ(Snapshot(work.path()), before);
        ++tried;
    }
    std::printf("[roles] %d pairs of roles tried\n", tried);
    EXPECT_GT(tried, 100) << "the table lost its rows";
}

std::vector<std::string> SceneryOf(const std::string& path) {
    TrackModel model;
    InputFile file;
    EXPECT_TRUE(file.Open(path).ok) << path;
    EXPECT_TRUE(DecodeTrackFile(model, file).ok) << path;
    std::vector<std::string> names;
    for (const SceneryObject& o : model.sceneryObjects) names.push_back(o.fileName);
    return names;
}

// ---------------------------------------------------------------- the faults, one by one

// preview -o writes only a new file or over a PNG of its own; anything else
// (the track, its backup, a link to the track, a text) is refused before a
// picture is drawn.
TEST_F(Guard, PreviewReplacesOnlyAPicture) {
    if (Cli({"help", "preview"}).code != 0) GTEST_SKIP() << "this ostravel-cli has no preview";
    ASSERT_EQ(Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--keep-tunnel-flags"}).code, 0);
    WriteFile(work / "old.png", testing::PngPicture(2, 2));
    testing::WriteText(work / "notes.txt", "my notes");
    fs::create_symlink("lap.kvtrack", work / "view.png");
    for (const char* refused : {"lap.kvtrack", "lap.kvtrack.bak", "view.png", "notes.txt"}) {
        SCOPED_TRACE(refused);
        const auto before = Snapshot(work.path());
        const Ended e = Cli({"preview", "lap.kvtrack", "-o", refused, "--size", "64x48"});
        EXPECT_EQ(e.code, 1);
        EXPECT_EQ(Snapshot(work.path()), before);
    }
    EXPECT_THAT(Cli({"preview", "lap.kvtrack", "-o", "notes.txt"}).err, HasSubstr("is a file of another kind"));
    // A PNG of its own is what it may replace (drawing it is the preview's
    // tests' business).
    EXPECT_TRUE(CheckPreviewFiles(work / "old.png", track, "", TunnelSettings{}).ok);
}

// A failure writing an --also file comes before any file is put in place:
// the .3ds, the track and its backups are as they were, and the report says
// so (no file written), in plain words and in the JSON report.
TEST_F(Guard, AFailedOtherFormatLeavesEveryFileAsItWas) {
    // A folder in which not even root can create a file.
    const std::string unwritable = "/proc/self/t.glb";
    const auto before = Snapshot(work.path());
    const Ended plain = Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--also", unwritable});
    EXPECT_EQ(plain.code, 1);
    EXPECT_THAT(plain.err, HasSubstr("The glb file could not be written"));
    EXPECT_THAT(plain.err, ::testing::Not(HasSubstr("already written")));
    EXPECT_EQ(Snapshot(work.path()), before);
    const Ended json = Cli({"build", "lap.kvtrack", "-o", "u.3ds", "--also", unwritable, "--json"});
    EXPECT_EQ(json.code, 1);
    EXPECT_THAT(json.out, HasSubstr("\"outcome\": \"also-write-failed\""));
    EXPECT_THAT(json.out, HasSubstr("\"files\": []"));
    EXPECT_EQ(Snapshot(work.path()), before);
    // Once the folder is right the same build works: the flags were not cleared.
    EXPECT_EQ(Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--also", "t.glb"}).code, 0);
}

// A track written through a link is the file behind it, the one the guard
// looked at, whatever its name: build's --track-out and rewrite's OUT alike.
TEST_F(Guard, ATrackWrittenThroughALinkIsTheFileBehindIt) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"build", "lap.kvtrack", "-o", "t.3ds", "--track-out", "out.kvtrack"},
          std::vector<std::string>{"rewrite", "lap.kvtrack", "out.kvtrack"}}) {
        SCOPED_TRACE(args[0]);
        for (const char* name : {"out.kvtrack", "edited.bak"}) fs::remove(work / name);
        WriteFile(work / "edited", original);
        fs::create_symlink("edited", work / "out.kvtrack");
        const Ended e = Cli(args);
        ASSERT_EQ(e.code, 0) << e.err;
        TrackModel written;
        EXPECT_TRUE(ReadTrackFile(written, work / "out.kvtrack").ok);
        if (args[0] == "build") {
            EXPECT_EQ(Bytes(work / "edited.bak"), original);
        }
        EXPECT_FALSE(Exists(work / "edited.kvtrack"));
        EXPECT_EQ(Bytes(track), original);
    }
}

// Restores keep every version: from twelve builds, restore 2, restore 0 and
// restore leave the twelve versions there were, each once.
TEST_F(Guard, RestoresLoseNoVersion) {
    for (int i = 0; i < 11; ++i) {
        const Ended e = Cli({"build", "lap.kvtrack", "-o", "t" + std::to_string(i) + ".3ds", "--keep-tunnel-flags"});
        ASSERT_EQ(e.code, 0) << e.err;
    }
    const auto versions = [&] {
        std::multiset<std::vector<std::uint8_t>> all{Bytes(track)};
        for (const Generation& g : ListGenerations(track)) all.insert(Bytes(g.path));
        return all;
    };
    const auto twelve = versions();
    ASSERT_EQ(twelve.size(), 12u);
    ASSERT_EQ(std::set<std::vector<std::uint8_t>>(twelve.begin(), twelve.end()).size(), 12u);
    for (const std::vector<std::string>& restore :
         {std::vector<std::string>{"restore", "lap.kvtrack", "2"}, {"restore", "lap.kvtrack", "0"}, {"restore", "lap.kvtrack"}}) {
        SCOPED_TRACE(restore.back());
        const Ended e = Cli(restore);
        ASSERT_EQ(e.code, 0) << e.err;
        EXPECT_EQ(versions(), twelve);
    }
    EXPECT_TRUE(twelve.count(original)) << "the original is still there";
}

// The texture is no picture, a truncated one, or a bomb: refused by build
// and preview before anything is written.
TEST_F(Guard, TexturesAreLookedAtBeforeTheFirstWrite) {
    std::vector<std::uint8_t> bomb = testing::PngPicture(1, 1);
    testing::WriteText(work / "text.png", "rock picture");
    std::vector<std::uint8_t> cut = testing::PngPicture(16, 16);
    cut.resize(40);
    WriteFile(work / "cut.png", cut);
    // A 20000 x 20000 header over a few bytes of data.
    bomb[16] = 0, bomb[17] = 0, bomb[18] = 0x4E, bomb[19] = 0x20;
    bomb[20] = 0, bomb[21] = 0, bomb[22] = 0x4E, bomb[23] = 0x20;
    WriteFile(work / "bomb.png", bomb);
    const bool preview = Cli({"help", "preview"}).code == 0;
    const auto before = Snapshot(work.path());
    for (const auto& [texture, says] : std::vector<std::pair<std::string, std::string>>{
             {"text.png", "it is no picture"}, {"cut.png", "damaged PNG"}, {"bomb.png", "damaged PNG"},
             {"lap.kvtrack.missing", "cannot be read"}}) {
        SCOPED_TRACE(texture);
        const Ended built = Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--texture", texture});
        EXPECT_EQ(built.code, 1);
        EXPECT_THAT(built.err, HasSubstr(says));
        if (preview) {
            const Ended drawn = Cli({"preview", "lap.kvtrack", "-o", "p.png", "--texture", texture});
            EXPECT_EQ(drawn.code, 1);
            EXPECT_THAT(drawn.err, HasSubstr(says));
        }
        EXPECT_EQ(Snapshot(work.path()), before);
    }
}

// Names Windows cannot hold, and names that would write lines into the
// .mtl, are refused before anything is written.
TEST_F(Guard, NamesWindowsCannotHoldAreRefused) {
    WriteFile(work / "w.png", testing::PngPicture(2, 2));
    const std::string injected = "w.png\nnewmtl EVIL\nmap_Kd evil.png";
    WriteFile(work / injected, testing::PngPicture(2, 2));
    const auto before = Snapshot(work.path());
    const std::vector<std::vector<std::string>> refused = {
        {"-o", "a.3ds:evil"},      {"-o", "CON.3ds"},   {"-o", "nul"},        {"-o", "t.3ds."},
        {"-o", "t.3ds "},          {"-o", "t?.3ds"},    {"-o", "t*.3ds"},     {"-o", "t|x.3ds"},
        {"-o", "\"t\".3ds"},       {"-o", "<t>.3ds"},   {"-o", "t\x1b[2J.3ds"},
        {"-o", "t.3ds", "--track-out", "t.kvtrack:x"},  {"-o", "t.3ds", "--also", "COM1.obj"},
        {"-o", "t.3ds", "--texture", injected},        {"-o", "t.3ds", "--also", "t.obj", "--texture", injected},
    };
    for (const std::vector<std::string>& args : refused) {
        std::vector<std::string> all{"build", "lap.kvtrack"};
        all.insert(all.end(), args.begin(), args.end());
        SCOPED_TRACE(args[1] + (args.size() > 2 ? " " + args.back() : ""));
        const Ended e = Cli(all);
        EXPECT_EQ(e.code, 1) << e.out;
        EXPECT_THAT(e.err, HasSubstr("the name"));
        EXPECT_EQ(Snapshot(work.path()), before);
    }
}

// A kill between giving the new track its name and renaming it over the
// old leaves a hidden file, which the next run in that folder removes and
// says so.
TEST_F(Guard, AKilledBuildLeavesNothingTheNextRunDoesNotRemove) {
    if (testing::RunIn("/bin/sh", {"-c", "command -v strace"}, work.path(), logs.path()).code != 0)
        GTEST_SKIP() << "strace is not installed";
    const Ended killed =
        testing::RunIn("/usr/bin/env", {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat", "-e",
                                        "inject=renameat:signal=SIGKILL:when=1", kCli, "build", "lap.kvtrack", "-o",
                                        "t.3ds"},
                       work.path(), logs.path());
    std::set<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(work.path())) {
        const std::string name = entry.path().filename();
        if (name.rfind(".ostravel-", 0) == 0) hidden.insert(name);
    }
    if (hidden.empty()) GTEST_SKIP() << "the kill did not come between link and rename here: " << killed.err;
    EXPECT_EQ(Bytes(track), original) << "the track is the old one, whole";
    const Ended next = Cli({"build", "lap.kvtrack", "-o", "u.3ds"});
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_THAT(next.err, HasSubstr("removed ./" + *hidden.begin() + ", a temporary file that an Ostravel process left"));
    for (const auto& entry : fs::directory_iterator(work.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".ostravel-", 0), 0u) << entry.path();
}

// The backups follow the file, not the name: a track built through a link
// keeps them beside the file itself, where backups and restore look; a
// track of two names is refused.
TEST_F(Guard, BackupsFollowTheFileBehindALink) {
    fs::create_directories(work / "real");
    fs::create_directories(work / "links");
    fs::rename(track, work / "real/x.kvtrack");
    fs::create_symlink("../real/x.kvtrack", work / "links/l.kvtrack");
    const Ended built = Cli({"build", "links/l.kvtrack", "-o", "t.3ds", "--keep-tunnel-flags"});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_TRUE(fs::is_symlink(work / "links/l.kvtrack"));
    EXPECT_EQ(Bytes(work / "real/x.kvtrack.bak"), original);
    EXPECT_FALSE(Exists(work / "links/l.kvtrack.bak"));
    EXPECT_THAT(Cli({"backups", "real/x.kvtrack"}).out, HasSubstr("x.kvtrack.bak "));
    EXPECT_THAT(Cli({"backups", "links/l.kvtrack"}).out, HasSubstr("real/x.kvtrack.bak "));
    ASSERT_EQ(Cli({"restore", "links/l.kvtrack"}).code, 0);
    EXPECT_EQ(Bytes(work / "real/x.kvtrack"), original);

    fs::create_hard_link(work / "real/x.kvtrack", work / "twin.kvtrack");
    const auto before = Snapshot(work.path());
    const Ended twin = Cli({"build", "twin.kvtrack", "-o", "u.3ds"});
    EXPECT_EQ(twin.code, 1);
    EXPECT_THAT(twin.err, HasSubstr("has 2 names (hard links)"));
    EXPECT_EQ(Snapshot(work.path()), before);
}

// Anything in the backup chain that is not the track's own copy (a folder,
// a FIFO) makes the build refuse before its first write, naming it.
TEST_F(Guard, TheChainHoldsOnlyTheTracksOwnCopies) {
    ASSERT_EQ(Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--keep-tunnel-flags"}).code, 0);
    fs::create_directory(track + ".bak.1");
    auto before = Snapshot(work.path());
    Ended e = Cli({"build", "lap.kvtrack", "-o", "u.3ds", "--keep-tunnel-flags"});
    EXPECT_EQ(e.code, 1);
    EXPECT_THAT(e.err, HasSubstr("the backup \"lap.kvtrack.bak.1\" is a folder"));
    EXPECT_EQ(Snapshot(work.path()), before);
    fs::remove(track + ".bak.1");
    ASSERT_EQ(::mkfifo((track + ".bak.1").c_str(), 0600), 0);
    e = Cli({"build", "lap.kvtrack", "-o", "u.3ds", "--keep-tunnel-flags"});
    EXPECT_EQ(e.code, 1);
    EXPECT_THAT(e.err, HasSubstr("the backup \"lap.kvtrack.bak.1\" is a FIFO"));
    EXPECT_TRUE(fs::is_fifo(track + ".bak.1"));
}

// The .3ds replaces only a 3DS file: another track, a picture, a shape at
// -o is refused with what it is.
TEST_F(Guard, AnOutputReplacesOnlyAFileOfItsKind) {
    testing::WriteGeneratedTrack(work / "other.kvtrack", 12, {1});
    WriteFile(work / "bricks.png", testing::PngPicture(2, 2));
    ASSERT_TRUE(WriteShapeFile(work / "s.kvts", generated::RoundShape(8)).ok);
    const auto before = Snapshot(work.path());
    for (const auto& [name, kind] : std::vector<std::pair<std::string, std::string>>{
             {"other.kvtrack", "a track file"}, {"bricks.png", "a PNG picture"}, {"s.kvts", "a tunnel shape"}}) {
        SCOPED_TRACE(name);
        const Ended e = Cli({"build", "lap.kvtrack", "-o", name});
        EXPECT_EQ(e.code, 1);
        EXPECT_THAT(e.err, HasSubstr("\"" + name + "\" is " + kind + ", which the 3DS file must not replace"));
        EXPECT_EQ(Snapshot(work.path()), before);
    }
    ASSERT_EQ(Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--keep-tunnel-flags"}).code, 0);
    EXPECT_EQ(Cli({"build", "lap.kvtrack", "-o", "t.3ds", "--keep-tunnel-flags"}).code, 0) << "its own kind is replaced";
}

// Twenty builds of one track at once all succeed, and the version from
// before any of them is still kept: the oldest copy is pinned.
TEST_F(Guard, MoreBuildsThanTheBoundKeepTheOriginal) {
    constexpr int kBuilds = 20;
    std::vector<testing::Process> running;
    for (int i = 0; i < kBuilds; ++i) {
        running.push_back(testing::Start(kCli, {"build", "lap.kvtrack", "-o", "t" + std::to_string(i) + ".3ds",
                                                "--keep-tunnel-flags"},
                                         work.path(), logs.path(), "build" + std::to_string(i)));
    }
    for (const testing::Process& p : running) {
        const Ended e = testing::Finish(p);
        EXPECT_EQ(e.code, 0) << e.err;
    }
    EXPECT_EQ(SceneryOf(track).size(), static_cast<std::size_t>(kBuilds));
    EXPECT_EQ(Bytes(GenerationPath(track, kOlderGenerations)), original);
    EXPECT_EQ(SceneryOf(GenerationPath(track, 0)).size(), static_cast<std::size_t>(kBuilds - 1));
}

}  // namespace
}  // namespace ostravel
