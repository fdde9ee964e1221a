// Files the reader must refuse cleanly, and files cut short anywhere.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TrackFixtures.h"
#include "trackio/TrackFile.h"

namespace ostravel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FindTag;
using testing::GetInt32;
using testing::PutInt32;

// A track with one record in every list, so each count can be corrupted.
TrackModel OneOfEach() {
    // The list and its separate count field are set together here, because a count that disagrees
    // with its list makes CheckTrackModel refuse the model and changes what the encoder writes.
    TrackModel m = testing::RichTrack();
    m.sceneryObjects.resize(1);
    m.sceneryObjectCount = 1;
    m.catwEntries.resize(1);
    m.catwCount = 1;
    m.terrainText1 = "t";
    return m;
}

// One way to spoil a good file. The function edits its own copy of the bytes in place and may also
// change their length, as the cases that cut the file short do.
struct Malformed {
    const char* name;
    std::function<void(Bytes&)> corrupt;
    const char* reason;  // part of the failure reason
};

TEST(TrackFileMalformed, InvalidFilesAreRefusedWithAReason) {
    TrackModel base = OneOfEach();
    const Bytes good = EncodeTrackFile(base);
    // Offsets count from the first byte of the tag, so 8 is the first byte after the four-byte tag
    // and the four-byte size. They are looked up in the unspoiled file, which has to stay alive
    // and unchanged while the cases run, since some of them call this lambda late.
    auto at = [&](const char* tag, std::size_t offset) { return FindTag(good, tag) + offset; };
    // The offset and value are captured by copy because the returned function runs long after
    // these parameters are gone.
    auto set = [](std::size_t offset, std::int32_t v) { return [=](Bytes& b) { PutInt32(b, offset, v); }; };
    // Kept in a variable because the check after the loop needs the same offset to build the full
    // expected message.
    const std::size_t bezrCount = at("BEZR", 24);
    // For the chunks set at offset 24, that is the record count and the first record starts at 28.
    // An offset such as 28 + 24 in CATW is therefore the extra length, 24 bytes into the first
    // record. SEGM has its count at 8 and TRCK at 12. Byte 28 of the file is the header's own
    // child count. Each reason is matched as a substring, but its opening words also decide the
    // expected failure kind below.
    const Malformed cases[] = {
        {"first tag", [](Bytes& b) { b[0] = 'X'; }, "first tag is not KVRD"},
        {"empty file", [](Bytes& b) { b.clear(); }, "truncated in KVRD at byte 0"},
        {"negative header children", set(28, -1), "negative child count in KVRD at byte 28"},
        {"header children too many", set(28, 1000000), "child count too large in KVRD"},
        {"negative node count", set(bezrCount, -1), "negative node count in BEZR at byte "},
        {"node count too large", set(bezrCount, 0x7FFFFFFF), "node count too large in BEZR"},
        {"negative entry count", set(at("TRCK", 12), -2), "negative entry count in TRCK"},
        {"negative segment count", set(at("SEGM", 8), -1), "negative segment count in SEGM"},
        {"segment count too large", set(at("SEGM", 8), 1 << 20), "segment count too large in SEGM"},
        {"negative FUND count", set(at("FUND", 24), -1), "negative record count in FUND"},
        {"RASC count too large", set(at("RASC", 24), 0x40000000), "record count too large in RASC"},
        {"RASC point count too large", set(at("RASC", 28), 0x10000000), "point count too large in RASC"},
        {"negative FREN count", set(at("FREN", 24), -7), "negative record count in FREN"},
        {"TUBE count too large", set(at("TUBE", 24), 1000), "record count too large in TUBE"},
        {"negative CATW count", set(at("CATW", 24), -1), "negative record count in CATW"},
        {"negative extra length", set(at("CATW", 28 + 24), -1), "negative extra length in CATW"},
        {"extra length too large", set(at("CATW", 28 + 24), 0x7FFFFFF0), "extra length too large in CATW"},
        {"negative SCEN count", set(at("SCEN", 24), -1), "negative record count in SCEN"},
        {"SCOB count too large", set(at("SCOB", 24), 0x01000000), "object count too large in SCOB"},
        {"negative name length", set(at("SCOB", 28), -1), "negative name length in SCOB"},
        {"name length too large", set(at("SCOB", 28), 0x7FFFFFFF), "truncated in SCOB"},
        {"negative terrain columns", set(at("TERA", 8), -3), "negative terrain dimension in TERA"},
        {"terrain too large", [&](Bytes& b) { PutInt32(b, at("TERA", 8), 0x7FFFFFFF), PutInt32(b, at("TERA", 12), 0x7FFFFFFF); },
         "terrain grid too large in TERA"},
        {"negative terrain text", set(at("TERA", 24), -1), "negative text length in TERA"},
        {"negative child count", set(at("INFO", 8 + 20 + 12), -1), "negative child count in INFO"},
        {"file ends before the walk", [&](Bytes& b) { b.resize(FindTag(good, "ENVC")); }, "file ends before its chunks do"},
        {"walk expects one chunk more", set(28, 5), "file ends before its chunks do in ENVC"},
        {"unknown chunk with negative size",
         [](Bytes& b) {
             // Cutting to 32 bytes leaves just the file header, whose last field is the child
             // count at byte 28. With that count set to 1, the appended chunk is the only child.
             // It starts at byte 32, so its size field is at 36, the offset the expected reason
             // names.
             b.resize(32);
             PutInt32(b, 28, 1);
             // Four 0xFF bytes read as a signed big-endian integer give -1.
             const Bytes chunk = {'Q', 'Q', 'Q', 'Q', 0xFF, 0xFF, 0xFF, 0xFF};
             b.insert(b.end(), chunk.begin(), chunk.end());
         },
         "negative chunk size in QQQQ at byte 36"},
        {"unknown chunk past the end",
         [](Bytes& b) {
             b.resize(32);
             PutInt32(b, 28, 1);
             // The size field promises 9 bytes but 8 follow, so the chunk runs past the end by a
             // single byte, the tightest case of this failure.
             const Bytes chunk = {'Q', 'Q', 'Q', 'Q', 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8};
             b.insert(b.end(), chunk.begin(), chunk.end());
         },
         "chunk runs past the end in QQQQ"},
        {"text past the end", set(at("INFO", 24), 100000), "truncated in INFO"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a fresh copy, so no damage carries over into the next one.
        Bytes b = good;
        c.corrupt(b);
        TrackModel m;
        const Status read = DecodeTrackFile(m, b);
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
        EXPECT_FALSE(read.reason.empty());
        // A user hears whether the file is no track, contradicts itself or
        // ends before what it promises: every count or size too large for
        // the bytes that follow is one that ends early.
        const std::string reason = c.reason;
        // The kind is derived from the expected text, so a new case must quote its reason from the
        // start. "negative node count in BEZR" gives Damaged, while "node count too large in BEZR"
        // gives EndsEarly, and so does any wording that matches neither prefix. An empty file
        // counts as ending early, not as the wrong kind.
        const FailureKind kind = reason.starts_with("first tag") ? FailureKind::WrongKind
                                 : reason.starts_with("negative") ? FailureKind::Damaged
                                                                  : FailureKind::EndsEarly;
        EXPECT_EQ(read.kind, kind) << read.reason;
    }
    // The offsets named are file offsets.
    Bytes b = good;
    PutInt32(b, bezrCount, -1);
    TrackModel m;
    const Status read = DecodeTrackFile(m, b);
    EXPECT_FALSE(read.ok);
    // Compared whole, unlike in the loop, so that the byte offset in the message is checked as
    // well.
    EXPECT_EQ(read.reason, "negative node count in BEZR at byte " + std::to_string(bezrCount));
}

TEST(TrackFileMalformed, EveryPrefixOfAGoodFileIsReadWithoutHarm) {
    TrackModel rich = testing::RichTrack();
    // Gives the cuts an unknown chunk to fall into as well: tag, a size of 3, then three bytes.
    rich.unknownChunks.push_back({ChunkKind::SUPP, {'Z', 'Z', 'Z', 'Z', 0, 0, 0, 3, 1, 2, 3}});
    const Bytes good = EncodeTrackFile(rich);
    std::size_t accepted = 0;
    // The bounds take in both the empty file and the complete one; the latter is the one accepted
    // read expected below.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        TrackModel m;
        if (DecodeTrackFile(m, cut)) ++accepted;
    }
    // Only the whole file reads: every chunk the walk expects is missing
    // from a shorter one.
    EXPECT_EQ(accepted, 1u);
}

