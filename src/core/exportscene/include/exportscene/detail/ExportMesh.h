#pragma once

// What the writers of the other formats share: each object's corners with
// their positions as the .3ds stores them, their normals and mapping
// coordinates, and what a material's texture and colours come to.

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/MeshScene.h"

namespace ostravel::exportscene_detail {

struct Position {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One object ready for a format whose vertices carry one normal each:
// every distinct (vertex, normal) pair of its face corners once, in the
// order first met, and the faces as indices into them.
struct CornerMesh {
    std::vector<Position> positions;  // as in the .3ds, in the scene's axes
    std::vector<Position> normals;    // unit length
    std::vector<MapCoord> mapCoords;  // when the object has mapping coordinates
    std::vector<std::uint32_t> indices;  // three per face
};

CornerMesh CornersOf(const MeshObject& object);

// The object's vertex positions as the .3ds stores them.
Position StoredPosition(const Vector3D& v);

// The unit normal of every face corner (ComputeCornerNormals), with a
// degenerate face's zero normal replaced by +y so that every normal has
// unit length as the formats require.
std::vector<Position> UnitCornerNormals(const MeshObject& object);

// The file name of the material's texture, "" for none.
template <typename Material>
std::string TextureMapOf(const Material& material) {
    if constexpr (requires { material.textureMap; }) {
        return material.textureMap;
    } else {
        return {};
    }
}

// A colour component as a fraction of full brightness, 0-1.
inline double Fraction(std::uint8_t component) { return component / 255.0; }

// The opacity of a transparency percentage, 0-1.
inline double Opacity(std::int16_t transparencyPercent) {
    const int t = transparencyPercent < 0 ? 0 : transparencyPercent > 100 ? 100 : transparencyPercent;
    return 1.0 - t / 100.0;
}

// The shortest text that reads back as the same float ("0" for both
// zeros, which some readers take badly as "-0"), written into text (32
// bytes are enough); returns its length.
std::size_t FloatChars(float v, char* text, std::size_t size);

}  // namespace ostravel::exportscene_detail
