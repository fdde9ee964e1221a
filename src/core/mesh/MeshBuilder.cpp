#include "mesh/MeshBuilder.h"

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "mesh/detail/OpenObject.h"

namespace ostravel {

namespace {

std::string NumberedName(const std::string& prefix, std::int32_t number, int minDigits) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", minDigits, static_cast<int>(number));
    return prefix + digits;
}

// The scene object an AddObject... call names; only the flush calls them,
// always with the object it has just added.
MeshObject& ObjectAt(MeshScene& scene, std::int16_t object) {
    assert(object >= 0 && static_cast<std::size_t>(object) < scene.objects.size());
    return scene.objects[static_cast<std::size_t>(object)];
}

// The open object becomes the scene's last object. Its vertex (and mapping)
// lists are moved rather than copied, and the open object gets fresh ones of
// about the same size, as the next object of a sweep is much like this one;
// the faces are narrowed to 16 bits straight into the object's own list.
void MoveIntoScene(MeshScene& scene, const std::string& name, OpenMesh& open) {
    // The new object is always the last one, so its 16-bit index is not needed.
    AddSceneObject(scene, name, open.materialIndex);
    MeshObject& target = scene.objects.back();
    const std::size_t nv = open.vertices.size();
    target.vertices = std::move(open.vertices);
    open.vertices = {};
    open.vertices.reserve(nv + nv / 8 + 16);
    if (open.useMapping) {
        target.mapCoords = std::move(open.mapCoords);
        target.hasMapping = !target.mapCoords.empty();
        open.mapCoords = {};
        open.mapCoords.reserve(nv + nv / 8 + 16);
    }
    const std::size_t nf = open.faces.size();
    target.faces.reserve(nf);
    target.smoothingGroups.resize(nf);
    std::uint32_t* groups = target.smoothingGroups.data();
    for (std::size_t i = 0; i < nf; ++i) {
        const OpenFace& f = open.faces[i];
        target.faces.push_back(
            {static_cast<std::int16_t>(f.a), static_cast<std::int16_t>(f.b), static_cast<std::int16_t>(f.c)});
        groups[i] = f.smoothingGroup;
    }
}

// The keys of a triangle's three corners in the weld index of an object
// without mapping (positions) and with it (positions and coordinates).
struct PositionKeys {
    const Vector3D &p1, &p2, &p3;
    WeldIndex::Key operator[](int k) const { return WeldIndex::KeyOf(k == 0 ? p1 : k == 1 ? p2 : p3); }
};
struct MappedKeys {
    const Vector3D &p1, &p2, &p3;
    const MapCoord &m1, &m2, &m3;
    MappedWeldIndex::Key operator[](int k) const {
        const Vector3D& p = k == 0 ? p1 : k == 1 ? p2 : p3;
        const MapCoord& m = k == 0 ? m1 : k == 1 ? m2 : m3;
        return MappedWeldIndex::KeyOf(p, m.u, m.v);
    }
};

// All three corners are looked up among the vertices that existed before
// this triangle, so two equal new corners become two vertices. Each lookup
// remembers where it ended, so a new corner is recorded without a second
// search; the room reserved first keeps those places valid.
template <typename Index, typename Keys>
void AddTriangleWith(MeshScene& scene, Index& weld, const Keys& keys, const Vector3D& p1, const Vector3D& p2,
                     const Vector3D& p3, const MapCoord& m1, const MapCoord& m2, const MapCoord& m3) {
    using mesh_detail::AppendOpenVertex;
    OpenMesh& open = scene.openMesh;
    weld.Reserve(3);
    typename Index::Probe q1, q2, q3;
    std::int32_t i1 = weld.FindKey(keys[0], q1);
    std::int32_t i2 = weld.FindKey(keys[1], q2);
    std::int32_t i3 = weld.FindKey(keys[2], q3);
    if (i1 < 0) i1 = AppendOpenVertex(open, weld, p1, m1, q1);
    if (i2 < 0) i2 = AppendOpenVertex(open, weld, p2, m2, q2);
    if (i3 < 0) i3 = AppendOpenVertex(open, weld, p3, m3, q3);
    mesh_detail::AppendOpenFace(scene, i1, i2, i3);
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
    open.mappedWeld.Clear();
    open.smoothingGroup = 0;
    open.weldMapping = false;
    // Skips the value that marks a corner remembered from no object.
    if (++open.generation == 0xFFFFFFFFu) open.generation = 0;
    open.baseName = baseName;
    open.materialIndex = materialIndex;
    open.useMapping = useMapping;
    if (!keepCounter) scene.objectNameCounter = 0;
}

void AddTriangle(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3, const MapCoord& m1,
                 const MapCoord& m2, const MapCoord& m3) {
    OpenMesh& open = scene.openMesh;
    mesh_detail::PrepareForTriangle(open);
    if (mesh_detail::WeldsMapping(open)) {
        AddTriangleWith(scene, open.mappedWeld, MappedKeys{p1, p2, p3, m1, m2, m3}, p1, p2, p3, m1, m2, m3);
    } else {
        AddTriangleWith(scene, open.weld, PositionKeys{p1, p2, p3}, p1, p2, p3, m1, m2, m3);
    }
}

void SetSmoothingGroup(MeshScene& scene, std::uint32_t group) { scene.openMesh.smoothingGroup = group; }

void SetWeldByMapping(MeshScene& scene, bool byMapping) {
    OpenMesh& open = scene.openMesh;
    if (open.weldMapping == byMapping) return;
    open.weldMapping = byMapping;
    // The other index is rebuilt from the lists before it is used.
    open.weld.Clear();
    open.mappedWeld.Clear();
}

void FlushMeshObject(MeshScene& scene) {
    OpenMesh& open = scene.openMesh;
    if (open.vertices.empty() && open.faces.empty()) return;

    const std::string name = NumberedName(open.baseName, scene.objectNameCounter, 4);
    if (scene.objectSink) {
        scene.objectSink->TakeObject(name, open);
    } else {
        MoveIntoScene(scene, name, open);
    }
    ++scene.objectNameCounter;
    const std::string baseName = open.baseName;
    // A flush at the face limit comes in the middle of a run of faces, which
    // go on in the same smoothing group.
    const std::uint32_t group = open.smoothingGroup;
    const bool weldMapping = open.weldMapping;
    BeginMeshObject(scene, baseName, open.materialIndex, open.useMapping, true);
    open.smoothingGroup = group;
    open.weldMapping = weldMapping;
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
    MeshObject& o = ObjectAt(scene, object);
    const auto index = static_cast<std::int16_t>(o.vertices.size());
    o.vertices.push_back(vertex);
    return index;
}

std::int16_t AddObjectMapCoord(MeshScene& scene, const MapCoord& coordinate, std::int16_t object) {
    MeshObject& o = ObjectAt(scene, object);
    const auto index = static_cast<std::int16_t>(o.mapCoords.size());
    o.mapCoords.push_back(coordinate);
    o.hasMapping = true;
    return index;
}

std::int16_t AddObjectFace(MeshScene& scene, std::int16_t a, std::int16_t b, std::int16_t c,
                           std::uint32_t smoothingGroup, std::int16_t object) {
    MeshObject& o = ObjectAt(scene, object);
    const auto index = static_cast<std::int16_t>(o.faces.size());
    o.faces.push_back({a, b, c});
    o.smoothingGroups.push_back(smoothingGroup);
    return index;
}

}  // namespace ostravel
