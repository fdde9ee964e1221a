#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "geometry/Vector3D.h"

namespace ostravel {

// A colour: red in bits 0-7, green in bits 8-15, blue in bits 16-23, bits
// 24-31 zero. -1 stands for "no colour" where a dialog was cancelled.
using Colour = std::int32_t;

// Strings read from a track file hold the file's raw bytes (one byte per
// character, Windows-1252), so a track is written back byte for byte.
using TrackString = std::string;

struct ChunkInfo {
    std::int32_t size = 0;
    std::int32_t childCount = 0;
};

struct TrckEntry {
    bool flag = false;
    Colour colour1 = 0, colour2 = 0, colour3 = 0, colour4 = 0;
    TrackString name;
};

struct BezierNode {
    Vector3D position;
    Vector3D controlIn;
    Vector3D controlOut;
    float roll = 0.0f;
    bool nodeFlag1 = false;
    bool rollFlag = false;
    bool nodeFlag2 = false;
};

struct TrackSegment {
    std::int32_t segmentType = 0;
    Colour colour1 = 0, colour2 = 0, colour3 = 0;
    bool ownColours = false;
    bool tunnel = false;
    // type-1 block
    float t1Float1 = 0, t1Float2 = 0, t1Float3 = 0, t1Float4 = 0;
    bool t1Flag1 = false;
    float t1Float5 = 0;
    std::uint8_t t1Byte1 = 0, t1Byte2 = 0, t1Byte3 = 0;
    bool t1Flag2 = false;
    float t1Float6 = 0, t1Float7 = 0, t1Float8 = 0;
    bool t1Flag3 = false;
    float t1Float9 = 0, t1Float10 = 0, t1Float11 = 0;
    // type-2 block
    float t2Float1 = 0, t2Float2 = 0, t2Float3 = 0;
    std::uint8_t t2Byte1 = 0;
    bool t2Flag1 = false, t2Flag2 = false;
    // type-3 block
    float t3Float1 = 0, t3Float2 = 0, t3Float3 = 0;
    std::uint8_t t3Byte1 = 0;
    bool t3Flag1 = false, t3Flag2 = false;
    // type-4 block
    bool t4Flag1 = false, t4Flag2 = false;
    float t4Float1 = 0, t4Float2 = 0, t4Float3 = 0;
    bool t4Flag3 = false;
    float t4Float4 = 0, t4Float5 = 0, t4Float6 = 0;
    float t4Float7 = 0;
    bool t4Flag4 = false, t4Flag5 = false;
};

struct FundEntry {
    float float1 = 0, float2 = 0, float3 = 0;
    bool flag1 = false;
    float float4 = 0;
    bool flag2 = false;
    float float5 = 0;
};

struct RascPoint {
    std::int32_t intValue = 0;
    float floatValue = 0;
};

struct RascEntry {
    std::int32_t pointCount = 0;
    std::vector<RascPoint> points;  // empty when pointCount <= 0
};

struct FrenEntry {
    float float1 = 0, float2 = 0, float3 = 0;
};

struct TubeEntry {
    std::int32_t int1 = 0, int2 = 0, int3 = 0, int4 = 0, int5 = 0, int6 = 0, int7 = 0, int8 = 0;
    float float1 = 0;
};

struct CatwEntry {
    std::int32_t int1 = 0, int2 = 0, int3 = 0, int4 = 0, int5 = 0, int6 = 0;
    std::int32_t extraLength = 0;
    std::vector<std::uint8_t> extraBytes;
};

struct ScenEntry {
    float float1 = 0, float2 = 0, float3 = 0, float4 = 0;
    std::int32_t int1 = 0;
};

struct SceneryObject {
    TrackString fileName;
    TrackString name;
    float m11 = 0, m12 = 0, m13 = 0, m21 = 0, m22 = 0, m23 = 0, m31 = 0, m32 = 0, m33 = 0;
    float m14 = 0, m24 = 0, m34 = 0;
    float m41 = 0, m42 = 0, m43 = 0;
};

// The chunk kinds of a track file, in model order.
enum class ChunkKind : std::int8_t {
    KVRD, TRCK, INFO, BEZR, SEGM, SUPP, FUND, RASC, FREN, TUBE, CATW, SCEN, SCOB, TERA, ENVC
};

// The tag of a chunk kind as it stands in a file; "?" for a value that names
// no kind.
std::string_view ChunkTag(ChunkKind kind);

// A chunk whose tag the program does not know, kept whole (tag, size field,
// body and all descendants) so that rewriting a track does not delete it. It
// is written back as a further child of the known chunk that was its parent.
struct UnknownChunk {
    ChunkKind parent = ChunkKind::KVRD;
    std::vector<std::uint8_t> bytes;
};

struct TrackModel {
    ChunkInfo header;
    std::array<std::uint8_t, 4> versionBytes{};

