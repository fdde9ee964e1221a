// The table of chunk kinds: each row's reader, writer and own-body size are
// the one description of the chunk's own body instantiated three times.

#include "trackio/TrackChunks.h"

#include "trackio/CoreChunks.h"
#include "trackio/RecordIo.h"
#include "trackio/SceneryChunks.h"
#include "trackio/StructureChunks.h"

namespace ostravel {

namespace {

// The version is kept as read but always written as 1.3.
struct HeaderBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M& m) {
        static constexpr std::array<std::uint8_t, 4> kWrittenVersion = {1, 3, 0, 0};
        for (std::size_t i = 0; i < kWrittenVersion.size(); ++i) io.ByteAs(m.versionBytes[i], kWrittenVersion[i]);
        io.Reserved(16);
    }
};

// Every own body ends with the chunk's child count.
template <typename Body, ChunkInfo TrackModel::*Info, typename Io, RecordOf<TrackModel> M>
void OwnBody(Io& io, M& m) {
    Body::Transfer(io, m);
    io.Int32((m.*Info).childCount);
}

// Expects the tag to be consumed already, so the first field here is the chunk's size. Results of
// the single field reads are not looked at; the cursor's state is tested once, after the child
// count.
template <typename Body, ChunkInfo TrackModel::*Info>
bool ReadChunk(ByteCursor& c, TrackModel& m) {
    FileReader io(c);
    io.Int32((m.*Info).size);
    OwnBody<Body, Info>(io, m);
    return c.ok();
}

// Writes the stored size and child count as they stand, so ComputeChunkSizes must have run on the
// model first. The tag is written beforehand by WriteSubtree.
template <typename Body, ChunkInfo TrackModel::*Info>
void WriteChunk(ByteWriter& w, const TrackModel& m) {
    FileWriter io(w);
    io.Int32((m.*Info).size);
    OwnBody<Body, Info>(io, m);
}

// Runs the same field description against a counter. The result includes the child count but not
// the tag, the size field or any child; ComputeTreeSizes adds the 8 bytes for tag and size when it
// adds a chunk to its parent.
template <typename Body, ChunkInfo TrackModel::*Info>
std::int64_t OwnSize(const TrackModel& m) {
    SizeCounter s;
    OwnBody<Body, Info>(s, m);
    return s.bytes();
}

template <typename Body, ChunkInfo TrackModel::*Info>
constexpr ChunkType Chunk(ChunkKind kind, std::string_view tag, ChunkKind parent,
                          bool TrackModel::*presence = nullptr) {
    return {kind, tag, parent, Info, presence, &ReadChunk<Body, Info>, &WriteChunk<Body, Info>, &OwnSize<Body, Info>};
}

using K = ChunkKind;
using M = TrackModel;

}  // namespace

// Row order matters: row 0 is the root, which names itself as parent, and siblings are written in
// the order of their rows.
constexpr std::array<ChunkType, kChunkKindCount> kChunkTypes = {
    Chunk<HeaderBody, &M::header>(K::KVRD, "KVRD", K::KVRD),
    Chunk<TrckBody, &M::trck>(K::TRCK, "TRCK", K::KVRD),
    Chunk<InfoBody, &M::info>(K::INFO, "INFO", K::TRCK),
    Chunk<BezrBody, &M::bezr>(K::BEZR, "BEZR", K::TRCK),
    Chunk<SegmBody, &M::segm>(K::SEGM, "SEGM", K::TRCK),
    Chunk<SuppBody, &M::supp>(K::SUPP, "SUPP", K::TRCK),
    Chunk<FundBody, &M::fund>(K::FUND, "FUND", K::SUPP),
    Chunk<RascBody, &M::rasc>(K::RASC, "RASC", K::SUPP),
    Chunk<FrenBody, &M::fren>(K::FREN, "FREN", K::SUPP),
    Chunk<TubeBody, &M::tube>(K::TUBE, "TUBE", K::SUPP),
    Chunk<CatwBody, &M::catw>(K::CATW, "CATW", K::SUPP),
    Chunk<ScenBody, &M::scen>(K::SCEN, "SCEN", K::KVRD),
    Chunk<ScobBody, &M::scob>(K::SCOB, "SCOB", K::SCEN),
    Chunk<TeraBody, &M::tera>(K::TERA, "TERA", K::KVRD, &M::terrainPresent),
    Chunk<EnvcBody, &M::envc>(K::ENVC, "ENVC", K::KVRD),
};

namespace {

// Each row sits at its kind's index, and every parent comes before its
// children.
constexpr bool InTreeOrder() {
    for (std::size_t k = 0; k < kChunkKindCount; ++k) {
        if (ChunkIndex(kChunkTypes[k].kind) != k) return false;
        // The root is exempt because it is its own parent. ComputeTreeSizes walks the table
        // backwards and relies on this order to finish each chunk before adding it to its parent.
        if (k > 0 && ChunkIndex(kChunkTypes[k].parent) >= k) return false;
    }
    return true;
}
static_assert(InTreeOrder());

// Numbers children before their parent, matching WriteSubtree, which puts a chunk's unknown
// children after its fixed ones. INFO, BEZR and SEGM get 0 to 2, the five children of SUPP 3 to 7,
// SUPP 8 and TRCK 9; KVRD comes last.
constexpr void RankSubtree(std::size_t k, std::array<int, kChunkKindCount>& rank, int& next) {
    for (std::size_t child = k + 1; child < kChunkKindCount; ++child) {
        if (kChunkTypes[child].parent == kChunkTypes[k].kind) RankSubtree(child, rank, next);
    }
    rank[k] = next++;
}

// The order in which the chunks of the tree end.
constexpr std::array<int, kChunkKindCount> EndOrder() {
    std::array<int, kChunkKindCount> rank{};
    int next = 0;
    RankSubtree(0, rank, next);
    return rank;
}

constexpr std::array<int, kChunkKindCount> kUnknownWriteRank = EndOrder();

}  // namespace

// A parent outside the table ranks after every real one, so EncodeTrackFile sorts such chunks to
// the end.
int UnknownWriteRank(ChunkKind parent) {
    const std::size_t k = ChunkIndex(parent);
    return k < kChunkKindCount ? kUnknownWriteRank[k] : static_cast<int>(kChunkKindCount);
}

std::string_view ChunkTag(ChunkKind kind) {
    const std::size_t k = ChunkIndex(kind);
    return k < kChunkKindCount ? kChunkTypes[k].tag : "?";
}

}  // namespace ostravel
