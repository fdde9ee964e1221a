// The chunks that carry the track itself: TRCK, INFO, BEZR, SEGM.

#include "trackio/TrackChunks.h"

namespace ostravel {

namespace {

// Bytes of a segment's type block in the file, by segment type; other types
// store no block.
std::int64_t SegmentBlockSize(std::int32_t type) {
    // The sizes include the four-byte length word that leads the block, so each is four more than
    // the number WriteSegmentBlock puts in that word: type 1 writes 126 and takes 130 bytes in
    // all.
    switch (type) {
        case 0: return 4;
        case 1: return 130;
        case 2: return 40;
        case 3: return 32;
        case 4: return 54;
        default: return 0;
    }
}

// The results of the reads are not looked at. A failed read leaves its component unchanged and the
// cursor failed, so the caller learns of it from a later check.
void ReadVector(ByteCursor& c, Vector3D& v) {
    c.ReadFloat(v.x);
    c.ReadFloat(v.y);
    c.ReadFloat(v.z);
}

void WriteVector(ByteWriter& w, const Vector3D& v) {
    w.WriteFloat(v.x);
    w.WriteFloat(v.y);
    w.WriteFloat(v.z);
}

// s.segmentType must have been read already, because it alone selects the layout. Fields of the
// other types keep the values they had. Reserved bytes are skipped and not stored, so whatever a
// file held there is lost when the track is written again.
void ReadSegmentBlock(ByteCursor& c, TrackSegment& s) {
    switch (s.segmentType) {
        case 0:
            c.Skip(4);
            break;
        case 1:
            c.Skip(4);  // block length: the layout follows from the type alone
            c.ReadFloat(s.t1Float1);
            c.ReadFloat(s.t1Float2);
            c.ReadFloat(s.t1Float3);
            c.ReadFloat(s.t1Float4);
            c.ReadByte(s.t1Byte1);
            c.ReadByte(s.t1Byte2);
            c.ReadFlag(s.t1Flag1);
            c.ReadByte(s.t1Byte3);
            c.ReadFloat(s.t1Float5);
            c.Skip(4);
            // The numbers in the field names do not follow the file order: t1Flag3 and t1Float9
            // stand before t1Flag2 and t1Float6. Sorting these calls by name would assign the
            // wrong bytes.
            c.ReadFlag(s.t1Flag3);
            c.ReadFloat(s.t1Float9);
            c.Skip(4);
            c.ReadFloat(s.t1Float10);
            c.ReadFloat(s.t1Float11);
            c.Skip(4);
            c.ReadFlag(s.t1Flag2);
            c.ReadFloat(s.t1Float6);
            c.ReadFloat(s.t1Float7);
            c.ReadFloat(s.t1Float8);
            c.Skip(64);
            break;
        case 2:
            c.Skip(4);
            c.Skip(3);
            c.ReadByte(s.t2Byte1);
            c.ReadFloat(s.t2Float1);
            c.ReadFloat(s.t2Float2);
            c.ReadFloat(s.t2Float3);
            c.Skip(4);
            c.ReadFlag(s.t2Flag1);
            c.ReadFlag(s.t2Flag2);
            c.Skip(14);
            break;
        case 3:
            c.Skip(4);
            c.ReadFloat(s.t3Float1);
            c.ReadFloat(s.t3Float2);
            c.ReadFloat(s.t3Float3);
            c.Skip(3);
            c.ReadByte(s.t3Byte1);
            c.ReadFlag(s.t3Flag1);
            c.ReadFlag(s.t3Flag2);
            c.Skip(10);
            break;
        case 4:
            c.Skip(4);
            c.ReadFloat(s.t4Float1);
            c.ReadFloat(s.t4Float2);
            c.ReadFloat(s.t4Float3);
            c.Skip(4);
            c.ReadFloat(s.t4Float7);
            c.ReadFlag(s.t4Flag1);
            c.ReadFlag(s.t4Flag3);
            c.ReadFloat(s.t4Float4);
            c.ReadFloat(s.t4Float5);
            c.ReadFloat(s.t4Float6);
            c.ReadFlag(s.t4Flag4);
            c.ReadFlag(s.t4Flag5);
            c.ReadFlag(s.t4Flag2);
            c.Skip(13);
            break;
        // Nothing is consumed for other types, so the next segment starts right after the common
        // part. The type number stays in the record and is written back as it was.
        default:
            break;
    }
}

// Mirrors ReadSegmentBlock call for call, with zeros where the reader skips. A change to a layout
// has to be made in both, and in the length word here and SegmentBlockSize as well.
void WriteSegmentBlock(ByteWriter& w, const TrackSegment& s) {
    switch (s.segmentType) {
        case 0:
            w.WriteInt32(0);
            break;
        case 1:
            w.WriteInt32(126);
            w.WriteFloat(s.t1Float1);
            w.WriteFloat(s.t1Float2);
            w.WriteFloat(s.t1Float3);
            w.WriteFloat(s.t1Float4);
            w.WriteByte(s.t1Byte1);
            w.WriteByte(s.t1Byte2);
            w.WriteFlag(s.t1Flag1);
            w.WriteByte(s.t1Byte3);
            w.WriteFloat(s.t1Float5);
            w.WriteZeros(4);
            w.WriteFlag(s.t1Flag3);
            w.WriteFloat(s.t1Float9);
            w.WriteZeros(4);
            w.WriteFloat(s.t1Float10);
            w.WriteFloat(s.t1Float11);
            w.WriteZeros(4);
            w.WriteFlag(s.t1Flag2);
            w.WriteFloat(s.t1Float6);
            w.WriteFloat(s.t1Float7);
            w.WriteFloat(s.t1Float8);
            w.WriteZeros(64);
            break;
        case 2:
            // 3 + 1 + 12 + 4 + 2 + 14 = 36 bytes follow the length word.
            w.WriteInt32(36);
            w.WriteZeros(3);
            w.WriteByte(s.t2Byte1);
            w.WriteFloat(s.t2Float1);
            w.WriteFloat(s.t2Float2);
            w.WriteFloat(s.t2Float3);
            w.WriteZeros(4);
            w.WriteFlag(s.t2Flag1);
            w.WriteFlag(s.t2Flag2);
            w.WriteZeros(14);
            break;
        case 3:
            w.WriteInt32(28);
            w.WriteFloat(s.t3Float1);
            w.WriteFloat(s.t3Float2);
            w.WriteFloat(s.t3Float3);
            w.WriteZeros(3);
            w.WriteByte(s.t3Byte1);
            w.WriteFlag(s.t3Flag1);
            w.WriteFlag(s.t3Flag2);
            w.WriteZeros(10);
            break;
        case 4:
            // 12 + 4 + 4 + 2 + 12 + 3 + 13 = 50 bytes follow the length word.
            w.WriteInt32(50);
            w.WriteFloat(s.t4Float1);
            w.WriteFloat(s.t4Float2);
            w.WriteFloat(s.t4Float3);
            w.WriteZeros(4);
            w.WriteFloat(s.t4Float7);
            w.WriteFlag(s.t4Flag1);
            w.WriteFlag(s.t4Flag3);
            w.WriteFloat(s.t4Float4);
            w.WriteFloat(s.t4Float5);
            w.WriteFloat(s.t4Float6);
            w.WriteFlag(s.t4Flag4);
            w.WriteFlag(s.t4Flag5);
            w.WriteFlag(s.t4Flag2);
            w.WriteZeros(13);
            break;
        default:
            break;
    }
}

}  // namespace

bool ReadTrckChunk(ByteCursor& c, TrackModel& m) {
    c.ReadInt32(m.trck.size);
    c.ReadInt32(m.trckValue1);
    // Remembered before the count is read, so that a refusal names the byte of the count and not
    // the place the cursor has reached by the time of the check.
    const std::size_t countAt = c.offset();
    c.ReadInt32(m.trckEntryCount);
    c.ReadInt32(m.trckValue2);
    // 28 is the size of an entry with an empty name: 1 flag byte, 7 reserved, 4 for the text
    // length and 16 for the colours. With 280 bytes left, a count of 10 passes and 11 is refused
    // before anything is allocated. The check also fails if one of the reads above did.
    if (!c.CheckCount(m.trckEntryCount, 28, "entry count", countAt)) return false;
    m.trckEntries.assign(static_cast<std::size_t>(m.trckEntryCount), TrckEntry{});
    for (TrckEntry& e : m.trckEntries) {
        c.ReadFlag(e.flag);
        c.Skip(7);
        ReadOptionalText(c, e.name);
        c.ReadColour(e.colour1);
        c.ReadColour(e.colour2);
        c.ReadColour(e.colour3);
        c.ReadColour(e.colour4);
        // Names can make entries longer than the 28 bytes checked for, so the data can still run
        // out here; stopping avoids walking the remaining entries with a failed cursor.
        if (!c.ok()) return false;
    }
    for (Colour& colour : m.trackColours) c.ReadColour(colour);
    c.Skip(16);
    c.ReadInt32(m.trck.childCount);
    return c.ok();
}

void WriteTrckChunk(ByteWriter& w, const TrackModel& m) {
    w.WriteTag("TRCK");
    w.WriteInt32(m.trck.size);
    w.WriteInt32(m.trckValue1);
    // The same clamped count goes into the file and drives the loop, so the two agree even if the
    // list is shorter (zero entries fill the gap) or longer (the surplus is not written).
    const std::int64_t count = WrittenCount(m.trckEntryCount);
    w.WriteInt32(static_cast<std::int32_t>(count));
    w.WriteInt32(m.trckValue2);
    for (std::int64_t i = 0; i < count; ++i) {
        const TrckEntry& e = RecordAt(m.trckEntries, i);
        w.WriteFlag(e.flag);
        w.WriteZeros(7);
        WriteLengthAndText(w, e.name);
        w.WriteColour(e.colour1);
        w.WriteColour(e.colour2);
        w.WriteColour(e.colour3);
        w.WriteColour(e.colour4);
    }
    for (Colour colour : m.trackColours) w.WriteColour(colour);
    w.WriteZeros(16);
    w.WriteInt32(m.trck.childCount);
}

// Leaves out the tag and the size word, as the other own sizes here do. Of the 64 bytes, 16 are
// the four words for the two values, the entry count and the child count, 16 are reserved, and 32
// are left for the track colours.
std::int64_t TrckOwnSize(const TrackModel& m) {
    return 64 + RecordBytes(m.trckEntryCount, m.trckEntries,
                            [](const TrckEntry& e) { return 28 + static_cast<std::int64_t>(e.name.size()); });
}

bool ReadInfoChunk(ByteCursor& c, TrackModel& m) {
    c.ReadInt32(m.info.size);
    c.Skip(16);
    ReadOptionalText(c, m.infoText);
    c.ReadInt32(m.info.childCount);
    return c.ok();
}

void WriteInfoChunk(ByteWriter& w, const TrackModel& m) {
    w.WriteTag("INFO");
    w.WriteInt32(m.info.size);
    w.WriteZeros(16);
    WriteLengthAndText(w, m.infoText);
    w.WriteInt32(m.info.childCount);
}

// 16 reserved bytes, the text length and the child count make 24.
std::int64_t InfoOwnSize(const TrackModel& m) { return 24 + static_cast<std::int64_t>(m.infoText.size()); }

bool ReadBezrChunk(ByteCursor& c, TrackModel& m) {
    return ReadListChunk(c, m.bezr, m.nodeCount, m.nodes, 60, "node count", [&c](BezierNode& n) {
        ReadVector(c, n.position);
        ReadVector(c, n.controlIn);
        ReadVector(c, n.controlOut);
        c.ReadFloat(n.roll);
        c.ReadFlag(n.nodeFlag1);
        c.ReadFlag(n.nodeFlag2);
        c.ReadFlag(n.rollFlag);
        // This result stands for the whole node: Skip fails if any read before it failed. The 17
        // bytes complete the 60 of a node, after 36 for the vectors, 4 for the roll and 3 flags.
        return c.Skip(17);
    });
}

void WriteBezrChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "BEZR", m.bezr, m.nodeCount, m.nodes, [&w](const BezierNode& n) {
        WriteVector(w, n.position);
        WriteVector(w, n.controlIn);
        WriteVector(w, n.controlOut);
        w.WriteFloat(n.roll);
        w.WriteFlag(n.nodeFlag1);
        w.WriteFlag(n.nodeFlag2);
        w.WriteFlag(n.rollFlag);
        w.WriteZeros(17);
    });
}

