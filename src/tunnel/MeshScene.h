/*
 * Holds a triangle scene in memory: materials, finished objects and the one object still open. A
 * section sweep calls BeginMeshObject, adds loose triangles by their corner points, then calls
 * FlushMeshObject. The AddObject calls instead take an object number and build up its vertices,
 * coordinates and faces separately.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Vector3D.h"
#include "tunnel/WeldIndex.h"

namespace ostravel {

struct Color24 {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// Not confined to 0..1: on a skin, u is the distance round the ring divided by scaleU, so 30 units
// at scale 10 give 3.0.
struct MapCoord {
    float u = 0.0f, v = 0.0f;
};

struct MeshMaterial {
    std::string name;
    Color24 ambient, diffuse, specular;
    std::int16_t shininess = 0;
    std::int16_t shininessStrength = 0;
    std::int16_t transparency = 0;
    std::int16_t transparencyFalloff = 0;
    std::int16_t reflectionBlur = 0;
    std::int16_t shading = 3;
    std::int16_t selfIllumination = 0;
    float wireSize = 1.0f;
};

struct MeshFace {
    std::int16_t a = 0, b = 0, c = 0;
};

struct MeshObject {
    std::string name;
    std::int32_t materialIndex = 0;
    std::vector<Vector3D> vertices;
    std::vector<MapCoord> mapCoords;
    std::vector<MeshFace> faces;
    // Bit masks: faces shade as one where their masks share a bit, so 1 and 3 blend while 1 and 2
    // keep a crease.
    std::vector<std::uint32_t> smoothingGroups;
    bool hasMapping = false;
};

// Wider than MeshFace, whose indices end at 32767; an index must fit that range before it is
// narrowed.
struct OpenFace {
    std::int32_t a = 0, b = 0, c = 0;
};

// The object under construction.
struct OpenMesh {
    std::string baseName;
    std::int16_t materialIndex = 0;
    bool useMapping = false;
    std::vector<Vector3D> vertices;
    std::vector<MapCoord> mapCoords;
    std::vector<OpenFace> faces;
    WeldIndex weld;  // finds the last vertex at an exact position
};

struct MeshScene {
    std::vector<MeshMaterial> materials;
    std::vector<MeshObject> objects;
    OpenMesh openMesh;
    std::int32_t objectNameCounter = 0;
};

// Even with no corner shared, 10000 faces need 30000 vertices, which 16-bit face indices can still
// number.
inline constexpr std::int32_t kMaxFacesPerObject = 10000;

void ResetScene(MeshScene& scene);
std::int16_t AddMaterial(MeshScene& scene, Color24 ambient, Color24 diffuse, Color24 specular,
                         std::int16_t shininess, std::int16_t shininessStrength, std::int16_t transparency);
void BeginMeshObject(MeshScene& scene, const std::string& baseName, std::int16_t materialIndex, bool useMapping,
                     bool keepCounter);
// Corner order sets the facing, so double-sided walls add further triangles with the order
// reversed.
void AddTriangle(MeshScene& scene, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3, const MapCoord& m1,
                 const MapCoord& m2, const MapCoord& m3);
void FlushMeshObject(MeshScene& scene);
std::int16_t AddSceneObject(MeshScene& scene, const std::string& name, std::int16_t materialIndex);
std::int16_t AddObjectVertex(MeshScene& scene, const Vector3D& vertex, std::int16_t object);
std::int16_t AddObjectMapCoord(MeshScene& scene, const MapCoord& coordinate, std::int16_t object);
std::int16_t AddObjectFace(MeshScene& scene, std::int16_t a, std::int16_t b, std::int16_t c,
                           std::uint32_t smoothingGroup, std::int16_t object);

}  // namespace ostravel