TEST(TrackFileMalformed, BytesAfterTheLastChunkAreIgnored) {
    TrackModel m;
    Bytes b = EncodeTrackFile(m);
    // The reader stops once the announced children are read, so the length of the file alone does
    // not make it fail.
    b.insert(b.end(), {1, 2, 3});
    EXPECT_TRUE(DecodeTrackFile(m, b));
}

TEST(TrackFileWriteChecks, ModelsThatWouldGiveACorruptFileAreRefused) {
    struct Case {
        const char* name;
        std::function<void(TrackModel&)> change;
        const char* reason;
    };
    // Each change breaks one thing in a model that is otherwise consistent. The fixture has two
    // scenery objects, so a count of 3 is one too many; 10 extra bytes, so a length of 11 is; and
    // 3 x 2 terrain cells, so dropping one leaves 5 of 6. The two gigantic cases are left out of
    // the encoding step below by their values, and another one of that size would need the same
    // exclusion.
    const Case cases[] = {
        {"gigantic node count", [](TrackModel& m) { m.nodeCount = 0x7FFFFFFF; }, "too large"},
        {"gigantic terrain", [](TrackModel& m) { m.terrainColumns = m.terrainRows = 1 << 20; }, "too large"},
        {"count beyond list", [](TrackModel& m) { m.sceneryObjectCount = 3; }, "scenery object count"},
        {"negative count", [](TrackModel& m) { m.fundCount = -1; }, "FUND count"},
        {"extra length", [](TrackModel& m) { m.catwEntries[0].extraLength = 11; }, "CATW extra length"},
        {"terrain grid", [](TrackModel& m) { m.terrainGrid.pop_back(); }, "terrain size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackModel m = testing::RichTrack();
        // Shows that the fixture passes before the change, so the refusal that follows comes from
        // the change alone.
        EXPECT_TRUE(CheckTrackModel(m).ok);
        c.change(m);
        const Status r = CheckTrackModel(m);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        // The encoder still agrees with its own sizes for the inconsistent
        // models it can hold in memory.
        if (m.nodeCount != 0x7FFFFFFF && m.terrainColumns != (1 << 20)) {
            const Bytes b = EncodeTrackFile(m);
            // The header's size field leaves out its own tag and size, hence the 8 bytes. It is
            // read after encoding, as the encoder stores the sizes it worked out in the model.
            EXPECT_EQ(b.size(), 8u + static_cast<std::size_t>(m.header.size));
        }
    }
}

// The encoder's tolerance of models it would refuse to write: the file it
// builds is still valid, with a zero record for every record a count
// announces beyond its list and nothing for a negative count.
TEST(TrackFileWriteChecks, CountsBeyondTheirListsAreWrittenAsZeroRecords) {
    struct Case {
        const char* name;
        std::function<void(TrackModel&)> change;
        // Receives the model decoded from the written file, not the changed one.
        std::function<void(const TrackModel&)> check;
    };
    const Case cases[] = {
        {"segments",
         [](TrackModel& m) {
             // One real segment against a count of 3 makes the encoder add two zero records, which
             // read back as type 0 without a tunnel.
             m.segments.resize(1);
             m.segments[0].segmentType = 1;
             m.segmentCount = 3;
         },
         [](const TrackModel& m) {
             // A failed ASSERT returns from this lambda only. That is enough to keep the indexing
             // below within the list, and the loop still goes on to its last check.
             ASSERT_EQ(m.segments.size(), 3u);
             EXPECT_EQ(m.segments[0].segmentType, 1);
             EXPECT_EQ(m.segments[2].segmentType, 0);
             EXPECT_FALSE(m.segments[2].tunnel);
         }},
        {"trck entries", [](TrackModel& m) { m.trckEntries.clear(), m.trckEntryCount = 2; },
         [](const TrackModel& m) {
             ASSERT_EQ(m.trckEntries.size(), 2u);
             EXPECT_EQ(m.trckEntries[1].name, "");
         }},
        {"rasc points",
         [](TrackModel& m) { m.rascEntries[0].pointCount = 5; },
         [](const TrackModel& m) {
             // The entry has 3 real points, so index 2 is the last of them and indexes 3 and 4 are
             // padding.
             ASSERT_EQ(m.rascEntries[0].points.size(), 5u);
             EXPECT_EQ(m.rascEntries[0].points[2].intValue, -3);
             EXPECT_EQ(m.rascEntries[0].points[4].floatValue, 0.0f);
         }},
        {"catw extra bytes", [](TrackModel& m) { m.catwEntries[0].extraBytes.resize(3); },
         [](const TrackModel& m) {
             // The length still says 10, so the three bytes kept are followed by seven zeros.
             EXPECT_EQ(m.catwEntries[0].extraBytes, (Bytes{0, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
         }},
        {"negative node count", [](TrackModel& m) { m.nodeCount = -3; },
         [](const TrackModel& m) {
             // The count is written as 0 rather than -3, since the reader would refuse a negative
             // one.
             EXPECT_EQ(m.nodeCount, 0);
             EXPECT_TRUE(m.nodes.empty());
         }},
        {"negative extra length", [](TrackModel& m) { m.catwEntries[0].extraLength = -1; },
         [](const TrackModel& m) { EXPECT_TRUE(m.catwEntries[0].extraBytes.empty()); }},
        {"scenery objects", [](TrackModel& m) { m.sceneryObjectCount = 4; },
         [](const TrackModel& m) {
             ASSERT_EQ(m.sceneryObjects.size(), 4u);
             // Index 1 is the last real object, and its non-ASCII byte must come back unchanged; 2
             // and 3 are padding.
             EXPECT_EQ(m.sceneryObjects[1].fileName, "tree\xE4.3ds");
             EXPECT_EQ(m.sceneryObjects[3].fileName, "");
         }},
        {"terrain grid", [](TrackModel& m) { m.terrainGrid.resize(2); },
         [](const TrackModel& m) {
             // The 3 x 2 grid needs 6 cells: the two kept, then four zeros.
             EXPECT_EQ(m.terrainGrid, (std::vector<float>{0, 1, 0, 0, 0, 0}));
         }},
        {"negative terrain rows", [](TrackModel& m) { m.terrainRows = -2; },
         [](const TrackModel& m) {
             // Only the negative dimension becomes 0; the other one keeps its value.
             EXPECT_EQ(m.terrainColumns, 3);
             EXPECT_EQ(m.terrainRows, 0);
             EXPECT_TRUE(m.terrainGrid.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackModel m = testing::RichTrack();
        c.change(m);
        EXPECT_FALSE(CheckTrackModel(m).ok);
        const Bytes b = EncodeTrackFile(m);
        EXPECT_EQ(b.size(), 8u + static_cast<std::size_t>(m.header.size));
        TrackModel read;
        const Status decoded = DecodeTrackFile(read, b);
        ASSERT_TRUE(decoded) << decoded.reason;
        c.check(read);
        // The decoded model has lists as long as its counts, so writing it again needs no padding
        // and must still give the same bytes.
        EXPECT_EQ(EncodeTrackFile(read), b);
    }
}

// A count far beyond its list is sized from the zero record, not by walking
// the records it announces, so such a model is refused at once.
TEST(TrackFileWriteChecks, GiganticCountsOfEveryListAreRefusedFromTheirSizes) {
    // Only counts and lengths change; the lists stay small, so the test itself needs little
    // memory. For the terrain, 0x7FFFFFFF squared at four bytes a cell comes to just under 2^64,
    // beyond a signed 64-bit integer, so the size cannot be a plain signed product.
    const struct {
        const char* name;
        std::function<void(TrackModel&)> change;
    } cases[] = {
        {"trck entries", [](TrackModel& m) { m.trckEntryCount = 0x7FFFFFFF; }},
        {"segments", [](TrackModel& m) { m.segmentCount = 0x7FFFFFFF; }},
        {"fund", [](TrackModel& m) { m.fundCount = 0x7FFFFFFF; }},
        {"rasc", [](TrackModel& m) { m.rascCount = 0x7FFFFFFF; }},
        {"rasc points", [](TrackModel& m) { m.rascEntries[0].pointCount = 0x7FFFFFFF; }},
        {"fren", [](TrackModel& m) { m.frenCount = 0x7FFFFFFF; }},
        {"tube", [](TrackModel& m) { m.tubeCount = 0x7FFFFFFF; }},
        {"catw", [](TrackModel& m) { m.catwCount = 0x7FFFFFFF; }},
        {"catw extra bytes", [](TrackModel& m) { m.catwEntries[0].extraLength = 0x7FFFFFFF; }},
        {"scen", [](TrackModel& m) { m.scenCount = 0x7FFFFFFF; }},
        {"scenery objects", [](TrackModel& m) { m.sceneryObjectCount = 0x7FFFFFFF; }},
        {"terrain", [](TrackModel& m) { m.terrainColumns = m.terrainRows = 0x7FFFFFFF; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackModel m = testing::RichTrack();
        c.change(m);
        const Status r = CheckTrackModel(m);
        EXPECT_FALSE(r.ok);
        // These models contradict their lists too, yet the reason must be the size. The size check
        // therefore has to come before the comparison of counts with lists, which reports a small
        // excess such as 3 scenery objects by name.
        EXPECT_EQ(r.reason, "the track is too large for a track file");
    }
}

}  // namespace
}  // namespace ostravel
