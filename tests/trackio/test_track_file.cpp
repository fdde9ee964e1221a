// Layout and round trips of the track file writer and reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TrackFixtures.h"
#include "trackio/TrackFile.h"

namespace ostravel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FindTag;
using testing::GetInt32;
using testing::PutInt32;
using testing::RichTrack;

// Encoding writes chunk sizes and child counts back into its model. Taking a copy lets a test pass
// a temporary and leaves the caller's model alone; tests that check those sizes call
// EncodeTrackFile directly.
Bytes Encode(TrackModel m) { return EncodeTrackFile(m); }

// A failed read is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a function
// that returns a value. The test therefore goes on with whatever the model holds.
TrackModel Decode(const Bytes& bytes) {
    TrackModel m;
    const Status read = DecodeTrackFile(m, bytes);
    EXPECT_TRUE(read.ok) << read.reason;
    return m;
}

// The sizes nest: a chunk's size leaves out its own 8 bytes of tag and size but includes its
// children in full. SUPP has 36 bytes of its own plus five children of 8 + 40, giving 276. KVRD
// has 24 plus TRCK 485, SCEN 96 and ENVC 52, giving 657, and its own 8 bytes make the file 665.
TEST(TrackFileLayout, ClearedModelIs665BytesWithTheFixedSizes) {
    TrackModel m;
    // Text left in the model would lengthen INFO beyond 24, so the sizes below also show that
    // clearing removed it.
    m.infoText = "leftover";
    ClearTrackModel(m);
    const Bytes b = EncodeTrackFile(m);
    ASSERT_EQ(b.size(), 665u);
    const struct {
        const char* tag;
        // A pointer to member lets one table row name both the tag in the file and the matching
        // record in the model, so the loop can check that the two agree.
        ChunkInfo TrackModel::*info;
        std::int32_t size;
        std::int32_t childCount;
    } cases[] = {{"KVRD", &TrackModel::header, 657, 3}, {"TRCK", &TrackModel::trck, 477, 4},
                 {"INFO", &TrackModel::info, 24, 0},    {"BEZR", &TrackModel::bezr, 40, 0},
                 {"SEGM", &TrackModel::segm, 41, 0},    {"SUPP", &TrackModel::supp, 276, 5},
                 {"FUND", &TrackModel::fund, 40, 0},    {"RASC", &TrackModel::rasc, 40, 0},
                 {"FREN", &TrackModel::fren, 40, 0},    {"TUBE", &TrackModel::tube, 40, 0},
                 {"CATW", &TrackModel::catw, 40, 0},    {"SCEN", &TrackModel::scen, 88, 1},
                 {"SCOB", &TrackModel::scob, 40, 0},    {"ENVC", &TrackModel::envc, 44, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ((m.*c.info).size, c.size);
        EXPECT_EQ((m.*c.info).childCount, c.childCount);
        const std::size_t at = FindTag(b, c.tag);
        EXPECT_EQ(GetInt32(b, at + 4), c.size);
    }
    // The size 0x291 is 657, the version bytes sit at offset 8, and the child count 3 is the last
    // field, at offset 28. Other tests patch the count at that offset.
    const Bytes first32 = {'K', 'V', 'R', 'D', 0, 0, 2, 0x91, 1, 3, 0, 0, 0, 0, 0, 0,
                           0,   0,   0,   0,   0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 3};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 32), first32);
    EXPECT_EQ(FindTag(b, "ENVC") + 8 + 44, b.size());
}

