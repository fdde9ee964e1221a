// The track file container: the chunk walk of the reader, the fixed chunk
// tree of the writer, and the chunk sizes.

#include "trackio/TrackFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "fileio/AtomicFile.h"
#include "fileio/FilePath.h"
#include "fileio/WholeFile.h"
#include "trackio/TrackChunks.h"

namespace ostravel {

namespace {

constexpr std::size_t kKindCount = 15;
constexpr std::array<const char*, kKindCount> kTags = {"KVRD", "TRCK", "INFO", "BEZR", "SEGM",
                                                        "SUPP", "FUND", "RASC", "FREN", "TUBE",
                                                        "CATW", "SCEN", "SCOB", "TERA", "ENVC"};

constexpr std::size_t Index(ChunkKind kind) { return static_cast<std::size_t>(kind); }

using ChunkReader = bool (*)(ByteCursor&, TrackModel&);
constexpr std::array<ChunkReader, kKindCount> kReaders = {
    nullptr,       ReadTrckChunk, ReadInfoChunk, ReadBezrChunk, ReadSegmChunk,
    ReadSuppChunk, ReadFundChunk, ReadRascChunk, ReadFrenChunk, ReadTubeChunk,
    ReadCatwChunk, ReadScenChunk, ReadScobChunk, ReadTeraChunk, ReadEnvcChunk};

// The known tags a chunk inside the walk may have; KVRD there counts as
// unrecognised.
std::optional<ChunkKind> KnownChunk(const std::array<char, 4>& tag) {
    for (std::size_t i = 1; i < kKindCount; ++i) {
        if (std::equal(tag.begin(), tag.end(), kTags[i])) return static_cast<ChunkKind>(i);
    }
    return std::nullopt;
}

// A tag as it can be shown in a failure reason.
std::string PrintableTag(const std::array<char, 4>& tag) {
    std::string s;
    for (char ch : tag) s += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    return s;
}

ChunkInfo& InfoOf(TrackModel& m, ChunkKind kind) {
    switch (kind) {
        case ChunkKind::KVRD: return m.header;
        case ChunkKind::TRCK: return m.trck;
        case ChunkKind::INFO: return m.info;
        case ChunkKind::BEZR: return m.bezr;
        case ChunkKind::SEGM: return m.segm;
        case ChunkKind::SUPP: return m.supp;
        case ChunkKind::FUND: return m.fund;
        case ChunkKind::RASC: return m.rasc;
        case ChunkKind::FREN: return m.fren;
        case ChunkKind::TUBE: return m.tube;
        case ChunkKind::CATW: return m.catw;
        case ChunkKind::SCEN: return m.scen;
        case ChunkKind::SCOB: return m.scob;
        case ChunkKind::TERA: return m.tera;
        case ChunkKind::ENVC: return m.envc;
    }
    return m.header;
}

// Skips a chunk with an unrecognised tag together with its descendants and
// keeps its bytes (from its tag at `start`) with the known chunk that was its
// parent.
bool SkipChunk(ByteCursor& c, std::size_t start, ChunkKind parent, TrackModel& m) {
    const std::size_t sizeAt = c.offset();
    std::int32_t size = 0;
    if (!c.ReadInt32(size)) return false;
    if (size < 0) return c.Fail("negative chunk size", sizeAt);
    if (static_cast<std::size_t>(size) > c.remaining()) return c.Fail("chunk runs past the end", sizeAt);
    c.Skip(static_cast<std::size_t>(size));
    UnknownChunk chunk;
    chunk.parent = parent;
    const auto bytes = c.bytes();
    chunk.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(c.offset()));
    m.unknownChunks.push_back(std::move(chunk));
    return true;
}

// Where the writer puts the unknown children of each chunk kind, in the
// order of the file it writes: after the fixed children of their parent.
constexpr std::array<int, kKindCount> kUnknownWriteRank = {
    /*KVRD*/ 14, /*TRCK*/ 9, /*INFO*/ 0, /*BEZR*/ 1, /*SEGM*/ 2, /*SUPP*/ 8, /*FUND*/ 3, /*RASC*/ 4,
    /*FREN*/ 5, /*TUBE*/ 6, /*CATW*/ 7, /*SCEN*/ 11, /*SCOB*/ 10, /*TERA*/ 12, /*ENVC*/ 13};

int UnknownWriteRank(ChunkKind parent) {
    const std::size_t k = Index(parent);
    return k < kKindCount ? kUnknownWriteRank[k] : static_cast<int>(kKindCount);
}

// Sizes and child counts of every chunk kind, in 64 bits.
struct TreeSizes {
    std::array<std::int64_t, kKindCount> size{};
    std::array<std::int64_t, kKindCount> childCount{};
};

TreeSizes ComputeTreeSizes(const TrackModel& m) {
    std::array<std::int64_t, kKindCount> unknownBytes{};
    std::array<std::int64_t, kKindCount> unknownCount{};
    for (const UnknownChunk& u : m.unknownChunks) {
        const std::size_t k = Index(u.parent);
        if (k >= kKindCount) continue;
        unknownBytes[k] += static_cast<std::int64_t>(u.bytes.size());
        unknownCount[k] += 1;
    }
    TreeSizes t;
    auto& s = t.size;
    auto own = [&](ChunkKind kind, std::int64_t ownSize) { s[Index(kind)] = ownSize + unknownBytes[Index(kind)]; };
    auto child = [&](ChunkKind kind) { return 8 + s[Index(kind)]; };
    using K = ChunkKind;
    own(K::INFO, InfoOwnSize(m));
    own(K::BEZR, BezrOwnSize(m));
    own(K::SEGM, SegmOwnSize(m));
    own(K::FUND, FundOwnSize(m));
    own(K::RASC, RascOwnSize(m));
    own(K::FREN, FrenOwnSize(m));
    own(K::TUBE, TubeOwnSize(m));
    own(K::CATW, CatwOwnSize(m));
    own(K::SUPP, 36 + child(K::FUND) + child(K::RASC) + child(K::FREN) + child(K::TUBE) + child(K::CATW));
    own(K::TRCK, TrckOwnSize(m) + child(K::INFO) + child(K::BEZR) + child(K::SEGM) + child(K::SUPP));
    own(K::SCOB, ScobOwnSize(m));
    own(K::SCEN, ScenOwnSize(m) + child(K::SCOB));
    if (m.terrainPresent) own(K::TERA, TeraOwnSize(m));
    own(K::ENVC, EnvcOwnSize(m));
    own(K::KVRD, 24 + child(K::TRCK) + child(K::SCEN) + child(K::ENVC) + (m.terrainPresent ? child(K::TERA) : 0));

    auto& n = t.childCount;
    n = unknownCount;
    n[Index(K::KVRD)] += m.terrainPresent ? 4 : 3;
    n[Index(K::TRCK)] += 4;
    n[Index(K::SUPP)] += 5;
    n[Index(K::SCEN)] += 1;
    if (!m.terrainPresent) {
        s[Index(K::TERA)] = 0;
        n[Index(K::TERA)] = 0;
    }
    return t;
}

void WriteUnknownChildren(ByteWriter& w, const TrackModel& m, ChunkKind parent) {
    for (const UnknownChunk& u : m.unknownChunks) {
        if (u.parent == parent) w.WriteBytes(u.bytes);
    }
}

template <typename T>
bool CountMatches(std::int32_t count, const std::vector<T>& list) {
    return count >= 0 && static_cast<std::size_t>(count) == list.size();
}

}  // namespace

