/*
 * Empties the weld index's table for reuse, and doubles it when Reserve finds too little room,
 * placing each entry anew.
 */
#include "mesh/WeldIndex.h"

#include <cstring>

namespace ostravel {

namespace {
constexpr std::size_t kInitialSlots = 4096;
}  // namespace

void WeldIndex::Clear() {
    if (entries_ > 0) std::memset(static_cast<void*>(slots_.data()), 0, slots_.size() * sizeof(Slot));
    entries_ = 0;
    count_ = 0;
}

void WeldIndex::Grow() {
    const std::size_t size = slots_.empty() ? kInitialSlots : slots_.size() * 2;
    std::vector<Slot> old(size, Slot{0, 0, 0, 0});
    old.swap(slots_);  // slots_ is the new, empty table
    mask_ = static_cast<std::uint32_t>(size - 1);
    // 4096 slots are 2^12, so the shift is 52 and Home keeps the top 12 bits, 0 to 4095.
    shift_ = 64 - std::countr_zero(size);
    for (const Slot& entry : old) {
        if (entry.tag == 0) continue;
        std::uint32_t s = Home({entry.x, entry.y, entry.z});
        while (slots_[s].tag != 0) s = (s + 1) & mask_;
        slots_[s] = entry;
    }
}

}  // namespace ostravel
