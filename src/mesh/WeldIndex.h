#pragma once

#include <bit>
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
// folded onto +0.0. Each slot holds its key and the latest vertex index
// recorded there, so a probe reads one 16-byte slot. A cleared index keeps its
// memory, and clearing empties only the slots taken since the last clear.
class WeldIndex {
    struct Key {
        std::uint32_t x, y, z;
    };

public:
    // Where a lookup ended: the slot of the position's entry, or the empty
    // slot where an entry for it would go. Recording a vertex at the position
    // looked up then needs no second search.
    struct Probe {
        Key key;
        std::uint32_t slot;
    };

    void Clear();
    // Makes room for `more` entries, so that that many Add calls cannot grow
    // the table (and so cannot move a Probe's slot).
    void Reserve(std::size_t more) {
        while ((taken_.size() + more) * 2 > slots_.size()) Grow();
    }
    // Records that vertex number `index` (always the next index) is at p.
    void Add(const Vector3D& p, std::int32_t index) {
        Probe probe;
        Reserve(1);
        Find(p, probe);
        AddAt(probe, index);
    }
    // The same for the position of an earlier Find, with no Add or Clear in
    // between that could grow the table beyond what Reserve allowed for.
    void AddAt(const Probe& probe, std::int32_t index) {
        ++count_;
        // A position with a NaN coordinate never matches, so it is never
        // recorded; Find then cannot meet it either.
        if (IsNaN(probe.key)) return;
        const auto tag = static_cast<std::uint32_t>(index) + 1;
        std::uint32_t s = probe.slot;
        for (;;) {
            Slot& slot = slots_[s];
            if (slot.tag == 0) {
                slot = {probe.key.x, probe.key.y, probe.key.z, tag};
                taken_.push_back(s);
                return;
            }
            // Another corner of the same triangle may have taken the slot.
            if (slot.Holds(probe.key)) {
                slot.tag = tag;  // a later vertex at the same position wins
                return;
            }
            s = (s + 1) & mask_;
        }
    }
    // The last recorded index at p, or -1.
    std::int32_t Find(const Vector3D& p) const {
        Probe probe;
        return slots_.empty() ? -1 : Find(p, probe);
    }
    // The same, remembering where the search ended. The table must not be
    // empty (Reserve first).
    std::int32_t Find(const Vector3D& p, Probe& probe) const {
        probe.key = {Bits(p.x), Bits(p.y), Bits(p.z)};
        std::uint32_t s = Home(probe.key);
        for (;;) {
            const Slot& slot = slots_[s];
            if (slot.tag == 0 || slot.Holds(probe.key)) {
                probe.slot = s;
                return static_cast<std::int32_t>(slot.tag) - 1;
            }
            s = (s + 1) & mask_;
        }
    }
    // Whether the position a Find looked up can ever match (it has no NaN).
    static bool Weldable(const Probe& probe) { return !IsNaN(probe.key); }
    // Number of Add calls since the last Clear.
    std::int32_t Size() const { return count_; }

private:
    struct Slot {
        std::uint32_t x, y, z;
        std::uint32_t tag;  // 1 + the latest vertex recorded at (x, y, z); 0: empty
        bool Holds(const Key& k) const { return ((x ^ k.x) | (y ^ k.y) | (z ^ k.z)) == 0; }
    };

    static std::uint32_t Bits(float v) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        return bits == 0x80000000u ? 0u : bits;  // -0.0 is the same position as +0.0
    }
    static bool IsNaN(const Key& k) {
        // All exponent bits set and a non-zero mantissa: with the sign
        // cleared, above the pattern of infinity.
        return ((k.x & 0x7FFFFFFFu) > 0x7F800000u) | ((k.y & 0x7FFFFFFFu) > 0x7F800000u) |
               ((k.z & 0x7FFFFFFFu) > 0x7F800000u);
    }
    // Multiplicative hashing: the top bits of the product depend on every
    // bit of the key.
    std::uint32_t Home(const Key& key) const {
        const std::uint64_t h = ((std::uint64_t{key.x} << 32 | key.y) ^ (std::uint64_t{key.z} * 0xC2B2AE3D27D4EB4Full)) *
                                0x9E3779B97F4A7C15ull;
        return static_cast<std::uint32_t>(h >> shift_);
    }
    void Grow();

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> taken_;  // the slots in use, in the order they were taken
    std::uint32_t mask_ = 0;
    int shift_ = 63;  // 64 - log2(slots_.size())
    std::int32_t count_ = 0;
};

}  // namespace ostravel
