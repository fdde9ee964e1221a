// ReadTrackFile's path checks and WriteTrackFile's file handling.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TrackFixtures.h"
#include "fileio/AtomicFile.h"
#include "fileio/WholeFile.h"
#include "support/FailWhen.h"
#include "trackio/TrackFile.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs each test in an empty folder under the build directory, named after the test, so Names()
// shows just what the code under test left there. Put writes raw bytes without going through
// WriteTrackFile, which lets a test place damaged or misnamed files.
class TrackFilePaths : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(OSTRAVEL_BINARY_DIR) / "trackio-test-files" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was aborted never reached TearDown, so leftovers are removed before the
        // folder is made again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Put(const std::string& name, const Bytes& bytes) const {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when Put returns. Binary mode keeps Windows from changing newline bytes.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // Directory iteration has no specified order; sorting makes the list comparable with an
        // expected one.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(TrackFilePaths, ReadChecksThePathBeforeTouchingTheModel) {
    TrackModel rich = testing::RichTrack();
    const Bytes good = EncodeTrackFile(rich);
    Put("a.KVTRACK", good);
    // The content is a valid track, so the name alone can cause the refusal.
    Put("b.kvtrack.bak", good);
    Put("c.kvTrack", good);
    fs::create_directory(dir_ / "folder.kvtrack");
    const struct {
        std::string path;
        bool ok;
        FailureKind kind;  // of a failure
    } cases[] = {{"", false, FailureKind::NoFile},
                 {Path("missing.kvtrack"), false, FailureKind::NoFile},
                 {Path("b.kvtrack.bak"), false, FailureKind::WrongKind},
                 {Path("folder.kvtrack"), false, FailureKind::NoFile},  // a folder is no file
                 {Path("a.KVTRACK"), true, FailureKind::Other},
                 {Path("c.kvTrack"), true, FailureKind::Other}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TrackModel m;
        // A marker that must survive a refused path and be replaced by a successful read.
        m.infoText = "previous track";
        const Status read = ReadTrackFile(m, c.path);
        EXPECT_EQ(read.ok, c.ok) << read.reason;
        if (c.ok) {
            EXPECT_TRUE(SameTrackModel(m, rich));
        } else {
            EXPECT_EQ(m.infoText, "previous track");
            EXPECT_FALSE(read.reason.empty());
            EXPECT_EQ(read.kind, c.kind);
        }
    }
}

TEST_F(TrackFilePaths, BadFirstTagLeavesTheModelCleared) {
    // The temporary model lives until the end of this full expression, so the reference stays
    // valid while it is encoded.
    Bytes bad = EncodeTrackFile(*std::make_unique<TrackModel>());
    bad[0] = 'Q';
    Put("bad.kvtrack", bad);
    // Starts from a filled model, because clearing an empty one would not show. Unlike a refused
    // path, a file whose content is refused does not leave the previous track in place.
    TrackModel m = testing::RichTrack();
    const Status read = ReadTrackFile(m, Path("bad.kvtrack"));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, "first tag is not KVRD");
    EXPECT_EQ(read.kind, FailureKind::WrongKind);
    EXPECT_TRUE(SameTrackModel(m, TrackModel{}));
}

TEST_F(TrackFilePaths, WriteAppendsTheExtensionWhenMissing) {
    const struct {
        std::string given;
        // The extension is matched without regard to case and only at the end of the name:
        // "Loop.KVTRACK" stays as it is, while "Loop.kvtrack.bak" ends in .bak and gets .kvtrack
        // added.
        std::string written;
    } cases[] = {{"Loop", "Loop.kvtrack"}, {"Loop.KVTRACK", "Loop.KVTRACK"}, {"Loop.kvtrack.bak", "Loop.kvtrack.bak.kvtrack"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        TrackModel m = testing::RichTrack();
        const Status r = WriteTrackFile(Path(c.given), m);
        ASSERT_TRUE(r.ok) << r.reason;
        Bytes onDisk;
        ASSERT_TRUE(ReadWholeFile(onDisk, Path(c.written)).ok);
        EXPECT_EQ(onDisk, EncodeTrackFile(m));
        TrackModel back;
        EXPECT_TRUE(ReadTrackFile(back, Path(c.written)));
    }
}

TEST_F(TrackFilePaths, FailedWriteLeavesNothingBehind) {
    TrackModel m = testing::RichTrack();
    // Folder missing: refused, nothing created.
    const Status missing = WriteTrackFile(Path("no-such-folder/t.kvtrack"), m);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.reason.empty());
    // Neither the missing folder nor a temporary file may appear.
    EXPECT_TRUE(Names().empty());

    // A failure while replacing an existing file keeps the old bytes and
    // leaves no temporary file.
    const Bytes old = {'o', 'l', 'd'};
    Put("t.kvtrack", old);
    for (FilePoint point : {FilePoint::Create, FilePoint::Write, FilePoint::Flush, FilePoint::Rename}) {
        // The predicate answers true at one step of the replacement, so each round fails there and
        // the earlier steps run normally. The hook is rebuilt for every point.
        testing::FailWhen fault([point](FilePoint p, int, const std::string&) { return p == point; });
        EXPECT_FALSE(WriteTrackFile(Path("t.kvtrack"), m, &fault).ok);
        Bytes onDisk;
        ASSERT_TRUE(ReadWholeFile(onDisk, Path("t.kvtrack")).ok);
        EXPECT_EQ(onDisk, old);
        // Comparing the whole list also catches a leftover temporary file, whatever its name. The
        // next round relies on this clean state too.
        EXPECT_EQ(Names(), std::vector<std::string>{"t.kvtrack"});
    }

    // A model that cannot be written is refused before the file is touched.
    m.nodeCount = 99;
    // No fault hook is passed here, so the refusal has to come from the model itself.
    const Status refused = WriteTrackFile(Path("t.kvtrack"), m);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.reason.find("node count"), std::string::npos);
    Bytes onDisk;
    ASSERT_TRUE(ReadWholeFile(onDisk, Path("t.kvtrack")).ok);
    EXPECT_EQ(onDisk, old);
}

}  // namespace
}  // namespace ostravel
