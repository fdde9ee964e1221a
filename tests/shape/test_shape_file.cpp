/*
 * Checks the shape file format from single values up to whole files on disk. Expected bytes come
 * from images built by hand or by ShapeImage, and rings are compared by their bits so that NaNs
 * count too. Each failing decode or read starts with a filled shape, which shows whether the
 * failure disturbed it. The table of bad images goes through both the decoder and the file reader,
 * which must give the same reason and kind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "shape/IoBuffer.h"
#include "shape/ShapeFile.h"
#include "support/FailWhen.h"
#include "support/ShapeFixtures.h"
#include "support/TempFolder.h"

namespace ostravel {
namespace {

using testing::Bits;
using testing::OddShape;
using testing::ReadBytes;
using testing::RingBits;
using testing::ShapeImage;
using testing::TempFolder;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Shifting out the lowest byte first fixes the order in the image whatever the byte order of the
// host.
void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A file image by hand: tag, count, then the given raw words.
Bytes Image(const char* tag, std::int32_t count, const std::vector<std::uint32_t>& words = {}) {
    // Exactly four characters are copied, so the tag must have at least four.
    Bytes b(tag, tag + 4);
    // The cast keeps the bits of a negative count: -1 is stored as four 0xFF bytes.
    PutU32(b, static_cast<std::uint32_t>(count));
    for (std::uint32_t w : words) PutU32(b, w);
    return b;
}

// The box has four nodes and OddShape three, so a test that starts with one and expects the other
// notices nodes that were kept or appended.
TunnelShape Box() {
    TunnelShape s;
    LoadPreShape(s, kPreShapeBox);
    return s;
}

TEST(IoBuffer, PrimitivesAreLittleEndianAndStopAtTheEnd) {
    IoBuffer buf;
    std::int32_t pos = 0;
    // Only the first four characters of the tag are written, in the case given. With two 4-byte
    // values after it, the position ends at 12.
    ASSERT_TRUE(BufWriteTag(buf, pos, "kvtsXYZ"));
    ASSERT_TRUE(BufWriteInt32(buf, pos, -2));
    ASSERT_TRUE(BufWriteFloat(buf, pos, -1.5f));
    EXPECT_EQ(pos, 12);
    // -2 is 0xFFFFFFFE and -1.5f is 0xBFC00000, each stored lowest byte first.
    EXPECT_EQ(buf.bytes, (Bytes{'k', 'v', 't', 's', 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0xC0, 0xBF}));

    // Writing inside the buffer does not grow it; a bad position writes nothing.
    pos = 4;
    ASSERT_TRUE(BufWriteInt32(buf, pos, 7));
    EXPECT_EQ(buf.bytes.size(), 12u);
    // A 4-byte write at INT32_MAX - 3 would end at 2147483648, one more than an int32 can hold, so
    // a bounds check must not add up the end in that type.
    for (std::int32_t bad : {-1, INT32_MAX - 3, INT32_MAX}) {
        pos = bad;
        EXPECT_FALSE(BufWriteInt32(buf, pos, 1));
        EXPECT_EQ(pos, bad);
    }
    EXPECT_EQ(buf.bytes.size(), 12u);

    pos = 0;
    std::string tag;
    std::int32_t i = 0;
    float f = 0;
    ASSERT_TRUE(BufReadTag(buf.bytes, pos, tag));
    // Reading turns the tag into upper case, although the buffer holds it in lower case.
    EXPECT_EQ(tag, "KVTS");
    ASSERT_TRUE(BufReadInt32(buf.bytes, pos, i));
    EXPECT_EQ(i, 7);
    ASSERT_TRUE(BufReadFloat(buf.bytes, pos, f));
    EXPECT_EQ(f, -1.5f);
    // A failed read moves neither the position nor the output, so i keeps the 7 read before.
    EXPECT_FALSE(BufReadInt32(buf.bytes, pos, i));  // at the end
    EXPECT_EQ(pos, 12);
    EXPECT_EQ(i, 7);
    // Positions 9, 10 and 11 lie inside the 12 bytes but leave only three, two or one of the four
    // bytes needed.
    for (std::int32_t bad : {-4, 9, 10, 11, INT32_MAX}) {
        pos = bad;
        EXPECT_FALSE(BufReadFloat(buf.bytes, pos, f)) << bad;
        EXPECT_FALSE(BufReadTag(buf.bytes, pos, tag)) << bad;
        EXPECT_EQ(pos, bad);
    }
    pos = 0;
    // The length of the span is the limit, even though the buffer behind it holds more.
    EXPECT_FALSE(BufReadInt32(std::span<const std::uint8_t>(buf.bytes.data(), 3), pos, i));

    ClearIoBuffer(buf);
    EXPECT_TRUE(buf.bytes.empty());
}

TEST(WriteShapeFile, BoxGivesTheExpected104Bytes) {
    TempFolder folder;
    const std::string path = folder.File("box.kvts");
    const Status r = WriteShapeFile(path, Box());
    ASSERT_TRUE(r.ok) << r.reason;
    const Bytes file = ReadBytes(path);
    // Eight bytes of tag and count, then four nodes of 24 bytes each.
    ASSERT_EQ(file.size(), 104u);
    // "KVTS", count 4, then node 0: 2, -1, 0, 2.5, -1.5, 0.
    const Bytes head = {'K', 'V', 'T', 'S', 4, 0, 0, 0,          //
                        0, 0, 0, 0x40, 0, 0, 0x80, 0xBF, 0, 0, 0, 0,  //
                        0, 0, 0x20, 0x40, 0, 0, 0xC0, 0xBF, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), head);
    // The head written out above pins the first 32 bytes without relying on ShapeImage; this
    // comparison covers the other 72.
    EXPECT_EQ(file, ShapeImage(Box()));
}

TEST(WriteShapeFile, EmptyRingGivesTheEightByteFile) {
    TempFolder folder;
    const std::string path = folder.File("empty.kvts");
    WriteBytes(path, Bytes(500, 0xAA));  // an older, longer file of that name
    ASSERT_TRUE(WriteShapeFile(path, TunnelShape{}).ok);
    // The new file is exactly eight bytes, so no tail of the 500 older ones may remain.
    EXPECT_EQ(ReadBytes(path), Image("KVTS", 0));
}

TEST(WriteShapeFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
    TempFolder folder;
    const std::string path = folder.File("shape.kvts");
    const Bytes old = ShapeImage(OddShape());
    WriteBytes(path, old);
    // Failing at the rename lets the new content be written first, so the old file has to survive
    // the latest step at which the write can fail.
    testing::FailWhen fault([](FilePoint p, int, const std::string&) { return p == FilePoint::Rename; });
    const Status r = WriteShapeFile(path, Box(), &fault);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.reason, ::testing::HasSubstr(path));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"shape.kvts"});
}

TEST(ShapeFile, RoundTripIsBitForBit) {
    const TunnelShape odd = OddShape();
    const Bytes image = ShapeImage(odd);
    // A node is six 4-byte floats, x, y and z of the inside and then the outside point. The second
    // node therefore starts at byte 32.
    ASSERT_EQ(image.size(), 8u + 24u * odd.nodeRing.size());
    // The second node's inside x is a NaN with a payload, stored unchanged.
    EXPECT_EQ(Bytes(image.begin() + 32, image.begin() + 36), (Bytes{0x45, 0x23, 0xC1, 0x7F}));

    TunnelShape decoded;
    ASSERT_TRUE(DecodeShapeFile(decoded, image).ok);
    EXPECT_EQ(RingBits(decoded), RingBits(odd));

    TempFolder folder;
    const std::string path = folder.File("odd.kvts");
    ASSERT_TRUE(WriteShapeFile(path, odd).ok);
    // Starting from the box shows that a read replaces the ring and does not append to it.
    TunnelShape shape = Box();
    const Status read = ReadShapeFile(shape, path);
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(RingBits(shape), RingBits(odd));
    EXPECT_EQ(ShapeImage(shape), image);
}

TEST(DecodeShapeFile, AcceptsAnyLetterCaseNonPositiveCountsAndTrailingBytes) {
    // The bits of 1, 2, 0 for the inside point and 3, 4, 0 for the outside point.
    const std::vector<std::uint32_t> node = {0x3F800000, 0x40000000, 0, 0x40400000, 0x40800000, 0};
    std::vector<std::uint32_t> nodeAndJunk = node;
    nodeAndJunk.push_back(0xDEADBEEF);
    const struct {
        const char* name;
        Bytes image;
        // A count of zero or less means an empty ring, even if records follow it.
        std::size_t nodes;
    } cases[] = {
        {"lower-case tag", Image("kvts", 1, node), 1},
        {"mixed-case tag", Image("KvTs", 1, node), 1},
        {"count 0", Image("KVTS", 0), 0},
        {"count 0 with records after it", Image("KVTS", 0, node), 0},
        {"count -1", Image("KVTS", -1), 0},
        {"most negative count", Image("KVTS", INT32_MIN, node), 0},
        {"bytes after the last record", Image("KVTS", 1, nodeAndJunk), 1},
    };
    for (const auto& c : cases) {
        // The output starts with three nodes, so a count of zero passes only if decoding clears
        // them.
        TunnelShape out = OddShape();
        const Status decoded = DecodeShapeFile(out, c.image);
        EXPECT_TRUE(decoded.ok) << c.name << ": " << decoded.reason;
        ASSERT_EQ(out.nodeRing.size(), c.nodes) << c.name;
        if (c.nodes == 1) {
            EXPECT_EQ(out.nodeRing[0].insidePoint.x, 1.0f);
            EXPECT_EQ(out.nodeRing[0].outsidePoint.y, 4.0f) << c.name;  // stored, not the outward rule
        }
    }
}

// One image that must be refused, with the exact reason and kind that both decoding and reading
// have to report.
struct BadFile {
    const char* name;
    Bytes image;
    const char* reason;
    FailureKind kind;
};

std::vector<BadFile> BadFiles() {
    const Bytes good = ShapeImage(OddShape());  // 3 nodes, 80 bytes
    // Sixty bytes hold the head, two whole records and four bytes of the third. The huge count
    // needs 8 + 24 * 2147483647 = 51539607536 bytes; in 32 bits that would wrap to -16 and seem to
    // fit, so the size has to be worked out in a wider type.
    return {
        {"empty file", {}, "file is shorter than 8 bytes", FailureKind::EndsEarly},
        {"tag only", Bytes(good.begin(), good.begin() + 4), "file is shorter than 8 bytes", FailureKind::EndsEarly},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), "file is shorter than 8 bytes", FailureKind::EndsEarly},
        {"track file tag", Image("KVRD", 0), "first tag is not KVTS", FailureKind::WrongKind},
        {"one letter off", Image("KVTX", 0), "first tag is not KVTS", FailureKind::WrongKind},
        {"ends inside a record", Bytes(good.begin(), good.begin() + 60),
         "truncated: 3 nodes need 80 bytes, the file has 60", FailureKind::EndsEarly},
        {"one byte short", Bytes(good.begin(), good.end() - 1),
         "truncated: 3 nodes need 80 bytes, the file has 79", FailureKind::EndsEarly},
        {"huge count", Image("KVTS", INT32_MAX),
         "truncated: 2147483647 nodes need 51539607536 bytes, the file has 8", FailureKind::EndsEarly},
    };
}

TEST(DecodeShapeFile, RefusesBadFilesWithAReasonAndLeavesItsOutputAlone) {
    for (const BadFile& c : BadFiles()) {
        TunnelShape out = OddShape();
        const Status decoded = DecodeShapeFile(out, c.image);
        EXPECT_FALSE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.reason, c.reason) << c.name;
        EXPECT_EQ(decoded.kind, c.kind) << c.name;
        // The decoder may touch its output only once nothing can fail any more.
        EXPECT_EQ(RingBits(out), RingBits(OddShape())) << c.name;
    }
}

TEST(ReadShapeFile, AFailedReadKeepsTheDrawingAndSaysWhatKindOfFailureItWas) {
    TempFolder folder;
    std::vector<BadFile> cases = BadFiles();
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("bad.kvts");
        WriteBytes(path, c.image);
        TunnelShape shape = OddShape();
        const Status read = ReadShapeFile(shape, path);
        EXPECT_FALSE(read.ok);
        // The decoder's reason comes through word for word with no path added, unlike that of a
        // failed write, which names the path.
        EXPECT_EQ(read.reason, c.reason);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(RingBits(shape), RingBits(OddShape()));
    }
    // Some systems let a folder be opened for reading and fail only at the first read, yet it has
    // to be reported as NoFile too.
    std::filesystem::create_directory(folder.File("elements"));
    const struct {
        std::string path;
        FailureKind kind;
    } unreadable[] = {
        {std::string(), FailureKind::NoFile},
        {folder.File("missing.kvts"), FailureKind::NoFile},
        {folder.File("elements"), FailureKind::NoFile},  // a folder is no file
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.path);
        TunnelShape shape = Box();
        const Status read = ReadShapeFile(shape, c.path);
        EXPECT_FALSE(read.ok);
        EXPECT_FALSE(read.reason.empty());
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(RingBits(shape), RingBits(Box()));
    }
    TunnelShape shape;
    const Status read = ReadShapeFile(shape, folder.File("missing.kvts"));
    EXPECT_FALSE(read.ok);
    EXPECT_THAT(read.reason, ::testing::StartsWith("cannot open"));
}

TEST(DecodeShapeFile, EveryPrefixOfAValidFileIsRefusedCleanly) {
    const Bytes good = ShapeImage(OddShape());
    // The bound includes the full size, so the last round is the only one that must succeed. A cut
    // at 32 or 56 bytes falls between records and is still refused, because the count promises
    // three.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        // A copy of exactly n bytes, so that a read past the end is caught by
        // the address sanitizer in a sanitized build.
        const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        TunnelShape out = Box();
        const bool ok = DecodeShapeFile(out, prefix).ok;
        EXPECT_EQ(ok, n == good.size()) << n << " bytes";
        // The ring is either wholly the new one or still the box, never a part of each.
        EXPECT_EQ(RingBits(out), ok ? RingBits(OddShape()) : RingBits(Box())) << n << " bytes";
    }
}

}  // namespace
}  // namespace ostravel

namespace ostravel {
namespace {

// The fuzzer's seed files: the pre-shapes are exactly what the writer makes,
// the rest decode (or are refused) without harm.
TEST(ShapeFileCorpus, SeedsDecodeAndPreShapesMatchTheWriter) {
    // The seeds are read from the source tree, so the test needs that tree at the path built in as
    // OSTRAVEL_SOURCE_DIR.
    const std::filesystem::path dir = std::filesystem::path(OSTRAVEL_SOURCE_DIR) / "fuzz/corpus/shape";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    const struct {
        const char* file;
        std::int16_t kind;
    } preShapes[] = {{"box.kvts", kPreShapeBox}, {"rounded.kvts", kPreShapeRounded}};
    for (const auto& p : preShapes) {
        TunnelShape s;
        LoadPreShape(s, p.kind);
        // A change to a pre-shape or to the format means that these two seed files must be made
        // again.
        EXPECT_EQ(testing::ReadBytes((dir / p.file).string()), ShapeImage(s)) << p.file;
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::vector<std::uint8_t> bytes = testing::ReadBytes(entry.path().string());
        TunnelShape s;
        if (const Status decoded = DecodeShapeFile(s, bytes); decoded) {
            TunnelShape again;
            // Only the ring has to survive encoding and decoding again. The bytes may differ from
            // the seed, since a lower-case tag or trailing bytes are accepted but not kept in the
            // shape.
            ASSERT_TRUE(DecodeShapeFile(again, ShapeImage(s)).ok);
            EXPECT_EQ(testing::RingBits(again), testing::RingBits(s)) << entry.path();
        } else {
            EXPECT_FALSE(decoded.reason.empty()) << entry.path();
        }
        ++files;
    }
    // The loop would pass on an empty folder; the two pre-shape files are the least it must have
    // visited.
    EXPECT_GE(files, 2);
}

}  // namespace
}  // namespace ostravel
