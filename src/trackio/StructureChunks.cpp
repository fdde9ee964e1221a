// The support structure chunks: SUPP and its list children FUND, RASC, FREN,
// TUBE and CATW. The program carries them without interpreting them.

#include <algorithm>
#include <span>

#include "trackio/TrackChunks.h"

namespace ostravel {

// Moves support structure data between the byte cursor, the track model and the byte writer. SUPP
// is a fixed block, while the other chunks pass a callback for one record to ReadListChunk or
// WriteListChunk together with the model's count and list. Reader, writer and own-size function
// each spell out the same layout, so a change to a field or a record size has to be made in all of
// them. Bytes that a reader skips are not kept in the model, and the writer puts zeros in their
// place.
bool ReadSuppChunk(ByteCursor& c, TrackModel& m) {
    c.ReadInt32(m.supp.size);
    c.Skip(32);
    c.ReadInt32(m.supp.childCount);
    return c.ok();
}

void WriteSuppChunk(ByteWriter& w, const TrackModel& m) {
    w.WriteTag("SUPP");
    w.WriteInt32(m.supp.size);
    w.WriteZeros(32);
    w.WriteInt32(m.supp.childCount);
}

bool ReadFundChunk(ByteCursor& c, TrackModel& m) {
    // The 92 bytes are packed, with one byte per flag: flag1 at 0, float4 at 1, flag2 at 5, float5
    // at 6, 6 skipped bytes at 10, float1 to float3 from 16, and 64 skipped bytes from 28. The
    // file thus holds float4 and float5 before float1.
    return ReadListChunk(c, m.fund, m.fundCount, m.fundEntries, 92, "record count", [&c](FundEntry& e) {
        c.ReadFlag(e.flag1);
        c.ReadFloat(e.float4);
        c.ReadFlag(e.flag2);
        c.ReadFloat(e.float5);
        c.Skip(6);
        c.ReadFloat(e.float1);
        c.ReadFloat(e.float2);
        c.ReadFloat(e.float3);
        return c.Skip(64);
    });
}

void WriteFundChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "FUND", m.fund, m.fundCount, m.fundEntries, [&w](const FundEntry& e) {
        w.WriteFlag(e.flag1);
        w.WriteFloat(e.float4);
        w.WriteFlag(e.flag2);
        w.WriteFloat(e.float5);
        w.WriteZeros(6);
        w.WriteFloat(e.float1);
        w.WriteFloat(e.float2);
        w.WriteFloat(e.float3);
        w.WriteZeros(64);
    });
}

// Sized from the count field and not from the length of the list, because the writer also goes by
// the count.
std::int64_t FundOwnSize(const TrackModel& m) { return 40 + 92 * WrittenCount(m.fundCount); }

bool ReadRascChunk(ByteCursor& c, TrackModel& m) {
    // Entries vary in length; 4 is the smallest one, a point count with no points.
    return ReadListChunk(c, m.rasc, m.rascCount, m.rascEntries, 4, "record count", [&c](RascEntry& e) {
        const std::size_t countAt = c.offset();
        // Leaves at once on a short read, since the count decides how much is allocated and read
        // next.
        if (!c.ReadInt32(e.pointCount)) return false;
        // An entry with a point count of 0 or less has no points; it is kept
        // (and written) as 0 so that the written sizes match the bytes.
        if (e.pointCount < 0) e.pointCount = 0;
        // A point takes 24 bytes: an integer, a float and 16 skipped bytes. A count of 3 therefore
        // needs 72 more bytes in the file, and this is settled before the list is allocated.
        if (!c.CheckCount(e.pointCount, 24, "point count", countAt)) return false;
        e.points.assign(static_cast<std::size_t>(e.pointCount), RascPoint{});
        for (RascPoint& p : e.points) {
            c.ReadInt32(p.intValue);
            c.ReadFloat(p.floatValue);
            c.Skip(16);
        }
        return c.ok();
    });
}

void WriteRascChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "RASC", m.rasc, m.rascCount, m.rascEntries, [&w](const RascEntry& e) {
        // Taken once for both the stored count and the loop; RascOwnSize uses the same function,
        // which keeps size and bytes in step.
        const std::int64_t n = WrittenPointCount(e);
        w.WriteInt32(static_cast<std::int32_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            // Goes through RecordAt because the count may exceed the list; a point the list lacks
            // is written as zeros.
            const RascPoint& p = RecordAt(e.points, i);
            w.WriteInt32(p.intValue);
            w.WriteFloat(p.floatValue);
            w.WriteZeros(16);
        }
    });
}

std::int64_t RascOwnSize(const TrackModel& m) {
    // Two entries with 2 and 0 points take 4 + 48 and 4 bytes, so the whole own size is 40 + 56 =
    // 96.
    return 40 + RecordBytes(m.rascCount, m.rascEntries,
                            [](const RascEntry& e) { return 4 + 24 * WrittenPointCount(e); });
}

