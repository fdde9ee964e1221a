#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Vector3D.h"

namespace ostravel {

// Finds, among the vertices added so far, the last one whose x, y and z are
// each exactly equal to a position as float32 (-0.0 equals +0.0; NaN never
// matches). Gives the same answer as scanning the vertex list from the start
// and remembering the last match.
//
// An open-addressing hash table (linear probing, power-of-two size, at most
// half full) keyed by the bit patterns of the three coordinates, with -0.0
// folded onto +0.0. Each distinct position has one entry that holds the
// latest vertex index recorded there. Clear() empties only the slots that
// were used, so a cleared index keeps its memory and costs nothing to reuse.
class WeldIndex {
public:
    void Clear();
    // Records that vertex number `index` (always the next index) is at p.
    void Add(const Vector3D& p, std::int32_t index);
    // The last recorded index at p, or -1.
    std::int32_t Find(const Vector3D& p) const;
    // Number of Add calls since the last Clear.
    std::int32_t Size() const { return count_; }

private:
    struct Key {
        std::uint32_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::int32_t index;  // latest vertex recorded at key
        std::uint32_t slot;  // where the entry sits in slots_
    };

    // False when p has a NaN coordinate (it can never match anything).
    static bool MakeKey(const Vector3D& p, Key& key);
    std::uint32_t Home(const Key& key) const;
    void Grow();

    // 0 = empty, otherwise 1 + position in entries_.
    std::vector<std::uint32_t> slots_;
    std::vector<Entry> entries_;
    int shift_ = 64;  // 64 - log2(slots_.size())
    std::int32_t count_ = 0;
};

}  // namespace ostravel
