#pragma once

// The chunk readers and writers of the track file, used by TrackFile.cpp.
//
// A reader is called with the cursor just after the chunk's tag. It reads the
// size field into the chunk's ChunkInfo, then the own body, ending with the
// chunk's childCount, and leaves the cursor at the first child. It returns
// false (with the reason in the cursor) when the bytes run out or a count or
// length is invalid; nothing is allocated for a count before it is checked
// against the bytes that remain.
//
// A writer emits the tag, the model's size, the own body and the model's
// childCount. Record lists are written from their count fields; a record the
// list does not hold is written as a zero record and a negative count as 0,
// so the bytes always agree with the sizes computed for them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "trackio/ByteCursor.h"
#include "trackio/ByteWriter.h"
#include "trackio/TrackModel.h"

namespace ostravel {

bool ReadHeaderChunk(ByteCursor& c, TrackModel& m);
bool ReadTrckChunk(ByteCursor& c, TrackModel& m);
bool ReadInfoChunk(ByteCursor& c, TrackModel& m);
bool ReadBezrChunk(ByteCursor& c, TrackModel& m);
bool ReadSegmChunk(ByteCursor& c, TrackModel& m);
bool ReadSuppChunk(ByteCursor& c, TrackModel& m);
bool ReadFundChunk(ByteCursor& c, TrackModel& m);
bool ReadRascChunk(ByteCursor& c, TrackModel& m);
bool ReadFrenChunk(ByteCursor& c, TrackModel& m);
bool ReadTubeChunk(ByteCursor& c, TrackModel& m);
bool ReadCatwChunk(ByteCursor& c, TrackModel& m);
bool ReadScenChunk(ByteCursor& c, TrackModel& m);
bool ReadScobChunk(ByteCursor& c, TrackModel& m);
bool ReadTeraChunk(ByteCursor& c, TrackModel& m);
bool ReadEnvcChunk(ByteCursor& c, TrackModel& m);

void WriteHeaderChunk(ByteWriter& w, const TrackModel& m);
void WriteTrckChunk(ByteWriter& w, const TrackModel& m);
void WriteInfoChunk(ByteWriter& w, const TrackModel& m);
void WriteBezrChunk(ByteWriter& w, const TrackModel& m);
void WriteSegmChunk(ByteWriter& w, const TrackModel& m);
void WriteSuppChunk(ByteWriter& w, const TrackModel& m);
void WriteFundChunk(ByteWriter& w, const TrackModel& m);
void WriteRascChunk(ByteWriter& w, const TrackModel& m);
void WriteFrenChunk(ByteWriter& w, const TrackModel& m);
void WriteTubeChunk(ByteWriter& w, const TrackModel& m);
void WriteCatwChunk(ByteWriter& w, const TrackModel& m);
void WriteScenChunk(ByteWriter& w, const TrackModel& m);
void WriteScobChunk(ByteWriter& w, const TrackModel& m);
void WriteTeraChunk(ByteWriter& w, const TrackModel& m);
void WriteEnvcChunk(ByteWriter& w, const TrackModel& m);

// A length-prefixed text whose length 0 or less means empty (no text bytes
// are read).
inline bool ReadOptionalText(ByteCursor& c, std::string& text) {
    std::int32_t n = 0;
    if (!c.ReadInt32(n)) return false;
    text.clear();
    return n <= 0 || c.ReadText(static_cast<std::size_t>(n), text);
}

// The length of a text, then its bytes.
inline void WriteLengthAndText(ByteWriter& w, const std::string& text) {
    w.WriteInt32(static_cast<std::int32_t>(text.size()));
    w.WriteText(text);
}

// The number of records a writer emits for a count field: never negative.
inline std::int64_t WrittenCount(std::int32_t count) { return count < 0 ? 0 : count; }

// Record i of a list, or a zero record when the list is shorter than its
// count says.
template <typename T>
const T& RecordAt(const std::vector<T>& list, std::int64_t i) {
    static const T zero{};
    return static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : zero;
}

// The total file bytes of the records a writer emits for a count field:
// recordSize(record) for each record the list holds, and the size of a zero
// record for each one beyond its end (without visiting them one by one).
template <typename T, typename RecordSize>
std::int64_t RecordBytes(std::int32_t count, const std::vector<T>& list, RecordSize recordSize) {
    const std::int64_t n = WrittenCount(count);
    const std::int64_t held = std::min<std::int64_t>(n, static_cast<std::int64_t>(list.size()));
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < held; ++i) total += recordSize(list[static_cast<std::size_t>(i)]);
    return total + (n - held) * recordSize(T{});
}

// The frame that every list chunk (BEZR, SCEN, SCOB and the SUPP children)
// shares: 16 reserved bytes, the record count, the records, 16 reserved
// bytes, the child count. readEntry reads one record and returns false to
// stop.
template <typename Entry, typename ReadEntry>
bool ReadListChunk(ByteCursor& c, ChunkInfo& info, std::int32_t& count, std::vector<Entry>& list,
                   std::size_t minRecordSize, const char* what, ReadEntry readEntry) {
    c.ReadInt32(info.size);
    c.Skip(16);
    const std::size_t countAt = c.offset();
    c.ReadInt32(count);
    if (!c.CheckCount(count, minRecordSize, what, countAt)) return false;
    list.assign(static_cast<std::size_t>(count), Entry{});
    for (Entry& e : list) {
        if (!readEntry(e)) return false;
    }
    c.Skip(16);
    c.ReadInt32(info.childCount);
    return c.ok();
}

// Writes the same frame; each record comes from RecordAt.
template <typename Entry, typename WriteEntry>
void WriteListChunk(ByteWriter& w, const char (&tag)[5], const ChunkInfo& info, std::int32_t count,
                    const std::vector<Entry>& list, WriteEntry writeEntry) {
    w.WriteTag(tag);
    w.WriteInt32(info.size);
    w.WriteZeros(16);
    const std::int64_t n = WrittenCount(count);
    w.WriteInt32(static_cast<std::int32_t>(n));
    for (std::int64_t i = 0; i < n; ++i) writeEntry(RecordAt(list, i));
    w.WriteZeros(16);
    w.WriteInt32(info.childCount);
}

// Own-body sizes (without children), in 64 bits so that no model overflows
// them.
std::int64_t TrckOwnSize(const TrackModel& m);
std::int64_t InfoOwnSize(const TrackModel& m);
std::int64_t BezrOwnSize(const TrackModel& m);
std::int64_t SegmOwnSize(const TrackModel& m);
std::int64_t FundOwnSize(const TrackModel& m);
std::int64_t RascOwnSize(const TrackModel& m);
std::int64_t FrenOwnSize(const TrackModel& m);
std::int64_t TubeOwnSize(const TrackModel& m);
std::int64_t CatwOwnSize(const TrackModel& m);
std::int64_t ScenOwnSize(const TrackModel& m);
std::int64_t ScobOwnSize(const TrackModel& m);
std::int64_t TeraOwnSize(const TrackModel& m);
std::int64_t EnvcOwnSize(const TrackModel& m);

// The written length of a CATW entry's extra bytes and of a RASC entry's
// points.
inline std::int64_t WrittenExtraLength(const CatwEntry& e) { return e.extraLength < 0 ? 0 : e.extraLength; }
inline std::int64_t WrittenPointCount(const RascEntry& e) { return e.pointCount < 0 ? 0 : e.pointCount; }

}  // namespace ostravel
