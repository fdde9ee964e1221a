/*
 * Walks the track model's records through a set of VisitFields overloads, one per record type,
 * picked by the RecordOf constraint on the arguments. A walk that starts at a TrackModel hands the
 * visitor counts, lists and nested records, and the visitor calls VisitFields again on those it
 * wants to open, using TrackRecord to tell them from plain values. Nothing is stored here and the
 * visitor's return value is dropped, so it must keep its own result and cannot end a walk early. A
 * field added to the model reaches such code only after a line for it is added here.
 */
#pragma once

// The fields of every record of the track model, in model order under the
// model's field names, for code that treats all fields alike (comparing two
// tracks, printing one). Unlike the file descriptions these follow the model,
// not the file: every field is visited, whatever the file stores of it.
//
//   VisitFields(visit, r...)
//
// calls visit(name, field...) once per field, with that field of each of the
// records r (one record to look at, two to compare). A field that is itself a
// record (see TrackRecord) is passed whole; the visitor decides whether to
// descend into it.

#include <string_view>

#include "geometry/Vector3D.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// The pack expands inside each call: for two records a and b the first line becomes visit("size",
// a.size, b.size). At least one record must be passed, since with an empty pack every overload
// would match and the call would be ambiguous. The visitor is taken by non-const reference, so a
// temporary lambda does not bind and has to be named first.
template <typename Visit, RecordOf<ChunkInfo>... R>
void VisitFields(Visit& visit, R&... r) {
    // Both values are derived: ComputeChunkSizes overwrites them before encoding, so two models
    // with the same content can differ here until both have been through it.
    visit("size", r.size...);
    visit("childCount", r.childCount...);
}

template <typename Visit, RecordOf<Vector3D>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("x", r.x...);
    visit("y", r.y...);
    visit("z", r.z...);
}

template <typename Visit, RecordOf<TrckEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("flag", r.flag...);
    visit("colour1", r.colour1...);
    visit("colour2", r.colour2...);
    visit("colour3", r.colour3...);
    visit("colour4", r.colour4...);
    visit("name", r.name...);
}

template <typename Visit, RecordOf<BezierNode>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("position", r.position...);
    visit("controlIn", r.controlIn...);
    visit("controlOut", r.controlOut...);
    visit("roll", r.roll...);
    visit("nodeFlag1", r.nodeFlag1...);
    visit("rollFlag", r.rollFlag...);
    visit("nodeFlag2", r.nodeFlag2...);
}

// segmentType does not select among the t1 to t4 groups. All four are visited, so two segments
// that agree in type and in every t1 field still differ when one t4 field does.
template <typename Visit, RecordOf<TrackSegment>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("segmentType", r.segmentType...);
    visit("colour1", r.colour1...);
    visit("colour2", r.colour2...);
    visit("colour3", r.colour3...);
    visit("ownColours", r.ownColours...);
    visit("tunnel", r.tunnel...);
    visit("t1Float1", r.t1Float1...);
    visit("t1Float2", r.t1Float2...);
    visit("t1Float3", r.t1Float3...);
    visit("t1Float4", r.t1Float4...);
    visit("t1Flag1", r.t1Flag1...);
    visit("t1Float5", r.t1Float5...);
    visit("t1Byte1", r.t1Byte1...);
    visit("t1Byte2", r.t1Byte2...);
    visit("t1Byte3", r.t1Byte3...);
    visit("t1Flag2", r.t1Flag2...);
    visit("t1Float6", r.t1Float6...);
    visit("t1Float7", r.t1Float7...);
    visit("t1Float8", r.t1Float8...);
    visit("t1Flag3", r.t1Flag3...);
    visit("t1Float9", r.t1Float9...);
    visit("t1Float10", r.t1Float10...);
    visit("t1Float11", r.t1Float11...);
    visit("t2Float1", r.t2Float1...);
    visit("t2Float2", r.t2Float2...);
    visit("t2Float3", r.t2Float3...);
    visit("t2Byte1", r.t2Byte1...);
    visit("t2Flag1", r.t2Flag1...);
    visit("t2Flag2", r.t2Flag2...);
    visit("t3Float1", r.t3Float1...);
    visit("t3Float2", r.t3Float2...);
    visit("t3Float3", r.t3Float3...);
    visit("t3Byte1", r.t3Byte1...);
    visit("t3Flag1", r.t3Flag1...);
    visit("t3Flag2", r.t3Flag2...);
    visit("t4Flag1", r.t4Flag1...);
    visit("t4Flag2", r.t4Flag2...);
    visit("t4Float1", r.t4Float1...);
    visit("t4Float2", r.t4Float2...);
    visit("t4Float3", r.t4Float3...);
    visit("t4Flag3", r.t4Flag3...);
    visit("t4Float4", r.t4Float4...);
    visit("t4Float5", r.t4Float5...);
    visit("t4Float6", r.t4Float6...);
    visit("t4Float7", r.t4Float7...);
    visit("t4Flag4", r.t4Flag4...);
    visit("t4Flag5", r.t4Flag5...);
}

