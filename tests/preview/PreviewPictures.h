#pragma once

// Offscreen pictures as QImage, for the tests that look at their pixels.

#include <QImage>

#include <cstring>

#include "render/OffscreenPreview.h"
#include "render/PreviewImage.h"

namespace ostravel {

inline QImage ToQImage(const PreviewImage& picture) {
    if (picture.Empty()) return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    for (int y = 0; y < picture.height; ++y) std::memcpy(image.scanLine(y), picture.Row(y), picture.RowBytes());
    return image.convertToFormat(QImage::Format_RGB32);
}

// RenderPreviewImage into a QImage (null when it fails).
inline Status RenderPreviewImage(QImage& image, const PreviewScene& scene, const PreviewView& view, Viewport size,
                                 const PreviewStyle& style = {}) {
    PreviewImage picture;
    const Status drawn = RenderPreviewImage(picture, scene, view, size, style);
    image = drawn ? ToQImage(picture) : QImage();
    return drawn;
}

}  // namespace ostravel
