#pragma once

// What the whole-scene encoders and the streamed files share beyond the
// object encoder: the layout of a .glb around its JSON and its buffer.

#include <cstdint>
#include <vector>

#include "fileio/Status.h"

namespace ostravel::exportscene_detail {

#ifdef OSTRAVEL_EXPORT_GLTF
inline constexpr bool kCanWriteGltf = true;
#else
inline constexpr bool kCanWriteGltf = false;
#endif

// A .glb: the 12-byte header, the JSON chunk (padded with spaces to a
// multiple of 4) and, when the buffer has bytes, the binary chunk (padded
// with zeros).
struct GlbLayout {
    std::uint32_t jsonPadding = 0;
    std::uint32_t bufferPadding = 0;
    std::uint64_t total = 0;  // the whole file
};
GlbLayout GlbLayoutOf(std::uint64_t jsonBytes, std::uint64_t bufferBytes);
// Whether the file's 32-bit lengths can say its size.
Status CheckGlbSize(const GlbLayout& layout);
// The header and the JSON chunk's header, before the JSON.
std::vector<std::uint8_t> GlbHead(const GlbLayout& layout, std::uint64_t jsonBytes);
// The JSON's padding and the binary chunk's header, before the buffer.
std::vector<std::uint8_t> GlbBufferHead(const GlbLayout& layout, std::uint64_t bufferBytes);

}  // namespace ostravel::exportscene_detail