template <typename Visit, RecordOf<FundEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    // Names such as float1 recur in other records, so a visitor that reports a field needs the
    // enclosing record or list to make the name unique.
    visit("float1", r.float1...);
    visit("float2", r.float2...);
    visit("float3", r.float3...);
    visit("flag1", r.flag1...);
    visit("float4", r.float4...);
    visit("flag2", r.flag2...);
    visit("float5", r.float5...);
}

template <typename Visit, RecordOf<RascPoint>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("intValue", r.intValue...);
    visit("floatValue", r.floatValue...);
}

template <typename Visit, RecordOf<RascEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    // CheckTrackModel accepts a negative pointCount with empty points, treating it as 0, but the
    // visitor gets the raw number: -1 and 0 compare as different.
    visit("pointCount", r.pointCount...);
    visit("points", r.points...);
}

template <typename Visit, RecordOf<FrenEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("float1", r.float1...);
    visit("float2", r.float2...);
    visit("float3", r.float3...);
}

template <typename Visit, RecordOf<TubeEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("int1", r.int1...);
    visit("int2", r.int2...);
    visit("int3", r.int3...);
    visit("int4", r.int4...);
    visit("int5", r.int5...);
    visit("int6", r.int6...);
    visit("int7", r.int7...);
    visit("int8", r.int8...);
    visit("float1", r.float1...);
}

template <typename Visit, RecordOf<CatwEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("int1", r.int1...);
    visit("int2", r.int2...);
    visit("int3", r.int3...);
    visit("int4", r.int4...);
    visit("int5", r.int5...);
    visit("int6", r.int6...);
    // Unlike a RASC pointCount, a negative extraLength is refused by CheckTrackModel even when
    // extraBytes is empty.
    visit("extraLength", r.extraLength...);
    visit("extraBytes", r.extraBytes...);
}

template <typename Visit, RecordOf<ScenEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("float1", r.float1...);
    visit("float2", r.float2...);
    visit("float3", r.float3...);
    visit("float4", r.float4...);
    visit("int1", r.int1...);
}

template <typename Visit, RecordOf<SceneryObject>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("fileName", r.fileName...);
    visit("name", r.name...);
    // The entries come as the 3 by 3 block row by row, then m14, m24 and m34, then m41, m42 and
    // m43. This is not plain row order, and no m44 is visited.
    visit("m11", r.m11...);
    visit("m12", r.m12...);
    visit("m13", r.m13...);
    visit("m21", r.m21...);
    visit("m22", r.m22...);
    visit("m23", r.m23...);
    visit("m31", r.m31...);
    visit("m32", r.m32...);
    visit("m33", r.m33...);
    visit("m14", r.m14...);
    visit("m24", r.m24...);
    visit("m34", r.m34...);
    visit("m41", r.m41...);
    visit("m42", r.m42...);
    visit("m43", r.m43...);
}

template <typename Visit, RecordOf<UnknownChunk>... R>
void VisitFields(Visit& visit, R&... r) {
    // The parent is a ChunkKind value rather than a number or a record, so a visitor that prints
    // fields has to handle that type too.
    visit("parent", r.parent...);
    // For a chunk kept by the reader these bytes start at its tag and include its size field and
    // all its descendants.
    visit("bytes", r.bytes...);
}

