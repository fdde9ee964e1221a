#pragma once

// Draws a preview scene with OpenGL 3.3 core: the mesh in its materials'
// colours and transparency under a sun and a light at the eye, back faces
// culled as the .3ds has them (single-sided faces unless the build was
// double-sided, which emits both); the track's centre line in a colour per
// segment, tunnelled segments wider and brighter, the nodes as dots, both
// seen faintly through what hides them; the ground grid; the sky behind.
//
// The scene is uploaded into a few large buffers; a frame changes only the
// matrices and the lighting uniforms. A build's pieces are drawn at the
// coarsest level of detail the view allows (preview/PreviewDetail.h), each
// level uploaded as a frame first needs it. Every call needs the OpenGL
// context the renderer was initialised in to be current.
//
// The renderer draws through the entry points it loads by name from the
// context it is given (GlLoader): with EGL's in the headless program, with
// Qt's in the desktop program's view; it needs neither Qt nor an OpenGL
// library of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fileio/Status.h"
#include "mesh/MeshScene.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"

namespace ostravel {

namespace render_detail {
struct RendererGl;
struct PreparedLevels;
}

// An OpenGL entry point as a context's loader gives it, and the loader: the
// entry point of that name in the context current now, or null.
using GlProc = void (*)();
using GlLoader = std::function<GlProc(const char*)>;

// What the renderer draws into: OpenGL 3.3 core, 8 bits each for red,
// green, blue and alpha, with a depth and a stencil buffer of these bits.
inline constexpr int kPreviewDepthBits = 24;
inline constexpr int kPreviewStencilBits = 8;

// A part of a picture: the pixels x .. x + width - 1, y .. y + height - 1.
struct PictureTile {
    int x = 0, y = 0, width = 1, height = 1;
};

struct PreviewStyle {
    bool showTrack = true;
    bool showNodes = true;
    bool showGrid = true;
    // The sky: zenith overhead, horizon at eye level, ground below it.
    Color24 zenith{104, 146, 196};
    Color24 horizon{222, 230, 238};
    Color24 ground{178, 182, 176};
};

// The colour and width of a segment's centre line.
struct SegmentLineStyle {
    Color24 colour;
    float width = 3.0f;  // pixels
};
SegmentLineStyle SegmentLineStyleFor(int segment, bool tunnelled, bool hovered);

// The levels of detail of a scene's pieces that a picture from a camera
// shows, swept on every core without OpenGL, so that they can be made while
// a context is being made, and uploaded with the scene (see Upload). They
// point into the scene, which must stay where it is until then.
class PreviewLevels {
public:
    PreviewLevels();
    ~PreviewLevels();
    PreviewLevels(PreviewLevels&&) noexcept;
    PreviewLevels& operator=(PreviewLevels&&) noexcept;

private:
    friend class PreviewRenderer;
    friend PreviewLevels PrepareLevels(const PreviewScene& scene, const PreviewCamera& camera, Viewport viewport);
    std::unique_ptr<render_detail::PreparedLevels> prepared_;
};
PreviewLevels PrepareLevels(const PreviewScene& scene, const PreviewCamera& camera, Viewport viewport);

class PreviewRenderer {
public:
    PreviewRenderer();
    ~PreviewRenderer();
    PreviewRenderer(const PreviewRenderer&) = delete;
    PreviewRenderer& operator=(const PreviewRenderer&) = delete;

    // Loads the entry points through load, compiles the shaders and makes
    // the buffers: once, in a current context of OpenGL 3.3 or later.
    Status Initialize(const GlLoader& load);
    bool Initialized() const;

    // Uploads a scene, replacing the one before. The renderer draws from
    // it until the next Upload or Release: this one keeps it alive as long,
    // the other needs the caller to. The centre line starts with the
    // scene's own flags.
    void Upload(std::shared_ptr<const PreviewScene> scene);
    void Upload(const PreviewScene& scene);
    // The same with the levels prepared for the scene's first frame, which
    // go up at once (the frame then uploads nothing it shows).
    void Upload(const PreviewScene& scene, PreviewLevels levels);
    // The centre line's highlights: the tunnel flags to show (one per
    // segment) and the segment under the cursor (-1 for none).
    void SetSegmentStates(const std::vector<bool>& tunnel, int hovered);
    void SetStyle(const PreviewStyle& style) { style_ = style; }
    const PreviewStyle& Style() const { return style_; }

    // Draws one frame into the framebuffer bound now, of the viewport's size.
    void Render(const PreviewCamera& camera, Viewport viewport);
    // Draws the part of a picture of the viewport's size that the tile
    // covers (pixels from the top-left corner) into the framebuffer bound
    // now, of the tile's size: the pictures of the tiles side by side are
    // the picture.
    void Render(const PreviewCamera& camera, Viewport viewport, const PictureTile& tile);

    // The triangles uploaded so far, over every level.
    std::int64_t UploadedTriangles() const;

    // Releases every OpenGL object; the context they belong to must be
    // current. A renderer destroyed without it leaves its objects to its
    // context, which frees them as it goes.
    void Release();

private:
    std::unique_ptr<render_detail::RendererGl> gl_;
    PreviewStyle style_;
};

}  // namespace ostravel
