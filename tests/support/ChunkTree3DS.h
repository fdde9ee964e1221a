#pragma once

// Checks the chunk tree of a .3ds image without any other reader: every
// chunk's length covers at least its header and fits inside its parent, the
// sub-chunks of a container fill it exactly, and the top chunk's length is
// the byte count. Plain C++ (no test framework), so the fuzz targets use it
// too.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ostravel::robustness {

namespace chunk3ds_detail {

inline std::uint32_t Word(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
inline std::uint32_t DWord(std::span<const std::uint8_t> b, std::size_t at) {
    return Word(b, at) | Word(b, at + 2) << 16;
}

// The size of a container chunk's own data (before its sub-chunks) when the
// chunk at header offset `at` with the given length is a container; -1 for a
// leaf; -2 when its own data does not fit its length.
inline long OwnData(std::span<const std::uint8_t> b, std::uint32_t id, std::size_t at, std::uint32_t length) {
    const std::size_t data = at + 6;
    const std::size_t room = length - 6;
    switch (id) {
        case 0x4D4D: case 0x3D3D: case 0xAFFF: case 0x4100:
        case 0xA010: case 0xA020: case 0xA030:
        case 0xA040: case 0xA041: case 0xA050: case 0xA052: case 0xA053: case 0xA084:
        case 0xA200:
            return 0;
        case 0x4000: {  // the object name and its zero byte
            for (std::size_t i = 0; i < room; ++i)
                if (b[data + i] == 0) return static_cast<long>(i + 1);
            return -2;
        }
        case 0x4120: {  // face count, then four words per face
            if (room < 2) return -2;
            const std::size_t own = 2 + 8 * static_cast<std::size_t>(Word(b, data));
            return own <= room ? static_cast<long>(own) : -2;
        }
        default:
            return -1;
    }
}

// Walks the chunks filling [begin, end); depth guards the recursion.
inline std::string Walk(std::span<const std::uint8_t> b, std::size_t begin, std::size_t end, int depth,
                        std::size_t& chunks) {
    if (depth > 16) return "chunks nested deeper than 16 levels";
    std::size_t at = begin;
    while (at < end) {
        if (end - at < 6) return "a chunk header at byte " + std::to_string(at) + " runs past its parent";
        const std::uint32_t id = Word(b, at);
        const std::uint32_t length = DWord(b, at + 2);
        if (length < 6) return "chunk at byte " + std::to_string(at) + " has length " + std::to_string(length);
        if (length > end - at)
            return "chunk at byte " + std::to_string(at) + " (length " + std::to_string(length) +
                   ") runs past its parent, which ends at byte " + std::to_string(end);
        ++chunks;
        const long own = OwnData(b, id, at, length);
        if (own == -2) return "chunk at byte " + std::to_string(at) + " is too short for its own data";
        if (own >= 0) {
            std::string inner = Walk(b, at + 6 + static_cast<std::size_t>(own), at + length, depth + 1, chunks);
            if (!inner.empty()) return inner;
        }
        at += length;
    }
    return {};
}

}  // namespace chunk3ds_detail

// "" when the image is one well-formed M3DMAGIC chunk tree, otherwise what is
// wrong with it. chunkCount (when given) receives the number of chunks.
inline std::string Check3DSChunkTree(std::span<const std::uint8_t> bytes, std::size_t* chunkCount = nullptr) {
    using namespace chunk3ds_detail;
    if (bytes.size() < 6) return "the file is shorter than one chunk header";
    if (Word(bytes, 0) != 0x4D4D) return "the file does not start with M3DMAGIC";
    if (DWord(bytes, 2) != bytes.size())
        return "the top chunk's length " + std::to_string(DWord(bytes, 2)) + " differs from the file size " +
               std::to_string(bytes.size());
    std::size_t chunks = 0;
    std::string why = Walk(bytes, 0, bytes.size(), 0, chunks);
    if (chunkCount) *chunkCount = chunks;
    return why;
}

}  // namespace ostravel::robustness
