// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pictures of a glTF file's textures: glTF carries PNG and JPEG only,
// so a texture of another kind goes beside the file as a PNG.

#include <cstdint>
#include <span>
#include <vector>

#include "fileio/Status.h"

namespace ostravel::exportscene_detail {

// The first bytes that tell a picture's kind (the PNG signature is the
// longest).
inline constexpr std::size_t kPictureSignatureBytes = 8;

// Whether a picture starts as a PNG or a JPEG file does.
bool IsPngOrJpeg(std::span<const std::uint8_t> start);

// The largest texture converted: its sides and its pixels.
inline constexpr int kLargestTextureSide = 16384;
inline constexpr std::int64_t kLargestTexturePixels = std::int64_t{1} << 26;

// Decodes a picture (BMP, TGA, GIF, PSD, HDR, PNM and the other kinds
// stb_image reads) and encodes it as a PNG with the same channels. Fails,
// saying why, for bytes that are no picture it reads and for a picture
// larger than the limits above.
Status EncodeAsPng(std::span<const std::uint8_t> picture, std::vector<std::uint8_t>& png);

}  // namespace ostravel::exportscene_detail
