#pragma once

// Preview pictures without a window: an OpenGL context of its own, made
// with EGL directly (no toolkit and no display: Mesa's surfaceless platform,
// whose software renderer needs no GPU either), a framebuffer of the
// picture's size and the renderer, for the command-line tool's preview
// program, the tests and the benchmarks. POSIX only.

#include <memory>
#include <string>

#include "fileio/Status.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"
#include "preview/PreviewView.h"
#include "render/PreviewImage.h"
#include "render/PreviewRenderer.h"

namespace ostravel {

// The one line a program reports when no OpenGL context can be made.
extern const char kNoOpenGLContextText[];

class OffscreenPreview {
public:
    // Makes the context, the framebuffer (multisampled with `samples`
    // samples per pixel, 0 for none) and the renderer. Fails with
    // kNoOpenGLContextText when no context can be made.
    static Status Create(std::unique_ptr<OffscreenPreview>& preview, Viewport size, int samples = kDefaultSamples);
    static constexpr int kDefaultSamples = 4;
    ~OffscreenPreview();
    OffscreenPreview(const OffscreenPreview&) = delete;
    OffscreenPreview& operator=(const OffscreenPreview&) = delete;

    Viewport Size() const { return size_; }
    PreviewRenderer& Renderer() { return renderer_; }

    // Uploads the scene (see PreviewRenderer::Upload).
    void Upload(const PreviewScene& scene);
    // Draws a frame into the framebuffer; Finish waits until it is drawn.
    void Draw(const PreviewCamera& camera);
    // Draws the tile of a picture of another size (see
    // PreviewRenderer::Render); the tile must fit the framebuffer, and fills
    // its bottom rows of Picture().
    void Draw(const PreviewCamera& camera, Viewport picture, const PictureTile& tile);
    void Finish();
    // The last frame drawn.
    PreviewImage Picture();
    // The tile last drawn (see Draw with a tile), resolved and read into
    // its place in picture, an image of the whole picture's size.
    void ReadTile(const PictureTile& tile, PreviewImage& picture);

    // What the context's OpenGL reports: version and renderer.
    std::string Description() const;

private:
    OffscreenPreview() = default;
    struct Target;
    struct Context;
    std::unique_ptr<Context> context_;
    PreviewRenderer renderer_;
    Viewport size_;
};

// Pictures larger than this are drawn tile by tile, each at most this many
// pixels and kMaxTileSide wide, into a framebuffer of the tile's size, so
// that what a picture needs beyond its own pixels stays bounded.
inline constexpr int kMaxTileSide = 2048;
inline constexpr long kMaxTilePixels = 2048L * 1024L;
Viewport TileSizeFor(Viewport picture);

// A picture of the scene from the view, of the given size: the whole path
// from context to image in one call.
Status RenderPreviewImage(PreviewImage& image, const PreviewScene& scene, const PreviewView& view, Viewport size,
                          const PreviewStyle& style = {});

}  // namespace ostravel