bool ReadFrenChunk(ByteCursor& c, TrackModel& m) {
    // 28 is three floats plus 16 skipped bytes.
    return ReadListChunk(c, m.fren, m.frenCount, m.frenEntries, 28, "record count", [&c](FrenEntry& e) {
        c.ReadFloat(e.float1);
        c.ReadFloat(e.float2);
        c.ReadFloat(e.float3);
        return c.Skip(16);
    });
}

void WriteFrenChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "FREN", m.fren, m.frenCount, m.frenEntries, [&w](const FrenEntry& e) {
        w.WriteFloat(e.float1);
        w.WriteFloat(e.float2);
        w.WriteFloat(e.float3);
        w.WriteZeros(16);
    });
}

std::int64_t FrenOwnSize(const TrackModel& m) { return 40 + 28 * WrittenCount(m.frenCount); }

// The file holds int3 before int2 and int6 before int5.
bool ReadTubeChunk(ByteCursor& c, TrackModel& m) {
    // The 48 bytes are eight integers and one float, with 4 skipped bytes at offsets 12, 28 and
    // 44.
    return ReadListChunk(c, m.tube, m.tubeCount, m.tubeEntries, 48, "record count", [&c](TubeEntry& e) {
        c.ReadInt32(e.int1);
        c.ReadInt32(e.int3);
        c.ReadInt32(e.int2);
        c.Skip(4);
        c.ReadInt32(e.int4);
        c.ReadInt32(e.int6);
        c.ReadInt32(e.int5);
        c.Skip(4);
        c.ReadInt32(e.int7);
        c.ReadInt32(e.int8);
        c.ReadFloat(e.float1);
        return c.Skip(4);
    });
}

void WriteTubeChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "TUBE", m.tube, m.tubeCount, m.tubeEntries, [&w](const TubeEntry& e) {
        w.WriteInt32(e.int1);
        w.WriteInt32(e.int3);
        w.WriteInt32(e.int2);
        w.WriteZeros(4);
        w.WriteInt32(e.int4);
        w.WriteInt32(e.int6);
        w.WriteInt32(e.int5);
        w.WriteZeros(4);
        w.WriteInt32(e.int7);
        w.WriteInt32(e.int8);
        w.WriteFloat(e.float1);
        w.WriteZeros(4);
    });
}

std::int64_t TubeOwnSize(const TrackModel& m) { return 40 + 48 * WrittenCount(m.tubeCount); }

bool ReadCatwChunk(ByteCursor& c, TrackModel& m) {
    // 28 is the seven integers, the last being the length of the extra bytes, so it is the size of
    // a record without extra bytes.
    return ReadListChunk(c, m.catw, m.catwCount, m.catwEntries, 28, "record count", [&c](CatwEntry& e) {
        c.ReadInt32(e.int1);
        c.ReadInt32(e.int2);
        c.ReadInt32(e.int3);
        c.ReadInt32(e.int4);
        c.ReadInt32(e.int5);
        c.ReadInt32(e.int6);
        const std::size_t lengthAt = c.offset();
        c.ReadInt32(e.extraLength);
        // The length comes from the file and must pass this check before it is cast to an unsigned
        // size and used for the read.
        if (!c.CheckCount(e.extraLength, 1, "extra length", lengthAt)) return false;
        return c.ReadBytes(static_cast<std::size_t>(e.extraLength), e.extraBytes);
    });
}

void WriteCatwChunk(ByteWriter& w, const TrackModel& m) {
    WriteListChunk(w, "CATW", m.catw, m.catwCount, m.catwEntries, [&w](const CatwEntry& e) {
        w.WriteInt32(e.int1);
        w.WriteInt32(e.int2);
        w.WriteInt32(e.int3);
        w.WriteInt32(e.int4);
        w.WriteInt32(e.int5);
        w.WriteInt32(e.int6);
        const std::int64_t n = WrittenExtraLength(e);
        w.WriteInt32(static_cast<std::int32_t>(n));
        // Limits the copy to what both the list and the written length allow. With a length of 10,
        // a list of 6 bytes gives 6 bytes and 4 zeros, and a list of 12 gives its first 10. The
        // subtraction below cannot go under zero for the same reason.
        const std::size_t have = std::min(e.extraBytes.size(), static_cast<std::size_t>(n));
        w.WriteBytes(std::span(e.extraBytes.data(), have));
        w.WriteZeros(static_cast<std::size_t>(n) - have);
    });
}

std::int64_t CatwOwnSize(const TrackModel& m) {
    // A record with 10 extra bytes counts 28 + 10 = 38.
    return 40 + RecordBytes(m.catwCount, m.catwEntries,
                            [](const CatwEntry& e) { return 28 + WrittenExtraLength(e); });
}

}  // namespace ostravel