// SEGM is 41 fixed bytes plus 33 common bytes for each of 6 segments, 239 in all; the other 260
// belong to the type-specific blocks. CATW entries take 28 bytes plus their extra bytes, 38 and
// 28. TERA is 81 plus 6 floats of 4 bytes, 105, and ENVC is 44 plus the 3 letters of its first
// text.
TEST(TrackFileLayout, RichTrackChunkSizes) {
    TrackModel m = RichTrack();
    const Bytes b = EncodeTrackFile(m);
    EXPECT_EQ(m.segm.size, 499);  // one segment each of types 0, 1, 2, 3, 4 and 7
    EXPECT_EQ(m.rasc.size, 120);  // entries of 3 and 0 points
    EXPECT_EQ(m.catw.size, 40 + 38 + 28);
    EXPECT_EQ(m.tera.size, 105);  // 3 x 2 grid, empty texts
    EXPECT_EQ(m.envc.size, 47);   // texts of 3 and 0 characters
    EXPECT_EQ(m.header.childCount, 4);
    EXPECT_EQ(b.size(), 8u + static_cast<std::size_t>(m.header.size));
    // Each chunk occupies 8 + size bytes: the next sibling starts right after.
    EXPECT_EQ(FindTag(b, "INFO") + 8 + static_cast<std::size_t>(m.info.size), FindTag(b, "BEZR"));
    EXPECT_EQ(FindTag(b, "TRCK") + 8 + static_cast<std::size_t>(m.trck.size), FindTag(b, "SCEN"));
    EXPECT_EQ(FindTag(b, "SCEN") + 8 + static_cast<std::size_t>(m.scen.size), FindTag(b, "TERA"));
    EXPECT_EQ(FindTag(b, "TERA") + 8 + static_cast<std::size_t>(m.tera.size), FindTag(b, "ENVC"));
    // Grid values row by row: (0,0), (1,0), (2,0), (0,1), ...
    const std::size_t grid = FindTag(b, "TERA") + 8 + 61;
    EXPECT_EQ(GetInt32(b, grid + 4 * 3), 0x41200000);  // 10.0f at (0,1)
}

// Comparing models finds fields that were lost, and comparing bytes finds values that were stored
// differently. The second decode and encode show that the output is stable.
TEST(TrackFileRoundTrip, RichTrackIsByteIdenticalAndKeepsEveryField) {
    TrackModel original = RichTrack();
    const Bytes first = EncodeTrackFile(original);
    TrackModel read = Decode(first);
    EXPECT_TRUE(SameTrackModel(read, original));
    EXPECT_EQ(read.trckEntries[0].name, "Sch\xF6n\x80\xFF");
    const Bytes second = EncodeTrackFile(read);
    EXPECT_EQ(second, first);
    TrackModel again = Decode(second);
    EXPECT_EQ(EncodeTrackFile(again), first);
}

TEST(TrackFileRoundTrip, LowerCaseTagsAreReadAndWrittenUpperCase) {
    const Bytes upper = Encode(RichTrack());
    Bytes lower = upper;
    for (const char* tag : {"KVRD", "TRCK", "INFO", "BEZR", "SEGM", "SUPP", "FUND", "RASC", "FREN", "TUBE", "CATW",
                            "SCEN", "SCOB", "TERA", "ENVC"}) {
        const std::size_t at = FindTag(lower, tag);
        // Setting bit 0x20 turns an upper case ASCII letter into lower case, such as K, 0x4B, into
        // k, 0x6B. Only the first match of each tag changes, so the letters CATW among the extra
        // bytes of the CATW entry stay as they are and must come back untouched.
        for (std::size_t i = 0; i < 4; ++i) lower[at + i] = static_cast<std::uint8_t>(lower[at + i] | 0x20);
    }
    TrackModel m = Decode(lower);
    EXPECT_EQ(EncodeTrackFile(m), upper);
}

TEST(TrackFileRoundTrip, VersionIsReadAsStoredAndWrittenAs13) {
    Bytes b = Encode(TrackModel{});
    // Offset 9 is the second version byte, after the 4-byte tag, the 4-byte size and the first
    // version byte.
    b[9] = 2;
    TrackModel m = Decode(b);
    EXPECT_EQ(m.versionBytes, (std::array<std::uint8_t, 4>{1, 2, 0, 0}));
    const Bytes out = EncodeTrackFile(m);
    EXPECT_EQ(out[8], 1);
    EXPECT_EQ(out[9], 3);
}

