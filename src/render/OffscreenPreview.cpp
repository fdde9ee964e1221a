// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/OffscreenPreview.h"

#include "render/detail/GlFunctions.h"
#include "render/detail/HeadlessEgl.h"

#include <algorithm>
#include <new>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostravel {

const char kNoOpenGLContextText[] =
    "cannot make an OpenGL context for the preview: it needs a display; run it under xvfb-run "
    "(xvfb-run -a ostravel-cli preview ...)";

namespace {

// Averages each pixel's samples: the picture resolved by a program of its
// own, which the driver keeps in its shader cache between runs (a blit's
// resolve is made anew in every process, at a cost of tens of
// milliseconds on the software renderer).
constexpr char kResolveVertex[] = R"(#version 330 core
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
constexpr char kResolveFragment[] = R"(#version 330 core
uniform sampler2DMS picture;
uniform int samples;
out vec4 colour;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < samples; ++i) sum += texelFetch(picture, p, i);
    colour = sum / float(samples);
}
)";

}  // namespace

// The framebuffer drawn into: a colour texture (multisampled with samples
// per pixel) with depth and stencil, and for a multisampled one a second
// framebuffer of one colour per pixel that it is resolved into.
struct OffscreenPreview::Target {
    render_detail::GlFunctions functions;
    const render_detail::GlFunctions* f = &functions;
    int samples = 0;
    GLuint framebuffer = 0, colour = 0, depthStencil = 0;
    GLuint resolved = 0, resolvedColour = 0;
    render_detail::GlProgram resolve;
    GLuint vao = 0;

    bool Make(Viewport size, int sampleCount) {
        if (!functions.Load(&render_detail::HeadlessEglContext::Load)) return false;
        samples = std::max(sampleCount, 0);
        const GLenum kind = samples > 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        f->glGenFramebuffers(1, &framebuffer);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f->glGenTextures(1, &colour);
        f->glBindTexture(kind, colour);
        if (samples > 0) {
            f->glTexImage2DMultisample(kind, samples, GL_RGBA8, size.width, size.height, GL_TRUE);
        } else {
            f->glTexImage2D(kind, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            f->glTexParameteri(kind, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, kind, colour, 0);
        f->glGenRenderbuffers(1, &depthStencil);
        f->glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.width, size.height);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        if (samples > 0) {
            f->glGenFramebuffers(1, &resolved);
            f->glBindFramebuffer(GL_FRAMEBUFFER, resolved);
            f->glGenTextures(1, &resolvedColour);
            f->glBindTexture(GL_TEXTURE_2D, resolvedColour);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedColour, 0);
            if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
            if (!render_detail::BuildProgram(*f, resolve, kResolveVertex, kResolveFragment)) return false;
            f->glGenVertexArrays(1, &vao);
        }
        f->glBindTexture(GL_TEXTURE_2D, 0);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        return true;
    }

    void Bind() const { f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }

    // The bottom-left width x height pixels as RGBA rows, the bottom row first.
    void Read(int width, int height, std::vector<std::uint8_t>& rows) {
        if (samples > 0) {
            f->glBindFramebuffer(GL_FRAMEBUFFER, resolved);
            f->glViewport(0, 0, width, height);
            f->glDisable(GL_DEPTH_TEST);
            f->glDisable(GL_STENCIL_TEST);
            f->glDisable(GL_BLEND);
            f->glDisable(GL_CULL_FACE);
            f->glUseProgram(resolve.id);
            f->glActiveTexture(GL_TEXTURE0);
            f->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colour);
            render_detail::SetUniform(*f, resolve, "picture", GLint{0});
            render_detail::SetUniform(*f, resolve, "samples", GLint{samples});
            f->glBindVertexArray(vao);
            f->glDrawArrays(GL_TRIANGLES, 0, 3);
            f->glBindVertexArray(0);
            f->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            f->glUseProgram(0);
        }
        rows.resize(static_cast<std::size_t>(4 * width) * static_cast<std::size_t>(height));
        f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        f->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        Bind();
    }

    void Release() {
        if (f->glDeleteFramebuffers == nullptr) return;
        render_detail::DeleteProgram(*f, resolve);
        render_detail::DeleteVertexArray(*f, vao);
        for (GLuint* fb : {&framebuffer, &resolved})
            if (*fb) f->glDeleteFramebuffers(1, fb);
        for (GLuint* texture : {&colour, &resolvedColour})
            if (*texture) f->glDeleteTextures(1, texture);
        if (depthStencil) f->glDeleteRenderbuffers(1, &depthStencil);
        framebuffer = resolved = colour = resolvedColour = depthStencil = 0;
    }
};

