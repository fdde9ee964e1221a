// The track file container: the chunk walk of the reader, the fixed chunk
// tree of the writer, and the chunk sizes.

#include "trackio/TrackFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "fileio/AtomicFile.h"
#include "fileio/FilePath.h"
#include "fileio/InputFile.h"
#include "trackio/RecordIo.h"
#include "trackio/TrackChunks.h"

namespace ostravel {

namespace {

const ChunkType& Root() { return kChunkTypes[0]; }

Status NotATrack() { return Status::Failure("first tag is not " + std::string(Root().tag), FailureKind::WrongKind); }

// The largest track file the reader takes: its sizes are 32-bit.
constexpr std::uint64_t kMaxTrackFileBytes = std::uint64_t{1} << 31;

bool TagIs(const std::array<char, 4>& tag, std::string_view text) {
    return std::equal(tag.begin(), tag.end(), text.begin(), text.end());
}

// The known tags a chunk inside the walk may have; the root's tag there
// counts as unrecognised.
const ChunkType* KnownChunk(const std::array<char, 4>& tag) {
    for (std::size_t i = 1; i < kChunkKindCount; ++i) {
        if (TagIs(tag, kChunkTypes[i].tag)) return &kChunkTypes[i];
    }
    return nullptr;
}

// A tag as it can be shown in a failure reason.
std::string PrintableTag(const std::array<char, 4>& tag) {
    std::string s;
    for (char ch : tag) s += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    return s;
}

// Skips a chunk with an unrecognised tag together with its descendants and
// keeps its bytes (from its tag at `start`) with the known chunk that was its
// parent.
bool SkipChunk(ByteCursor& c, std::size_t start, ChunkKind parent, TrackModel& m) {
    const std::size_t sizeAt = c.offset();
    std::int32_t size = 0;
    if (!c.ReadInt32(size)) return false;
    if (size < 0) return c.Fail("negative chunk size", sizeAt);
    if (static_cast<std::size_t>(size) > c.remaining()) return c.FailShort("chunk runs past the end", sizeAt);
    c.Skip(static_cast<std::size_t>(size));
    UnknownChunk chunk;
    chunk.parent = parent;
    const auto bytes = c.bytes();
    chunk.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(c.offset()));
    m.unknownChunks.push_back(std::move(chunk));
    return true;
}

// Sizes and child counts of every chunk kind, in 64 bits.
struct TreeSizes {
    std::array<std::int64_t, kChunkKindCount> size{};
    std::array<std::int64_t, kChunkKindCount> childCount{};
};

TreeSizes ComputeTreeSizes(const TrackModel& m) {
    TreeSizes t;
    for (const UnknownChunk& u : m.unknownChunks) {
        const std::size_t k = ChunkIndex(u.parent);
        if (k >= kChunkKindCount) continue;
        t.size[k] += static_cast<std::int64_t>(u.bytes.size());
        t.childCount[k] += 1;
    }
    // Every child comes after its parent in the table, so going backwards
    // each chunk is complete before it is added to its parent. A chunk that
    // is not written has no size, and its subtree counts nowhere.
    for (std::size_t k = kChunkKindCount; k-- > 0;) {
        const ChunkType& type = kChunkTypes[k];
        if (!IsWritten(type, m)) {
            t.size[k] = 0;
            t.childCount[k] = 0;
            continue;
        }
        t.size[k] += type.ownSize(m);
        if (k == 0) continue;
        const std::size_t parent = ChunkIndex(type.parent);
        t.size[parent] += 8 + t.size[k];
        t.childCount[parent] += 1;
    }
    return t;
}

void WriteUnknownChildren(ByteWriter& w, const TrackModel& m, ChunkKind parent) {
    for (const UnknownChunk& u : m.unknownChunks) {
        if (u.parent == parent) w.WriteBytes(u.bytes);
    }
}

// Writes chunk k, its fixed children, then its unknown children.
void WriteSubtree(ByteWriter& w, const TrackModel& m, std::size_t k) {
    const ChunkType& type = kChunkTypes[k];
    if (!IsWritten(type, m)) return;
    w.WriteTag(type.tag);
    type.write(w, m);
    for (std::size_t child = k + 1; child < kChunkKindCount; ++child) {
        if (kChunkTypes[child].parent == type.kind) WriteSubtree(w, m, child);
    }
    WriteUnknownChildren(w, m, type.kind);
}

template <typename T>
bool CountMatches(std::int32_t count, const std::vector<T>& list) {
    return count >= 0 && static_cast<std::size_t>(count) == list.size();
}

}  // namespace

