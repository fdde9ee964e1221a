// SPDX-License-Identifier: GPL-3.0-or-later
// The build asked for once: one reading of the track under its lock, every
// file checked before the first write, the track written last; what a file
// is, and the save of a tunnel shape through the same guard.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/BackupGenerations.h"
#include "shape/ShapeFile.h"
#include "support/BuildFixtures.h"
#include "support/FailWhen.h"
#include "support/PictureFixtures.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildRequest.h"
#include "tunnel/FileKinds.h"
#include "tunnel/ShapeSave.h"

namespace ostravel {
namespace {

using ::testing::HasSubstr;
using testing::Bytes;
using testing::Exists;
using testing::RecordingFeedback;
using testing::TempDir;

void WriteBytesTo(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileAtomically(path, bytes).ok) << path;
}

class Request : public ::testing::Test {
protected:
    void SetUp() override {
        track = dir / "lap.kvtrack";
        testing::WriteGeneratedTrack(track, 12, {2, 3, 4, 9});
        original = Bytes(track);
        WriteBytesTo(dir / "wall.png", testing::PngPicture(2, 2));
        request.trackPath = track;
        request.shape = generated::RoundShape(12);
        request.settings = MakeTunnelSettings(kDefaultTunnelColour, kDefaultDetailPosition, 0, kDefaultDimPercent,
                                              true, true, true, false, dir / "t.3ds");
        request.settings.texturePath = dir / "wall.png";
        request.otherFormats = {{dir / "t.obj", SceneFormat::Obj}};
    }
    std::vector<std::string> Written(const BuildRequestReport& r) const {
        std::vector<std::string> out;
        for (const WrittenFile& f : r.build.written) out.push_back(f.role + " " + f.format + " " + f.path);
        return out;
    }

