// SPDX-License-Identifier: GPL-3.0-or-later
#include "textures/PreviewTextures.h"

#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstring>

namespace ostravel {

// Decodes an image file into RGBA pixels within the preview's size limit, then copies them into a
// tightly packed buffer. ReadPreviewPicture builds on LoadPreviewTexture and turns its null image
// into a null pointer, so an empty path and a failed read end alike.
QImage LoadPreviewTexture(const std::string& path) {
    if (path.empty()) return {};
    QImageReader reader(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling during the read turns 4096 by 1024 into 2048 by 512; when no size is known
    // beforehand, the check after decoding applies the limit.
    if (size.isValid() && std::max(size.width(), size.height()) > kMaxPreviewTextureSide)
        reader.setScaledSize(size.scaled(kMaxPreviewTextureSide, kMaxPreviewTextureSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (std::max(image.width(), image.height()) > kMaxPreviewTextureSide)
        image = image.scaled(kMaxPreviewTextureSide, kMaxPreviewTextureSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGBA8888);
}

std::shared_ptr<const PreviewPicture> ReadPreviewPicture(const std::string& path) {
    const QImage image = LoadPreviewTexture(path);
    if (image.isNull()) return nullptr;
    auto picture = std::make_shared<PreviewPicture>();
    picture->width = image.width();
    picture->height = image.height();
    // Four bytes per pixel holds because LoadPreviewTexture converts to RGBA8888.
    const auto row = static_cast<std::size_t>(4 * image.width());
    picture->rgba.resize(row * static_cast<std::size_t>(image.height()));
    // A QImage's rows may be padded; the picture's are not.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture->rgba.data() + row * static_cast<std::size_t>(y), image.constScanLine(y), row);
    return picture;
}

}  // namespace ostravel
