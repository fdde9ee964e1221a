/*
 * Maps exact vertex positions to the latest vertex index through a hash table whose slots point
 * into a dense entry list. Add makes room before it probes, and Find and Add walk the same probe
 * path, which stays unbroken because entries are never removed singly.
 */
#include "tunnel/WeldIndex.h"

#include <bit>

namespace ostravel {

namespace {

constexpr std::size_t kInitialSlots = 4096;

std::uint32_t CoordinateBits(float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    return bits == 0x80000000u ? 0u : bits;  // -0.0 is the same position as +0.0
}

// Infinity has a zero mantissa, so it is no NaN and can be matched.
bool IsNaNBits(std::uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0; }

}  // namespace

bool WeldIndex::MakeKey(const Vector3D& p, Key& key) {
    key = {CoordinateBits(p.x), CoordinateBits(p.y), CoordinateBits(p.z)};
    return !IsNaNBits(key.x) && !IsNaNBits(key.y) && !IsNaNBits(key.z);
}

std::uint32_t WeldIndex::Home(const Key& key) const {
    std::uint64_t h = (std::uint64_t{key.x} << 32 | key.y) * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (std::uint64_t{key.z} * 0xC2B2AE3D27D4EB4Full);
    h *= 0xFF51AFD7ED558CCDull;
    // Keeps the top bits as the slot number: 4096 slots give a shift of 52 and leave 12 bits,
    // 0-4095. The table must have grown once before this is called, as a shift by 64 is undefined.
    return static_cast<std::uint32_t>(h >> shift_);
}

void WeldIndex::Clear() {
    for (const Entry& e : entries_) slots_[e.slot] = 0;
    entries_.clear();
    count_ = 0;
}

void WeldIndex::Grow() {
    const std::size_t size = slots_.empty() ? kInitialSlots : slots_.size() * 2;
    slots_.assign(size, 0);
    shift_ = 64 - std::countr_zero(size);
    const std::uint32_t mask = static_cast<std::uint32_t>(size - 1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint32_t s = Home(entries_[i].key);
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(i + 1);
        entries_[i].slot = s;
    }
}

void WeldIndex::Add(const Vector3D& p, std::int32_t index) {
    // Counted even for a NaN position that gets no entry, so Size still follows the number of
    // vertices.
    ++count_;
    Key key;
    if (!MakeKey(p, key)) return;
    // Grows before the slot is computed, since growing moves every entry. The empty half also
    // guarantees that probing ends.
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
    std::uint32_t s = Home(key);
    while (slots_[s] != 0) {
        Entry& e = entries_[slots_[s] - 1];
        if (e.key == key) {
            e.index = index;  // a later vertex at the same position wins
            return;
        }
        s = (s + 1) & mask;
    }
    entries_.push_back({key, index, s});
    slots_[s] = static_cast<std::uint32_t>(entries_.size());
}

std::int32_t WeldIndex::Find(const Vector3D& p) const {
    if (entries_.empty()) return -1;
    Key key;
    if (!MakeKey(p, key)) return -1;
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
    std::uint32_t s = Home(key);
    while (slots_[s] != 0) {
        const Entry& e = entries_[slots_[s] - 1];
        if (e.key == key) return e.index;
        s = (s + 1) & mask;
    }
    return -1;
}

}  // namespace ostravel
