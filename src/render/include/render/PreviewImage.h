#pragma once

// A preview picture in memory, and the PNG file of it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fileio/Status.h"

namespace ostravel {

// 24-bit RGB pixels, rows from the top, three bytes a pixel without padding.
struct PreviewImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    bool Empty() const { return width <= 0 || height <= 0; }
    std::size_t RowBytes() const { return 3 * static_cast<std::size_t>(width); }
    const std::uint8_t* Row(int y) const { return rgb.data() + RowBytes() * static_cast<std::size_t>(y); }
    std::uint8_t* Row(int y) { return rgb.data() + RowBytes() * static_cast<std::size_t>(y); }
};

// The picture as a PNG file: 8-bit RGB, not interlaced, 100 dots per inch.
// Each row is filtered the way that makes it smallest by libpng's measure
// (the least sum of the filtered bytes as signed values), and the rows are
// compressed at zlib's default level in bands on every core, each band a
// run of deflate blocks of the one zlib stream: the file a single-threaded
// encoder makes, within a few hundred bytes, in a fraction of its time.
Status EncodePreviewPng(const PreviewImage& image, std::vector<std::uint8_t>& png);

}  // namespace ostravel
