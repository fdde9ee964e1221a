// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the picture inspector. Whatever it is given it
// reads nothing outside them, says why it refuses, and what it accepts is
// within the largest size and of the format its signature says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/PictureFile.h"

using namespace ostravel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    PictureInfo info;
    const Status looked = InspectPicture(bytes, info);
    if (!looked) {
        if (looked.reason.empty()) std::abort();
        return 0;
    }
    const std::optional<PictureFormat> format = PictureFormatOf(bytes);
    if (!format || *format != info.format) std::abort();
    if (info.width == 0 || info.height == 0 || info.width > kLargestPictureSide || info.height > kLargestPictureSide ||
        std::uint64_t{info.width} * info.height * 4 > kLargestPictureBytes)
        std::abort();
    return 0;
}
