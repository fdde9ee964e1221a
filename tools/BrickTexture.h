#pragma once

// The sample texture of bricks, drawn by code: a running bond of red-brown
// bricks in pale mortar, each brick of its own shade, with a fine grain.
// The bricks stand upright in the picture, so that on a tunnel wall, where
// the picture's height runs along the track, they lie along it. The
// picture tiles without a seam both ways. Every value comes from an
// integer hash of the pixel or brick, so the picture is the same on every
// machine.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdint>

namespace ostravel::tools {

inline constexpr int kBrickTextureSide = 256;

// A well-mixed 32-bit hash of two integers and a seed.
inline std::uint32_t BrickHash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// A value from -range to +range, from a hash.
inline int Spread(std::uint32_t hash, int range) {
    return static_cast<int>(hash % static_cast<std::uint32_t>(2 * range + 1)) - range;
}

inline QImage MakeBrickTexture() {
    constexpr int side = kBrickTextureSide;
    constexpr int rows = 8;                    // courses of bricks
    constexpr int bricksPerRow = 4;
    constexpr int height = side / rows;        // 32 pixels a course
    constexpr int length = side / bricksPerRow;  // 64 pixels a brick
    constexpr int mortar = 3;                  // pixels of mortar under and left of a brick
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        const int row = y / height;
        const int inRowY = y % height;
        // Every other course is set half a brick along.
        const int shift = (row % 2) * (length / 2);
        for (int x = 0; x < side; ++x) {
            const int along = (x + shift) % side;
            const int brick = along / length;
            const int inBrickX = along % length;
            const std::uint32_t grain = BrickHash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 7);
            int red, green, blue;
            if (inRowY >= height - mortar || inBrickX < mortar) {
                const int light = 178 + Spread(grain, 10);
                red = light;
                green = light - 6;
                blue = light - 18;
            } else {
                // The brick's own shade and tint, and a darker edge.
                const std::uint32_t own = BrickHash(static_cast<std::uint32_t>(brick), static_cast<std::uint32_t>(row), 3);
                const int shade = Spread(own, 22);
                const int tint = Spread(own >> 8, 10);
                const int edge = std::min({inBrickX - mortar, length - 1 - inBrickX, inRowY, height - mortar - 1 - inRowY});
                const int darken = edge < 2 ? 18 - 8 * edge : 0;
                const int fleck = Spread(grain, 12) + ((grain >> 12) % 23 == 0 ? -30 : 0);
                red = 150 + shade + tint + fleck - darken;
                green = 66 + shade / 2 + fleck / 2 - darken;
                blue = 46 + shade / 3 - tint / 2 + fleck / 3 - darken;
            }
            // Drawn lying, stored standing.
            image.setPixel(y, x, qRgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255)));
        }
    }
    return image;
}

}  // namespace ostravel::tools
