#include <cstdio>
#include <string>

#include "tunnel/MeshScene.h"
#include "tunnel/SweepWeld.h"

namespace ostravel {

namespace {

std::string NumberedName(const std::string& prefix, std::int32_t number, int minDigits) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", minDigits, static_cast<int>(number));
    return prefix + digits;
}

// The vertex lists of the open object are changed only here, so the index is
// normally in step with them; should anything have edited the lists directly,
// the index is rebuilt from them before it is trusted.
void SyncWeldIndex(OpenMesh& open) {
    if (open.weld.Size() == static_cast<std::int32_t>(open.vertices.size())) return;
    open.weld.Clear();
    for (std::size_t i = 0; i < open.vertices.size(); ++i) {
        open.weld.Add(open.vertices[i], static_cast<std::int32_t>(i));
    }
}

std::int32_t AppendOpenVertex(OpenMesh& open, const Vector3D& p, const MapCoord& m, const WeldIndex::Probe& probe) {
    const auto index = static_cast<std::int32_t>(open.vertices.size());
    open.vertices.push_back(p);
    open.mapCoords.push_back(m);
    open.weld.AddAt(probe, index);
    return index;
}

}  // namespace

void ResetScene(MeshScene& scene) {
    scene.materials.clear();
    scene.objects.clear();
}

std::int16_t AddMaterial(MeshScene& scene, Color24 ambient, Color24 diffuse, Color24 specular,
                         std::int16_t shininess, std::int16_t shininessStrength, std::int16_t transparency) {
    const auto index = static_cast<std::int32_t>(scene.materials.size());
    MeshMaterial& m = scene.materials.emplace_back();
    m.name = NumberedName("MATER", index, 3);
    m.ambient = ambient;
    m.diffuse = diffuse;
    m.specular = specular;
    m.shininess = shininess;
    m.shininessStrength = shininessStrength;
    m.transparency = transparency;
    m.transparencyFalloff = 0;
    m.reflectionBlur = 0;
    m.shading = 3;
    m.selfIllumination = 0;
    m.wireSize = 1.0f;
    return static_cast<std::int16_t>(index);
}

void BeginMeshObject(MeshScene& scene, const std::string& baseName, std::int16_t materialIndex, bool useMapping,
                     bool keepCounter) {
    OpenMesh& open = scene.openMesh;
    // clear() keeps the capacity, so the next object reuses the memory.
    open.vertices.clear();
    open.mapCoords.clear();
    open.faces.clear();
    open.weld.Clear();
    open.baseName = baseName;
    open.materialIndex = materialIndex;
    open.useMapping = useMapping;
    if (!keepCounter) scene.objectNameCounter = 0;
}

namespace {

// Brings the weld index in step with the open object's lists and reserves a
// whole object's room once, so that adding corners never reallocates.
void PrepareForTriangle(OpenMesh& open) {
    SyncWeldIndex(open);
    if (open.faces.capacity() < static_cast<std::size_t>(kMaxFacesPerObject)) {
        open.faces.reserve(kMaxFacesPerObject);
        open.vertices.reserve(3 * kMaxFacesPerObject);
        open.mapCoords.reserve(3 * kMaxFacesPerObject);
    }
}

}  // namespace

void AddTriangle(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3, const MapCoord& m1,
                 const MapCoord& m2, const MapCoord& m3) {
    OpenMesh& open = scene.openMesh;
    PrepareForTriangle(open);
    // All three corners are looked up among the vertices that existed before
    // this triangle, so two equal new corners become two vertices. Each
    // lookup remembers where it ended, so a new corner is recorded without a
    // second search; the room reserved first keeps those places valid.
    open.weld.Reserve(3);
    WeldIndex::Probe q1, q2, q3;
    std::int32_t i1 = open.weld.Find(p1, q1);
    std::int32_t i2 = open.weld.Find(p2, q2);
    std::int32_t i3 = open.weld.Find(p3, q3);
    if (i1 < 0) i1 = AppendOpenVertex(open, p1, m1, q1);
    if (i2 < 0) i2 = AppendOpenVertex(open, p2, m2, q2);
    if (i3 < 0) i3 = AppendOpenVertex(open, p3, m3, q3);
    open.faces.push_back({i1, i2, i3});
    if (open.faces.size() == static_cast<std::size_t>(kMaxFacesPerObject)) FlushMeshObject(scene);
}

