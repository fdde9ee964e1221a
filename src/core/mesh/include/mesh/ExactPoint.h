#pragma once

// A point (or direction) compared exactly: the bit patterns of its three
// floats, with -0 taken as +0 so that the two zeros meet. For the maps that
// gather what lies at one place (corner normals, a cross-section's points).

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ostravel {

struct ExactPoint {
    std::uint32_t x = 0, y = 0, z = 0;
    bool operator==(const ExactPoint&) const = default;
    auto operator<=>(const ExactPoint&) const = default;
};

inline std::uint32_t ExactBits(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    return bits == 0x80000000u ? 0u : bits;  // -0.0 is the same value as +0.0
}

inline ExactPoint ExactPointOf(float x, float y, float z) { return {ExactBits(x), ExactBits(y), ExactBits(z)}; }

struct ExactPointHash {
    std::size_t operator()(const ExactPoint& p) const {
        std::uint64_t h = p.x;
        h = h * 0x9E3779B97F4A7C15ull ^ p.y;
        h = h * 0x9E3779B97F4A7C15ull ^ p.z;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

}  // namespace ostravel