// Nodes have a fixed size, so the count is enough and the list need not be visited: three nodes
// give 40 + 180 = 220 bytes, a negative count gives 40.
std::int64_t BezrOwnSize(const TrackModel& m) { return 40 + 60 * WrittenCount(m.nodeCount); }

bool ReadSegmChunk(ByteCursor& c, TrackModel& m) {
    c.ReadInt32(m.segm.size);
    const std::size_t countAt = c.offset();
    c.ReadInt32(m.segmentCount);
    c.ReadFlag(m.segmFlag);
    c.Skip(16);
    // 33 covers only the common part, since a segment of a type without a block takes no more. The
    // check comes after the flag and the reserved bytes, so the bytes that remain start at the
    // first segment.
    if (!c.CheckCount(m.segmentCount, 33, "segment count", countAt)) return false;
    m.segments.assign(static_cast<std::size_t>(m.segmentCount), TrackSegment{});
    for (TrackSegment& s : m.segments) {
        c.ReadInt32(s.segmentType);
        c.ReadFlag(s.ownColours);
        c.ReadColour(s.colour1);
        c.ReadColour(s.colour2);
        c.ReadColour(s.colour3);
        c.ReadFlag(s.tunnel);
        c.Skip(15);
        ReadSegmentBlock(c, s);
        // Needed despite the count check: two segments of type 1 pass it with 66 bytes left but
        // take 326.
        if (!c.ok()) return false;
    }
    c.Skip(16);
    c.ReadInt32(m.segm.childCount);
    return c.ok();
}

