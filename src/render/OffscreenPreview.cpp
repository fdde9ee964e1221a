#include "render/OffscreenPreview.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QtGui/qopenglcontext_platform.h>

#include "render/detail/HeadlessEgl.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostravel {

const char kNoOpenGLContextText[] =
    "cannot make an OpenGL context for the preview: it needs a display; run it under xvfb-run "
    "(xvfb-run -a ostravel-cli preview ...)";

struct OffscreenPreview::Context {
    std::unique_ptr<QOpenGLContext> context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    // The samples resolved into one colour per pixel, for reading back;
    // made at the first read.
    std::unique_ptr<QOpenGLFramebufferObject> resolved;
    std::vector<std::uint8_t> rows;  // a tile read back, RGBA from its bottom row
    // A context made with EGL directly (on the headless platform).
    render_detail::HeadlessEglContext egl;

    ~Context() {
        if (context) context->doneCurrent();
        resolved.reset();
        framebuffer.reset();
        context.reset();
        egl.Destroy();
    }

    bool MakeQtContext() {
        context = std::make_unique<QOpenGLContext>();
        // The framebuffer holds the samples; the context needs none.
        context->setFormat(PreviewSurfaceFormat(0));
        return context->create();
    }
};

Status OffscreenPreview::Create(std::unique_ptr<OffscreenPreview>& preview, Viewport size, int samples) {
    if (QGuiApplication::instance() == nullptr) return Status::Failure("the preview needs a QGuiApplication");
    std::unique_ptr<OffscreenPreview> made(new OffscreenPreview);
    made->size_ = size;
    made->context_ = std::make_unique<Context>();
    Context& c = *made->context_;
    const bool eglfs = QGuiApplication::platformName() == QLatin1String("eglfs");
    if (!(eglfs && c.egl.Make(c.context)) && !c.MakeQtContext()) return Status::Failure(kNoOpenGLContextText);
    c.surface.setFormat(c.context->format());
    c.surface.create();
    if (!c.surface.isValid() || !c.context->makeCurrent(&c.surface)) return Status::Failure(kNoOpenGLContextText);

    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(samples);
    c.framebuffer = std::make_unique<QOpenGLFramebufferObject>(size.width, size.height, format);
    if (!c.framebuffer->isValid())
        return Status::Failure("cannot make a framebuffer of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels for the preview");
    if (Status ready = made->renderer_.Initialize(); !ready) return ready;
    preview = std::move(made);
    return Status::Ok();
}

OffscreenPreview::~OffscreenPreview() {
    if (context_ && context_->context && context_->context->makeCurrent(&context_->surface)) renderer_.Release();
}

void OffscreenPreview::Upload(const PreviewScene& scene) {
    context_->context->makeCurrent(&context_->surface);
    renderer_.Upload(scene);
}

void OffscreenPreview::Draw(const PreviewCamera& camera) {
    context_->context->makeCurrent(&context_->surface);
    context_->framebuffer->bind();
    renderer_.Render(camera, size_);
}

void OffscreenPreview::Draw(const PreviewCamera& camera, Viewport picture, const PictureTile& tile) {
    context_->context->makeCurrent(&context_->surface);
    context_->framebuffer->bind();
    renderer_.Render(camera, picture, tile);
}

void OffscreenPreview::Finish() { context_->context->functions()->glFinish(); }

QImage OffscreenPreview::Picture() {
    context_->context->makeCurrent(&context_->surface);
    return context_->framebuffer->toImage().convertToFormat(QImage::Format_RGB32);
}

void OffscreenPreview::ReadTile(const PictureTile& tile, QImage& picture) {
    Context& c = *context_;
    c.context->makeCurrent(&c.surface);
    QOpenGLFramebufferObject* source = c.framebuffer.get();
    const QRect drawn(0, 0, tile.width, tile.height);
    if (c.framebuffer->format().samples() > 0) {
        if (!c.resolved) c.resolved = std::make_unique<QOpenGLFramebufferObject>(c.framebuffer->size());
        QOpenGLFramebufferObject::blitFramebuffer(c.resolved.get(), drawn, c.framebuffer.get(), drawn);
        source = c.resolved.get();
    }
    source->bind();
    QOpenGLFunctions* f = c.context->functions();
    const auto row = static_cast<std::size_t>(4 * tile.width);
    c.rows.resize(row * static_cast<std::size_t>(tile.height));
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, tile.width, tile.height, GL_RGBA, GL_UNSIGNED_BYTE, c.rows.data());
    // OpenGL's rows count from the bottom; the picture's from the top.
    for (int y = 0; y < tile.height; ++y) {
        const std::uint8_t* from = c.rows.data() + row * static_cast<std::size_t>(tile.height - 1 - y);
        std::uint8_t* to = picture.scanLine(tile.y + y) + 3 * static_cast<std::size_t>(tile.x);
        for (int x = 0; x < tile.width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    c.framebuffer->bind();
}

std::string OffscreenPreview::Description() const {
    QOpenGLFunctions* f = context_->context->functions();
    const auto text = [&](GLenum name) {
        const GLubyte* s = f->glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

Viewport TileSizeFor(Viewport picture) {
    const int width = std::clamp(picture.width, 1, kMaxTileSide);
    const long rows = std::max(1L, kMaxTilePixels / width);
    return {width, static_cast<int>(std::min<long>(std::max(picture.height, 1), rows))};
}

Status RenderPreviewImage(QImage& image, const PreviewScene& scene, const PreviewView& view, Viewport size,
                          const PreviewStyle& style) {
    const Viewport tileSize = TileSizeFor(size);
    std::unique_ptr<OffscreenPreview> preview;
    if (Status made = OffscreenPreview::Create(preview, tileSize); !made) return made;
    QImage picture(size.width, size.height, QImage::Format_RGB888);
    if (picture.isNull())
        return Status::Failure("not enough memory for a picture of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels");
    preview->Renderer().SetStyle(style);
    preview->Upload(scene);
    const PreviewCamera camera = CameraForView(scene, view, size);
    for (int y = 0; y < size.height; y += tileSize.height) {
        for (int x = 0; x < size.width; x += tileSize.width) {
            const PictureTile tile{x, y, std::min(tileSize.width, size.width - x),
                                   std::min(tileSize.height, size.height - y)};
            preview->Draw(camera, size, tile);
            preview->ReadTile(tile, picture);
        }
    }
    image = std::move(picture);
    return Status::Ok();
}

}  // namespace ostravel
