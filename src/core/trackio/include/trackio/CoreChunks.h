#pragma once

// The chunks that carry the track itself: TRCK, INFO, BEZR, SEGM. Each
// record and own body is described once, fields in file order (see
// RecordIo.h); the chunk's child count, the last field of every own body,
// follows in the chunk frame.

#include "trackio/RecordIo.h"
#include "trackio/TrackModel.h"

namespace ostravel {

template <typename Io, RecordOf<Vector3D> R>
void Transfer(Io& io, R& v) {
    io.Float(v.x, v.y, v.z);
}

template <typename Io, RecordOf<TrckEntry> R>
void Transfer(Io& io, R& e) {
    io.Flag(e.flag);
    io.Reserved(7);
    io.Text(e.name);
    io.Colour(e.colour1, e.colour2, e.colour3, e.colour4);
}

// The three flags stand in the order nodeFlag1, nodeFlag2, rollFlag.
template <typename Io, RecordOf<BezierNode> R>
void Transfer(Io& io, R& n) {
    Transfer(io, n.position);
    Transfer(io, n.controlIn);
    Transfer(io, n.controlOut);
    io.Float(n.roll);
    io.Flag(n.nodeFlag1, n.nodeFlag2, n.rollFlag);
    io.Reserved(17);
}

// A common part, then the block of the segment's type: only types 0-4 have
// one, and each lays out its fields in an order of its own.
template <typename Io, RecordOf<TrackSegment> R>
void Transfer(Io& io, R& s) {
    io.Int32(s.segmentType);
    io.Flag(s.ownColours);
    io.Colour(s.colour1, s.colour2, s.colour3);
    io.Flag(s.tunnel);
    io.Reserved(15);
    switch (s.segmentType) {
        case 0:
            io.Block([](auto&) {});
            break;
        case 1:
            io.Block([&](auto& b) {
                b.Float(s.t1Float1, s.t1Float2, s.t1Float3, s.t1Float4);
                b.Byte(s.t1Byte1, s.t1Byte2);
                b.Flag(s.t1Flag1);
                b.Byte(s.t1Byte3);
                b.Float(s.t1Float5);
                b.Reserved(4);
                b.Flag(s.t1Flag3);
                b.Float(s.t1Float9);
                b.Reserved(4);
                b.Float(s.t1Float10, s.t1Float11);
                b.Reserved(4);
                b.Flag(s.t1Flag2);
                b.Float(s.t1Float6, s.t1Float7, s.t1Float8);
                b.Reserved(64);
            });
            break;
        case 2:
            io.Block([&](auto& b) {
                b.Reserved(3);
                b.Byte(s.t2Byte1);
                b.Float(s.t2Float1, s.t2Float2, s.t2Float3);
                b.Reserved(4);
                b.Flag(s.t2Flag1, s.t2Flag2);
                b.Reserved(14);
            });
            break;
        case 3:
            io.Block([&](auto& b) {
                b.Float(s.t3Float1, s.t3Float2, s.t3Float3);
                b.Reserved(3);
                b.Byte(s.t3Byte1);
                b.Flag(s.t3Flag1, s.t3Flag2);
                b.Reserved(10);
            });
            break;
        case 4:
            io.Block([&](auto& b) {
                b.Float(s.t4Float1, s.t4Float2, s.t4Float3);
                b.Reserved(4);
                b.Float(s.t4Float7);
                b.Flag(s.t4Flag1, s.t4Flag3);
                b.Float(s.t4Float4, s.t4Float5, s.t4Float6);
                b.Flag(s.t4Flag4, s.t4Flag5, s.t4Flag2);
                b.Reserved(13);
            });
            break;
        default:
            break;
    }
}

// The entry count stands before trckValue2, the entries after it.
struct TrckBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M& m) {
        io.Int32(m.trckValue1);
        const auto count = io.Count(m.trckEntryCount);
        io.Int32(m.trckValue2);
        io.Records(count, m.trckEntries, "entry count");
        for (auto& colour : m.trackColours) io.Colour(colour);
        io.Reserved(16);
    }
};

struct InfoBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M& m) {
        io.Reserved(16);
        io.Text(m.infoText);
    }
};

inline constexpr char kNodeCount[] = "node count";
using BezrBody = ListChunkBody<&TrackModel::nodeCount, &TrackModel::nodes, kNodeCount>;

struct SegmBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M& m) {
        const auto count = io.Count(m.segmentCount);
        io.Flag(m.segmFlag);
        io.Reserved(16);
        io.Records(count, m.segments, "segment count");
        io.Reserved(16);
    }
};

}  // namespace ostravel
