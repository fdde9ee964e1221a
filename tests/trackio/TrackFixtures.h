#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "trackio/TrackModel.h"

namespace ostravel::testing {

// A small track that uses every chunk kind: segments of types 0-4 and 7,
// non-ASCII name bytes, RASC entries with 3 and 0 points, a CATW entry with
// 10 extra bytes, a 3 x 2 terrain and both ENVC texts.
TrackModel RichTrack();

// The rich track without terrain and with an unknown chunk under TRCK.
TrackModel UnknownChunkTrack();

// Big-endian helpers over a file image.
std::int32_t GetInt32(const std::vector<std::uint8_t>& b, std::size_t at);
void PutInt32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v);
// Offset of the first chunk with this tag (searched from byte 0).
std::size_t FindTag(const std::vector<std::uint8_t>& b, std::string_view tag);

}  // namespace ostravel::testing