bool ReadHeaderChunk(ByteCursor& c, TrackModel& m) {
    c.ReadInt32(m.header.size);
    for (std::uint8_t& b : m.versionBytes) c.ReadByte(b);
    c.Skip(16);
    c.ReadInt32(m.header.childCount);
    return c.ok();
}

void WriteHeaderChunk(ByteWriter& w, const TrackModel& m) {
    w.WriteTag("KVRD");
    w.WriteInt32(m.header.size);
    w.WriteByte(1);
    w.WriteByte(3);
    w.WriteByte(0);
    w.WriteByte(0);
    w.WriteZeros(16);
    w.WriteInt32(m.header.childCount);
}

Status DecodeTrackFile(TrackModel& model, std::span<const std::uint8_t> bytes) {
    ClearTrackModel(model);
    ByteCursor c(bytes);
    auto fail = [&]() { return Status::Failure(c.reason()); };
    std::array<char, 4> tag{};
    if (!c.ReadTag(tag)) return fail();
    if (!std::equal(tag.begin(), tag.end(), kTags[0])) return Status::Failure("first tag is not KVRD");
    const std::size_t headerCountAt = c.offset() + 24;
    if (!ReadHeaderChunk(c, model)) return fail();
    if (!c.CheckCount(model.header.childCount, 8, "child count", headerCountAt)) return fail();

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
        c.SetChunk(kTags[Index(parentKind)]);
        if (!c.ReadTag(tag)) return fail();
        const std::optional<ChunkKind> kind = KnownChunk(tag);
        c.SetChunk(PrintableTag(tag));
        if (!kind) {
            if (!SkipChunk(c, start, parentKind, model)) return fail();
            continue;
        }
        const ChunkInfo& info = InfoOf(model, *kind);
        if (!kReaders[Index(*kind)](c, model)) return fail();
        // The child count is the last field of the own body just read.
        if (!c.CheckCount(info.childCount, 0, "child count", c.offset() - 4)) return fail();
        pending += info.childCount;
        // Every expected chunk takes at least its 8-byte frame.
        if (static_cast<std::uint64_t>(pending) > c.remaining() / 8) {
            c.Fail("file ends before its chunks do", c.offset());
            return fail();
        }
        if (info.childCount > 0) open.push_back({*kind, info.childCount});
    }
    return Status::Ok();
}

