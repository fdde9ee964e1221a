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


// OSTRAVEL_FIELDS(a, b, c) in the body of a VisitFields: visit("a", r.a...);
// visit("b", r.b...); visit("c", r.c...); -- each field once, under its own
// name.
#define OSTRAVEL_FIELD_(name) visit(#name, r.name...);
#define OSTRAVEL_FIELDS(...) OSTRAVEL_FOR_EACH_(OSTRAVEL_FIELD_, __VA_ARGS__)
#define OSTRAVEL_FOR_EACH_(macro, ...) __VA_OPT__(OSTRAVEL_EXPAND_(OSTRAVEL_FOR_EACH_STEP_(macro, __VA_ARGS__)))
#define OSTRAVEL_FOR_EACH_STEP_(macro, first, ...) \
    macro(first) __VA_OPT__(OSTRAVEL_FOR_EACH_AGAIN_ OSTRAVEL_PARENS_(macro, __VA_ARGS__))
#define OSTRAVEL_FOR_EACH_AGAIN_() OSTRAVEL_FOR_EACH_STEP_
#define OSTRAVEL_PARENS_ ()
#define OSTRAVEL_EXPAND_(...) OSTRAVEL_EXPAND1_(OSTRAVEL_EXPAND1_(OSTRAVEL_EXPAND1_(OSTRAVEL_EXPAND1_(__VA_ARGS__))))
#define OSTRAVEL_EXPAND1_(...) OSTRAVEL_EXPAND2_(OSTRAVEL_EXPAND2_(OSTRAVEL_EXPAND2_(OSTRAVEL_EXPAND2_(__VA_ARGS__))))
#define OSTRAVEL_EXPAND2_(...) OSTRAVEL_EXPAND3_(OSTRAVEL_EXPAND3_(OSTRAVEL_EXPAND3_(OSTRAVEL_EXPAND3_(__VA_ARGS__))))
#define OSTRAVEL_EXPAND3_(...) __VA_ARGS__

namespace ostravel {

template <typename Visit, RecordOf<ChunkInfo>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(size, childCount);
}

template <typename Visit, RecordOf<Vector3D>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(x, y, z);
}

template <typename Visit, RecordOf<TrckEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(flag, colour1, colour2, colour3, colour4, name);
}

template <typename Visit, RecordOf<BezierNode>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(position, controlIn, controlOut, roll, nodeFlag1, rollFlag, nodeFlag2);
}

template <typename Visit, RecordOf<TrackSegment>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(segmentType, colour1, colour2, colour3, ownColours, tunnel);
    OSTRAVEL_FIELDS(t1Float1, t1Float2, t1Float3, t1Float4, t1Flag1, t1Float5, t1Byte1, t1Byte2, t1Byte3, t1Flag2,
                    t1Float6, t1Float7, t1Float8, t1Flag3, t1Float9, t1Float10, t1Float11);
    OSTRAVEL_FIELDS(t2Float1, t2Float2, t2Float3, t2Byte1, t2Flag1, t2Flag2);
    OSTRAVEL_FIELDS(t3Float1, t3Float2, t3Float3, t3Byte1, t3Flag1, t3Flag2);
    OSTRAVEL_FIELDS(t4Flag1, t4Flag2, t4Float1, t4Float2, t4Float3, t4Flag3, t4Float4, t4Float5, t4Float6, t4Float7,
                    t4Flag4, t4Flag5);
}

template <typename Visit, RecordOf<FundEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(float1, float2, float3, flag1, float4, flag2, float5);
}

template <typename Visit, RecordOf<RascPoint>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(intValue, floatValue);
}

template <typename Visit, RecordOf<RascEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(pointCount, points);
}

template <typename Visit, RecordOf<FrenEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(float1, float2, float3);
}

template <typename Visit, RecordOf<TubeEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(int1, int2, int3, int4, int5, int6, int7, int8, float1);
}

template <typename Visit, RecordOf<CatwEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(int1, int2, int3, int4, int5, int6, extraLength, extraBytes);
}

template <typename Visit, RecordOf<ScenEntry>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(float1, float2, float3, float4, int1);
}

template <typename Visit, RecordOf<SceneryObject>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(fileName, name);
    OSTRAVEL_FIELDS(m11, m12, m13, m21, m22, m23, m31, m32, m33, m14, m24, m34, m41, m42, m43);
}

template <typename Visit, RecordOf<UnknownChunk>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(parent, bytes);
}

// Each group's count comes before its list.
template <typename Visit, RecordOf<TrackModel>... R>
void VisitFields(Visit& visit, R&... r) {
    OSTRAVEL_FIELDS(header, versionBytes);
    OSTRAVEL_FIELDS(trck, trckValue1, trckEntryCount, trckEntries, trckValue2, trackColours);
    OSTRAVEL_FIELDS(info, infoText);
    OSTRAVEL_FIELDS(bezr, nodeCount, nodes);
    OSTRAVEL_FIELDS(segm, segmFlag, segmentCount, segments);
    OSTRAVEL_FIELDS(supp);
    OSTRAVEL_FIELDS(fund, fundCount, fundEntries);
    OSTRAVEL_FIELDS(rasc, rascCount, rascEntries);
    OSTRAVEL_FIELDS(fren, frenCount, frenEntries);
    OSTRAVEL_FIELDS(tube, tubeCount, tubeEntries);
    OSTRAVEL_FIELDS(catw, catwCount, catwEntries);
    OSTRAVEL_FIELDS(scen, scenCount, scenEntries);
    OSTRAVEL_FIELDS(scob, sceneryObjectCount, sceneryObjects);
    OSTRAVEL_FIELDS(tera, terrainPresent, terrainColumns, terrainRows, terrainFloat1, terrainFloat2,
                    terrainText1, terrainFloat3, terrainText2, terrainFloat4, terrainText3, terrainFloat5,
                    terrainByte, terrainFlag, terrainGrid);
    OSTRAVEL_FIELDS(envc, envcText1, envcText2);
    OSTRAVEL_FIELDS(unknownChunks);
}

namespace detail {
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

#undef OSTRAVEL_FIELD_
#undef OSTRAVEL_FIELDS