TEST(TrackFileRoundTrip, HeaderWithoutChildrenGivesAnEmptyModel) {
    Bytes b = Encode(RichTrack());
    // Only the child count changes; the header's size and all the chunk bytes stay in the file.
    // The reader is expected to go by the count and ignore what follows.
    PutInt32(b, 28, 0);
    // The target starts out full, so the checks below fail if decoding leaves old contents behind.
    TrackModel m = RichTrack();
    const Status read = DecodeTrackFile(m, b);
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(m.nodeCount, 0);
    EXPECT_TRUE(m.nodes.empty());
    EXPECT_FALSE(m.terrainPresent);
    EXPECT_TRUE(m.envcText1.empty());
}

TEST(TrackFileRoundTrip, TerrainIsWrittenOnlyWhenItWasRead) {
    TrackModel withTerrain = RichTrack();
    TrackModel without = RichTrack();
    without.terrainPresent = false;
    const Bytes a = EncodeTrackFile(withTerrain);
    const Bytes b = EncodeTrackFile(without);
    // Offset 28 is KVRD's child count. TERA is the optional child, which makes it 4 with terrain
    // and 3 without.
    EXPECT_EQ(GetInt32(a, 28), 4);
    EXPECT_EQ(GetInt32(b, 28), 3);
    EXPECT_LT(FindTag(a, "SCOB"), FindTag(a, "TERA"));
    EXPECT_LT(FindTag(a, "TERA"), FindTag(a, "ENVC"));
    const std::string_view tera = "TERA";
    EXPECT_EQ(std::search(b.begin(), b.end(), tera.begin(), tera.end()), b.end());
    EXPECT_FALSE(Decode(b).terrainPresent);
    // A terrain with no columns is still written, with an empty grid.
    TrackModel empty;
    empty.terrainPresent = true;
    const Bytes c = EncodeTrackFile(empty);
    // 61 bytes before the grid and 20 after it make 81 when the grid is empty.
    EXPECT_EQ(empty.tera.size, 81);
    EXPECT_TRUE(Decode(c).terrainPresent);
}

