// The chunks outside TRCK: SCEN with its child SCOB, the optional TERA and
// ENVC.

#include <algorithm>

#include "trackio/TrackChunks.h"

namespace ostravel {

namespace {

// A length-prefixed text whose length must not be negative.
bool ReadText(ByteCursor& c, std::string& text, const char* what) {
    // The offset is taken before the length is read, so that a negative length is reported at its
    // own position and not at the bytes after it.
    const std::size_t lengthAt = c.offset();
    std::int32_t n = 0;
    if (!c.ReadInt32(n)) return false;
    // Must come before the cast below, which would turn a negative length into a huge unsigned
    // one.
    if (n < 0) return c.Fail("negative " + std::string(what), lengthAt);
    return c.ReadText(static_cast<std::size_t>(n), text);
}

std::int64_t Len(const std::string& s) { return static_cast<std::int64_t>(s.size()); }

// The number of grid values written. Capped far above anything a file can
// hold, so that the size sums of a gigantic in-memory model stay in 64 bits
// (such a model is refused before it is written).
std::int64_t GridValueCount(const TrackModel& m) {
    // With 3 columns and 2 rows this is 6. Two counts near 2^31 give almost 2^62, which still
    // fits, but TeraOwnSize multiplies by 4 and would overflow; the cap of 2^40 keeps that product
    // at 2^42.
    return std::min(WrittenCount(m.terrainColumns) * WrittenCount(m.terrainRows), std::int64_t{1} << 40);
}

}  // namespace

bool ReadScenChunk(ByteCursor& c, TrackModel& m) {
    // 64 is the fixed record size: five 4-byte fields plus the 44 skipped bytes. ScenOwnSize
    // counts with the same number.
    return ReadListChunk(c, m.scen, m.scenCount, m.scenEntries, 64, "record count", [&c](ScenEntry& e) {
        c.ReadFloat(e.float1);
        c.ReadFloat(e.float2);
        c.ReadFloat(e.float3);
        c.ReadInt32(e.int1);
        c.ReadFloat(e.float4);
        return c.Skip(44);
    });
}

void WriteScenChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "SCEN", m.scen, m.scenCount, m.scenEntries, [&w](const ScenEntry& e) {
        w.WriteFloat(e.float1);
        w.WriteFloat(e.float2);
        w.WriteFloat(e.float3);
        w.WriteInt32(e.int1);
        w.WriteFloat(e.float4);
        // The reader drops these bytes, so zeros stand in for them and keep the record 64 bytes
        // long.
        w.WriteZeros(44);
    });
}

std::int64_t ScenOwnSize(const TrackModel& m) { return 40 + 64 * WrittenCount(m.scenCount); }

// Each object holds name before fileName, then its matrix row by row without
// row 4, column 4.
bool ReadScobChunk(ByteCursor& c, TrackModel& m) {
    // 88 is the size of an object whose two texts are empty: two 4-byte lengths, 15 floats and 20
    // skipped bytes.
    return ReadListChunk(c, m.scob, m.sceneryObjectCount, m.sceneryObjects, 88, "object count",
                         [&c](SceneryObject& o) {
                             ReadText(c, o.name, "name length");
                             ReadText(c, o.fileName, "file name length");
                             for (float* v : {&o.m11, &o.m12, &o.m13, &o.m14, &o.m21, &o.m22, &o.m23, &o.m24,
                                              &o.m31, &o.m32, &o.m33, &o.m34, &o.m41, &o.m42, &o.m43})
                                 c.ReadFloat(*v);
                             return c.Skip(20);
                         });
}

void WriteScobChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "SCOB", m.scob, m.sceneryObjectCount, m.sceneryObjects, [&w](const SceneryObject& o) {
        WriteLengthAndText(w, o.name);
        WriteLengthAndText(w, o.fileName);
        // Same order as the pointer list in ReadScobChunk; a change to only one of them would move
        // matrix values between elements on a round trip.
        for (float v : {o.m11, o.m12, o.m13, o.m14, o.m21, o.m22, o.m23, o.m24, o.m31, o.m32, o.m33, o.m34, o.m41,
                        o.m42, o.m43})
            w.WriteFloat(v);
        w.WriteZeros(20);
    });
}

std::int64_t ScobOwnSize(const TrackModel& m) {
    // A name of 4 and a file name of 8 characters make an object of 88 + 4 + 8 = 100 bytes.
    return 40 + RecordBytes(m.sceneryObjectCount, m.sceneryObjects,
                            [](const SceneryObject& o) { return 88 + Len(o.name) + Len(o.fileName); });
}