void WriteSegmChunk(ByteWriter& w, const TrackModel& m) {
    w.WriteTag("SEGM");
    // The size is written as the model holds it and is not worked out here.
    w.WriteInt32(m.segm.size);
    const std::int64_t count = WrittenCount(m.segmentCount);
    w.WriteInt32(static_cast<std::int32_t>(count));
    w.WriteFlag(m.segmFlag);
    w.WriteZeros(16);
    for (std::int64_t i = 0; i < count; ++i) {
        const TrackSegment& s = RecordAt(m.segments, i);
        w.WriteInt32(s.segmentType);
        w.WriteFlag(s.ownColours);
        w.WriteColour(s.colour1);
        w.WriteColour(s.colour2);
        w.WriteColour(s.colour3);
        w.WriteFlag(s.tunnel);
        w.WriteZeros(15);
        WriteSegmentBlock(w, s);
    }
    w.WriteZeros(16);
    w.WriteInt32(m.segm.childCount);
}

// 41 is the count, the flag, two reserved runs of 16 bytes and the child count. A segment of type
// 1 adds 33 + 130 = 163.
std::int64_t SegmOwnSize(const TrackModel& m) {
    return 41 + RecordBytes(m.segmentCount, m.segments,
                            [](const TrackSegment& s) { return 33 + SegmentBlockSize(s.segmentType); });
}

}  // namespace ostravel
