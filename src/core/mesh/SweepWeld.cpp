#include "mesh/SweepWeld.h"

#include "mesh/detail/OpenObject.h"

namespace ostravel {

namespace {

constexpr MapCoord kNoCoordinate{};

bool SamePosition(const Vector3D& a, const Vector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameCoordinate(const MapCoord& a, const MapCoord& b) { return a.u == b.u && a.v == b.v; }

using mesh_detail::InStep;

// Looks a corner up and makes its vertex in the weld index the open object
// welds with: by position, or by position and coordinate.
struct PositionWeld {
    WeldIndex& index;
    using Probe = WeldIndex::Probe;
    [[gnu::always_inline]] std::int32_t Find(const Vector3D& p, const MapCoord&, Probe& q) const {
        return index.Find(p, q);
    }
    [[gnu::always_inline]] std::int32_t Append(OpenMesh& open, const Vector3D& p, const MapCoord& m,
                                               const Probe& q) const {
        return open.useMapping ? mesh_detail::AppendOpenVertex(open, index, p, m, q)
                               : mesh_detail::AppendOpenVertex(open, p, q);
    }
    static bool Same(const Vector3D& a, const MapCoord&, const Vector3D& b, const MapCoord&) {
        return SamePosition(a, b);
    }
    static bool Weldable(const Probe& q) { return WeldIndex::Weldable(q); }
};
struct MappedWeld {
    MappedWeldIndex& index;
    using Probe = MappedWeldIndex::Probe;
    [[gnu::always_inline]] std::int32_t Find(const Vector3D& p, const MapCoord& m, Probe& q) const {
        return index.Find(p, m.u, m.v, q);
    }
    [[gnu::always_inline]] std::int32_t Append(OpenMesh& open, const Vector3D& p, const MapCoord& m,
                                               const Probe& q) const {
        return mesh_detail::AppendOpenVertex(open, index, p, m, q);
    }
    static bool Same(const Vector3D& a, const MapCoord& ma, const Vector3D& b, const MapCoord& mb) {
        return SamePosition(a, b) && SameCoordinate(ma, mb);
    }
    static bool Weldable(const Probe& q) { return MappedWeldIndex::Weldable(q); }
};

// The triangles with a corner not met before in the open object: every
// such corner is looked up, as AddTriangle does.
template <typename Weld>
[[gnu::always_inline]] inline void AddSearching(MeshScene& scene, const Weld& weld, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                  const MapCoord& m1, const MapCoord& m2, const MapCoord& m3, RememberedCorner& r1,
                  RememberedCorner& r2, RememberedCorner& r3) {
    using mesh_detail::AppendOpenFace;
    OpenMesh& open = scene.openMesh;
    const std::uint32_t object = open.generation;  // never kNoObject
    const bool inStep = InStep(open);
    const bool known1 = inStep && r1.object == object, known2 = inStep && r2.object == object,
               known3 = inStep && r3.object == object;
    mesh_detail::PrepareForTriangle(open);
    weld.index.Reserve(3);
    if (known1 + known2 + known3 == 2) {
        // The common case of a sweep: one corner met for the first time. One
        // search, and nothing made twice in the triangle to sort out.
        const Vector3D& p = !known1 ? p1 : !known2 ? p2 : p3;
        const MapCoord& m = !known1 ? m1 : !known2 ? m2 : m3;
        RememberedCorner& r = !known1 ? r1 : !known2 ? r2 : r3;
        typename Weld::Probe q{};
        std::int32_t i = weld.Find(p, m, q);
        if (i < 0) i = weld.Append(open, p, m, q);
        const std::int32_t i1 = known1 ? r1.index : i, i2 = known2 ? r2.index : i, i3 = known3 ? r3.index : i;
        r = Weld::Weldable(q) ? RememberedCorner{i, object} : RememberedCorner{};
        AppendOpenFace(scene, i1, i2, i3);
        return;
    }
    typename Weld::Probe q1{}, q2{}, q3{};  // set by the searches that run
    // As in AddTriangle, every corner is resolved before any vertex is made.
    std::int32_t i1 = known1 ? r1.index : weld.Find(p1, m1, q1);
    std::int32_t i2 = known2 ? r2.index : weld.Find(p2, m2, q2);
    std::int32_t i3 = known3 ? r3.index : weld.Find(p3, m3, q3);
    const bool new1 = i1 < 0, new2 = i2 < 0, new3 = i3 < 0;
    if (new1) i1 = weld.Append(open, p1, m1, q1);
    if (new2) i2 = weld.Append(open, p2, m2, q2);
    if (new3) i3 = weld.Append(open, p3, m3, q3);

    // What a later search finds: for a corner made twice in this triangle,
    // the later vertex. (-0.0 == +0.0 and NaN != NaN, as in the index.)
    // Known corners keep what they hold.
    std::int32_t last1 = i1, last2 = i2;
    if (new1 && new3 && Weld::Same(p1, m1, p3, m3)) last1 = i3;
    else if (new1 && new2 && Weld::Same(p1, m1, p2, m2)) last1 = i2;
    if (new2 && new3 && Weld::Same(p2, m2, p3, m3)) last2 = i3;
    const auto remember = [object, inStep](RememberedCorner& r, const typename Weld::Probe& q, std::int32_t index) {
        r = inStep && Weld::Weldable(q) ? RememberedCorner{index, object} : RememberedCorner{};
    };
    if (!known1) remember(r1, q1, last1);
    if (!known2) remember(r2, q2, last2);
    if (!known3) remember(r3, q3, i3);
    // Last, as it may flush the object (which makes the corners just
    // remembered stale, as they should be).
    AppendOpenFace(scene, i1, i2, i3);
}

}  // namespace

namespace mesh_detail {

void AddSearchingPositions(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                           RememberedCorner& r1, RememberedCorner& r2, RememberedCorner& r3) {
    OpenMesh& open = scene.openMesh;
    if (mesh_detail::WeldsMapping(open)) {
        AddSearching(scene, MappedWeld{open.mappedWeld}, p1, p2, p3, kNoCoordinate, kNoCoordinate, kNoCoordinate, r1,
                     r2, r3);
    } else {
        AddSearching(scene, PositionWeld{open.weld}, p1, p2, p3, kNoCoordinate, kNoCoordinate, kNoCoordinate, r1, r2,
                     r3);
    }
}

void AddSearchingMapped(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                        const MapCoord& m1, const MapCoord& m2, const MapCoord& m3, RememberedCorner& r1,
                        RememberedCorner& r2, RememberedCorner& r3) {
    OpenMesh& open = scene.openMesh;
    if (mesh_detail::WeldsMapping(open)) {
        AddSearching(scene, MappedWeld{open.mappedWeld}, p1, p2, p3, m1, m2, m3, r1, r2, r3);
    } else {
        AddSearching(scene, PositionWeld{open.weld}, p1, p2, p3, m1, m2, m3, r1, r2, r3);
    }
}

}  // namespace mesh_detail

}  // namespace ostravel
