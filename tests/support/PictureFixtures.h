// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small pictures made in memory for the tests of textures: a valid PNG of
// one colour (its data deflated as stored blocks, so no library is needed),
// a BMP, and the skeleton of a JPEG (its markers, no real picture data).

#include <cstdint>
#include <string>
#include <vector>

namespace ostravel::testing {

namespace picture_detail {

inline void Big32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
inline void Little(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::uint32_t Crc(const std::uint8_t* data, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

inline void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Big32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Big32(out, Crc(out.data() + from, out.size() - from));
}

}  // namespace picture_detail

// A width x height RGB PNG of one colour.
inline std::vector<std::uint8_t> PngPicture(std::uint32_t width, std::uint32_t height, std::uint8_t red = 200,
                                            std::uint8_t green = 80, std::uint8_t blue = 40) {
    using namespace picture_detail;
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (std::uint32_t x = 0; x < width; ++x) rows.insert(rows.end(), {red, green, blue});
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, rows.size() - at);
        z.push_back(at + n == rows.size() ? 1 : 0);
        Little(z, static_cast<std::uint32_t>(n), 2);
        Little(z, static_cast<std::uint32_t>(~n & 0xFFFF), 2);
        z.insert(z.end(), rows.begin() + static_cast<long>(at), rows.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < rows.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : rows) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Big32(z, (b << 16) | a);
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Big32(header, width);
    Big32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

// A width x height 24-bit BMP, every pixel grey.
inline std::vector<std::uint8_t> BmpPicture(std::uint32_t width, std::uint32_t height) {
    using namespace picture_detail;
    const std::uint32_t row = (width * 24 + 31) / 32 * 4;
    std::vector<std::uint8_t> bmp{'B', 'M'};
    Little(bmp, 54 + row * height, 4);
    Little(bmp, 0, 4);
    Little(bmp, 54, 4);
    Little(bmp, 40, 4);
    Little(bmp, width, 4);
    Little(bmp, height, 4);
    Little(bmp, 1, 2);
    Little(bmp, 24, 2);
    for (int i = 0; i < 6; ++i) Little(bmp, 0, 4);
    bmp.resize(bmp.size() + std::size_t{row} * height, 0x80);
    return bmp;
}

// The markers of a baseline JPEG of width x height: start, a frame header,
// a scan with a few bytes of data, end.
inline std::vector<std::uint8_t> JpegSkeleton(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> j{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    j.insert(j.end(), {0xFF, 0xC0, 0x00, 0x0B, 8, static_cast<std::uint8_t>(height >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
    j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56});
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

// The bytes as a string, for writing with the tests' text helpers.
inline std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace ostravel::testing
