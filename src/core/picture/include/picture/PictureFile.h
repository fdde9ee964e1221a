// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pictures a build maps on the walls, looked at before they are used:
// which format a file is, how large its picture is, and whether its
// structure holds together from its header to its end marker. Nothing is
// decompressed. The bytes come from anywhere, so every read is checked
// against the end of the buffer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fileio/Status.h"

namespace ostravel {

enum class PictureFormat { Png, Jpeg, Bmp };

// The largest picture a texture may be: at most 16384 pixels a side and at
// most 256 MiB when decoded to four bytes a pixel (so 8192 x 8192 at most
// for a square one), and a file of at most 256 MiB.
inline constexpr std::uint32_t kLargestPictureSide = 16384;
inline constexpr std::uint64_t kLargestPictureBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kLargestPictureFile = std::uint64_t{256} << 20;

struct PictureInfo {
    PictureFormat format = PictureFormat::Png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The format the first bytes of a file say it is (its signature alone).
std::optional<PictureFormat> PictureFormatOf(std::span<const std::uint8_t> start);

// "PNG", "JPEG", "BMP".
const char* PictureFormatName(PictureFormat format);

// Looks at a whole picture file held in memory: a PNG to its IEND chunk
// (every chunk's length and check sum), a JPEG from its start to its end
// marker, a BMP's headers and the pixel data they promise. Fails, saying
// why, for bytes that are no picture of these formats, a truncated or
// damaged one, or one over the largest size above.
Status InspectPicture(std::span<const std::uint8_t> bytes, PictureInfo& out);

// The same for the file at path; the reason begins with the path.
Status InspectPictureFile(const std::string& path, PictureInfo& out);

}  // namespace ostravel
