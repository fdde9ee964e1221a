#pragma once

// Preview pictures without a window: an OpenGL context of its own, made
// with EGL directly (no toolkit and no display: Mesa's surfaceless platform,
// whose software renderer needs no GPU either), a framebuffer of the
// picture's size and the renderer, for the command-line tool's preview
// program, the tests and the benchmarks. POSIX only.

#include <memory>
#include <string>
#include <thread>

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
    void Upload(const PreviewScene& scene, PreviewLevels levels = {});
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
    friend class OffscreenPreviewStart;
    OffscreenPreview() = default;
    // Create, with the framebuffer's storage allocated in a second context
    // on a thread of its own meanwhile, and every program the looks need
    // drawn once into a small framebuffer of the same kind, so that the
    // driver has made what the first frame needs.
    static Status CreateReady(std::unique_ptr<OffscreenPreview>& preview, Viewport size, int samples,
                              const PreviewLooks& looks);
    struct Target;
    struct Context;
    std::unique_ptr<Context> context_;
    PreviewRenderer renderer_;
    Viewport size_;
};

// An OffscreenPreview made on a thread of its own while the caller reads and
// sweeps what it is to draw: starting the driver, allocating the framebuffer
// and making the programs ready for walls of the looks given take longer
// than reading and tracing most tracks.
class OffscreenPreviewStart {
public:
    explicit OffscreenPreviewStart(Viewport size, const PreviewLooks& looks = {},
                                   int samples = OffscreenPreview::kDefaultSamples);
    ~OffscreenPreviewStart();
    OffscreenPreviewStart(const OffscreenPreviewStart&) = delete;
    OffscreenPreviewStart& operator=(const OffscreenPreviewStart&) = delete;

    Viewport Size() const { return size_; }
    // Waits until it is made and hands it over, its context then current on
    // the calling thread; fails as Create does (and when taken before).
    Status Take(std::unique_ptr<OffscreenPreview>& preview);

private:
    Viewport size_;
    Status made_;
    std::unique_ptr<OffscreenPreview> preview_;
    std::thread thread_;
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

// The same with a preview made for its tiles (of TileSizeFor(size)), which
// the caller keeps, and the levels prepared for the picture's first frame
// when it is one tile (see PrepareLevels).
Status DrawPreviewImage(OffscreenPreview& preview, PreviewImage& image, const PreviewScene& scene,
                        const PreviewView& view, Viewport size, const PreviewStyle& style = {},
                        PreviewLevels levels = {});

}  // namespace ostravel
