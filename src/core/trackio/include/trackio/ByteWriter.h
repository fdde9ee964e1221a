#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostravel {

// Appends big-endian values to a growing byte buffer.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    std::size_t offset() const { return out_.size(); }

    void WriteByte(std::uint8_t v) { out_.push_back(v); }
    void WriteFlag(bool v) { out_.push_back(v ? 0xFF : 0x00); }
    // One append of four bytes rather than four, so that a long run of
    // values costs no more than the copying.
    void WriteUint32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        out_.insert(out_.end(), b, b + 4);
    }
    void WriteInt32(std::int32_t v) { WriteUint32(static_cast<std::uint32_t>(v)); }
    void WriteFloat(float v) { WriteUint32(std::bit_cast<std::uint32_t>(v)); }
    // 0x00, blue, green, red: bits 24-31 of the value are never written.
    void WriteColour(std::int32_t v) { WriteUint32(static_cast<std::uint32_t>(v) & 0x00FFFFFFu); }
    // Text bytes only; the caller writes the length first.
    void WriteText(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
    void WriteBytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // The four characters of a tag.
    void WriteTag(std::string_view tag) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(tag[0]), static_cast<std::uint8_t>(tag[1]),
                                   static_cast<std::uint8_t>(tag[2]), static_cast<std::uint8_t>(tag[3])};
        out_.insert(out_.end(), b, b + 4);
    }
    void WriteZeros(std::size_t n) { out_.insert(out_.end(), n, std::uint8_t{0}); }

private:
    std::vector<std::uint8_t>& out_;
};

}  // namespace ostravel
