#include "mesh/WeldIndex.h"

namespace ostravel {

namespace {
constexpr std::size_t kInitialSlots = 4096;
}  // namespace

template <std::size_t Words>
void BasicWeldIndex<Words>::Clear() {
    // The table is sized for the largest object it has held; a small object
    // (a cap, a short band) empties only its own few slots.
    for (const std::uint32_t s : taken_) slots_[s] = Slot{};
    taken_.clear();
    count_ = 0;
}

template <std::size_t Words>
void BasicWeldIndex<Words>::Grow() {
    const std::size_t size = slots_.empty() ? kInitialSlots : slots_.size() * 2;
    std::vector<Slot> old(size, Slot{});
    old.swap(slots_);  // slots_ is the new, empty table
    mask_ = static_cast<std::uint32_t>(size - 1);
    shift_ = 64 - std::countr_zero(size);
    taken_.clear();
    taken_.reserve(size / 4);
    for (const Slot& entry : old) {
        if (entry.tag == 0) continue;
        std::uint32_t s = Home(entry.key);
        while (slots_[s].tag != 0) s = (s + 1) & mask_;
        slots_[s] = entry;
        taken_.push_back(s);
    }
}

template class BasicWeldIndex<3>;
template class BasicWeldIndex<5>;

}  // namespace ostravel
