#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/Vector3D.h"
#include "mesh/ExactPoint.h"

namespace ostravel {

// Finds, among the vertices added so far, the last one whose key is exactly
// equal to a looked-up key: a position as three float32 (WeldIndex), or a
// position and a mapping coordinate as five (MappedWeldIndex). -0.0 equals
// +0.0; a NaN never matches. Gives the same answer as scanning the vertex
// list from the start and remembering the last match.
//
// An open-addressing hash table (linear probing, power-of-two size, at most
// a quarter full) keyed by the bit patterns of the floats, with -0.0 folded
// onto +0.0. Each slot holds its key and the latest vertex index recorded
// there, so a probe reads one slot (16 bytes for a position). The table is
// kept that empty so that a search for a new point seldom has to step past
// a slot another point took, a step no processor can foresee (the most
// vertices an object can have take 2 MiB). A cleared index keeps
// its memory, and clearing empties only the slots taken since the last clear.
template <std::size_t Words>
class BasicWeldIndex {
public:
    using Key = std::array<std::uint32_t, Words>;

    // Where a lookup ended: the slot of the key's entry, or the empty slot
    // where an entry for it would go. Recording a vertex with the key looked
    // up then needs no second search.
    struct Probe {
        Key key;
        std::uint32_t slot;
    };

    void Clear();
    // Makes room for `more` entries, so that that many Add calls cannot grow
    // the table (and so cannot move a Probe's slot).
    void Reserve(std::size_t more) {
        while ((taken_.size() + more) * 4 > slots_.size()) Grow();
    }
    // Records that vertex number `index` (always the next index) has key k.
    void AddKey(const Key& k, std::int32_t index) {
        Probe probe;
        Reserve(1);
        FindKey(k, probe);
        AddAt(probe, index);
    }
    // The same for the key of an earlier Find, with no Add or Clear in
    // between that could grow the table beyond what Reserve allowed for.
    void AddAt(const Probe& probe, std::int32_t index) {
        ++count_;
        // A key with a NaN never matches, so it is never recorded; Find then
        // cannot meet it either.
        if (IsNaN(probe.key)) return;
        const auto tag = static_cast<std::uint32_t>(index) + 1;
        std::uint32_t s = probe.slot;
        for (;;) {
            Slot& slot = slots_[s];
            if (slot.tag == 0) {
                slot.key = probe.key;
                slot.tag = tag;
                taken_.push_back(s);
                return;
            }
            // Another corner of the same triangle may have taken the slot.
            if (slot.Holds(probe.key)) {
                slot.tag = tag;  // a later vertex with the same key wins
                return;
            }
            s = (s + 1) & mask_;
        }
    }
    // The last recorded index with key k, or -1.
    std::int32_t FindKey(const Key& k) const {
        Probe probe;
        return slots_.empty() ? -1 : FindKey(k, probe);
    }
    // The same, remembering where the search ended. The table must not be
    // empty (Reserve first).
    std::int32_t FindKey(const Key& k, Probe& probe) const {
        probe.key = k;
        std::uint32_t s = Home(k);
        for (;;) {
            const Slot& slot = slots_[s];
            if (slot.tag == 0 || slot.Holds(k)) {
                probe.slot = s;
                return static_cast<std::int32_t>(slot.tag) - 1;
            }
            s = (s + 1) & mask_;
        }
    }
    // Whether the key a Find looked up can ever match (it has no NaN).
    static bool Weldable(const Probe& probe) { return !IsNaN(probe.key); }
    // Number of Add calls since the last Clear.
    std::int32_t Size() const { return count_; }

protected:
    static std::uint32_t Bits(float v) { return ExactBits(v); }

private:
    struct Slot {
        Key key;
        std::uint32_t tag;  // 1 + the latest vertex recorded with key; 0: empty
        bool Holds(const Key& k) const {
            std::uint32_t differ = (key[0] ^ k[0]) | (key[1] ^ k[1]) | (key[2] ^ k[2]);
            if constexpr (Words > 3) {
                for (std::size_t i = 3; i < Words; ++i) differ |= key[i] ^ k[i];
            }
            return differ == 0;
        }
    };

    static bool IsNaN(const Key& k) {
        // All exponent bits set and a non-zero mantissa: with the sign
        // cleared, above the pattern of infinity.
        bool nan = ((k[0] & 0x7FFFFFFFu) > 0x7F800000u) | ((k[1] & 0x7FFFFFFFu) > 0x7F800000u) |
                   ((k[2] & 0x7FFFFFFFu) > 0x7F800000u);
        if constexpr (Words > 3) {
            for (std::size_t i = 3; i < Words; ++i) nan |= (k[i] & 0x7FFFFFFFu) > 0x7F800000u;
        }
        return nan;
    }
    // Multiplicative hashing: the top bits of the product depend on every
    // bit of the key.
    std::uint32_t Home(const Key& key) const {
        std::uint64_t h = (std::uint64_t{key[0]} << 32 | key[1]) ^ (std::uint64_t{key[2]} * 0xC2B2AE3D27D4EB4Full);
        if constexpr (Words > 3) {
            for (std::size_t i = 3; i < Words; ++i) h = (h ^ key[i]) * 0x165667B19E3779F9ull + (h >> 29);
        }
        return static_cast<std::uint32_t>((h * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Grow();

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> taken_;  // the slots in use, in the order they were taken
    std::uint32_t mask_ = 0;
    int shift_ = 63;  // 64 - log2(slots_.size())
    std::int32_t count_ = 0;
};

// Welding by position alone.
class WeldIndex : public BasicWeldIndex<3> {
public:
    static Key KeyOf(const Vector3D& p) { return {Bits(p.x), Bits(p.y), Bits(p.z)}; }
    void Add(const Vector3D& p, std::int32_t index) { AddKey(KeyOf(p), index); }
    std::int32_t Find(const Vector3D& p) const { return FindKey(KeyOf(p)); }
    std::int32_t Find(const Vector3D& p, Probe& probe) const { return FindKey(KeyOf(p), probe); }
};

// Welding by position and mapping coordinate (u, v): corners at one place
// with different coordinates, as on a texture's seam, stay apart.
class MappedWeldIndex : public BasicWeldIndex<5> {
public:
    static Key KeyOf(const Vector3D& p, float u, float v) {
        return {Bits(p.x), Bits(p.y), Bits(p.z), Bits(u), Bits(v)};
    }
    void Add(const Vector3D& p, float u, float v, std::int32_t index) { AddKey(KeyOf(p, u, v), index); }
    std::int32_t Find(const Vector3D& p, float u, float v) const { return FindKey(KeyOf(p, u, v)); }
    std::int32_t Find(const Vector3D& p, float u, float v, Probe& probe) const {
        return FindKey(KeyOf(p, u, v), probe);
    }
};

}  // namespace ostravel
