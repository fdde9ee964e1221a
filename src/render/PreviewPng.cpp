// SPDX-License-Identifier: GPL-3.0-or-later
// The preview picture as a PNG file, compressed in bands on every core.

#include "render/PreviewImage.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "preview/OnCores.h"

namespace ostravel {
namespace {

// zlib's default level: files of the size a single-threaded encoder makes
// at it, each band compressed in a fraction of the whole's time.
constexpr int kLevel = 6;
// Bands are at least this many rows, so that each has enough to compress,
// and hold at most this many filtered bytes, so that what the bands being
// compressed hold at once stays small beside the picture.
constexpr int kMinBandRows = 32;
constexpr std::size_t kMaxBandBytes = std::size_t{1} << 20;
// The compressed stream is cut into IDAT chunks of at most this many bytes.
constexpr std::size_t kMaxChunkBytes = std::size_t{1} << 20;
constexpr int kBytesPerPixel = 3;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// A chunk: length, type, body, the check sum of type and body.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* body, std::size_t length) {
    Put32(out, static_cast<std::uint32_t>(length));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (length > 0) out.insert(out.end(), body, body + length);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + at, static_cast<uInt>(4 + length));
    Put32(out, static_cast<std::uint32_t>(crc));
}

int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// The row filtered each of the five ways; the way whose bytes, as signed
// values, add up to the least.
struct RowFilter {
    std::array<std::vector<std::uint8_t>, 5> candidates;

    explicit RowFilter(std::size_t bytes) {
        for (auto& c : candidates) c.resize(bytes);
    }

    // Writes the filter's type and the filtered row to out.
    void Filter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, std::uint8_t* out) {
        std::uint8_t* none = candidates[0].data();
        std::uint8_t* sub = candidates[1].data();
        std::uint8_t* up = candidates[2].data();
        std::uint8_t* average = candidates[3].data();
        std::uint8_t* paeth = candidates[4].data();
        for (std::size_t i = 0; i < bytes; ++i) {
            const int x = row[i];
            const int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
            const int b = previous ? previous[i] : 0;
            const int c = previous && i >= kBytesPerPixel ? previous[i - kBytesPerPixel] : 0;
            none[i] = static_cast<std::uint8_t>(x);
            sub[i] = static_cast<std::uint8_t>(x - a);
            up[i] = static_cast<std::uint8_t>(x - b);
            average[i] = static_cast<std::uint8_t>(x - ((a + b) >> 1));
            paeth[i] = static_cast<std::uint8_t>(x - PaethPredictor(a, b, c));
        }
        std::size_t best = 0;
        std::uint64_t bestSum = UINT64_MAX;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < bytes; ++i) {
                const int v = static_cast<std::int8_t>(candidates[k][i]);
                sum += static_cast<std::uint64_t>(v < 0 ? -v : v);
            }
            if (sum < bestSum) {
                bestSum = sum;
                best = k;
            }
        }
        out[0] = static_cast<std::uint8_t>(best);
        std::memcpy(out + 1, candidates[best].data(), bytes);
    }
};

// One band of rows: filtered, deflated into blocks that end on a byte (the
// last band ends the stream), and the Adler-32 sum of its filtered bytes.
struct Band {
    int firstRow = 0, rows = 0;
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;
    bool ok = false;
};

void CompressBand(const PreviewImage& image, Band& band, bool last) {
    const std::size_t rowBytes = image.RowBytes();
    std::vector<std::uint8_t> filtered((rowBytes + 1) * static_cast<std::size_t>(band.rows));
    RowFilter filter(rowBytes);
    for (int r = 0; r < band.rows; ++r) {
        const int y = band.firstRow + r;
        filter.Filter(image.Row(y), y > 0 ? image.Row(y - 1) : nullptr, rowBytes,
                      filtered.data() + (rowBytes + 1) * static_cast<std::size_t>(r));
    }
    band.adler = adler32(adler32(0L, Z_NULL, 0), filtered.data(), static_cast<uInt>(filtered.size()));

    z_stream z{};
    // Raw deflate: the zlib header and check sum are written once, around
    // all the bands.
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    band.deflated.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = band.deflated.data();
    z.avail_out = static_cast<uInt>(band.deflated.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    const int result = deflate(&z, flush);
    const bool done = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
    band.deflated.resize(band.deflated.size() - z.avail_out);
    band.deflated.shrink_to_fit();
    deflateEnd(&z);
    band.ok = done;
}

}  // namespace

Status EncodePreviewPng(const PreviewImage& image, std::vector<std::uint8_t>& png) {
    png.clear();
    if (image.Empty() || image.rgb.size() != image.RowBytes() * static_cast<std::size_t>(image.height))
        return Status::Failure("cannot encode the picture as PNG: it has no pixels");
    // A band's filtered bytes are bounded (and fit zlib's 32-bit counts).
    const std::size_t rowBytes = image.RowBytes() + 1;
    const int maxBandRows = static_cast<int>(std::max<std::size_t>(1, kMaxBandBytes / rowBytes));
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int bandRows =
        std::clamp((image.height + cores - 1) / cores, std::min(kMinBandRows, maxBandRows), maxBandRows);
    std::vector<Band> bands;
    for (int y = 0; y < image.height; y += bandRows) bands.push_back({y, std::min(bandRows, image.height - y), {}, 1, false});
    ForEachOnCores(bands.size(), [&](std::size_t i) { CompressBand(image, bands[i], i + 1 == bands.size()); });

    std::vector<std::uint8_t> stream;
    std::size_t total = 6;
    for (const Band& band : bands) {
        if (!band.ok) return Status::Failure("cannot encode the picture as PNG: zlib failed");
        total += band.deflated.size();
    }
    stream.reserve(total);
    // The zlib header: deflate with a 32 KiB window, default compression.
    stream.insert(stream.end(), {0x78, 0x9C});
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const Band& band : bands) {
        stream.insert(stream.end(), band.deflated.begin(), band.deflated.end());
        const auto length = static_cast<z_off_t>((rowBytes) * static_cast<std::size_t>(band.rows));
        adler = adler32_combine(adler, band.adler, length);
    }
    Put32(stream, static_cast<std::uint32_t>(adler));

    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(stream.size() + stream.size() / kMaxChunkBytes * 12 + 64);
    png.insert(png.end(), std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(image.width));
    Put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", header.data(), header.size());
    // 3937 pixels a metre: 100 dots per inch.
    std::vector<std::uint8_t> density;
    Put32(density, 3937);
    Put32(density, 3937);
    density.push_back(1);
    PutChunk(png, "pHYs", density.data(), density.size());
    for (std::size_t at = 0; at < stream.size(); at += kMaxChunkBytes)
        PutChunk(png, "IDAT", stream.data() + at, std::min(kMaxChunkBytes, stream.size() - at));
    PutChunk(png, "IEND", nullptr, 0);
    return Status::Ok();
}

}  // namespace ostravel
