// SPDX-License-Identifier: GPL-3.0-or-later
// ostravel-cli-preview: the preview program. It runs ostravel-cli's command
// line with the one thing ostravel-cli leaves out, the drawing of preview
// pictures with OpenGL; `ostravel-cli preview` hands itself over to it, so
// that no other command loads those libraries. It draws in a context made
// with EGL directly and links no toolkit: texture pictures are read by a
// plug-in beside it, loaded only when the preview has textures.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/PreviewDrawer.h"
#include "cli/ToolMain.h"
#include "render/OffscreenPreview.h"
#include "render/PicturePlugin.h"
#include "render/PreviewImage.h"

namespace ostravel::cli {
namespace {

class OpenGLPreviewDrawer final : public PreviewDrawer {
public:
    OpenGLPreviewDrawer() : pictures_(RunningProgramFolder()) {}

    std::shared_ptr<const PreviewPicture> ReadPicture(const std::string& path) const override {
        return pictures_.Read(path);
    }

    void Prepare(Viewport size, const PreviewLooks& looks) const override {
        if (!start_) start_ = std::make_unique<OffscreenPreviewStart>(TileSizeFor(size), looks);
    }

    Status DrawPng(const PreviewScene& scene, const PreviewView& view, Viewport size,
                   std::vector<std::uint8_t>& png) const override {
        // A texture that could not be read for want of the reader is a
        // broken installation, not a picture without its texture.
        if (const std::string failure = pictures_.Failure(); !failure.empty()) return Status::Failure(failure);
        // While the context is still being made, the levels the picture
        // shows are swept (a picture of one tile: the first frame draws them
        // all).
        const Viewport tileSize = TileSizeFor(size);
        const bool oneTile = tileSize.width == size.width && tileSize.height == size.height;
        PreviewLevels levels = oneTile ? PrepareLevels(scene, CameraForView(scene, view, size), size) : PreviewLevels{};
        Prepare(size, {});
        if (!preview_) {
            Status taken = start_->Size().width == tileSize.width && start_->Size().height == tileSize.height
                               ? start_->Take(preview_)
                               : OffscreenPreview::Create(preview_, tileSize);
            if (!taken) return taken;
        }
        PreviewImage picture;
        if (Status drawn = DrawPreviewImage(*preview_, picture, scene, view, size, {}, std::move(levels)); !drawn)
            return drawn;
        return EncodePreviewPng(picture, png);
    }

private:
    mutable PicturePlugin pictures_;
    // The preview being made, then made; the process ends without taking
    // either down.
    mutable std::unique_ptr<OffscreenPreviewStart> start_;
    mutable std::unique_ptr<OffscreenPreview> preview_;
};

}  // namespace
}  // namespace ostravel::cli

int main(int argc, char** argv) {
    const auto* drawer = new ostravel::cli::OpenGLPreviewDrawer;
    const int code = ostravel::cli::RunTool(argc, argv, drawer);
    // Everything is written and flushed. Taking the driver down would only
    // free what the process gives back as it ends: it ends without it.
    std::fflush(nullptr);
    std::_Exit(code);
}