// Builds a file image, changes bytes at a record's offset, reads it, and
// checks what the reader took and what the writer gives back.
TEST(TrackFileFields, FileEncodingsAreReadAndNormalised) {
    struct Case {
        const char* name;
        TrackModel model;
        const char* tag;
        std::size_t offset;  // from the chunk's tag
        Bytes stored;
        Bytes written;
        std::function<void(const TrackModel&)> check;
    };
    // Each model holds one record, so the record's offset in the file is fixed and the rows below
    // can address its bytes directly. The vector and its separate count are set together.
    TrackModel oneSegment;
    oneSegment.segments.resize(1);
    oneSegment.segmentCount = 1;
    TrackModel typeOne = oneSegment;
    typeOne.segments[0].segmentType = 1;
    // A value other than the default 0 shows that the block was really read even though its stored
    // length is patched to 0.
    typeOne.segments[0].t1Float1 = 2.0f;
    TrackModel oneNode;
    oneNode.nodes.resize(1);
    oneNode.nodeCount = 1;
    TrackModel oneFund;
    oneFund.fundEntries.resize(1);
    oneFund.fundCount = 1;
    TrackModel oneTube;
    oneTube.tubeEntries.resize(1);
    oneTube.tubeCount = 1;
    TrackModel nameless;
    nameless.trckEntries.resize(1);
    nameless.trckEntryCount = 1;

    // In each offset, 8 skips the tag and size, the next number leads to the first record, and the
    // last one, where present, to the field inside it. For BEZR that is 20, then 40 bytes for the
    // node's ten floats, then the flags. Any nonzero flag byte reads as true and is written as
    // 0xFF.
    const Case cases[] = {
        // Segment colour1: first byte ignored, then blue, green, red.
        {"colour", oneSegment, "SEGM", 8 + 21 + 5, {0x7F, 0x10, 0x20, 0x30}, {0x00, 0x10, 0x20, 0x30},
         [](const TrackModel& m) { EXPECT_EQ(m.segments[0].colour1, 0x102030); }},  // red 0x30, green 0x20, blue 0x10
        // Node flags in file order nodeFlag1, nodeFlag2, rollFlag.
        {"node flags", oneNode, "BEZR", 8 + 20 + 40, {0x00, 0x01, 0x00}, {0x00, 0xFF, 0x00},
         [](const TrackModel& m) {
             EXPECT_FALSE(m.nodes[0].nodeFlag1);
             EXPECT_TRUE(m.nodes[0].nodeFlag2);
             EXPECT_FALSE(m.nodes[0].rollFlag);
         }},
        {"fund flags", oneFund, "FUND", 8 + 20, {0x02}, {0xFF}, [](const TrackModel& m) { EXPECT_TRUE(m.fundEntries[0].flag1); }},
        // A type-1 block length of 0 is still a 126-byte block.
        {"type-1 length", typeOne, "SEGM", 8 + 21 + 33, {0, 0, 0, 0}, {0, 0, 0, 126},
         [](const TrackModel& m) { EXPECT_EQ(m.segments[0].t1Float1, 2.0f); }},
        // TUBE holds int1, int3, int2.
        {"tube order", oneTube, "TUBE", 8 + 20, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3},
         {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}, [](const TrackModel& m) {
             EXPECT_EQ(m.tubeEntries[0].int2, 3);
             EXPECT_EQ(m.tubeEntries[0].int3, 2);
         }},
        // A TRCK entry name length of -1 is an empty name, written as 0.
        {"trck name", nameless, "TRCK", 8 + 12 + 8, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0},
         [](const TrackModel& m) { EXPECT_TRUE(m.trckEntries[0].name.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackModel m = c.model;
        Bytes b = EncodeTrackFile(m);
        const std::size_t at = FindTag(b, c.tag) + c.offset;
        // The stored bytes replace the same number of bytes, so nothing moves. The offset is used
        // again on the new output, which works because these cases keep the file's length, as the
        // last check confirms.
        std::copy(c.stored.begin(), c.stored.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        TrackModel read = Decode(b);
        Bytes out = EncodeTrackFile(read);
        EXPECT_TRUE(std::equal(c.written.begin(), c.written.end(), out.begin() + static_cast<std::ptrdiff_t>(at)));
        c.check(read);
        EXPECT_EQ(out.size(), b.size());
    }
}

TEST(TrackFileFields, ColourHighBitsAreNotWritten) {
    TrackModel m;
    // The value -1 has all 32 bits set, so the field would read FF FF FF FF if the top byte were
    // kept.
    m.trackColours[0] = -1;
    const Bytes b = EncodeTrackFile(m);
    // With no TRCK entries, the first colour follows directly after the 12 bytes at the start of
    // the body. An entry in the model would push it further back.
    const std::size_t at = FindTag(b, "TRCK") + 8 + 12;
    EXPECT_EQ(GetInt32(b, at), 0x00FFFFFF);
}

TEST(TrackFileFields, UnknownSegmentTypeKeepsOnlyTheCommonPart) {
    TrackModel m;
    TrackSegment s;
    s.segmentType = 9;
    s.tunnel = true;
    // This value belongs to type 1. Type 9 has no block to hold it, so the segment takes only its
    // 33 common bytes and the value reads back as 0.
    s.t1Float1 = 5;
    m.segments = {s};
    m.segmentCount = 1;
    TrackModel read = Decode(EncodeTrackFile(m));
    EXPECT_EQ(m.segm.size, 41 + 33);
    EXPECT_TRUE(read.segments[0].tunnel);
    EXPECT_EQ(read.segments[0].t1Float1, 0.0f);
}

TEST(TrackFileFields, PlacedSceneryObjectIs103Bytes) {
    TrackModel m;
    // Encoding the empty model first fills in scob.size, which is the base for the growth checked
    // below.
    const Bytes before = EncodeTrackFile(m);
    const std::int32_t scobBefore = m.scob.size;
    SceneryObject o;
    o.fileName = "Tunnel.3ds";
    o.name = "dummy";
    o.m11 = o.m22 = o.m33 = 1;
    m.sceneryObjects.push_back(o);
    m.sceneryObjectCount = 1;
    const Bytes b = EncodeTrackFile(m);
    EXPECT_EQ(m.scob.size, scobBefore + 103);
    // The object's name comes before its file name, each behind a 4-byte length. That is 9 + 14 =
    // 23 bytes; 15 floats add 60 and the closing zeros 20, for 103.
    Bytes expected = {0, 0, 0, 5, 'd', 'u', 'm', 'm', 'y', 0, 0, 0, 10, 'T', 'u', 'n', 'n', 'e', 'l', '.', '3', 'd', 's'};
    for (int i = 0; i < 15; ++i) {
        // With four values to a row, m11, m22 and m33 fall at positions 0, 5 and 10. The sequence
        // stops after 15 values, and 1.0f is stored as 3F 80 00 00.
        const bool one = i == 0 || i == 5 || i == 10;
        const Bytes v = one ? Bytes{0x3F, 0x80, 0, 0} : Bytes{0, 0, 0, 0};
        expected.insert(expected.end(), v.begin(), v.end());
    }
    expected.insert(expected.end(), 20, 0);
    ASSERT_EQ(expected.size(), 103u);
    const std::size_t at = FindTag(b, "SCOB") + 8 + 20;
    EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 103)),
              expected);
    EXPECT_EQ(b.size(), before.size() + 103);
}

