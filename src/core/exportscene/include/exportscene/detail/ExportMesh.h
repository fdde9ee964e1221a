#pragma once

// What the writers of the other formats share: the positions as the .3ds
// stores them, what a material's texture and colours come to, and the text
// of a float.

#include <cstdint>
#include <string>

#include "mesh/MeshScene.h"

namespace ostravel::exportscene_detail {

struct Position {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A vertex position as the .3ds stores it, in the scene's axes.
Position StoredPosition(const Vector3D& v);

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
