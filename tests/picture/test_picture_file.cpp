// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures looked at before a build maps them: what they are, how large,
// and whether they hold together to their end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/PictureFile.h"
#include "support/PictureFixtures.h"
#include "support/TempFolder.h"

namespace ostravel {
namespace {

using ::testing::HasSubstr;

// Checks how pictures are judged from their bytes alone, using fixture pictures that are whole,
// cut short, altered or given a false size. The helpers turn a sound picture into a faulty one, a
// table pairs each with the reason or size expected, and a second test goes through files in a
// temporary folder. Inside ostravel, testing:: means the fixtures' namespace, so gmock's names
// need the leading ::.
std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// The size must not exceed that of bytes: resize would then add zeros instead of cutting.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The PNG header of a picture of width x height whose data is a few bytes:
// what a decompression bomb looks like from outside.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = testing::PngPicture(1, 1);
    // PNG stores numbers with the highest byte first. Width lies at bytes 16 to 19 and height at
    // 20 to 23, behind the signature, the chunk's length and its type: 20000 is 0x4E20 and becomes
    // 00 00 4E 20.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The header's check sum made right again, so that only the size is wrong.
    std::uint32_t crc = 0xFFFFFFFFu;
    // The sum covers the chunk's type and its 13 data bytes, 12 to 28, but not its length. It is
    // stored at bytes 29 to 32.
    for (std::size_t at = 12; at < 29; ++at) {
        crc ^= png[at];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

TEST(InspectPicture, EveryKindAndEveryFaultSaysWhatItIs) {
    std::vector<std::uint8_t> badCrc = testing::PngPicture(4, 4);
    // IEND takes the last 12 bytes and IDAT's check sum the 4 before them, so the byte changed
    // here is one the stored sum covers.
    badCrc[badCrc.size() - 20] ^= 0x01;  // a byte of the picture data
    std::vector<std::uint8_t> noEnd = testing::JpegSkeleton(64, 32);
    // Takes off the two bytes of the end marker, FF D9.
    noEnd.resize(noEnd.size() - 2);
    // Decoded size counts 4 bytes a pixel: 8192 x 8192 is exactly 256 MiB and passes, 16384 x
    // 16384 keeps to the side limit but needs 1024 MiB. A PNG's header chunk ends after 33 bytes,
    // so a cut at 40 leaves too little for the next chunk's length and type, while one at 60 falls
    // within its data.
    const struct {
        const char* label;
        std::vector<std::uint8_t> bytes;
        const char* says;  // "" for a picture that is taken
        std::uint32_t width, height;
    } cases[] = {
        {"PNG", testing::PngPicture(5, 3), "", 5, 3},
        {"BMP", testing::BmpPicture(7, 2), "", 7, 2},
        {"JPEG", testing::JpegSkeleton(640, 480), "", 640, 480},
        {"the largest square", PngClaiming(8192, 8192), "", 8192, 8192},
        {"text", Text("rock picture"), "no picture of a kind a texture can be", 0, 0},
        {"empty", {}, "no picture", 0, 0},
        {"a PNG cut to 40 bytes", Cut(testing::PngPicture(16, 16), 40), "it ends before its IEND chunk", 0, 0},
        {"a PNG cut to 60 bytes", Cut(testing::PngPicture(16, 16), 60), "it ends inside its IDAT chunk", 0, 0},
        {"a PNG cut after its signature", Cut(testing::PngPicture(2, 2), 8), "ends before its IEND", 0, 0},
        {"a PNG without IEND", Cut(testing::PngPicture(2, 2), testing::PngPicture(2, 2).size() - 12),
         "ends before its IEND", 0, 0},
        {"a PNG with a wrong check sum", badCrc, "check sum of its IDAT chunk is wrong", 0, 0},
        {"a 20000 x 20000 bomb", PngClaiming(20000, 20000), "at most 16384 pixels a side", 0, 0},
        {"16384 x 16384", PngClaiming(16384, 16384), "1024 MiB decoded; a texture may take at most 256 MiB", 0, 0},
        {"a PNG of no pixels", PngClaiming(0, 5), "no pixels", 0, 0},
        {"a JPEG without its end", noEnd, "ends inside its picture data", 0, 0},
        {"a JPEG of its start alone", Text("\xFF\xD8\xFF"), "ends before its end marker", 0, 0},
        {"a BMP cut in its pixels", Cut(testing::BmpPicture(8, 8), 100), "ends inside its pixel data", 0, 0},
        {"a BMP cut in its header", Cut(testing::BmpPicture(8, 8), 20), "ends inside its headers", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PictureInfo info;
        const Status looked = InspectPicture(c.bytes, info);
        EXPECT_EQ(looked.ok, std::string(c.says).empty()) << looked.reason;
        if (looked.ok) {
            EXPECT_EQ(info.width, c.width);
            EXPECT_EQ(info.height, c.height);
        } else {
            EXPECT_THAT(looked.reason, HasSubstr(c.says));
        }
    }
}

TEST(InspectPicture, AFileIsNamedInTheReason) {
    testing::TempFolder folder;
    // The content decides, not the extension: text under a .png name is still no picture.
    testing::WriteBytes(folder.File("wall.png"), Text("not a picture"));
    PictureInfo info;
    EXPECT_THAT(InspectPictureFile(folder.File("wall.png"), info).reason,
                HasSubstr("\"" + folder.File("wall.png") + "\": it is no picture"));
    EXPECT_THAT(InspectPictureFile(folder.File("none.png"), info).reason, HasSubstr("cannot be read"));
    testing::WriteBytes(folder.File("ok.bmp"), testing::BmpPicture(3, 3));
    EXPECT_TRUE(InspectPictureFile(folder.File("ok.bmp"), info).ok);
    EXPECT_EQ(info.format, PictureFormat::Bmp);
}

}  // namespace
}  // namespace ostravel
