// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/PictureFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fileio/WholeFile.h"

namespace ostravel {

namespace {

// Reads numbers at offsets of a buffer; every read says whether it fitted.
class Bytes {
public:
    // Keeps a view and no copy, so the buffer handed in must outlive this object.
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t size() const { return bytes_.size(); }
    // Testing at first keeps the subtraction from wrapping, and the sum at + n is never formed, so
    // even a huge n from the file gives a plain false.
    bool Has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
    // This read and the four below leave v as it was when they return false, which is why callers
    // start their variables at 0.
    bool Byte(std::size_t at, std::uint32_t& v) const {
        if (!Has(at, 1)) return false;
        v = bytes_[at];
        return true;
    }
    bool Big16(std::size_t at, std::uint32_t& v) const {
        if (!Has(at, 2)) return false;
        v = (std::uint32_t{bytes_[at]} << 8) | bytes_[at + 1];
        return true;
    }
    bool Big32(std::size_t at, std::uint32_t& v) const {
        if (!Has(at, 4)) return false;
        v = (std::uint32_t{bytes_[at]} << 24) | (std::uint32_t{bytes_[at + 1]} << 16) |
            (std::uint32_t{bytes_[at + 2]} << 8) | bytes_[at + 3];
        return true;
    }
    bool Little16(std::size_t at, std::uint32_t& v) const {
        if (!Has(at, 2)) return false;
        v = std::uint32_t{bytes_[at]} | (std::uint32_t{bytes_[at + 1]} << 8);
        return true;
    }
    bool Little32(std::size_t at, std::uint32_t& v) const {
        if (!Has(at, 4)) return false;
        v = std::uint32_t{bytes_[at]} | (std::uint32_t{bytes_[at + 1]} << 8) | (std::uint32_t{bytes_[at + 2]} << 16) |
            (std::uint32_t{bytes_[at + 3]} << 24);
        return true;
    }
    // Does no check of its own: a range outside the buffer is undefined behaviour, so call Has for
    // the same range first.
    std::span<const std::uint8_t> Slice(std::size_t at, std::size_t n) const { return bytes_.subspan(at, n); }

private:
    std::span<const std::uint8_t> bytes_;
};

// The reason is a clause that follows the colon, as in "it is a damaged PNG picture: it holds no
// picture data".
Status Damaged(const char* format, const std::string& why) {
    return Status::Failure(std::string("it is a damaged ") + format + " picture: " + why);
}

// Expects width and height to be filled in. Each inspector calls it as soon as it knows them, so
// an oversized picture is refused before the rest of the file is walked.
Status CheckSize(PictureInfo& info) {
    const std::string size = std::to_string(info.width) + " x " + std::to_string(info.height);
    if (info.width == 0 || info.height == 0) return Status::Failure("its picture has no pixels (" + size + ")");
    if (info.width > kLargestPictureSide || info.height > kLargestPictureSide) {
        return Status::Failure("its picture is " + size + " pixels; a texture may be at most " +
                               std::to_string(kLargestPictureSide) + " pixels a side");
    }
    // Four bytes a pixel whatever depth the file stores. Widening the width first makes the
    // product 64-bit; 65536 x 65536 would come to 0 in 32 bits.
    const std::uint64_t decoded = std::uint64_t{info.width} * info.height * 4;
    if (decoded > kLargestPictureBytes) {
        return Status::Failure("its picture is " + size + " pixels, " + std::to_string(decoded >> 20) +
                               " MiB decoded; a texture may take at most " +
                               std::to_string(kLargestPictureBytes >> 20) + " MiB");
    }
    return Status::Ok();
}

// ---------------------------------------------------------------- PNG

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The CRC that PNG chunks carry, taken a byte at a time through a table built on the first call.
// The register starts as all ones and is inverted at the end, so no bytes at all give 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Palette pictures (3) stop at 8 bits because an index is at most a byte; the colour types with
// several channels allow only whole bytes per channel.
bool PngDepthFits(std::uint32_t colourType, std::uint32_t depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// Walks the chunks from the signature to IEND, checking each one's bounds and check sum. The
// compressed data is never unpacked. The caller must already have matched the signature, as the
// walk starts right behind it.
Status InspectPng(const Bytes& b, PictureInfo& info) {
    info.format = PictureFormat::Png;
    std::size_t at = kPngSignature.size();
    bool header = false, data = false;
    for (int chunk = 0;; ++chunk) {
        std::uint32_t length = 0, crc = 0;
        if (!b.Big32(at, length) || !b.Has(at + 4, 4)) return Damaged("PNG", "it ends before its IEND chunk");
        // The PNG limit for a length. It also keeps the sums with length below from wrapping where
        // size_t has 32 bits.
        if (length > 0x7FFFFFFFu) return Damaged("PNG", "a chunk claims " + std::to_string(length) + " bytes");
        const std::span<const std::uint8_t> typed = b.Slice(at + 4, 4);
        const std::string type(typed.begin(), typed.end());
        // The 4 extra bytes are the check sum behind the data. Once this holds, the reads inside
        // the chunk cannot fail, so their results are dropped.
        if (!b.Has(at + 8, std::size_t{length} + 4)) return Damaged("PNG", "it ends inside its " + type + " chunk");
        (void)b.Big32(at + 8 + length, crc);
        // The sum covers the type and the data but not the length field, hence the start at + 4
        // and the length + 4 bytes.
        if (Crc32(b.Slice(at + 4, std::size_t{length} + 4)) != crc)
            return Damaged("PNG", "the check sum of its " + type + " chunk is wrong");
        // With exactly 13 data bytes, the fields read below run from at + 8 to at + 20, the last
        // byte of the data.
        if (chunk == 0) {
            if (type != "IHDR" || length != 13) return Damaged("PNG", "it does not begin with its IHDR chunk");
            std::uint32_t depth = 0, colour = 0, compression = 0, filter = 0, interlace = 0;
            (void)b.Big32(at + 8, info.width);
            (void)b.Big32(at + 12, info.height);
            (void)b.Byte(at + 16, depth);
            (void)b.Byte(at + 17, colour);
            (void)b.Byte(at + 18, compression);
            (void)b.Byte(at + 19, filter);
            (void)b.Byte(at + 20, interlace);
            if (!PngDepthFits(colour, depth) || compression != 0 || filter != 0 || interlace > 1)
                return Damaged("PNG", "its IHDR chunk names no valid kind of picture");
            if (Status fits = CheckSize(info); !fits) return fits;
            header = true;
        } else if (type == "IHDR") {
            return Damaged("PNG", "it has a second IHDR chunk");
        }
        if (type == "IDAT") data = true;
        // Length, type and check sum take 12 bytes besides the data: IHDR at 8 with 13 bytes puts
        // the next chunk at 33.
        at += 12 + std::size_t{length};
        // Whatever follows IEND is not looked at.
        if (type == "IEND") break;
    }
    if (!header || !data) return Damaged("PNG", "it holds no picture data");
    return Status::Ok();
}

// ---------------------------------------------------------------- JPEG

bool IsFrameMarker(std::uint32_t m) {
    // The three left out lie in the same range but start no frame: C4 defines Huffman tables, C8
    // is reserved and CC sets arithmetic coding conditions.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Past the entropy-coded data that follows a scan's header: to the next
// marker that is not a stuffed byte nor a restart.
bool SkipScan(const Bytes& b, std::size_t& at) {
    std::uint32_t v = 0, next = 0;
    while (b.Byte(at, v)) {
        // On success at stays on the 0xFF, where the marker loop expects it. In a run such as FF
        // FF D9 the first FF is stepped over, so the one directly before D9 is found.
        if (v == 0xFF && b.Byte(at + 1, next) && next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF)
            return true;
        ++at;
    }
    return false;
}

Status InspectJpeg(const Bytes& b, PictureInfo& info) {
    info.format = PictureFormat::Jpeg;
    // Past the two bytes of the start marker, which PictureFormatOf has matched. From here each
    // round begins with at on the 0xFF of a marker.
    std::size_t at = 2;
    bool frame = false;
    for (;;) {
        std::uint32_t fill = 0, marker = 0;
        if (!b.Byte(at, fill)) return Damaged("JPEG", "it ends before its end marker");
        if (fill != 0xFF) return Damaged("JPEG", "a marker is missing at byte " + std::to_string(at));
        while (b.Byte(at + 1, marker) && marker == 0xFF) ++at;  // fill bytes
        if (!b.Byte(at + 1, marker)) return Damaged("JPEG", "it ends before its end marker");
        at += 2;
        if (marker == 0xD9) break;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (marker == 0xD8 || marker == 0x00) return Damaged("JPEG", "it has a marker out of place");
        // The length counts its own two bytes, so less than 2 is impossible, and adding it to at
        // lands just behind the segment.
        std::uint32_t length = 0;
        if (!b.Big16(at, length) || length < 2 || !b.Has(at, length))
            return Damaged("JPEG", "it ends inside a segment");
        if (IsFrameMarker(marker)) {
            std::uint32_t height = 0, width = 0;
            // Eight bytes reach through length (2), precision (1), height (2), width (2) and
            // component count (1), so the two reads below stay inside the segment.
            if (length < 8 || frame) return Damaged("JPEG", "its frame header is not valid");
            (void)b.Big16(at + 3, height);
            (void)b.Big16(at + 5, width);
            info.width = width;
            info.height = height;
            // JPEG allows a height of 0 here, with the real one in a later marker. Tested before
            // CheckSize, which would report a picture without pixels.
            if (height == 0) return Status::Failure("its picture's height is given only after its data, which is not supported");
            if (Status fits = CheckSize(info); !fits) return fits;
            frame = true;
        }
        at += length;
        // Coded data with no length of its own follows a scan header, so it must be searched for
        // the next marker. Progressive files come through here once per scan.
        if (marker == 0xDA) {
            if (!frame) return Damaged("JPEG", "its data comes before its frame header");
            if (!SkipScan(b, at)) return Damaged("JPEG", "it ends inside its picture data");
        }
    }
    // Reached by a file that is only a start and an end marker, FF D8 FF D9.
    if (!frame) return Damaged("JPEG", "it has no frame header");
    return Status::Ok();
}

// ---------------------------------------------------------------- BMP

Status InspectBmp(const Bytes& b, PictureInfo& info) {
    info.format = PictureFormat::Bmp;
    std::uint32_t offset = 0, header = 0;
    if (!b.Little32(10, offset) || !b.Little32(14, header)) return Damaged("BMP", "it ends inside its headers");
    std::uint32_t planes = 0, depth = 0, compression = 0;
    std::int64_t width = 0, height = 0;
    // The oldest header has unsigned 16-bit sides and no compression field, so compression stays
    // 0.
    if (header == 12) {
        std::uint32_t w = 0, h = 0;
        if (!b.Little16(18, w) || !b.Little16(20, h) || !b.Little16(22, planes) || !b.Little16(24, depth))
            return Damaged("BMP", "it ends inside its headers");
        width = w;
        height = h;
    } else if (header == 40 || header == 52 || header == 56 || header == 108 || header == 124) {
        std::uint32_t w = 0, h = 0;
        if (!b.Has(14, header) || !b.Little32(18, w) || !b.Little32(22, h) || !b.Little16(26, planes) ||
            !b.Little16(28, depth) || !b.Little32(30, compression))
            return Damaged("BMP", "it ends inside its headers");
        // Read as signed 32-bit, then held in 64 bits, so negating the lowest height gives
        // 2147483648 without overflow. A negative width has no meaning and is refused below.
        width = static_cast<std::int32_t>(w);
        height = static_cast<std::int32_t>(h);
        if (height < 0) height = -height;  // stored from the top down
    } else {
        return Damaged("BMP", "its header of " + std::to_string(header) + " bytes is of no known kind");
    }
    if (planes != 1) return Damaged("BMP", "it has " + std::to_string(planes) + " planes");
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return Damaged("BMP", "it has " + std::to_string(depth) + " bits a pixel");
    if (width <= 0 || height <= 0 || width > 0xFFFFFFFFLL || height > 0xFFFFFFFFLL)
        return Status::Failure("its picture has no pixels");
    info.width = static_cast<std::uint32_t>(width);
    info.height = static_cast<std::uint32_t>(height);
    if (Status fits = CheckSize(info); !fits) return fits;
    // The pixels cannot start inside the headers, so with a 40-byte header the offset is at least
    // 54. The upper bound keeps b.size() - offset below from wrapping.
    if (offset < 14 + header || offset > b.size()) return Damaged("BMP", "its pixel data lies outside the file");
    // 0, 3 and 6 store plain rows, whose size follows from the width. 1 and 2 are run-length
    // coded, so their size cannot be worked out here.
    const bool packed = compression == 0 || compression == 3 || compression == 6;
    if (!packed && compression != 1 && compression != 2)
        return Status::Failure("its BMP compression " + std::to_string(compression) + " is not supported");
    if (packed) {
        // Rows are padded to whole 4-byte units, so the division must come before the
        // multiplication: 5 pixels of 24 bits are 120 bits, 151 / 32 = 4, so 16 bytes.
        const std::uint64_t row = (std::uint64_t{info.width} * depth + 31) / 32 * 4;
        if (row * info.height > b.size() - offset) return Damaged("BMP", "it ends inside its pixel data");
    }
    return Status::Ok();
}

}  // namespace

// Looks at no more than the first eight bytes. Each size test comes before the bytes are touched,
// so a short or empty span gives nullopt.
std::optional<PictureFormat> PictureFormatOf(std::span<const std::uint8_t> start) {
    if (start.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), start.begin()))
        return PictureFormat::Png;
    if (start.size() >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) return PictureFormat::Jpeg;
    if (start.size() >= 2 && start[0] == 'B' && start[1] == 'M') return PictureFormat::Bmp;
    return std::nullopt;
}

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return "PNG";
        case PictureFormat::Jpeg: return "JPEG";
        case PictureFormat::Bmp: return "BMP";
    }
    return "";
}

