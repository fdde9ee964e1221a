#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/Status.h"

namespace ostravel {

// A bounded big-endian reader over a byte span. Every read returns whether
// it succeeded; a read that would pass the end fails instead, records why
// ("truncated in BEZR at byte 1234") and leaves the cursor failed, so that
// every later read fails too. The bounds checks compare against the bytes
// that remain, so they cannot overflow.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return bytes_.size() - offset_; }
    bool ok() const { return !failed_; }
    const std::string& reason() const { return reason_; }
    // What kind of failure the first one was: the bytes ended early, or
    // they contradict themselves.
    FailureKind kind() const { return kind_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // The tag named in failure reasons.
    void SetChunk(std::string_view tag) { chunk_.assign(tag); }

    // Marks the cursor failed with "<what> in <chunk> at byte <at>" (the
    // first failure wins). Kept out of line, so that the reads stay small
    // enough to be inlined into the loops that call them.
    [[gnu::cold, gnu::noinline]] bool Fail(std::string_view what, std::size_t at,
                                           FailureKind kind = FailureKind::Damaged) {
        if (!failed_) {
            failed_ = true;
            kind_ = kind;
            reason_ = std::string(what) + " in " + chunk_ + " at byte " + std::to_string(at);
        }
        return false;
    }
    // The bytes end before what the file says follows.
    bool FailShort(std::string_view what, std::size_t at) { return Fail(what, at, FailureKind::EndsEarly); }

    bool Skip(std::size_t n) {
        if (!Have(n)) return false;
        offset_ += n;
        return true;
    }

    bool ReadByte(std::uint8_t& v) {
        if (!Have(1)) return false;
        v = bytes_[offset_++];
        return true;
    }

    // Any non-zero byte is true.
    bool ReadFlag(bool& v) {
        std::uint8_t b = 0;
        if (!ReadByte(b)) return false;
        v = b != 0;
        return true;
    }

    bool ReadUint32(std::uint32_t& v) {
        if (!Have(4)) return false;
        const std::uint8_t* p = bytes_.data() + offset_;
        v = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        offset_ += 4;
        return true;
    }

    bool ReadInt32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!ReadUint32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }

    bool ReadFloat(float& v) {
        std::uint32_t u = 0;
        if (!ReadUint32(u)) return false;
        v = std::bit_cast<float>(u);
        return true;
    }

    // Stored as 0x00, blue, green, red; the first byte is ignored.
    bool ReadColour(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!ReadUint32(u)) return false;
        v = static_cast<std::int32_t>(u & 0x00FFFFFFu);
        return true;
    }

    // n raw bytes as a string (the caller has read and checked the length).
    bool ReadText(std::size_t n, std::string& v) {
        if (!Have(n)) return false;
        v.assign(reinterpret_cast<const char*>(bytes_.data() + offset_), n);
        offset_ += n;
        return true;
    }

    bool ReadBytes(std::size_t n, std::vector<std::uint8_t>& v) {
        if (!Have(n)) return false;
        v.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(offset_ + n));
        offset_ += n;
        return true;
    }

    // Four bytes, upper-cased (ASCII letters only) for comparison.
    bool ReadTag(std::array<char, 4>& tag) {
        if (!Have(4)) return false;
        for (std::size_t i = 0; i < 4; ++i) {
            char ch = static_cast<char>(bytes_[offset_ + i]);
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            tag[i] = ch;
        }
        offset_ += 4;
        return true;
    }

    // Checks a record count read at byte `at` before anything is allocated:
    // it must not be negative, and count records of at least minRecordSize
    // bytes each must fit in the bytes that remain.
    bool CheckCount(std::int64_t count, std::size_t minRecordSize, std::string_view what, std::size_t at) {
        if (failed_) return false;
        if (count < 0) return Fail("negative " + std::string(what), at);
        if (minRecordSize > 0 && static_cast<std::uint64_t>(count) > remaining() / minRecordSize)
            return FailShort(std::string(what) + " too large", at);
        return true;
    }

private:
    bool Have(std::size_t n) {
        if (failed_) return false;
        if (n > bytes_.size() - offset_) return FailShort("truncated", offset_);
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    bool failed_ = false;
    FailureKind kind_ = FailureKind::Other;
    std::string chunk_ = "KVRD";
    std::string reason_;
};

}  // namespace ostravel
