#pragma once

// The chunks outside TRCK: SCEN with its child SCOB, the optional TERA and
// ENVC.

#include "trackio/RecordIo.h"
#include "trackio/TrackModel.h"

namespace ostravel {

template <typename Io, RecordOf<ScenEntry> R>
void Transfer(Io& io, R& e) {
    io.Float(e.float1, e.float2, e.float3);
    io.Int32(e.int1);
    io.Float(e.float4);
    io.Reserved(44);
}

// Each object holds name before fileName, then its matrix row by row without
// row 4, column 4.
template <typename Io, RecordOf<SceneryObject> R>
void Transfer(Io& io, R& o) {
    io.Text(o.name, "name length");
    io.Text(o.fileName, "file name length");
    io.Float(o.m11, o.m12, o.m13, o.m14);
    io.Float(o.m21, o.m22, o.m23, o.m24);
    io.Float(o.m31, o.m32, o.m33, o.m34);
    io.Float(o.m41, o.m42, o.m43);
    io.Reserved(20);
}

inline constexpr char kObjectCount[] = "object count";
using ScenBody = ListChunkBody<&TrackModel::scenCount, &TrackModel::scenEntries, kRecordCount>;
using ScobBody = ListChunkBody<&TrackModel::sceneryObjectCount, &TrackModel::sceneryObjects, kObjectCount>;

// Unlike the other chunks, TERA has no reserved block before its first
// field. Its grid is stored row by row, each row from column 0.
struct TeraBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M& m) {
        const auto values = io.GridSize(m.terrainColumns, m.terrainRows, "terrain dimension");
        io.Float(m.terrainFloat1, m.terrainFloat2);
        io.Text(m.terrainText1, "text length");
        io.Float(m.terrainFloat3);
        io.Text(m.terrainText2, "text length");
        io.Float(m.terrainFloat4);
        io.Flag(m.terrainFlag);
        io.Reserved(4);
        io.Text(m.terrainText3, "text length");
        io.Float(m.terrainFloat5);
        io.Byte(m.terrainByte);
        io.Reserved(15);
        io.Records(values, m.terrainGrid, "terrain grid");
        io.Reserved(16);
    }
};

struct EnvcBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M& m) {
        io.Reserved(16);
        io.Text(m.envcText1);
        io.Text(m.envcText2);
        io.Reserved(16);
    }
};

}  // namespace ostravel
