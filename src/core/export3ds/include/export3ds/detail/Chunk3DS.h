#pragma once

// The byte sink the 3DS writer writes its head through, the chunk primitives
// on top of it and the rounding of coordinates, internal to the writer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace ostravel {

// A forward-only byte output. Put copies into a window of memory and calls
// Overflow only when the window is full, so small puts cost a bounds check
// and a copy.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void Put(const void* data, std::size_t size) {
        if (size <= static_cast<std::size_t>(end_ - pos_)) {
            std::memcpy(pos_, data, size);
            pos_ += size;
        } else {
            Overflow(static_cast<const std::uint8_t*>(data), size);
        }
    }
    // Bytes put so far.
    std::uint64_t BytesPut() const { return done_ + static_cast<std::uint64_t>(pos_ - begin_); }

protected:
    ByteSink() = default;
    // Makes [begin, end) the window; `done` counts the bytes before it.
    void SetWindow(std::uint8_t* begin, std::uint8_t* end, std::uint64_t done) {
        begin_ = pos_ = begin;
        end_ = end;
        done_ = done;
    }
    std::uint8_t* WindowBegin() const { return begin_; }
    std::uint8_t* WindowPos() const { return pos_; }
    // Takes `size` bytes that do not fit in what is left of the window.
    virtual void Overflow(const std::uint8_t* data, std::size_t size) = 0;

private:
    std::uint8_t* begin_ = nullptr;
    std::uint8_t* pos_ = nullptr;
    std::uint8_t* end_ = nullptr;
    std::uint64_t done_ = 0;
};

// Puts into a byte vector, growing it as needed. Finish() trims the vector
// to the bytes put.
class MemorySink final : public ByteSink {
public:
    explicit MemorySink(std::vector<std::uint8_t>& out, std::size_t expectedSize = 0);
    void Finish();

private:
    void Overflow(const std::uint8_t* data, std::size_t size) override;
    std::vector<std::uint8_t>& out_;
};

// Chunk primitives. All numbers are little-endian.
inline void PutWord(ByteSink& out, std::uint16_t value) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    out.Put(b, 2);
}
inline void PutWord(ByteSink& out, std::int16_t value) { PutWord(out, static_cast<std::uint16_t>(value)); }

inline void PutDWord(ByteSink& out, std::uint32_t value) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    out.Put(b, 4);
}
inline void PutDWord(ByteSink& out, std::int32_t value) { PutDWord(out, static_cast<std::uint32_t>(value)); }
inline void PutDWord(ByteSink& out, float value) { PutDWord(out, std::bit_cast<std::uint32_t>(value)); }

inline void PutVector(ByteSink& out, float a, float b, float c) {
    std::uint8_t bytes[12];
    const std::uint32_t v[3] = {std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b),
                                std::bit_cast<std::uint32_t>(c)};
    for (int i = 0; i < 3; ++i) {
        bytes[4 * i + 0] = static_cast<std::uint8_t>(v[i]);
        bytes[4 * i + 1] = static_cast<std::uint8_t>(v[i] >> 8);
        bytes[4 * i + 2] = static_cast<std::uint8_t>(v[i] >> 16);
        bytes[4 * i + 3] = static_cast<std::uint8_t>(v[i] >> 24);
    }
    out.Put(bytes, 12);
}

inline void PutChunkHeader(ByteSink& out, std::uint16_t id, std::int32_t length) {
    PutWord(out, id);
    PutDWord(out, length);
}

// The text's bytes as they are (already in the file's code page) and a zero.
inline void PutAsciiz(ByteSink& out, std::string_view bytes) {
    out.Put(bytes.data(), bytes.size());
    const std::uint8_t zero = 0;
    out.Put(&zero, 1);
}

inline constexpr std::uint16_t kChunkColor24 = 0x0011;
inline constexpr std::uint16_t kChunkIntPercentage = 0x0030;

inline void PutColorChunk(ByteSink& out, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    PutChunkHeader(out, kChunkColor24, 9);
    const std::uint8_t rgb[3] = {red, green, blue};
    out.Put(rgb, 3);
}

inline void PutPercentChunk(ByteSink& out, std::int16_t value) {
    PutChunkHeader(out, kChunkIntPercentage, 8);
    PutWord(out, value);
}

// A coordinate rounded to six decimal places, an exact half to even, then
// stored as float32: the float nearest to nearbyint(v * 10^6) / 10^6 as
// computed in double, bit for bit, for every float32 v (the export tests
// check all 2^32 of them), without a division or a library call:
// - |v| >= 16: the float spacing there is at least 2^-19, more than twice
//   the 0.5 * 10^-6 that the rounding can move v, so v comes back as it was
//   (a NaN quietened, as the conversion to double does).
// - |v| < 16: r = |v| * 10^6 is exact in double (24 + 20 bits) and below
//   2^51, where adding and taking away 1.5 * 2^52 rounds it to an integer n,
//   half to even. With s the float spacing at n / 10^6, that quotient is
//   never closer than s * 2^-21 to a point halfway between two floats (the
//   distance is a whole multiple of 1 / (10^6 * 2^k) that cannot be 0, as
//   10^6 holds 5^6), while n * 10^-6 in double is within s * 2^-28 of it;
//   so both round to the same float. The sign is v's own, as nearbyint and
//   the division keep it.
inline float RoundToSixDecimals(float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude > 0x7F800000u) return std::bit_cast<float>(bits | 0x00400000u);  // NaN
    if (magnitude >= 0x41800000u) return v;                                       // |v| >= 16
    const double r = static_cast<double>(std::bit_cast<float>(magnitude)) * 1e6;
    constexpr double kRoundingShift = 0x1.8p52;
    const double n = (r + kRoundingShift) - kRoundingShift;
    const auto rounded = std::bit_cast<std::uint32_t>(static_cast<float>(n * 1e-6));
    return std::bit_cast<float>(rounded | (bits & 0x80000000u));
}

}  // namespace ostravel