bool ReadTeraChunk(ByteCursor& c, TrackModel& m) {
    c.ReadInt32(m.tera.size);
    // A negative dimension and a grid that does not fit the file are both reported here, at the
    // column count.
    const std::size_t dimensionsAt = c.offset();
    c.ReadInt32(m.terrainColumns);
    c.ReadInt32(m.terrainRows);
    if (!c.ok()) return false;
    // Each dimension is tested on its own because the product would hide the signs: -2 by -3 gives
    // 6 values.
    if (m.terrainColumns < 0 || m.terrainRows < 0) return c.Fail("negative terrain dimension", dimensionsAt);
    c.ReadFloat(m.terrainFloat1);
    c.ReadFloat(m.terrainFloat2);
    ReadText(c, m.terrainText1, "text length");
    c.ReadFloat(m.terrainFloat3);
    ReadText(c, m.terrainText2, "text length");
    c.ReadFloat(m.terrainFloat4);
    c.ReadFlag(m.terrainFlag);
    c.Skip(4);
    ReadText(c, m.terrainText3, "text length");
    c.ReadFloat(m.terrainFloat5);
    c.ReadByte(m.terrainByte);
    c.Skip(15);
    // Both dimensions are below 2^31, so their product fits in 64 bits.
    const std::int64_t values = std::int64_t{m.terrainColumns} * m.terrainRows;
    // Checked at 4 bytes per value before the assign below, so that a wrong dimension cannot cause
    // a large allocation for data the file does not hold.
    if (!c.CheckCount(values, 4, "terrain grid", dimensionsAt)) return false;
    m.terrainGrid.assign(static_cast<std::size_t>(values), 0.0f);
    for (float& v : m.terrainGrid) c.ReadFloat(v);
    c.Skip(16);
    c.ReadInt32(m.tera.childCount);
    if (!c.ok()) return false;
    // Set last, so that a chunk that fails partway does not mark the terrain as present, although
    // the fields read up to then are already in the model.
    m.terrainPresent = true;
    return true;
}

void WriteTeraChunk(ByteWriter& w, const TrackModel& m) {
    w.WriteTag("TERA");
    w.WriteInt32(m.tera.size);
    w.WriteInt32(static_cast<std::int32_t>(WrittenCount(m.terrainColumns)));
    w.WriteInt32(static_cast<std::int32_t>(WrittenCount(m.terrainRows)));
    w.WriteFloat(m.terrainFloat1);
    w.WriteFloat(m.terrainFloat2);
    WriteLengthAndText(w, m.terrainText1);
    w.WriteFloat(m.terrainFloat3);
    WriteLengthAndText(w, m.terrainText2);
    w.WriteFloat(m.terrainFloat4);
    w.WriteFlag(m.terrainFlag);
    w.WriteZeros(4);
    WriteLengthAndText(w, m.terrainText3);
    w.WriteFloat(m.terrainFloat5);
    w.WriteByte(m.terrainByte);
    w.WriteZeros(15);
    const std::int64_t values = GridValueCount(m);
    // The count follows the dimensions, not the length of terrainGrid: surplus values are left out
    // and absent ones are written as zero.
    for (std::int64_t i = 0; i < values; ++i) w.WriteFloat(RecordAt(m.terrainGrid, i));
    w.WriteZeros(16);
    w.WriteInt32(m.tera.childCount);
}

std::int64_t TeraOwnSize(const TrackModel& m) {
    // 81 covers all fixed fields from the column count to the child count, including the three
    // 4-byte text lengths; the tag and the size field are not part of it.
    return 81 + Len(m.terrainText1) + Len(m.terrainText2) + Len(m.terrainText3) + 4 * GridValueCount(m);
}

bool ReadEnvcChunk(ByteCursor& c, TrackModel& m) {
    c.ReadInt32(m.envc.size);
    c.Skip(16);
    ReadOptionalText(c, m.envcText1);
    ReadOptionalText(c, m.envcText2);
    c.Skip(16);
    c.ReadInt32(m.envc.childCount);
    // The results of the single reads are ignored above, so this check has to catch a failure in
    // any of them.
    return c.ok();
}

void WriteEnvcChunk(ByteWriter& w, const TrackModel& m) {
    w.WriteTag("ENVC");
    w.WriteInt32(m.envc.size);
    w.WriteZeros(16);
    WriteLengthAndText(w, m.envcText1);
    WriteLengthAndText(w, m.envcText2);
    w.WriteZeros(16);
    w.WriteInt32(m.envc.childCount);
}

// 44 is two blocks of 16 zeros, two text lengths and the child count.
std::int64_t EnvcOwnSize(const TrackModel& m) { return 44 + Len(m.envcText1) + Len(m.envcText2); }

}  // namespace ostravel
