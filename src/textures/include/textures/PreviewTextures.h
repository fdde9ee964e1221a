#pragma once

// Texture pictures read with Qt's image readers (PNG, JPEG, BMP, ...), for
// the preview's scene and the settings dialog's sample of the texture.

#include <QImage>

#include <memory>
#include <string>

#include "preview/PreviewScene.h"

namespace ostravel {

// The largest width or height a texture is drawn with; larger pictures are
// scaled down as they are read.
inline constexpr int kMaxPreviewTextureSide = 2048;

// Reads a texture picture, in RGBA: null when the file cannot be read as a
// picture.
QImage LoadPreviewTexture(const std::string& path);

// The same picture for a preview scene (a PictureReader): null when the
// file cannot be read as a picture.
std::shared_ptr<const PreviewPicture> ReadPreviewPicture(const std::string& path);

}  // namespace ostravel
