#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"

namespace ostravel::testing {

// A node with z = 0 on both points.
inline ShapeNode Node(float ix, float iy, float ox, float oy) { return ShapeNode{{ix, iy, 0}, {ox, oy, 0}}; }

inline std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float FromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Every coordinate of the ring as its bit pattern, node by node: inside x, y,
// z, outside x, y, z. Comparing these compares NaN payloads and signed zeros.
inline std::vector<std::uint32_t> RingBits(const TunnelShape& shape) {
    std::vector<std::uint32_t> bits;
    for (const ShapeNode& n : shape.nodeRing) {
        for (const Vector3D* p : {&n.insidePoint, &n.outsidePoint}) {
            bits.push_back(Bits(p->x));
            bits.push_back(Bits(p->y));
            bits.push_back(Bits(p->z));
        }
    }
    return bits;
}

// The file image of a shape (empty, after saying why on stderr, when it has
// none).
inline std::vector<std::uint8_t> ShapeImage(const TunnelShape& shape) {
    std::vector<std::uint8_t> image;
    if (const Status encoded = EncodeShapeFile(image, shape); !encoded)
        std::fprintf(stderr, "no shape image: %s\n", encoded.reason.c_str());
    return image;
}

// A ring whose points break every assumption: z set, outside points that do
// not follow the outward rule, NaNs with payloads, signed zero, infinity and
// a subnormal.
inline TunnelShape OddShape() {
    TunnelShape s;
    s.nodeRing.push_back({{1.25f, -3.5f, 7.0f}, {-0.125f, 100.0f, -2.0f}});
    s.nodeRing.push_back({{FromBits(0x7FC12345), FromBits(0xFF800001), FromBits(0x7F812345)},
                          {-0.0f, FromBits(0x00000001), FromBits(0x7F800000)}});
    s.nodeRing.push_back({{3.4e38f, -1e-30f, 0.0f}, {2.0f, 2.0f, FromBits(0xFFFFFFFF)}});
    return s;
}

}  // namespace ostravel::testing

namespace ostravel {
inline std::ostream& operator<<(std::ostream& os, const Vector3D& p) {
    return os << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}
}  // namespace ostravel