namespace {

bool SamePosition(const Vector3D& a, const Vector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

void AddTriangleRemembering(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3,
                            RememberedCorner& r1, RememberedCorner& r2, RememberedCorner& r3) {
    OpenMesh& open = scene.openMesh;
    // The stamp of the open object; remembered corners hold only while the
    // index is in step with the lists (and no object count reaches the mark
    // of an empty memory).
    const bool inStep = open.weld.Size() == static_cast<std::int32_t>(open.vertices.size()) &&
                        scene.objects.size() < RememberedCorner::kNoObject - 1;
    const std::uint32_t object =
        inStep ? static_cast<std::uint32_t>(scene.objects.size()) : RememberedCorner::kNoObject - 1;

    // Most triangles of a sweep have only corners met before.
    if (r1.object == object && r2.object == object && r3.object == object) {
        open.faces.push_back({r1.index, r2.index, r3.index});
        if (open.faces.size() == static_cast<std::size_t>(kMaxFacesPerObject)) FlushMeshObject(scene);
        return;
    }

    PrepareForTriangle(open);
    open.weld.Reserve(3);
    const MapCoord none{};
    WeldIndex::Probe q1, q2, q3;
    // As in AddTriangle, every corner is resolved before any vertex is made.
    const bool known1 = r1.object == object, known2 = r2.object == object, known3 = r3.object == object;
    std::int32_t i1 = known1 ? r1.index : open.weld.Find(p1, q1);
    std::int32_t i2 = known2 ? r2.index : open.weld.Find(p2, q2);
    std::int32_t i3 = known3 ? r3.index : open.weld.Find(p3, q3);
    const bool new1 = i1 < 0, new2 = i2 < 0, new3 = i3 < 0;
    if (new1) i1 = AppendOpenVertex(open, p1, none, q1);
    if (new2) i2 = AppendOpenVertex(open, p2, none, q2);
    if (new3) i3 = AppendOpenVertex(open, p3, none, q3);
    open.faces.push_back({i1, i2, i3});

    // What a later search finds: for a position made twice in this triangle,
    // the later vertex. (-0.0 == +0.0 and NaN != NaN, as in the index.)
    // Known corners keep what they hold.
    std::int32_t last1 = i1, last2 = i2;
    if (new1 && new3 && SamePosition(p1, p3)) last1 = i3;
    else if (new1 && new2 && SamePosition(p1, p2)) last1 = i2;
    if (new2 && new3 && SamePosition(p2, p3)) last2 = i3;
    const auto remember = [object](RememberedCorner& r, const WeldIndex::Probe& q, std::int32_t index) {
        r = WeldIndex::Weldable(q) ? RememberedCorner{index, object} : RememberedCorner{};
    };
    if (!known1) remember(r1, q1, last1);
    if (!known2) remember(r2, q2, last2);
    if (!known3) remember(r3, q3, i3);
    if (open.faces.size() == static_cast<std::size_t>(kMaxFacesPerObject)) FlushMeshObject(scene);
}

void FlushMeshObject(MeshScene& scene) {
    OpenMesh& open = scene.openMesh;
    if (open.vertices.empty() && open.faces.empty()) return;

    const std::string name = NumberedName(open.baseName, scene.objectNameCounter, 4);
    // The lists are copied whole rather than element by element; the new
    // object is always the last one, so its 16-bit index is not needed.
    AddSceneObject(scene, name, open.materialIndex);
    MeshObject& target = scene.objects.back();
    target.vertices.reserve(open.vertices.size());
    target.faces.reserve(open.faces.size());
    target.smoothingGroups.reserve(open.faces.size());
    target.vertices.assign(open.vertices.begin(), open.vertices.end());
    if (open.useMapping) {
        target.mapCoords.assign(open.mapCoords.begin(), open.mapCoords.end());
        target.hasMapping = !open.mapCoords.empty();
    }
    target.faces.resize(open.faces.size());
    for (std::size_t i = 0; i < open.faces.size(); ++i) {
        const OpenFace& f = open.faces[i];
        target.faces[i] = {static_cast<std::int16_t>(f.a), static_cast<std::int16_t>(f.b),
                           static_cast<std::int16_t>(f.c)};
    }
    target.smoothingGroups.assign(open.faces.size(), 0u);
    ++scene.objectNameCounter;
    const std::string baseName = open.baseName;
    BeginMeshObject(scene, baseName, open.materialIndex, open.useMapping, true);
}

std::int16_t AddSceneObject(MeshScene& scene, const std::string& name, std::int16_t materialIndex) {
    const auto index = static_cast<std::int16_t>(scene.objects.size());
    MeshObject& o = scene.objects.emplace_back();
    o.name = name;
    o.materialIndex = materialIndex;
    o.hasMapping = false;
    return index;
}

std::int16_t AddObjectVertex(MeshScene& scene, const Vector3D& vertex, std::int16_t object) {
    MeshObject& o = scene.objects[static_cast<std::size_t>(object)];
    const auto index = static_cast<std::int16_t>(o.vertices.size());
    o.vertices.push_back(vertex);
    return index;
}

std::int16_t AddObjectMapCoord(MeshScene& scene, const MapCoord& coordinate, std::int16_t object) {
    MeshObject& o = scene.objects[static_cast<std::size_t>(object)];
    const auto index = static_cast<std::int16_t>(o.mapCoords.size());
    o.mapCoords.push_back(coordinate);
    o.hasMapping = true;
    return index;
}

std::int16_t AddObjectFace(MeshScene& scene, std::int16_t a, std::int16_t b, std::int16_t c,
                           std::uint32_t smoothingGroup, std::int16_t object) {
    MeshObject& o = scene.objects[static_cast<std::size_t>(object)];
    const auto index = static_cast<std::int16_t>(o.faces.size());
    o.faces.push_back({a, b, c});
    o.smoothingGroups.push_back(smoothingGroup);
    return index;
}

}  // namespace ostravel