struct OffscreenPreview::Context {
    render_detail::HeadlessEglContext egl;
    std::unique_ptr<Target> target;
    std::vector<std::uint8_t> rows;  // a tile read back, RGBA from its bottom row

    ~Context() {
        if (target && egl.MakeCurrent()) target->Release();
        target.reset();
        egl.Destroy();
    }
};

Status OffscreenPreview::Create(std::unique_ptr<OffscreenPreview>& preview, Viewport size, int samples) {
    std::unique_ptr<OffscreenPreview> made(new OffscreenPreview);
    made->size_ = size;
    made->context_ = std::make_unique<Context>();
    Context& c = *made->context_;
    if (!c.egl.Make()) return Status::Failure(kNoOpenGLContextText);
    c.target = std::make_unique<Target>();
    if (!c.target->Make(size, samples))
        return Status::Failure("cannot make a framebuffer of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels for the preview");
    if (Status ready = made->renderer_.Initialize(&render_detail::HeadlessEglContext::Load); !ready) return ready;
    preview = std::move(made);
    return Status::Ok();
}

OffscreenPreview::~OffscreenPreview() {
    if (context_ && context_->egl.MakeCurrent()) renderer_.Release();
}

void OffscreenPreview::Upload(const PreviewScene& scene) {
    context_->egl.MakeCurrent();
    renderer_.Upload(scene);
}

void OffscreenPreview::Draw(const PreviewCamera& camera) {
    context_->egl.MakeCurrent();
    context_->target->Bind();
    renderer_.Render(camera, size_);
}

void OffscreenPreview::Draw(const PreviewCamera& camera, Viewport picture, const PictureTile& tile) {
    context_->egl.MakeCurrent();
    context_->target->Bind();
    renderer_.Render(camera, picture, tile);
}

void OffscreenPreview::Finish() {
    context_->egl.MakeCurrent();
    context_->target->f->glFinish();
}

PreviewImage OffscreenPreview::Picture() {
    PreviewImage picture;
    picture.width = size_.width;
    picture.height = size_.height;
    picture.rgb.resize(picture.RowBytes() * static_cast<std::size_t>(picture.height));
    ReadTile(PictureTile{0, 0, size_.width, size_.height}, picture);
    return picture;
}

void OffscreenPreview::ReadTile(const PictureTile& tile, PreviewImage& picture) {
    Context& c = *context_;
    c.egl.MakeCurrent();
    c.target->Read(tile.width, tile.height, c.rows);
    // OpenGL's rows count from the bottom; the picture's from the top.
    const auto row = static_cast<std::size_t>(4 * tile.width);
    for (int y = 0; y < tile.height; ++y) {
        const std::uint8_t* from = c.rows.data() + row * static_cast<std::size_t>(tile.height - 1 - y);
        std::uint8_t* to = picture.Row(tile.y + y) + 3 * static_cast<std::size_t>(tile.x);
        for (int x = 0; x < tile.width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

std::string OffscreenPreview::Description() const {
    context_->egl.MakeCurrent();
    const render_detail::GlFunctions& f = *context_->target->f;
    const auto text = [&](GLenum name) {
        const GLubyte* s = f.glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

Viewport TileSizeFor(Viewport picture) {
    const int width = std::clamp(picture.width, 1, kMaxTileSide);
    const long rows = std::max(1L, kMaxTilePixels / width);
    return {width, static_cast<int>(std::min<long>(std::max(picture.height, 1), rows))};
}

Status RenderPreviewImage(PreviewImage& image, const PreviewScene& scene, const PreviewView& view, Viewport size,
                          const PreviewStyle& style) {
    const Viewport tileSize = TileSizeFor(size);
    std::unique_ptr<OffscreenPreview> preview;
    if (Status made = OffscreenPreview::Create(preview, tileSize); !made) return made;
    PreviewImage picture;
    try {
        picture.width = size.width;
        picture.height = size.height;
        picture.rgb.resize(picture.RowBytes() * static_cast<std::size_t>(std::max(size.height, 0)));
    } catch (const std::bad_alloc&) {
        return Status::Failure("not enough memory for a picture of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels");
    }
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