TEST(TrackFileFields, NegativePointCountHasNoPointsAndIsWrittenAsZero) {
    TrackModel m;
    m.rascEntries.resize(1);
    m.rascCount = 1;
    Bytes b = EncodeTrackFile(m);
    // The count is the first field of the entry, 20 bytes into the RASC body. The file has no
    // point data behind it, so the equal sizes at the end show that a count of -4 took nothing
    // from the bytes that follow.
    PutInt32(b, FindTag(b, "RASC") + 8 + 20, -4);
    TrackModel read = Decode(b);
    EXPECT_TRUE(read.rascEntries[0].points.empty());
    const Bytes out = EncodeTrackFile(read);
    EXPECT_EQ(GetInt32(out, FindTag(out, "RASC") + 8 + 20), 0);
    EXPECT_EQ(out.size(), b.size());
}

// Inserts a chunk at `at` and grows the header's size and, when parentTag is
// not 0, the size of the chunk whose tag is there.
Bytes WithUnknownChunk(Bytes b, const Bytes& chunk, std::size_t at, std::size_t parentTag) {
    // Since parentTag is used after the insertion, the parent's tag must lie before `at` or its
    // offset would be stale. Offset 0 is KVRD itself, whose size already grows below, so it must
    // not be counted twice. Child counts are left to the caller.
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    PutInt32(b, 4, GetInt32(b, 4) + static_cast<std::int32_t>(chunk.size()));
    if (parentTag != 0) PutInt32(b, parentTag + 4, GetInt32(b, parentTag + 4) + static_cast<std::int32_t>(chunk.size()));
    return b;
}

