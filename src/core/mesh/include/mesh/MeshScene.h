#pragma once

// The mesh scene under construction: its materials, the finished named
// objects and the object being built. The operations that fill it are in
// mesh/MeshBuilder.h.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Vector3D.h"
#include "mesh/WeldIndex.h"

namespace ostravel {

struct Color24 {
    std::uint8_t red = 0, green = 0, blue = 0;
};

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
    // The texture's file name (UTF-8), stored in the file as the material's
    // texture map; empty: no texture map.
    std::string textureMap;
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
    std::vector<std::uint32_t> smoothingGroups;
    bool hasMapping = false;
};

struct OpenFace {
    std::int32_t a = 0, b = 0, c = 0;
    std::uint32_t smoothingGroup = 0;
};

// The object under construction.
struct OpenMesh {
    std::string baseName;
    std::int16_t materialIndex = 0;
    bool useMapping = false;
    // With useMapping: a corner welds only to a vertex with the same mapping
    // coordinate too (false after BeginMeshObject; the flush at the face
    // limit keeps it).
    bool weldMapping = false;
    std::vector<Vector3D> vertices;
    std::vector<MapCoord> mapCoords;
    std::vector<OpenFace> faces;
    // The smoothing group the faces added from now on get (0 after
    // BeginMeshObject; the flush at the face limit keeps it).
    std::uint32_t smoothingGroup = 0;
    // Finds the last vertex at an exact position, or with useMapping and
    // weldMapping at an exact position and mapping coordinate: only the one
    // the object welds with is kept up.
    WeldIndex weld;
    MappedWeldIndex mappedWeld;
    // Changes every time the lists are emptied for a new object, so that
    // what was learnt about one object is never taken for the next.
    std::uint32_t generation = 0;
};

// Where finished objects go when they are not to be kept in the scene: a
// build that writes each object out as soon as it is finished takes them
// here, straight from the open object, instead of as scene objects.
class MeshObjectSink {
public:
    // The object that FlushMeshObject finishes, as it stands: its name, and
    // its lists as the open object holds them (emptied straight after).
    virtual void TakeObject(const std::string& name, const OpenMesh& open) = 0;

protected:
    ~MeshObjectSink() = default;
};

struct MeshScene {
    std::vector<MeshMaterial> materials;
    std::vector<MeshObject> objects;
    OpenMesh openMesh;
    std::int32_t objectNameCounter = 0;
    // When set, flushed objects go to the sink instead of `objects`.
    MeshObjectSink* objectSink = nullptr;
};

inline constexpr std::int32_t kMaxFacesPerObject = 10000;

}  // namespace ostravel