Status DecodeTrackFile(TrackModel& model, std::span<const std::uint8_t> bytes) {
    ClearTrackModel(model);
    ByteCursor c(bytes);
    auto fail = [&]() { return Status::Failure(c.reason(), c.kind()); };
    std::array<char, 4> tag{};
    if (!c.ReadTag(tag)) return fail();
    if (!TagIs(tag, Root().tag)) return NotATrack();
    if (!Root().read(c, model)) return fail();
    // The child count is the last field of every own body.
    if (!c.CheckCount(model.header.childCount, 8, "child count", c.offset() - 4)) return fail();

    // The chunks form a tree stored in pre-order. Every known chunk's
    // children are simply the chunks that follow it; the stack holds, for
    // each open chunk, how many of its children are still to come, so that
    // every unknown chunk can be kept with its parent. `pending` is the sum
    // of those: the chunks the walk still expects.
    struct OpenChunk {
        ChunkKind kind;
        std::int64_t childrenLeft;
    };
    std::vector<OpenChunk> open{{ChunkKind::KVRD, model.header.childCount}};
    std::int64_t pending = model.header.childCount;
    while (pending > 0) {
        while (open.back().childrenLeft == 0) open.pop_back();
        OpenChunk& parent = open.back();
        parent.childrenLeft -= 1;
        pending -= 1;
        const ChunkKind parentKind = parent.kind;

        const std::size_t start = c.offset();
        c.SetChunk(ChunkTypeOf(parentKind).tag);
        if (!c.ReadTag(tag)) return fail();
        const ChunkType* type = KnownChunk(tag);
        c.SetChunk(PrintableTag(tag));
        if (!type) {
            if (!SkipChunk(c, start, parentKind, model)) return fail();
            continue;
        }
        const ChunkInfo& info = model.*type->info;
        if (!type->read(c, model)) return fail();
        if (type->presence) model.*type->presence = true;
        if (!c.CheckCount(info.childCount, 0, "child count", c.offset() - 4)) return fail();
        pending += info.childCount;
        // Every expected chunk takes at least its 8-byte frame.
        if (static_cast<std::uint64_t>(pending) > c.remaining() / 8) {
            c.FailShort("file ends before its chunks do", c.offset());
            return fail();
        }
        if (info.childCount > 0) open.push_back({type->kind, info.childCount});
    }
    return Status::Ok();
}

Status ReadTrackFile(TrackModel& model, const std::string& path) {
    if (path.empty()) return Status::Failure("no track file given", FailureKind::NoFile);
    if (!FileExists(path)) return Status::Failure("no file at \"" + path + "\"", FailureKind::NoFile);
    if (TrackPathWithExtension(path) != path)
        return Status::Failure("\"" + path + "\" is not a .kvtrack file", FailureKind::WrongKind);
    ClearTrackModel(model);
    InputFile file;
    if (Status opened = file.Open(path); !opened) return opened.As(FailureKind::Unreadable);
    return DecodeTrackFile(model, file);
}

Status DecodeTrackFile(TrackModel& model, const InputFile& file) {
    ClearTrackModel(model);
    // The first tag and the header's size come first: a file that is no
    // track is refused from them, and a track followed by padding is read
    // only as far as its header says. The walk reads nothing beyond what it
    // needs, so a track it decodes from that part decodes the same from the
    // whole file; only when it does not is the whole file read.
    std::vector<std::uint8_t> bytes;
    if (Status read = file.ReadStart(bytes, 8); !read) return read.As(FailureKind::Unreadable);
    ByteCursor head(bytes);
    std::array<char, 4> tag{};
    std::int32_t headerSize = -1;
    if (head.ReadTag(tag) && !TagIs(tag, Root().tag)) return NotATrack();
    if (file.size() > kMaxTrackFileBytes)
        return Status::Failure("\"" + file.path() + "\" is too large", FailureKind::TooLarge);
    std::uint64_t length = file.size();
    if (head.ReadInt32(headerSize) && headerSize >= 0)
        length = std::min<std::uint64_t>(length, 8 + static_cast<std::uint64_t>(headerSize));
    if (Status read = file.ReadStart(bytes, length); !read) return read.As(FailureKind::Unreadable);
    const Status decoded = DecodeTrackFile(model, bytes);
    if (decoded || bytes.size() == file.size()) return decoded;
    if (Status read = file.ReadStart(bytes, file.size()); !read) return read.As(FailureKind::Unreadable);
    return DecodeTrackFile(model, bytes);
}

