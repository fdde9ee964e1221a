#include "mesh/SweepWeld.h"

#include "mesh/detail/OpenObject.h"

namespace ostravel {

namespace {

bool SamePosition(const Vector3D& a, const Vector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Whether the remembered corners hold: the index is in step with the lists
// (otherwise nothing is taken from them or kept in them) and the corner was
// learnt in the open object.
bool InStep(const OpenMesh& open) { return open.weld.Size() == static_cast<std::int32_t>(open.vertices.size()); }

// The triangles with a corner not met before in the open object: every
// such corner is looked up, as AddTriangle does. Kept out of line, and with
// the arguments of AddTriangleRemembering, so that the common case there
// stays small and hands over with a jump.
[[gnu::noinline]] void AddSearching(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                                    RememberedCorner& r1, RememberedCorner& r2, RememberedCorner& r3) {
    using mesh_detail::AppendOpenFace;
    using mesh_detail::AppendOpenVertex;
    OpenMesh& open = scene.openMesh;
    const std::uint32_t object = open.generation;  // never kNoObject
    const bool inStep = InStep(open);
    const bool known1 = inStep && r1.object == object, known2 = inStep && r2.object == object,
               known3 = inStep && r3.object == object;
    mesh_detail::PrepareForTriangle(open);
    open.weld.Reserve(3);
    WeldIndex::Probe q1{}, q2{}, q3{};  // set by the searches that run
    // As in AddTriangle, every corner is resolved before any vertex is made.
    std::int32_t i1 = known1 ? r1.index : open.weld.Find(p1, q1);
    std::int32_t i2 = known2 ? r2.index : open.weld.Find(p2, q2);
    std::int32_t i3 = known3 ? r3.index : open.weld.Find(p3, q3);
    const bool new1 = i1 < 0, new2 = i2 < 0, new3 = i3 < 0;
    if (new1) i1 = AppendOpenVertex(open, p1, q1);
    if (new2) i2 = AppendOpenVertex(open, p2, q2);
    if (new3) i3 = AppendOpenVertex(open, p3, q3);

    // What a later search finds: for a position made twice in this triangle,
    // the later vertex. (-0.0 == +0.0 and NaN != NaN, as in the index.)
    // Known corners keep what they hold.
    std::int32_t last1 = i1, last2 = i2;
    if (new1 && new3 && SamePosition(p1, p3)) last1 = i3;
    else if (new1 && new2 && SamePosition(p1, p2)) last1 = i2;
    if (new2 && new3 && SamePosition(p2, p3)) last2 = i3;
    const auto remember = [object, inStep](RememberedCorner& r, const WeldIndex::Probe& q, std::int32_t index) {
        r = inStep && WeldIndex::Weldable(q) ? RememberedCorner{index, object} : RememberedCorner{};
    };
    if (!known1) remember(r1, q1, last1);
    if (!known2) remember(r2, q2, last2);
    if (!known3) remember(r3, q3, i3);
    // Last, as it may flush the object (which makes the corners just
    // remembered stale, as they should be).
    AppendOpenFace(scene, i1, i2, i3);
}

}  // namespace

void AddTriangleRemembering(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                            RememberedCorner& r1, RememberedCorner& r2, RememberedCorner& r3) {
    // Most triangles of a sweep have only corners met before.
    const OpenMesh& open = scene.openMesh;
    const std::uint32_t object = open.generation;
    if (r1.object == object && r2.object == object && r3.object == object && InStep(open)) {
        mesh_detail::AppendOpenFace(scene, r1.index, r2.index, r3.index);
        return;
    }
    AddSearching(scene, p1, p2, p3, r1, r2, r3);
}

}  // namespace ostravel