// After a failure out may be partly filled: a picture refused for its size still leaves its
// format, width and height there.
Status InspectPicture(std::span<const std::uint8_t> bytes, PictureInfo& out) {
    out = {};
    const std::optional<PictureFormat> format = PictureFormatOf(bytes);
    if (!format) return Status::Failure("it is no picture of a kind a texture can be (PNG, JPEG or BMP)");
    const Bytes b(bytes);
    switch (*format) {
        case PictureFormat::Png: return InspectPng(b, out);
        case PictureFormat::Jpeg: return InspectJpeg(b, out);
        case PictureFormat::Bmp: return InspectBmp(b, out);
    }
    return Status::Failure("it is no picture");
}

// If the reading fails, out is left untouched, as InspectPicture is what resets it. Both failures
// put the quoted path before the reason.
Status InspectPictureFile(const std::string& path, PictureInfo& out) {
    std::vector<std::uint8_t> bytes;
    if (Status read = ReadWholeFile(bytes, path, kLargestPictureFile); !read)
        return Status::Failure("\"" + path + "\" cannot be read: " + read.reason);
    if (Status looked = InspectPicture(bytes, out); !looked) return Status::Failure("\"" + path + "\": " + looked.reason);
    return Status::Ok();
}

}  // namespace ostravel