    ChunkInfo trck;
    std::int32_t trckValue1 = 0;
    std::vector<TrckEntry> trckEntries;
    std::int32_t trckEntryCount = 0;
    std::int32_t trckValue2 = 0;
    std::array<Colour, 8> trackColours{};

    ChunkInfo info;
    TrackString infoText;

    ChunkInfo bezr;
    std::int32_t nodeCount = 0;
    std::vector<BezierNode> nodes;

    ChunkInfo segm;
    bool segmFlag = false;
    std::int32_t segmentCount = 0;
    std::vector<TrackSegment> segments;

    ChunkInfo supp;

    ChunkInfo fund;
    std::int32_t fundCount = 0;
    std::vector<FundEntry> fundEntries;

    ChunkInfo rasc;
    std::int32_t rascCount = 0;
    std::vector<RascEntry> rascEntries;

    ChunkInfo fren;
    std::int32_t frenCount = 0;
    std::vector<FrenEntry> frenEntries;

    ChunkInfo tube;
    std::int32_t tubeCount = 0;
    std::vector<TubeEntry> tubeEntries;

    ChunkInfo catw;
    std::int32_t catwCount = 0;
    std::vector<CatwEntry> catwEntries;

    ChunkInfo scen;
    std::int32_t scenCount = 0;
    std::vector<ScenEntry> scenEntries;

    ChunkInfo scob;
    std::int32_t sceneryObjectCount = 0;
    std::vector<SceneryObject> sceneryObjects;

    ChunkInfo tera;
    bool terrainPresent = false;
    std::int32_t terrainColumns = 0;
    std::int32_t terrainRows = 0;
    float terrainFloat1 = 0, terrainFloat2 = 0;
    TrackString terrainText1;
    float terrainFloat3 = 0;
    TrackString terrainText2;
    float terrainFloat4 = 0;
    TrackString terrainText3;
    float terrainFloat5 = 0;
    std::uint8_t terrainByte = 0;
    bool terrainFlag = false;
    std::vector<float> terrainGrid;  // row by row: index row * terrainColumns + column

    ChunkInfo envc;
    TrackString envcText1;
    TrackString envcText2;

    // Chunks with unrecognised tags, in file order.
    std::vector<UnknownChunk> unknownChunks;
};

// R is T or const T: the templates that walk a record of the model (to read
// it, write it, compare it) take it either way.
template <typename R, typename T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// Resets every field: counts 0, lists and strings empty, flags false.
void ClearTrackModel(TrackModel& model);

// The segments the model really holds: its segment count, but never more than
// its list and never below 0 (count and list agree in every track read).
inline std::int32_t SegmentsOf(const TrackModel& model) {
    if (model.segmentCount <= 0) return 0;
    return model.segments.size() < static_cast<std::size_t>(model.segmentCount)
               ? static_cast<std::int32_t>(model.segments.size())
               : model.segmentCount;
}

// True when every field of a and b is equal; floats are compared by their
// bits (a NaN equals the same NaN, 0 differs from -0).
bool SameTrackModel(const TrackModel& a, const TrackModel& b);

}  // namespace ostravel