TEST(TrackFileUnknownChunks, KeptWithTheirChildrenAndWrittenUnderTheirParent) {
    TrackModel model = RichTrack();
    const Bytes plain = EncodeTrackFile(model);
    // XTRA: tag, size, 4 own bytes, then its child XSUB (2 body bytes) and a
    // BEZR-tagged chunk with no body, all inside XTRA's size.
    const Bytes xtra = {'X', 'T', 'R', 'A', 0, 0, 0, 22, 1, 2, 3, 4, 'X', 'S', 'U', 'B', 0, 0, 0, 2, 9, 9,
                        'B', 'E', 'Z', 'R', 0, 0, 0, 0};
    ASSERT_EQ(xtra.size(), 30u);
    // The chunk goes between INFO and the real BEZR. Its size 22 covers 4 own bytes, 10 for XSUB
    // and 8 for the empty BEZR, and with its own tag and size both TRCK and KVRD grow by 30.
    Bytes b = WithUnknownChunk(plain, xtra, FindTag(plain, "BEZR"), FindTag(plain, "TRCK"));
    // TRCK's child count is the last field of its own body, right before INFO.
    PutInt32(b, FindTag(plain, "INFO") - 4, 5);

    // The nested BEZR has no nodes and comes first in the file, so a reader that looked inside
    // XTRA for known tags could pick it up. Keeping the chunk as one run of bytes leaves the node
    // count at 6.
    TrackModel read = Decode(b);
    ASSERT_EQ(read.unknownChunks.size(), 1u);
    EXPECT_EQ(read.unknownChunks[0].parent, ChunkKind::TRCK);
    EXPECT_EQ(read.unknownChunks[0].bytes, xtra);
    EXPECT_EQ(read.nodeCount, 6);  // the real BEZR after it

    const Bytes out = EncodeTrackFile(read);
    EXPECT_EQ(read.trck.childCount, 5);
    EXPECT_EQ(read.trck.size, model.trck.size + static_cast<std::int32_t>(xtra.size()));
    EXPECT_EQ(read.header.size, model.header.size + static_cast<std::int32_t>(xtra.size()));
    ASSERT_EQ(out.size(), plain.size() + xtra.size());
    // Written after TRCK's fixed children, right before SCEN.
    const std::size_t scen = FindTag(out, "SCEN");
    EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(scen - xtra.size()),
                    out.begin() + static_cast<std::ptrdiff_t>(scen)),
              xtra);
    // The first output differs from the input because XTRA has moved behind the fixed children.
    // From then on its place is settled, so another round trip must reproduce the same bytes.
    TrackModel again = Decode(out);
    EXPECT_TRUE(SameTrackModel(again, read));
    EXPECT_EQ(EncodeTrackFile(again), out);
}

TEST(TrackFileUnknownChunks, EnvcUnderTrckKeepsItsUnknownChildAtItsFixedPlace) {
    // Hand-made file: KVRD(1) > TRCK(1) > ENVC(1) > ABCD.
    TrackModel m;
    m.envcText1 = "abc";
    const Bytes full = EncodeTrackFile(m);
    const std::size_t envcAt = FindTag(full, "ENVC");
    // ENVC is the last chunk, so the copy runs from its tag to the end of the file, and its child
    // count is the final 4 bytes.
    Bytes envc(full.begin() + static_cast<std::ptrdiff_t>(envcAt), full.end());
    PutInt32(envc, envc.size() - 4, 1);
    const Bytes abcd = {'A', 'B', 'C', 'D', 0, 0, 0, 1, 7};
    envc.insert(envc.end(), abcd.begin(), abcd.end());
    // Cutting at INFO keeps the KVRD header and TRCK's own fields, whose last 4 bytes are the
    // child count. Both counts become 1, while the sizes keep the values of the full file; the
    // read is still expected to succeed by following the counts.
    Bytes b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(FindTag(full, "INFO")));
    PutInt32(b, 28, 1);
    PutInt32(b, b.size() - 4, 1);
    b.insert(b.end(), envc.begin(), envc.end());

    TrackModel read = Decode(b);
    EXPECT_EQ(read.envcText1, "abc");
    ASSERT_EQ(read.unknownChunks.size(), 1u);
    EXPECT_EQ(read.unknownChunks[0].parent, ChunkKind::ENVC);
    const Bytes out = EncodeTrackFile(read);
    EXPECT_EQ(read.envc.childCount, 1);
    // The 44 fixed bytes grow by the 3 letters of the text and the 9 bytes of ABCD, its tag and
    // size included.
    EXPECT_EQ(read.envc.size, 44 + 3 + 9);
    // The input had no INFO, BEZR, SEGM or SUPP, but the writer puts out all four, and ENVC no
    // longer counts as a child of TRCK.
    EXPECT_EQ(read.trck.childCount, 4);
    // ENVC is the last child of KVRD, its unknown child right after it.
    EXPECT_EQ(Bytes(out.end() - 9, out.end()), abcd);
    EXPECT_EQ(out.size(), FindTag(out, "ENVC") + 8 + static_cast<std::size_t>(read.envc.size));
    EXPECT_TRUE(SameTrackModel(Decode(out), read));
}

}  // namespace
}  // namespace ostravel
