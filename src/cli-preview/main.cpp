// SPDX-License-Identifier: GPL-3.0-or-later
// ostravel-cli-preview: the preview program. It runs ostravel-cli's command
// line with the one thing ostravel-cli leaves out, the drawing of preview
// pictures on Qt and OpenGL; `ostravel-cli preview` hands itself over to it,
// so that no other command loads those libraries.

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/PreviewDrawer.h"
#include "cli/ToolMain.h"
#include "render/OffscreenPreview.h"
#include "render/PreviewTextures.h"

namespace ostravel::cli {
namespace {

class OpenGLPreviewDrawer final : public PreviewDrawer {
public:
    std::shared_ptr<const PreviewPicture> ReadPicture(const std::string& path) const override {
        return ReadPreviewPicture(path);
    }

    Status DrawPng(const PreviewScene& scene, const PreviewView& view, Viewport size,
                   std::vector<std::uint8_t>& png) const override {
        if (!application_) application_ = CreatePreviewApplication(argc_, argv_);
        QImage picture;
        if (Status drawn = RenderPreviewImage(picture, scene, view, size); !drawn) return drawn;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture))
            return Status::Failure("cannot encode the picture as PNG: " + writer.errorString().toStdString());
        png.assign(bytes.constBegin(), bytes.constEnd());
        return Status::Ok();
    }

private:
    // The application object's arguments, which must outlive it.
    mutable int argc_ = 1;
    mutable char name_[13] = "ostravel-cli";
    mutable char* argv_[2] = {name_, nullptr};
    mutable std::unique_ptr<QGuiApplication> application_;
};

}  // namespace
}  // namespace ostravel::cli

int main(int argc, char** argv) {
    const auto* drawer = new ostravel::cli::OpenGLPreviewDrawer;
    const int code = ostravel::cli::RunTool(argc, argv, drawer);
    // Everything is written and flushed. Taking Qt's platform down would
    // load the font configuration only to let it go (tens of milliseconds),
    // and the process ends here: it ends without it.
    std::fflush(nullptr);
    std::_Exit(code);
}