    TempDir dir;
    std::string track;
    std::vector<std::uint8_t> original;
    BuildRequest request;
    RecordingFeedback feedback;
};

// Every file in the order written, the track last; what the caller heard
// is the track that was built (its choice of tunnels is in the files).
TEST_F(Request, TheTrackIsReadOnceAndWrittenLast) {
    int heard = 0;
    const auto hook = [&](TrackModel& model, const std::vector<SegmentPath>& paths) {
        ++heard;
        EXPECT_EQ(paths.size(), model.segments.size());
        for (TrackSegment& s : model.segments) s.tunnel = false;
        model.segments[5].tunnel = true;  // the one tunnel built
        return Status::Ok();
    };
    const BuildRequestReport r = RunBuildRequest(request, feedback, hook);
    ASSERT_EQ(r.build.outcome, BuildOutcome::Built) << r.build.error;
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(r.tracedSegments, 12u);
    EXPECT_EQ(r.build.tunnelledSegments, 1);
    const std::string wall = dir / "wall.png";
    EXPECT_EQ(Written(r), (std::vector<std::string>{"mesh 3ds " + dir / "t.3ds", "also mtl " + dir / "t.mtl",
                                                    "also obj " + dir / "t.obj", "backup kvtrack " + track + ".bak",
                                                    "track kvtrack " + track}));
    EXPECT_EQ(Bytes(track + ".bak"), original);
}

// A failure writing the other formats comes before the track: the track
// and its backups stay as they were, the flags are not cleared, and the
// report lists what was written.
TEST_F(Request, AFailureBeforeTheTrackLeavesItAsItWas) {
    WriteBytesTo(track + ".bak", Bytes(track));
    const std::vector<std::uint8_t> backup = Bytes(track + ".bak");
    for (const std::string& failing : {dir / "t.mtl", dir / "t.obj"}) {
        SCOPED_TRACE(failing);
        testing::FailWhen fault([&](FilePoint p, int, const std::string& target) {
            return p == FilePoint::Rename && target == failing;
        });
        const BuildRequestReport r = RunBuildRequest(request, feedback, {}, &fault);
        EXPECT_EQ(r.build.outcome, BuildOutcome::TrackWriteFailed);
        EXPECT_TRUE(r.build.otherFileFailed);
        EXPECT_THAT(r.build.error, HasSubstr("The obj file could not be written"));
        EXPECT_EQ(Bytes(track), original);
        EXPECT_EQ(Bytes(track + ".bak"), backup);
        EXPECT_FALSE(Exists(track + ".bak.1"));
        ASSERT_FALSE(Written(r).empty());
        EXPECT_EQ(Written(r).front(), "mesh 3ds " + dir / "t.3ds");
        for (const WrittenFile& f : r.build.written) EXPECT_NE(f.role, "track");
    }
    EXPECT_EQ(RunBuildRequest(request, feedback).build.outcome, BuildOutcome::Built) << "the flags were kept";
}

// The other formats are streamed as the mesh is made (OBJ with the .3ds,
// glTF in a second pass): a write that fails while one of them is streamed
// leaves that file and every later one as it was, and no temporary file;
// the .3ds and the earlier formats are written, the track is not.
TEST_F(Request, AFailedStreamLeavesItsFileAndTheLaterOnesAsTheyWere) {
    request.otherFormats = {{dir / "t.glb", SceneFormat::GltfBinary},
                            {dir / "t.obj", SceneFormat::Obj},
                            {dir / "t.gltf", SceneFormat::GltfText}};
    // What each file held before, of its own kind, so that it may be replaced.
    const std::map<std::string, std::string> old = {
        {dir / "t.glb", std::string("glTF\x02\0\0\0old", 11)},
        {dir / "t.gltf", "{\"asset\":{\"version\":\"2.0\"}} old"},
        {dir / "t.obj", "# Tunnel mesh written by Ostravel: old\n"},
        {dir / "t.mtl", "# Materials of the tunnel mesh, written by Ostravel: old\n"}};
    const struct {
        std::string failing;
        std::vector<std::string> written;  // after the .3ds
    } cases[] = {
        {dir / "t.glb", {}},
        {dir / "t.obj", {"also glb " + dir / "t.glb"}},
        {dir / "t.gltf", {"also glb " + dir / "t.glb", "also mtl " + dir / "t.mtl", "also obj " + dir / "t.obj"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        for (const auto& [file, text] : old) testing::WriteText(file, text);
        testing::FailWhen fault([&](FilePoint p, int write, const std::string& target) {
            return p == FilePoint::Write && write == 1 && target == c.failing;
        });
        const BuildRequestReport r = RunBuildRequest(request, feedback, {}, &fault);
        EXPECT_EQ(r.build.outcome, BuildOutcome::TrackWriteFailed);
        EXPECT_TRUE(r.build.otherFileFailed);
        std::vector<std::string> written = {"mesh 3ds " + dir / "t.3ds"};
        written.insert(written.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(Written(r), written);
        for (const auto& [file, text] : old) {
            const bool replaced = std::any_of(written.begin(), written.end(), [&](const std::string& w) {
                return w.size() > file.size() && w.compare(w.size() - file.size(), file.size(), file) == 0;
            });
            EXPECT_EQ(Bytes(file) == std::vector<std::uint8_t>(text.begin(), text.end()), !replaced) << file;
        }
        EXPECT_EQ(Bytes(track), original);
        std::set<std::string> entries;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries.insert(e.path().filename().string());
        EXPECT_EQ(entries, (std::set<std::string>{"lap.kvtrack", "wall.png", "t.3ds", "t.glb", "t.obj", "t.mtl", "t.gltf"}))
            << "nothing left over";
    }
}

// A refusal of the guard or of a texture comes before the first write.
TEST_F(Request, RefusalsComeBeforeAnyWrite) {
    testing::WriteGeneratedTrack(dir / "other.kvtrack", 12, {1});
    const struct {
        const char* label;
        std::function<void(BuildRequest&)> change;
        const char* says;
    } cases[] = {
        {"the .3ds over another track", [&](BuildRequest& r) { r.settings.outputPath = dir / "other.kvtrack"; },
         "is a track file, which the 3DS file must not replace"},
        {"an OBJ over the texture", [&](BuildRequest& r) { r.otherFormats = {{dir / "wall.png.obj", SceneFormat::Obj}};
                                                           std::filesystem::create_hard_link(dir / "wall.png", dir / "wall.png.mtl"); },
         "is the texture"},
        {"a texture that is no picture",
         [&](BuildRequest& r) {
             testing::WriteText(dir / "notes.png", "notes");
             r.settings.texturePath = dir / "notes.png";
         },
         "it is no picture"},
        {"a name with a colon", [&](BuildRequest& r) { r.settings.outputPath = dir / "t.3ds:x"; }, "the character :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BuildRequest changed = request;
        c.change(changed);
        const BuildRequestReport r = RunBuildRequest(changed, feedback);
        EXPECT_EQ(r.build.outcome, BuildOutcome::Refused);
        EXPECT_THAT(r.build.error, HasSubstr(c.says));
        EXPECT_TRUE(r.build.written.empty());
        EXPECT_EQ(Bytes(track), original);
        EXPECT_FALSE(Exists(dir / "t.3ds"));
    }
}

// What a file is, from its content and behind links, and how a refusal and
// a question name it.
TEST(FileKinds, EachKindIsKnownByItsContent) {
    TempDir dir;
    testing::WriteGeneratedTrack(dir / "a.kvtrack", 4, {});
    ASSERT_TRUE(WriteShapeFile(dir / "s.kvts", generated::RoundShape(4)).ok);
    WriteBytesTo(dir / "p.png", testing::PngPicture(1, 1));
    WriteBytesTo(dir / "b.bmp", testing::BmpPicture(1, 1));
    testing::WriteText(dir / "m.3ds", std::string("\x4D\x4D\x10\x00\x00\x00\x02\x00", 8));
    testing::WriteText(dir / "g.glb", "glTF\x02");
    testing::WriteText(dir / "g.gltf", "  {\"asset\":{\"version\":\"2.0\"}}");
    testing::WriteText(dir / "big.gltf", "{\"accessors\":[" + std::string(2 << 20, ' ') + "], \"asset\":{}}");
    testing::WriteText(dir / "o.obj", "# Tunnel mesh written by Ostravel: y is up\n");
    testing::WriteText(dir / "o.mtl", "# Materials of the tunnel mesh, written by Ostravel\n");
    testing::WriteText(dir / "notes.txt", "notes");
    testing::WriteText(dir / "empty", "");
    std::filesystem::create_directory(dir / "folder");
#ifndef _WIN32  // symbolic links need a privilege there
    std::filesystem::create_symlink("a.kvtrack", dir / "view.png");
#endif
    const struct {
        const char* name;
        FileKind kind;
        const char* text;
    } cases[] = {
        {"a.kvtrack", FileKind::Track, "a track file"},    {"s.kvts", FileKind::Shape, "a tunnel shape"},
        {"p.png", FileKind::Png, "a PNG picture"},         {"b.bmp", FileKind::Picture, "a picture"},
        {"m.3ds", FileKind::Mesh3ds, "a 3DS file"},        {"g.glb", FileKind::Gltf, "a glTF file"},
        {"g.gltf", FileKind::Gltf, "a glTF file"},         {"big.gltf", FileKind::Gltf, "a glTF file"},
        {"o.obj", FileKind::Obj, "an OBJ file"},
        {"o.mtl", FileKind::Mtl, "a material library"},    {"notes.txt", FileKind::Other, "a file of another kind"},
        {"empty", FileKind::Empty, "an empty file"},       {"none", FileKind::None, "no file"},
        {"folder", FileKind::NotAFile, "not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindOfFile(dir / c.name), c.kind);
        EXPECT_EQ(FileKindName(c.kind), c.text);
    }
#ifndef _WIN32
    EXPECT_EQ(KindOfFile(dir / "view.png"), FileKind::Track) << "the file behind the link";
    const KindCheck refused = CheckReplaceable(dir / "view.png", PictureOutputKinds());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "\"" + dir / "view.png" + "\" (a link to \"" + dir / "a.kvtrack" +
                                  "\") is a track file, which the preview picture must not replace; choose another name");
#endif
    const KindCheck own = CheckReplaceable(dir / "p.png", PictureOutputKinds());
    EXPECT_TRUE(own.ok);
    EXPECT_EQ(ReplaceFileQuestion(own, PictureOutputKinds()),
              "\"" + dir / "p.png" + "\" is already there (a PNG picture). Replace it with the preview picture?");
    EXPECT_EQ(ReplaceFileQuestion(CheckReplaceable(dir / "none", PictureOutputKinds()), PictureOutputKinds()), "");
}

// A saved shape replaces only a shape, keeps the one it replaces as its
// backup, and is never one of the files given.
TEST(ShapeSave, ASavedShapeKeepsItsPreviousVersion) {
    TempDir dir;
    const std::string shape = dir / "s.kvts";
    ASSERT_TRUE(WriteShapeFile(shape, generated::RoundShape(4)).ok);
    const std::vector<std::uint8_t> first = Bytes(shape);
    Replacement done;
    ASSERT_TRUE(SaveShapeFile(shape, generated::RoundShape(6), {}, std::chrono::seconds(1), done).ok);
    EXPECT_EQ(done.kept, shape + ".bak");
    EXPECT_EQ(Bytes(shape + ".bak"), first);

    testing::WriteGeneratedTrack(dir / "lap.kvtrack", 4, {});
    const std::vector<std::uint8_t> lap = Bytes(dir / "lap.kvtrack");
    EXPECT_THAT(SaveShapeFile(dir / "lap.kvtrack", generated::RoundShape(6), {}, std::chrono::seconds(1), done).reason,
                HasSubstr("is a track file, which the tunnel shape must not replace"));
    std::filesystem::copy_file(shape, dir / "copy.kvts");
    EXPECT_THAT(SaveShapeFile(dir / "copy.kvts", generated::RoundShape(6), {{dir / "copy.kvts", "the shape in use", false}},
                              std::chrono::seconds(1), done)
                    .reason,
                HasSubstr("is the shape in use"));
    EXPECT_EQ(Bytes(dir / "lap.kvtrack"), lap);
    EXPECT_FALSE(Exists(dir / "lap.kvtrack.bak"));
}

}  // namespace
}  // namespace ostravel