// Each group's count comes before its list.
template <typename Visit, RecordOf<TrackModel>... R>
void VisitFields(Visit& visit, R&... r) {
    visit("header", r.header...);
    // WriteHeaderChunk writes fixed version bytes instead of these, so a model can differ from its
    // own read-back copy in this field.
    visit("versionBytes", r.versionBytes...);

    visit("trck", r.trck...);
    visit("trckValue1", r.trckValue1...);
    // Count and list are separate fields and may disagree in a model CheckTrackModel has not
    // passed, for example a count of 5 with 3 entries. A visitor should index by the list's own
    // size.
    visit("trckEntryCount", r.trckEntryCount...);
    visit("trckEntries", r.trckEntries...);
    visit("trckValue2", r.trckValue2...);
    visit("trackColours", r.trackColours...);

    visit("info", r.info...);
    visit("infoText", r.infoText...);

    visit("bezr", r.bezr...);
    visit("nodeCount", r.nodeCount...);
    visit("nodes", r.nodes...);

    visit("segm", r.segm...);
    visit("segmFlag", r.segmFlag...);
    visit("segmentCount", r.segmentCount...);
    visit("segments", r.segments...);

    // In the file FUND, RASC, FREN, TUBE and CATW are children of SUPP; here the walk is flat and
    // they follow as fields of the model itself.
    visit("supp", r.supp...);

    visit("fund", r.fund...);
    visit("fundCount", r.fundCount...);
    visit("fundEntries", r.fundEntries...);

    visit("rasc", r.rasc...);
    visit("rascCount", r.rascCount...);
    visit("rascEntries", r.rascEntries...);

    visit("fren", r.fren...);
    visit("frenCount", r.frenCount...);
    visit("frenEntries", r.frenEntries...);

    visit("tube", r.tube...);
    visit("tubeCount", r.tubeCount...);
    visit("tubeEntries", r.tubeEntries...);

    visit("catw", r.catw...);
    visit("catwCount", r.catwCount...);
    visit("catwEntries", r.catwEntries...);

    visit("scen", r.scen...);
    visit("scenCount", r.scenCount...);
    visit("scenEntries", r.scenEntries...);

    visit("scob", r.scob...);
    visit("sceneryObjectCount", r.sceneryObjectCount...);
    visit("sceneryObjects", r.sceneryObjects...);

    visit("tera", r.tera...);
    // When this is false the writer leaves TERA out, yet the terrain fields below are still
    // visited, so leftover values in them count as differences.
    visit("terrainPresent", r.terrainPresent...);
    visit("terrainColumns", r.terrainColumns...);
    visit("terrainRows", r.terrainRows...);
    visit("terrainFloat1", r.terrainFloat1...);
    visit("terrainFloat2", r.terrainFloat2...);
    visit("terrainText1", r.terrainText1...);
    visit("terrainFloat3", r.terrainFloat3...);
    visit("terrainText2", r.terrainText2...);
    visit("terrainFloat4", r.terrainFloat4...);
    visit("terrainText3", r.terrainText3...);
    visit("terrainFloat5", r.terrainFloat5...);
    visit("terrainByte", r.terrainByte...);
    visit("terrainFlag", r.terrainFlag...);
    // With terrain present, CheckTrackModel requires columns times rows elements: 3 columns and 4
    // rows need 12.
    visit("terrainGrid", r.terrainGrid...);

    visit("envc", r.envc...);
    visit("envcText1", r.envcText1...);
    visit("envcText2", r.envcText2...);

    // List order matters to a comparison, and EncodeTrackFile sorts this list by where each
    // parent's chunks are written: an unknown child of KVRD listed before one of INFO ends up
    // after it.
    visit("unknownChunks", r.unknownChunks...);
}

namespace detail {
// A visitor that accepts any number of fields of any type, so that the TrackRecord check depends
// only on whether a VisitFields overload takes the record. The check never runs the walk.
struct IgnoreFields {
    template <typename... F>
    void operator()(std::string_view, F&...) {}
};
}  // namespace detail

// A record of the model whose fields VisitFields walks (as opposed to a
// plain value, a text or a list).
template <typename T>
concept TrackRecord = requires(detail::IgnoreFields& visit, const T& record) { VisitFields(visit, record); };

}  // namespace ostravel
