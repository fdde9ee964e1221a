/*
 * Puts encoded bytes into a vector kept longer than its content: Overflow enlarges it, and Finish
 * must come last to cut off the unused tail.
 */
#include "export3ds/detail/Chunk3DS.h"

#include <algorithm>

namespace ostravel {

MemorySink::MemorySink(std::vector<std::uint8_t>& out, std::size_t expectedSize) : out_(out) {
    out_.clear();
    out_.resize(std::max<std::size_t>(expectedSize, 64));
    SetWindow(out_.data(), out_.data() + out_.size(), 0);
}

void MemorySink::Overflow(const std::uint8_t* data, std::size_t size) {
    const auto used = static_cast<std::size_t>(BytesPut());
    out_.resize(std::max(out_.size() * 2, used + size));
    std::memcpy(out_.data() + used, data, size);
    // The resize may have moved the bytes, so the window is set anew.
    SetWindow(out_.data() + used + size, out_.data() + out_.size(), used + size);
}

void MemorySink::Finish() { out_.resize(static_cast<std::size_t>(BytesPut())); }

}  // namespace ostravel
