/*
 * Moves 32-bit integers, floats and four-character tags between memory and a byte image, and that
 * image to and from disk. Each typed read first asks Fits and then takes its bytes at the caller's
 * position; each typed write turns its value into a 32-bit pattern and hands it to WriteU32, which
 * checks, grows and stores. No position is kept here, so fields land in the order the caller makes
 * its calls.
 */
#include "shape/IoBuffer.h"

#include <cstring>
#include <limits>

#include "fileio/AtomicFile.h"
#include "fileio/WholeFile.h"

namespace ostravel {

namespace {

// The last start whose end, start + 4, still fits in the signed position.
constexpr std::int32_t kMaxStart = std::numeric_limits<std::int32_t>::max() - 4;

// True when the four bytes at position lie inside a buffer of size bytes.
bool Fits(std::size_t size, std::int32_t position) {
    // The size test must come before the subtraction below, which would wrap round for a buffer
    // under 4 bytes. With 8 bytes, position 4 fits and 5 does not.
    if (position < 0 || position > kMaxStart || size < 4) return false;
    return static_cast<std::size_t>(position) <= size - 4;
}

// Checks nothing itself: callers must have had true from Fits for this position.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::int32_t& position) {
    const std::uint8_t* p = bytes.data() + position;
    position += 4;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

bool WriteU32(IoBuffer& buffer, std::int32_t& position, std::uint32_t value) {
    if (position < 0 || position > kMaxStart) return false;
    const std::size_t end = static_cast<std::size_t>(position) + 4;
    // Only ever grows, so writing at an earlier position overwrites in place; a gap before
    // position is filled with zeros.
    if (buffer.bytes.size() < end) buffer.bytes.resize(end);
    std::uint8_t* p = buffer.bytes.data() + position;
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
    position += 4;
    return true;
}

}  // namespace

void ClearIoBuffer(IoBuffer& buffer) { buffer.bytes.clear(); }

Status LoadIoBuffer(IoBuffer& buffer, const std::string& path) {
    buffer.bytes.clear();
    if (path.empty()) return Status::Failure("no file name was given");
    return ReadWholeFile(buffer.bytes, path);
}

Status SaveIoBuffer(const std::string& path, const IoBuffer& buffer, FileFaults* faults) {
    return WriteFileAtomically(path, buffer.bytes, faults);
}

bool BufReadInt32(std::span<const std::uint8_t> bytes, std::int32_t& position, std::int32_t& value) {
    if (!Fits(bytes.size(), position)) return false;
    value = static_cast<std::int32_t>(ReadU32(bytes, position));
    return true;
}

bool BufReadFloat(std::span<const std::uint8_t> bytes, std::int32_t& position, float& value) {
    if (!Fits(bytes.size(), position)) return false;
    const std::uint32_t raw = ReadU32(bytes, position);
    std::memcpy(&value, &raw, sizeof value);
    return true;
}

bool BufReadTag(std::span<const std::uint8_t> bytes, std::int32_t& position, std::string& tag) {
    if (!Fits(bytes.size(), position)) return false;
    tag.assign(4, '\0');
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>(bytes[static_cast<std::size_t>(position) + static_cast<std::size_t>(i)]);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        tag[static_cast<std::size_t>(i)] = c;
    }
    position += 4;
    return true;
}

bool BufWriteInt32(IoBuffer& buffer, std::int32_t& position, std::int32_t value) {
    return WriteU32(buffer, position, static_cast<std::uint32_t>(value));
}

bool BufWriteFloat(IoBuffer& buffer, std::int32_t& position, float value) {
    std::uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return WriteU32(buffer, position, raw);
}

bool BufWriteTag(IoBuffer& buffer, std::int32_t& position, const std::string& text) {
    std::uint32_t raw = 0;
    // The cast through an unsigned byte keeps a negative char from spreading its sign into the
    // higher bytes. Letter case is stored as given.
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i)
        raw |= std::uint32_t{static_cast<std::uint8_t>(text[i])} << (8 * i);
    return WriteU32(buffer, position, raw);
}

}  // namespace ostravel