Status ReadTrackFile(TrackModel& model, const std::string& path) {
    if (path.empty()) return Status::Failure("no track file given");
    if (!FileExists(path)) return Status::Failure("no file at \"" + path + "\"");
    if (TrackPathWithExtension(path) != path) return Status::Failure("\"" + path + "\" is not a .kvtrack file");
    ClearTrackModel(model);
    std::vector<std::uint8_t> bytes;
    if (Status loaded = ReadWholeFile(bytes, path); !loaded) return loaded;
    return DecodeTrackFile(model, bytes);
}

void ComputeChunkSizes(TrackModel& model) {
    const TreeSizes t = ComputeTreeSizes(model);
    for (std::size_t k = 0; k < kKindCount; ++k) {
        ChunkInfo& info = InfoOf(model, static_cast<ChunkKind>(k));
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
    if (t.size[Index(ChunkKind::KVRD)] > kMax) return Status::Failure("the track is too large for a track file");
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
        if (static_cast<std::size_t>(WrittenPointCount(e)) != e.points.size()) return mismatch("RASC point count");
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
    using K = ChunkKind;
    WriteHeaderChunk(w, model);
    WriteTrckChunk(w, model);
    WriteInfoChunk(w, model);
    WriteUnknownChildren(w, model, K::INFO);
    WriteBezrChunk(w, model);
    WriteUnknownChildren(w, model, K::BEZR);
    WriteSegmChunk(w, model);
    WriteUnknownChildren(w, model, K::SEGM);
    WriteSuppChunk(w, model);
    WriteFundChunk(w, model);
    WriteUnknownChildren(w, model, K::FUND);
    WriteRascChunk(w, model);
    WriteUnknownChildren(w, model, K::RASC);
    WriteFrenChunk(w, model);
    WriteUnknownChildren(w, model, K::FREN);
    WriteTubeChunk(w, model);
    WriteUnknownChildren(w, model, K::TUBE);
    WriteCatwChunk(w, model);
    WriteUnknownChildren(w, model, K::CATW);
    WriteUnknownChildren(w, model, K::SUPP);
    WriteUnknownChildren(w, model, K::TRCK);
    WriteScenChunk(w, model);
    WriteScobChunk(w, model);
    WriteUnknownChildren(w, model, K::SCOB);
    WriteUnknownChildren(w, model, K::SCEN);
    if (model.terrainPresent) {
        WriteTeraChunk(w, model);
        WriteUnknownChildren(w, model, K::TERA);
    }
    WriteEnvcChunk(w, model);
    WriteUnknownChildren(w, model, K::ENVC);
    WriteUnknownChildren(w, model, K::KVRD);
    return out;
}

Status WriteTrackFile(const std::string& path, TrackModel& model, FileFaults* faults) {
    const Status valid = CheckTrackModel(model);
    if (!valid) return valid;
    const std::vector<std::uint8_t> bytes = EncodeTrackFile(model);
    return WriteFileAtomically(TrackPathWithExtension(path), bytes, faults);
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
