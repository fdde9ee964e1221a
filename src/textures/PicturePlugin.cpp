// SPDX-License-Identifier: GPL-3.0-or-later
// The picture plug-in of the command-line tool's preview program: texture
// pictures read with the same readers as the desktop program's preview, so
// that both show the same pixels, in a library the program loads only when
// a picture is to be read.

#include <memory>
#include <type_traits>

#include "preview/PicturePlugin.h"
#include "textures/PreviewTextures.h"

extern "C" __attribute__((visibility("default"))) int ostravel_read_preview_picture(const char* path,
                                                                                    OstravelPictureSink sink,
                                                                                    void* context) {
    if (path == nullptr || sink == nullptr) return 0;
    const std::shared_ptr<const ostravel::PreviewPicture> picture = ostravel::ReadPreviewPicture(path);
    if (!picture || picture->Empty()) return 0;
    sink(context, picture->width, picture->height, picture->rgba.data());
    return 1;
}

// The entry point's type is the one the program calls.
static_assert(std::is_same_v<decltype(&ostravel_read_preview_picture), OstravelReadPicture>);
