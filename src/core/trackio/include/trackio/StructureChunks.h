#pragma once

// The support structure chunks: SUPP and its list children FUND, RASC, FREN,
// TUBE and CATW. The program carries them without interpreting them.

#include "trackio/RecordIo.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// The floats after the flags are not 4-byte aligned: the record is packed.
template <typename Io, RecordOf<FundEntry> R>
void Transfer(Io& io, R& e) {
    io.Flag(e.flag1);
    io.Float(e.float4);
    io.Flag(e.flag2);
    io.Float(e.float5);
    io.Reserved(6);
    io.Float(e.float1, e.float2, e.float3);
    io.Reserved(64);
}

template <typename Io, RecordOf<RascPoint> R>
void Transfer(Io& io, R& p) {
    io.Int32(p.intValue);
    io.Float(p.floatValue);
    io.Reserved(16);
}

// An entry with a point count of 0 or less has no points; it is kept (and
// written) as 0 so that the written sizes match the bytes.
template <typename Io, RecordOf<RascEntry> R>
void Transfer(Io& io, R& e) {
    io.Records(io.CountOrZero(e.pointCount), e.points, "point count");
}

template <typename Io, RecordOf<FrenEntry> R>
void Transfer(Io& io, R& e) {
    io.Float(e.float1, e.float2, e.float3);
    io.Reserved(16);
}

// The file holds int3 before int2 and int6 before int5.
template <typename Io, RecordOf<TubeEntry> R>
void Transfer(Io& io, R& e) {
    io.Int32(e.int1, e.int3, e.int2);
    io.Reserved(4);
    io.Int32(e.int4, e.int6, e.int5);
    io.Reserved(4);
    io.Int32(e.int7, e.int8);
    io.Float(e.float1);
    io.Reserved(4);
}

template <typename Io, RecordOf<CatwEntry> R>
void Transfer(Io& io, R& e) {
    io.Int32(e.int1, e.int2, e.int3, e.int4, e.int5, e.int6);
    io.Bytes(io.Count(e.extraLength), e.extraBytes, "extra length");
}

// SUPP has no data of its own; it is the parent of the five lists.
struct SuppBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M&) {
        io.Reserved(32);
    }
};

using FundBody = ListChunkBody<&TrackModel::fundCount, &TrackModel::fundEntries, kRecordCount>;
using RascBody = ListChunkBody<&TrackModel::rascCount, &TrackModel::rascEntries, kRecordCount>;
using FrenBody = ListChunkBody<&TrackModel::frenCount, &TrackModel::frenEntries, kRecordCount>;
using TubeBody = ListChunkBody<&TrackModel::tubeCount, &TrackModel::tubeEntries, kRecordCount>;
using CatwBody = ListChunkBody<&TrackModel::catwCount, &TrackModel::catwEntries, kRecordCount>;

}  // namespace ostravel
