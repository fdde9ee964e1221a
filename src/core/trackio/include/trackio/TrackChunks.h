#pragma once

// The fifteen chunk kinds of a track file, one row each: the tag, the parent
// in the chunk tree the writer emits, where the model keeps the chunk's size
// and child count, and the chunk's reader, writer and own-body size, which
// all follow from one description of its own body.
//
// A reader is called with the cursor just after the chunk's tag. It reads the
// size field, the own body and the child count, and leaves the cursor at the
// first child. It returns false (with the reason in the cursor) when the
// bytes run out or a count or length is invalid; nothing is allocated for a
// count before it is checked against the bytes that remain.
//
// A writer emits the model's size, the own body and the model's child count
// (the tag is written by the caller). Record lists are written from their
// count fields; a record the list does not hold is written as a zero record
// and a negative count as 0, so the bytes always agree with the own-body
// size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trackio/ByteCursor.h"
#include "trackio/ByteWriter.h"
#include "trackio/TrackModel.h"

namespace ostravel {

inline constexpr std::size_t kChunkKindCount = 15;

struct ChunkType {
    ChunkKind kind;
    std::string_view tag;
    ChunkKind parent;  // the root, KVRD, is its own parent
    ChunkInfo TrackModel::*info;
    // When set: the flag that reading the chunk sets, and without which the
    // chunk is not written.
    bool TrackModel::*presence;
    bool (*read)(ByteCursor& c, TrackModel& m);
    void (*write)(ByteWriter& w, const TrackModel& m);
    // The own body with its child count, without children; in 64 bits so
    // that no model overflows it.
    std::int64_t (*ownSize)(const TrackModel& m);
};

// In ChunkKind order, which is the order of the tree the writer emits: every
// parent before its children, siblings in their written order.
extern const std::array<ChunkType, kChunkKindCount> kChunkTypes;

constexpr std::size_t ChunkIndex(ChunkKind kind) { return static_cast<std::size_t>(kind); }

inline const ChunkType& ChunkTypeOf(ChunkKind kind) { return kChunkTypes[ChunkIndex(kind)]; }

// Whether the writer emits this chunk for the model.
inline bool IsWritten(const ChunkType& type, const TrackModel& m) {
    return type.presence == nullptr || m.*type.presence;
}

// Where the writer puts the unknown children of a chunk kind, in the order of
// the file it writes: after all fixed children of their parent, so in the
// order the tree's chunks end. kChunkKindCount for a value that names no
// kind.
int UnknownWriteRank(ChunkKind parent);

}  // namespace ostravel
