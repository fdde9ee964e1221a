#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/Status.h"

namespace ostravel {

// The byte image of one small file while it is read or written. Numbers are
// little-endian. A position is a signed 32-bit byte offset owned by the
// caller; every primitive advances it by 4.
struct IoBuffer {
    std::vector<std::uint8_t> bytes;
};

void ClearIoBuffer(IoBuffer& buffer);

// Reads the whole file at path into the buffer (empties it first).
Status LoadIoBuffer(IoBuffer& buffer, const std::string& path);

// Replaces the file at path with exactly the buffer's bytes, atomically.
Status SaveIoBuffer(const std::string& path, const IoBuffer& buffer, FileFaults* faults = nullptr);

// Reads return false, leaving value and position alone, when the four bytes
// at position are not all inside bytes.
bool BufReadInt32(std::span<const std::uint8_t> bytes, std::int32_t& position, std::int32_t& value);
bool BufReadFloat(std::span<const std::uint8_t> bytes, std::int32_t& position, float& value);
// The four bytes as characters, ASCII letters converted to upper case.
bool BufReadTag(std::span<const std::uint8_t> bytes, std::int32_t& position, std::string& tag);

// Writes grow the buffer so that it ends at least at position + 4 and store
// the value there. They return false, writing nothing, for a negative
// position or one whose end would not fit in 32 bits.
bool BufWriteInt32(IoBuffer& buffer, std::int32_t& position, std::int32_t value);
bool BufWriteFloat(IoBuffer& buffer, std::int32_t& position, float value);
// Stores the first four bytes of text (padded with zero bytes if shorter).
bool BufWriteTag(IoBuffer& buffer, std::int32_t& position, const std::string& text);

}  // namespace ostravel
