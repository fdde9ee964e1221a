/*
 * Resets a track model to its defaults and decides whether two models hold the same content.
 * SameTrackModel passes each pair of fields to one FieldCompare, whose call operator picks the
 * comparison by type. A list goes element by element to Record, which takes a struct apart and
 * hands its members back to the call operator, so nested lists work the same way. All of these
 * share one flag that starts true and can only fall. The field lists are written out by hand, so a
 * field not named in them has no influence on the result.
 */
#include "trackio/TrackModel.h"

#include <bit>
#include <cstdint>

namespace ostravel {

// Assigning a fresh model also resets fields added to TrackModel later, with no list to maintain
// here. Pointers and references into the old lists must not be used afterwards.
void ClearTrackModel(TrackModel& model) { model = TrackModel{}; }

namespace {

// Compares field by field; floats by their bits, so that NaN equals the same
// NaN and 0 differs from -0, as the file would show.
struct FieldCompare {
    // Once false it stays false, since each comparison ands into it or clears it; a second
    // comparison therefore needs a new FieldCompare.
    bool same = true;

    // For example, 0.0f is 0x00000000 and -0.0f is 0x80000000: == would call them equal, the bits
    // do not.
    void operator()(float a, float b) { same = same && std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
    void operator()(const Vector3D& a, const Vector3D& b) {
        (*this)(a.x, b.x);
        (*this)(a.y, b.y);
        (*this)(a.z, b.z);
    }
    // Sizes and child counts take part, so two models of equal content can still differ when only
    // one of them has been through ComputeChunkSizes or EncodeTrackFile.
    void operator()(const ChunkInfo& a, const ChunkInfo& b) {
        (*this)(a.size, b.size);
        (*this)(a.childCount, b.childCount);
    }
    template <typename T>
    void operator()(const std::vector<T>& a, const std::vector<T>& b) {
        // Must come before the loop, which indexes b by the length of a: with 3 elements against
        // 2, b[2] would lie past the end.
        if (a.size() != b.size()) {
            same = false;
            return;
        }
        // Testing same ends the walk at the first difference, and skips it entirely when an
        // earlier field already differed.
        for (std::size_t i = 0; i < a.size() && same; ++i) Record(a[i], b[i]);
    }
    // Takes every type without an overload above, which must then have an operator==. A struct
    // holding floats should not end up here, because its == would normally compare them by value
    // and make a NaN unequal to itself.
    template <typename T>
    void operator()(const T& a, const T& b) {
        same = same && a == b;
    }

    void Record(float a, float b) { (*this)(a, b); }
    void Record(const UnknownChunk& a, const UnknownChunk& b) {
        (*this)(a.parent, b.parent);
        (*this)(a.bytes, b.bytes);
    }
    void Record(const TrckEntry& a, const TrckEntry& b) {
        auto& f = *this;
        f(a.flag, b.flag), f(a.colour1, b.colour1), f(a.colour2, b.colour2), f(a.colour3, b.colour3);
        f(a.colour4, b.colour4), f(a.name, b.name);
    }
    void Record(const BezierNode& a, const BezierNode& b) {
        auto& f = *this;
        f(a.position, b.position), f(a.controlIn, b.controlIn), f(a.controlOut, b.controlOut), f(a.roll, b.roll);
        f(a.nodeFlag1, b.nodeFlag1), f(a.rollFlag, b.rollFlag), f(a.nodeFlag2, b.nodeFlag2);
    }
    // The t1 to t4 groups are compared whatever segmentType holds, so a difference in any one of
    // them makes the segments differ.
    void Record(const TrackSegment& a, const TrackSegment& b) {
        auto& f = *this;
        f(a.segmentType, b.segmentType), f(a.colour1, b.colour1), f(a.colour2, b.colour2), f(a.colour3, b.colour3);
        f(a.ownColours, b.ownColours), f(a.tunnel, b.tunnel);
        f(a.t1Float1, b.t1Float1), f(a.t1Float2, b.t1Float2), f(a.t1Float3, b.t1Float3), f(a.t1Float4, b.t1Float4);
        f(a.t1Flag1, b.t1Flag1), f(a.t1Float5, b.t1Float5), f(a.t1Byte1, b.t1Byte1), f(a.t1Byte2, b.t1Byte2);
        f(a.t1Byte3, b.t1Byte3), f(a.t1Flag2, b.t1Flag2), f(a.t1Float6, b.t1Float6), f(a.t1Float7, b.t1Float7);
        f(a.t1Float8, b.t1Float8), f(a.t1Flag3, b.t1Flag3), f(a.t1Float9, b.t1Float9);
        f(a.t1Float10, b.t1Float10), f(a.t1Float11, b.t1Float11);
        f(a.t2Float1, b.t2Float1), f(a.t2Float2, b.t2Float2), f(a.t2Float3, b.t2Float3), f(a.t2Byte1, b.t2Byte1);
        f(a.t2Flag1, b.t2Flag1), f(a.t2Flag2, b.t2Flag2);
        f(a.t3Float1, b.t3Float1), f(a.t3Float2, b.t3Float2), f(a.t3Float3, b.t3Float3), f(a.t3Byte1, b.t3Byte1);
        f(a.t3Flag1, b.t3Flag1), f(a.t3Flag2, b.t3Flag2);
        f(a.t4Flag1, b.t4Flag1), f(a.t4Flag2, b.t4Flag2), f(a.t4Float1, b.t4Float1), f(a.t4Float2, b.t4Float2);
        f(a.t4Float3, b.t4Float3), f(a.t4Flag3, b.t4Flag3), f(a.t4Float4, b.t4Float4), f(a.t4Float5, b.t4Float5);
        f(a.t4Float6, b.t4Float6), f(a.t4Float7, b.t4Float7), f(a.t4Flag4, b.t4Flag4), f(a.t4Flag5, b.t4Flag5);
    }
    void Record(const FundEntry& a, const FundEntry& b) {
        auto& f = *this;
        f(a.float1, b.float1), f(a.float2, b.float2), f(a.float3, b.float3), f(a.flag1, b.flag1);
        f(a.float4, b.float4), f(a.flag2, b.flag2), f(a.float5, b.float5);
    }
    void Record(const RascPoint& a, const RascPoint& b) {
        (*this)(a.intValue, b.intValue);
        (*this)(a.floatValue, b.floatValue);
    }
    // The stored count is compared apart from the list: equal points with a pointCount of 2 on one
    // side and 3 on the other are a difference. The extraLength and extraBytes of a CatwEntry are
    // treated alike.
    void Record(const RascEntry& a, const RascEntry& b) {
        (*this)(a.pointCount, b.pointCount);
        (*this)(a.points, b.points);
    }
    void Record(const FrenEntry& a, const FrenEntry& b) {
        (*this)(a.float1, b.float1), (*this)(a.float2, b.float2), (*this)(a.float3, b.float3);
    }
    void Record(const TubeEntry& a, const TubeEntry& b) {
        auto& f = *this;
        f(a.int1, b.int1), f(a.int2, b.int2), f(a.int3, b.int3), f(a.int4, b.int4), f(a.int5, b.int5);
        f(a.int6, b.int6), f(a.int7, b.int7), f(a.int8, b.int8), f(a.float1, b.float1);
    }
    void Record(const CatwEntry& a, const CatwEntry& b) {
        auto& f = *this;
        f(a.int1, b.int1), f(a.int2, b.int2), f(a.int3, b.int3), f(a.int4, b.int4), f(a.int5, b.int5);
        f(a.int6, b.int6), f(a.extraLength, b.extraLength), f(a.extraBytes, b.extraBytes);
    }
    void Record(const ScenEntry& a, const ScenEntry& b) {
        auto& f = *this;
        f(a.float1, b.float1), f(a.float2, b.float2), f(a.float3, b.float3), f(a.float4, b.float4);
        f(a.int1, b.int1);
    }
    void Record(const SceneryObject& a, const SceneryObject& b) {
        auto& f = *this;
        f(a.fileName, b.fileName), f(a.name, b.name);
        f(a.m11, b.m11), f(a.m12, b.m12), f(a.m13, b.m13), f(a.m21, b.m21), f(a.m22, b.m22), f(a.m23, b.m23);
        f(a.m31, b.m31), f(a.m32, b.m32), f(a.m33, b.m33), f(a.m14, b.m14), f(a.m24, b.m24), f(a.m34, b.m34);
        f(a.m41, b.m41), f(a.m42, b.m42), f(a.m43, b.m43);
    }
    // Elements without their own Record, such as plain numbers, go straight back to the call
    // operator. A new element struct needs an overload above, or it falls through to operator==.
    template <typename T>
    void Record(const T& a, const T& b) {
        (*this)(a, b);
    }
};

}  // namespace

// There is no early return: after a difference the remaining calls still run, but lists then check
// no more than their lengths. The order of the calls does not affect the result.
bool SameTrackModel(const TrackModel& a, const TrackModel& b) {
    FieldCompare f;
    f(a.header, b.header), f(a.versionBytes, b.versionBytes);
    f(a.trck, b.trck), f(a.trckValue1, b.trckValue1), f(a.trckEntries, b.trckEntries);
    f(a.trckEntryCount, b.trckEntryCount), f(a.trckValue2, b.trckValue2), f(a.trackColours, b.trackColours);
    f(a.info, b.info), f(a.infoText, b.infoText);
    f(a.bezr, b.bezr), f(a.nodeCount, b.nodeCount), f(a.nodes, b.nodes);
    f(a.segm, b.segm), f(a.segmFlag, b.segmFlag), f(a.segmentCount, b.segmentCount), f(a.segments, b.segments);
    f(a.supp, b.supp);
    f(a.fund, b.fund), f(a.fundCount, b.fundCount), f(a.fundEntries, b.fundEntries);
    f(a.rasc, b.rasc), f(a.rascCount, b.rascCount), f(a.rascEntries, b.rascEntries);
    f(a.fren, b.fren), f(a.frenCount, b.frenCount), f(a.frenEntries, b.frenEntries);
    f(a.tube, b.tube), f(a.tubeCount, b.tubeCount), f(a.tubeEntries, b.tubeEntries);
    f(a.catw, b.catw), f(a.catwCount, b.catwCount), f(a.catwEntries, b.catwEntries);
    f(a.scen, b.scen), f(a.scenCount, b.scenCount), f(a.scenEntries, b.scenEntries);
    f(a.scob, b.scob), f(a.sceneryObjectCount, b.sceneryObjectCount), f(a.sceneryObjects, b.sceneryObjects);
    // The terrain fields count even when terrainPresent is false on both sides, so values left
    // behind the flag can make two models differ.
    f(a.tera, b.tera), f(a.terrainPresent, b.terrainPresent), f(a.terrainColumns, b.terrainColumns);
    f(a.terrainRows, b.terrainRows), f(a.terrainFloat1, b.terrainFloat1), f(a.terrainFloat2, b.terrainFloat2);
    f(a.terrainText1, b.terrainText1), f(a.terrainFloat3, b.terrainFloat3), f(a.terrainText2, b.terrainText2);
    f(a.terrainFloat4, b.terrainFloat4), f(a.terrainText3, b.terrainText3), f(a.terrainFloat5, b.terrainFloat5);
    f(a.terrainByte, b.terrainByte), f(a.terrainFlag, b.terrainFlag), f(a.terrainGrid, b.terrainGrid);
    f(a.envc, b.envc), f(a.envcText1, b.envcText1), f(a.envcText2, b.envcText2);
    // Lists are matched by position, so the same unknown chunks in another order are a difference.
    f(a.unknownChunks, b.unknownChunks);
    return f.same;
}

}  // namespace ostravel
