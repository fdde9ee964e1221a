// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures decoded and encoded with stb_image and stb_image_write (Debian's
// libstb), only for the glTF writer.

#include "exportscene/detail/TexturePictures.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

namespace ostravel::exportscene_detail {

// Recognises PNG and JPEG data by its first bytes and re-encodes encoded pictures as PNG, all in
// memory. EncodeAsPng reads the size from the header, checks it against the limits, decodes the
// pixels and has stb_image_write pass the PNG to AppendBytes, which collects it in the caller's
// vector. Failures are returned as a Status that carries the decoder's reason where there is one.
bool IsPngOrJpeg(std::span<const std::uint8_t> start) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    const auto startsWith = [&](std::span<const std::uint8_t> signature) {
        return start.size() >= signature.size() && std::memcmp(start.data(), signature.data(), signature.size()) == 0;
    };
    return startsWith(kPng) || startsWith(kJpeg);
}

namespace {

// The callback for stbi_write_png_to_func; context is the vector given there. It appends, so the
// vector must be empty at the start.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::string WhyNot() {
    const char* reason = stbi_failure_reason();
    return reason ? std::string(reason) : std::string("unknown reason");
}

}  // namespace

// On any failure png is left empty.
Status EncodeAsPng(std::span<const std::uint8_t> picture, std::vector<std::uint8_t>& png) {
    png.clear();
    // stb_image takes the length as an int.
    if (picture.size() > static_cast<std::size_t>(INT_MAX))
        return Status::Failure("the picture is too large to be read");
    const auto* bytes = reinterpret_cast<const stbi_uc*>(picture.data());
    const int length = static_cast<int>(picture.size());
    // The size first, from the header alone, so that nothing is decoded
    // into more memory than the limits allow.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels))
        return Status::Failure("it cannot be read as a picture (" + WhyNot() + ")");
    // The product is computed in 64 bits, as two large sides could overflow an int. Sizes exactly
    // at the limits pass.
    if (width <= 0 || height <= 0 || width > kLargestTextureSide || height > kLargestTextureSide ||
        std::int64_t{width} * height > kLargestTexturePixels) {
        return Status::Failure("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels, larger than a texture may be (" + std::to_string(kLargestTextureSide) +
                               " on a side)");
    }
    // The final 0 keeps the picture's own number of channels, which is then passed on to the PNG.
    // The pointer frees the pixels on every return.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes, length, &width, &height, &channels, 0), stbi_image_free);
    if (!pixels) return Status::Failure("it cannot be decoded (" + WhyNot() + ")");
    // Rows follow each other without gaps, so the stride is width * channels.
    if (!stbi_write_png_to_func(AppendBytes, &png, width, height, channels, pixels.get(), width * channels)) {
        // Part of the PNG may already have been appended.
        png.clear();
        return Status::Failure("it cannot be encoded as PNG");
    }
    return Status::Ok();
}

}  // namespace ostravel::exportscene_detail
