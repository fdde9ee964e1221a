// SPDX-License-Identifier: GPL-3.0-or-later
// The build asked for once: one reading of the track under its lock, every
// file checked before the first write, the track written last; what a file
// is, and the save of a tunnel shape through the same guard.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

// Tells the build to stop once it reaches a chosen point, and records where
// it was asked.
class CancellingFeedback : public RecordingFeedback {
public:
    using When = std::function<bool(const CancellingFeedback&)>;
    explicit CancellingFeedback(When when) : when_(std::move(when)) {}
    void Progress(const std::string& stage, std::int64_t, std::int64_t) override {
        if (stage == kStageMesh) ++meshReports;
    }
    bool CancelRequested() override {
        ++asked;
        if (!cancelled && when_(*this)) cancelled = true;
        return cancelled;
    }
    bool Reached(const std::string& stage) const {
        const std::vector<std::string> stages = Stages();
        return std::find(stages.begin(), stages.end(), stage) != stages.end();
    }
    int meshReports = 0;
    int asked = 0;
    bool cancelled = false;

private:
    When when_;
};

// A build the user cancels leaves every file byte for byte as it was,
// wherever the cancel comes before the files are put in place: before the
// first object, in the middle of the sweep, once the .3ds is sealed, once
// every file is. Each output has a file of its own kind there already, and
// the texture's copy would replace a different picture.
TEST_F(Request, ACancelBeforeTheRenamesLeavesEveryFileAsItWas) {
    std::filesystem::create_directory(dir / "src");
    WriteBytesTo(dir / "src/rock.png", testing::PngPicture(3, 3));
    request.settings.texturePath = dir / "src/rock.png";
    request.settings.overwriteTexture = true;
    request.settings.removeTunnelFlags = false;
    request.settings.detailStep = 1;  // several objects to stop between
    request.shape = generated::RoundShape(64);
    // A build leaves a file of each output's kind there.
    const BuildRequestReport whole = RunBuildRequest(request, feedback);
    ASSERT_EQ(whole.build.outcome, BuildOutcome::Built) << whole.build.error;
    const int objects = whole.build.objects;
    ASSERT_GT(objects, 4);
    WriteBytesTo(dir / "rock.png", testing::PngPicture(5, 5));
    WriteBytesTo(track, original);

    const struct {
        const char* label;
        CancellingFeedback::When when;
    } cases[] = {
        {"before the first object", [](const CancellingFeedback&) { return true; }},
        {"mid-sweep", [](const CancellingFeedback& f) { return f.meshReports >= 2; }},
        {"once the .3ds is sealed", [](const CancellingFeedback& f) { return f.Reached(kStageOtherFormats); }},
        {"once every file is sealed", [](const CancellingFeedback& f) { return f.Reached(kStageTrackFile); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = testing::FolderSnapshot(dir.path());
        CancellingFeedback cancelling(c.when);
        const BuildRequestReport r = RunBuildRequest(request, cancelling);
        EXPECT_EQ(r.build.outcome, BuildOutcome::Cancelled);
        EXPECT_TRUE(cancelling.cancelled);
        EXPECT_TRUE(cancelling.Dialogs().empty()) << "a cancelled build says nothing";
        EXPECT_TRUE(r.build.written.empty());
        EXPECT_EQ(testing::FolderSnapshot(dir.path()), before);
        if (std::string(c.label) == "mid-sweep") {
            EXPECT_GT(r.build.objects, 0);
            EXPECT_LT(r.build.objects, objects) << "the sweep went on to its end";
        }
    }
    // Nothing was lost on the way: the same build, not cancelled, is made.
    EXPECT_EQ(RunBuildRequest(request, feedback).build.outcome, BuildOutcome::Built);
}

// A failure while the files are written, before any is put in place,
// leaves every file as it was, the .3ds among them.
TEST_F(Request, AFailureBeforeTheRenamesLeavesEveryFileAsItWas) {
    for (const std::string& failing : {dir / "t.3ds", dir / "t.mtl", dir / "t.obj"}) {
        for (FilePoint point : {FilePoint::Create, FilePoint::Write, FilePoint::Flush}) {
            SCOPED_TRACE(failing + " at " + std::to_string(static_cast<int>(point)));
            const auto before = testing::FolderSnapshot(dir.path());
            testing::FailWhen fault([&](FilePoint p, int, const std::string& target) {
                return p == point && target == failing;
            });
            const BuildRequestReport r = RunBuildRequest(request, feedback, {}, &fault);
            EXPECT_NE(r.build.outcome, BuildOutcome::Built);
            EXPECT_TRUE(r.build.written.empty());
            EXPECT_EQ(testing::FolderSnapshot(dir.path()), before);
        }
    }
}

#ifndef _WIN32  // symbolic links need a privilege there
// A track written through a link is the file behind it, the one the guard
// looked at, whatever its name.
TEST_F(Request, ATrackWrittenThroughALinkIsTheFileBehindIt) {
    WriteBytesTo(dir / "edited", original);
    std::filesystem::create_symlink("edited", dir / "out.kvtrack");
    request.trackOutputPath = dir / "out.kvtrack";
    const BuildRequestReport r = RunBuildRequest(request, feedback);
    ASSERT_EQ(r.build.outcome, BuildOutcome::Built) << r.build.error;
    EXPECT_EQ(r.build.trackPath, dir / "edited");
    EXPECT_NE(Bytes(dir / "edited"), original);
    EXPECT_EQ(Bytes(dir / "edited.bak"), original);
    EXPECT_FALSE(Exists(dir / "edited.kvtrack"));
    EXPECT_EQ(Bytes(track), original);
}
#endif

// A failure putting the other formats in place comes before the track: the
// track and its backups stay as they were, the flags are not cleared, and
// the report lists what was written.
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
// glTF in a second pass), and every file is put in place only once all are
// written: a write that fails while any of them is streamed leaves every
// file as it was (the .3ds, the formats before and after it, the track) and
// no temporary file.
TEST_F(Request, AFailedStreamLeavesEveryFileAsItWas) {
    request.otherFormats = {{dir / "t.glb", SceneFormat::GltfBinary},
                            {dir / "t.obj", SceneFormat::Obj},
                            {dir / "t.gltf", SceneFormat::GltfText}};
    // What each file held before, of its own kind, so that it may be replaced.
    const std::map<std::string, std::string> old = {
        {dir / "t.glb", std::string("glTF\x02\0\0\0old", 11)},
        {dir / "t.gltf", "{\"asset\":{\"version\":\"2.0\"}} old"},
        {dir / "t.obj", "# Tunnel mesh written by Ostravel: old\n"},
        {dir / "t.mtl", "# Materials of the tunnel mesh, written by Ostravel: old\n"}};
    for (const std::string& failing : {dir / "t.glb", dir / "t.obj", dir / "t.gltf"}) {
        SCOPED_TRACE(failing);
        for (const auto& [file, text] : old) testing::WriteText(file, text);
        const auto before = testing::FolderSnapshot(dir.path());
        testing::FailWhen fault([&](FilePoint p, int write, const std::string& target) {
            return p == FilePoint::Write && write == 1 && target == failing;
        });
        const BuildRequestReport r = RunBuildRequest(request, feedback, {}, &fault);
        EXPECT_EQ(r.build.outcome, BuildOutcome::TrackWriteFailed);
        EXPECT_TRUE(r.build.otherFileFailed);
        EXPECT_TRUE(Written(r).empty());
        EXPECT_EQ(testing::FolderSnapshot(dir.path()), before) << "a file was written, or left over";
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

// A track without tunnels has its files looked at all the same: a .3ds that
// is the track is refused, not met with the notice that there is nothing to
// build.
TEST_F(Request, WithoutTunnelsTheFilesAreLookedAtAllTheSame) {
    testing::WriteGeneratedTrack(track, 12, {});
    original = Bytes(track);
    request.settings.outputPath = track;
    const BuildRequestReport r = RunBuildRequest(request, feedback);
    EXPECT_EQ(r.build.outcome, BuildOutcome::Refused);
    EXPECT_THAT(r.build.error, HasSubstr("is the track"));
    EXPECT_EQ(Bytes(track), original);
    request.settings.outputPath = dir / "t.3ds";
    EXPECT_EQ(RunBuildRequest(request, feedback).build.outcome, BuildOutcome::NoTunnels);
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
