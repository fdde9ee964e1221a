// The record descriptions: the size counter, the writer and the reader must
// agree on every record kind, and a chunk cut short anywhere in its own body
// must be refused with a reason that names it.

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "TrackFixtures.h"
#include "trackio/CoreChunks.h"
#include "trackio/SceneryChunks.h"
#include "trackio/StructureChunks.h"
#include "trackio/TrackFile.h"

namespace ostravel {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
Bytes Written(const T& record) {
    Bytes bytes;
    ByteWriter w(bytes);
    FileWriter out(w);
    Transfer(out, record);
    return bytes;
}

// What one record of a kind gives: the bytes the writer emits, the count of
// them, and whether the reader takes exactly those bytes back into a record
// that is written the same way again.
struct RecordCheck {
    Bytes written;
    std::int64_t counted = 0;
    std::size_t consumed = 0;
    std::string readFailure;
    bool rewrittenSame = false;
};

template <typename T>
RecordCheck Check(const T& record) {
    RecordCheck r;
    r.written = Written(record);
    r.counted = RecordSize(record);
    ByteCursor c(r.written);
    FileReader in(c);
    T read{};
    Transfer(in, read);
    r.consumed = c.offset();
    if (!c.ok()) r.readFailure = c.reason();
    r.rewrittenSame = Written(read) == r.written;
    return r;
}

TrackSegment SegmentOfType(std::int32_t type) {
    // RichTrack's segments are of types 0, 1, 2, 3, 4, 7 with every field of
    // their own block set; a type the file has no block for keeps them.
    TrackSegment s = testing::RichTrack().segments[1];
    s.segmentType = type;
    s.t2Float1 = 21, s.t2Byte1 = 22, s.t2Flag2 = true;
    s.t3Float3 = 33, s.t3Byte1 = 34, s.t3Flag1 = true;
    s.t4Float7 = 47, s.t4Flag2 = true, s.t4Flag5 = true;
    return s;
}

TEST(TrackRecords, SizeCounterWriterAndReaderAgreeOnEveryRecordKind) {
    const TrackModel rich = testing::RichTrack();
    const struct {
        const char* name;
        std::function<RecordCheck()> check;
        std::int64_t bytes;
    } cases[] = {
        {"trck entry with name", [&] { return Check(rich.trckEntries[0]); }, 28 + 7},
        {"trck entry without name", [&] { return Check(rich.trckEntries[1]); }, 28},
        {"bezier node", [&] { return Check(rich.nodes[3]); }, 60},
        {"segment type 0", [] { return Check(SegmentOfType(0)); }, 33 + 4},
        {"segment type 1", [] { return Check(SegmentOfType(1)); }, 33 + 130},
        {"segment type 2", [] { return Check(SegmentOfType(2)); }, 33 + 40},
        {"segment type 3", [] { return Check(SegmentOfType(3)); }, 33 + 32},
        {"segment type 4", [] { return Check(SegmentOfType(4)); }, 33 + 54},
        {"segment type 5", [] { return Check(SegmentOfType(5)); }, 33},
        {"segment type -1", [] { return Check(SegmentOfType(-1)); }, 33},
        {"fund entry", [&] { return Check(rich.fundEntries[0]); }, 92},
        {"rasc entry with 3 points", [&] { return Check(rich.rascEntries[0]); }, 4 + 3 * 24},
        {"rasc entry without points", [&] { return Check(rich.rascEntries[1]); }, 4},
        {"fren entry", [&] { return Check(rich.frenEntries[0]); }, 28},
        {"tube entry", [&] { return Check(rich.tubeEntries[0]); }, 48},
        {"catw entry with 10 extra bytes", [&] { return Check(rich.catwEntries[0]); }, 28 + 10},
        {"catw entry without extra bytes", [&] { return Check(rich.catwEntries[1]); }, 28},
        {"scen entry", [&] { return Check(rich.scenEntries[0]); }, 64},
        {"scenery object", [&] { return Check(rich.sceneryObjects[0]); }, 88 + 5 + 10},
        {"scenery object without name", [&] { return Check(rich.sceneryObjects[1]); }, 88 + 9},
        {"grid value", [] { return Check(-2.5f); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordCheck r = c.check();
        EXPECT_EQ(r.written.size(), static_cast<std::size_t>(c.bytes));
        EXPECT_EQ(r.counted, c.bytes);
        EXPECT_EQ(r.consumed, r.written.size());
        EXPECT_EQ(r.readFailure, "");
        EXPECT_TRUE(r.rewrittenSame);
    }
}

TEST(TrackRecords, EachTypeBlockStartsWithTheNumberOfItsBytesThatFollow) {
    const struct {
        std::int32_t type;
        std::int32_t length;
    } cases[] = {{0, 0}, {1, 126}, {2, 36}, {3, 28}, {4, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Bytes b = Written(SegmentOfType(c.type));
        ASSERT_GE(b.size(), 37u);
        EXPECT_EQ(testing::GetInt32(b, 33), c.length);
        EXPECT_EQ(b.size(), 37u + static_cast<std::size_t>(c.length));
    }
}

// The fewest bytes a record can take bound the counts the reader accepts
// for the bytes that remain; a zero record is what a count beyond its list
// writes.
TEST(TrackRecords, ZeroAndFewestBytesOfEveryRecordKind) {
    const struct {
        const char* name;
        RecordLayout layout;
        std::int64_t zeroBytes;
        std::int64_t fewestBytes;
    } cases[] = {
        {"TrckEntry", LayoutOf<TrckEntry>(), 28, 28},       {"BezierNode", LayoutOf<BezierNode>(), 60, 60},
        {"TrackSegment", LayoutOf<TrackSegment>(), 37, 33}, {"FundEntry", LayoutOf<FundEntry>(), 92, 92},
        {"RascEntry", LayoutOf<RascEntry>(), 4, 4},         {"RascPoint", LayoutOf<RascPoint>(), 24, 24},
        {"FrenEntry", LayoutOf<FrenEntry>(), 28, 28},       {"TubeEntry", LayoutOf<TubeEntry>(), 48, 48},
        {"CatwEntry", LayoutOf<CatwEntry>(), 28, 28},       {"ScenEntry", LayoutOf<ScenEntry>(), 64, 64},
        {"SceneryObject", LayoutOf<SceneryObject>(), 88, 88}, {"grid value", LayoutOf<float>(), 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.zeroBytes, c.zeroBytes);
        EXPECT_EQ(c.layout.fewestBytes, c.fewestBytes);
    }
}

// Where a chunk's own body ends in a file written from a model: at its first
// child for the chunks that have children, else where the chunk ends.
std::size_t OwnBodyEnd(const Bytes& b, const char* tag, const char* firstChild) {
    if (firstChild) return testing::FindTag(b, firstChild);
    const std::size_t at = testing::FindTag(b, tag);
    return at + 8 + static_cast<std::size_t>(testing::GetInt32(b, at + 4));
}

// A file of the header and one chunk without children: the chunk's own body
// as `model` gives it.
Bytes FileOfOneChunk(TrackModel model, const char* tag, const char* firstChild) {
    const Bytes full = EncodeTrackFile(model);
    const std::size_t at = testing::FindTag(full, tag);
    const std::size_t end = OwnBodyEnd(full, tag, firstChild);
    Bytes b = full;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(end), b.end());
    b.erase(b.begin() + 32, b.begin() + static_cast<std::ptrdiff_t>(at));
    testing::PutInt32(b, 4, static_cast<std::int32_t>(b.size() - 8));
    testing::PutInt32(b, 28, 1);
    testing::PutInt32(b, 32 + 4, static_cast<std::int32_t>(end - at - 8));
    testing::PutInt32(b, b.size() - 4, 0);
    return b;
}

TEST(TrackRecords, AChunkCutShortInsideItsOwnBodyIsRefusedInThatChunk) {
    TrackModel rich = testing::RichTrack();
    const struct {
        const char* name;
        TrackModel model;
        const char* tag;
        const char* firstChild;
    } cases[] = {
        {"trck entries", rich, "TRCK", "INFO"}, {"info text", rich, "INFO", nullptr},
        {"nodes", rich, "BEZR", nullptr},       {"segments of every type", rich, "SEGM", nullptr},
        {"supp", rich, "SUPP", "FUND"},         {"fund", rich, "FUND", nullptr},
        {"rasc points", rich, "RASC", nullptr}, {"fren", rich, "FREN", nullptr},
        {"tube", rich, "TUBE", nullptr},        {"catw extra bytes", rich, "CATW", nullptr},
        {"scen", rich, "SCEN", "SCOB"},         {"scenery objects", rich, "SCOB", nullptr},
        {"terrain", rich, "TERA", nullptr},     {"envc texts", rich, "ENVC", nullptr},
    };
    const std::regex reason("^.+ in ([A-Z]{4}) at byte ([0-9]+)$");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes whole = FileOfOneChunk(c.model, c.tag, c.firstChild);
        TrackModel m;
        const Status decoded = DecodeTrackFile(m, whole);
        ASSERT_TRUE(decoded) << decoded.reason;
        // The header needs room for the 8-byte frame of the one chunk it
        // announces; every cut after that frame falls inside the own body.
        for (std::size_t n = 32 + 8; n < whole.size(); ++n) {
            SCOPED_TRACE(n);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            const Status cutDecoded = DecodeTrackFile(m, cut);
            ASSERT_FALSE(cutDecoded);
            const std::string& why = cutDecoded.reason;
            std::smatch match;
            ASSERT_TRUE(std::regex_match(why, match, reason)) << why;
            EXPECT_EQ(match[1].str(), c.tag) << why;
            const std::size_t at = std::stoul(match[2].str());
            EXPECT_GE(at, 32u + 4);
            EXPECT_LE(at, n) << why;
        }
    }
}

}  // namespace
}  // namespace ostravel
