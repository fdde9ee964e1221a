#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Vector3D.h"

namespace ostravel {

// Finds, among the vertices added so far, the last one whose x, y and z are
// each exactly equal to a position as float32 (-0.0 equals +0.0; NaN never
// matches). Gives the same answer as scanning the vertex list from the start
// and remembering the last match.
class WeldIndex {
public:
    void Clear();
    // Records that vertex number `index` (always the next index) is at p.
    void Add(const Vector3D& p, std::int32_t index);
    // The last recorded index at p, or -1.
    std::int32_t Find(const Vector3D& p) const;

private:
    // implementation owned by the mesh builder
    std::vector<std::int32_t> slots_;
    std::vector<Vector3D> keys_;
    std::int32_t count_ = 0;
};

}  // namespace ostravel