void ComputeChunkSizes(TrackModel& model) {
    const TreeSizes t = ComputeTreeSizes(model);
    for (std::size_t k = 0; k < kChunkKindCount; ++k) {
        ChunkInfo& info = model.*kChunkTypes[k].info;
        // Values beyond int32 only arise for models CheckTrackModel refuses.
        info.size = static_cast<std::int32_t>(t.size[k]);
        info.childCount = static_cast<std::int32_t>(t.childCount[k]);
    }
}

Status CheckTrackModel(const TrackModel& m) {
    // Sizes first: they follow the count fields alone, so a gigantic count is
    // refused before its list is looked at.
    const TreeSizes t = ComputeTreeSizes(m);
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The header's size covers the whole file after its first 8 bytes, so
    // every other size is smaller.
    if (t.size[ChunkIndex(ChunkKind::KVRD)] > kMax) return Status::Failure("the track is too large for a track file");
    for (std::int64_t n : t.childCount) {
        if (n > kMax) return Status::Failure("the track has too many chunks for a track file");
    }
    auto mismatch = [](const char* what) {
        return Status::Failure(std::string("the track's ") + what + " does not match its list");
    };
    if (!CountMatches(m.trckEntryCount, m.trckEntries)) return mismatch("entry count");
    if (!CountMatches(m.nodeCount, m.nodes)) return mismatch("node count");
    if (!CountMatches(m.segmentCount, m.segments)) return mismatch("segment count");
    if (!CountMatches(m.fundCount, m.fundEntries)) return mismatch("FUND count");
    if (!CountMatches(m.rascCount, m.rascEntries)) return mismatch("RASC count");
    for (const RascEntry& e : m.rascEntries) {
        if (static_cast<std::size_t>(WrittenCount(e.pointCount)) != e.points.size()) return mismatch("RASC point count");
    }
    if (!CountMatches(m.frenCount, m.frenEntries)) return mismatch("FREN count");
    if (!CountMatches(m.tubeCount, m.tubeEntries)) return mismatch("TUBE count");
    if (!CountMatches(m.catwCount, m.catwEntries)) return mismatch("CATW count");
    for (const CatwEntry& e : m.catwEntries) {
        if (!CountMatches(e.extraLength, e.extraBytes)) return mismatch("CATW extra length");
    }
    if (!CountMatches(m.scenCount, m.scenEntries)) return mismatch("SCEN count");
    if (!CountMatches(m.sceneryObjectCount, m.sceneryObjects)) return mismatch("scenery object count");
    if (m.terrainPresent &&
        (m.terrainColumns < 0 || m.terrainRows < 0 ||
         static_cast<std::uint64_t>(m.terrainColumns) * static_cast<std::uint64_t>(m.terrainRows) !=
             m.terrainGrid.size()))
        return mismatch("terrain size");
    return Status::Ok();
}

std::vector<std::uint8_t> EncodeTrackFile(TrackModel& model) {
    ComputeChunkSizes(model);
    // Keep the unknown chunks in the order they are written, so that the
    // model read back from the result lists them the same way.
    std::stable_sort(model.unknownChunks.begin(), model.unknownChunks.end(),
                     [](const UnknownChunk& a, const UnknownChunk& b) {
                         return UnknownWriteRank(a.parent) < UnknownWriteRank(b.parent);
                     });
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(8 + static_cast<std::uint32_t>(model.header.size)));
    ByteWriter w(out);
    WriteSubtree(w, model, 0);
    return out;
}

Status WriteTrackFile(const std::string& path, TrackModel& model, FileFaults* faults) {
    const Status valid = CheckTrackModel(model);
    if (!valid) return valid;
    const std::vector<std::uint8_t> bytes = EncodeTrackFile(model);
    return WriteFileAtomically(TrackPathWithExtension(path), bytes, faults);
}

Status ReplaceTrackFile(const std::string& path, TrackModel& model, Replacement& out, FileFaults* faults) {
    out = {};
    const Status valid = CheckTrackModel(model);
    if (!valid) return valid;
    const std::vector<std::uint8_t> bytes = EncodeTrackFile(model);
    return ReplaceKeepingGenerations(path, bytes, out, faults, kOlderGenerations, OldestCopy::Pinned);
}

std::string TrackPathWithExtension(const std::string& path) {
    static constexpr std::string_view kExtension = ".kvtrack";
    if (path.size() >= kExtension.size()) {
        const std::string_view tail = std::string_view(path).substr(path.size() - kExtension.size());
        const bool same = std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
        if (same) return path;
    }
    return path + std::string(kExtension);
}

}  // namespace ostravel
