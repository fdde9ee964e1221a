#pragma once

// Preview pictures without a window: an OpenGL context of its own, a
// framebuffer of the picture's size and the renderer, for the command-line
// tool, the tests and the benchmarks.
//
// A context needs a QGuiApplication and, on Qt's usual platforms, a
// display. CreatePreviewApplication makes one that does without: where
// there is no display it runs Qt's eglfs platform over Mesa's surfaceless
// EGL, on which the context is made directly with EGL (Mesa's software
// renderer needs no GPU device either).

#include <QImage>

#include <memory>
#include <string>

#include "fileio/Status.h"
#include "preview/PreviewCamera.h"
#include "render/PreviewRenderer.h"
#include "preview/PreviewScene.h"
#include "preview/PreviewView.h"

class QGuiApplication;

namespace ostravel {

// The one line a program reports when no OpenGL context can be made.
extern const char kNoOpenGLContextText[];

// The application object of a program that takes preview pictures without
// a window. With a display (DISPLAY or WAYLAND_DISPLAY set) or a platform
// chosen in QT_QPA_PLATFORM it is Qt's usual one; without, the headless one
// described above. argc must outlive the application, as for any Qt
// application.
std::unique_ptr<QGuiApplication> CreatePreviewApplication(int& argc, char** argv);

class OffscreenPreview {
public:
    // Makes the context, the framebuffer (multisampled with `samples`
    // samples per pixel, 0 for none) and the renderer. Fails with
    // kNoOpenGLContextText when no context can be made.
    static Status Create(std::unique_ptr<OffscreenPreview>& preview, Viewport size, int samples = 4);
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
    QImage Picture();
    // The tile last drawn (see Draw with a tile), resolved and read into
    // its place in picture, a 24-bit RGB image of the whole picture's size.
    void ReadTile(const PictureTile& tile, QImage& picture);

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

// A picture of the scene from the view, of the given size, in 24-bit RGB:
// the whole path from context to image in one call. Needs a
// QGuiApplication.
Status RenderPreviewImage(QImage& image, const PreviewScene& scene, const PreviewView& view, Viewport size,
                          const PreviewStyle& style = {});

}  // namespace ostravel
