// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/OffscreenPreview.h"

#include "render/detail/GlFunctions.h"
#include "render/detail/HeadlessEgl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace ostravel {

// Draws preview scenes into an offscreen framebuffer and reads them back as RGB pictures. A
// preview joins a headless context, a Target holding the framebuffer and a renderer; its calls
// that upload, draw or read first make that context current on the calling thread.
// DrawPreviewImage uploads a scene once, then draws and reads it tile by tile, so a picture may be
// larger than the framebuffer. CreateReady allocates the storage on a second thread while it warms
// up the programs, and OffscreenPreviewStart runs all of that in the background until Take hands
// the preview over.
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
// gl_FragCoord lies at pixel centres, so (10.5, 3.5) becomes texel (10, 3) and each pixel reads
// its own samples. With four samples of 1, 1, 0 and 0 the result is 0.5.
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

// The framebuffer the programs are first drawn into.
constexpr Viewport kWarmUpSize{48, 40};

// A quad at z = 0 in x, y from x0 to x0 + 1 and 0 to 1, facing +z, with
// mapping coordinates.
MeshObject WarmUpQuad(float x0, std::uint32_t group, int material) {
    MeshObject quad;
    quad.name = "Quad";
    quad.vertices = {{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 1, 1, 0}, {x0, 1, 0}};
    quad.mapCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad.hasMapping = true;
    // Both triangles run counterclockwise seen from +z, which makes that the front side.
    quad.faces = {{0, 1, 2}, {0, 2, 3}};
    quad.smoothingGroups = {group, group};
    quad.materialIndex = material;
    return quad;
}

// A scene with an object of every kind walls of the looks are drawn as
// (faceted; smooth; textured; transparent), a centre line with a node, and
// the grid: what a picture of a build with those looks draws.
PreviewScene WarmUpScene(const PreviewLooks& looks) {
    PreviewScene scene;
    MeshMaterial opaque;
    opaque.name = "Opaque";
    opaque.diffuse = {160, 160, 160};
    scene.mesh.materials.push_back(opaque);
    // One entry for each material, null where it has no picture, so that a material's index also
    // finds its texture. Each material added below adds its entry too.
    scene.textures.push_back(nullptr);
    scene.mesh.objects.push_back(WarmUpQuad(0, 0, 0));
    if (looks.smooth || looks.textured) scene.mesh.objects.push_back(WarmUpQuad(1, 1, 0));
    if (looks.textured) {
        MeshMaterial textured = opaque;
        textured.name = "Textured";
        textured.textureMap = "picture";
        scene.mesh.materials.push_back(textured);
        // Of a power-of-two size, as texture pictures mostly are.
        auto picture = std::make_shared<PreviewPicture>();
        picture->width = picture->height = 256;
        // Four bytes a pixel, 262144 in all, each 128.
        picture->rgba.assign(4 * 256 * 256, 128);
        scene.textures.push_back(std::move(picture));
        scene.mesh.objects.push_back(WarmUpQuad(2, 1, 1));
    }
    if (looks.transparent) {
        MeshMaterial clear = opaque;
        clear.name = "Transparent";
        clear.transparency = 50;
        scene.mesh.materials.push_back(clear);
        scene.textures.push_back(nullptr);
        // The material just added is the last one: index 1 without the textured look, 2 with it.
        scene.mesh.objects.push_back(WarmUpQuad(3, 0, static_cast<int>(scene.mesh.materials.size() - 1)));
    }
    // Bounds and surfaces are kept in the order of the objects, one entry each, so this runs after
    // the last object is added.
    for (const MeshObject& object : scene.mesh.objects) {
        PreviewBounds bounds;
        for (const Vector3D& v : object.vertices) bounds.Include(ToVec3d(v));
        scene.objectBounds.push_back(bounds);
        scene.meshBounds.Include(bounds);
        scene.surfaces.push_back(DrawnWithSurface(scene, object) ? SurfaceFor(scene, object) : PreviewSurface{});
    }
    // Three segments: the buffer of their styles, too, is of no power of
    // two.
    scene.centreLines = {{{0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}}, {{1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}},
                         {{2, 0.5f, 0.5f}, {4, 0.5f, 0.5f}}};
    scene.nodes = {{0, 0.5f, 0.5f}, {2, 0.5f, 0.5f}};
    // One flag for each of the three lines, with both values among them.
    scene.tunnel = {true, false, true};
    for (const std::vector<Vector3D>& line : scene.centreLines)
        for (const Vector3D& p : line) scene.trackBounds.Include(ToVec3d(p));
    scene.grid = PreviewGrid{-0.5, 0.5, 5, -1.0, 5.0, -1.0, 1.0};
    return scene;
}

}  // namespace

// The framebuffer drawn into: a colour texture (multisampled with samples
// per pixel) with depth and stencil, and for a multisampled one a second
// framebuffer of one colour per pixel that it is resolved into.
struct OffscreenPreview::Target {
    render_detail::GlFunctions functions;
    // Points into this same object, so a Target has to stay where it was made: a copy would go on
    // using the first one's table.
    const render_detail::GlFunctions* f = &functions;
    int samples = 0;
    GLuint framebuffer = 0, colour = 0, depthStencil = 0;
    GLuint resolved = 0, resolvedColour = 0;
    render_detail::GlProgram resolve;
    GLuint vao = 0;

    // For use when a single context both allocates and draws; CreateReady calls the two halves
    // from different threads.
    bool Make(Viewport size, int sampleCount) { return Allocate(size, sampleCount) && Attach(); }

    // The storage: textures and the renderbuffer, which contexts sharing
    // objects share (another context may allocate them).
    bool Allocate(Viewport size, int sampleCount) {
        if (!functions.Load(&render_detail::HeadlessEglContext::Load)) return false;
        // 0 means a plain texture, and a negative count is taken as 0. Attach and Read go by this
        // field, so Allocate has to come first.
        samples = std::max(sampleCount, 0);
        const GLenum kind = samples > 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        f->glGenTextures(1, &colour);
        f->glBindTexture(kind, colour);
        if (samples > 0) {
            // Fixed sample locations are required of a multisampled texture that shares a
            // framebuffer with a renderbuffer; otherwise the framebuffer is incomplete.
            f->glTexImage2DMultisample(kind, samples, GL_RGBA8, size.width, size.height, GL_TRUE);
        } else {
            f->glTexImage2D(kind, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // The default filter expects mipmaps, and with level 0 alone the texture would be
            // incomplete. Multisampled textures take no filter, so the other branch sets none.
            f->glTexParameteri(kind, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        f->glBindTexture(kind, 0);
        f->glGenRenderbuffers(1, &depthStencil);
        f->glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        // With 0 samples this allocates ordinary storage. The count has to agree with the colour
        // texture's, or the framebuffer is incomplete.
        f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.width, size.height);
        f->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (samples > 0) {
            f->glGenTextures(1, &resolvedColour);
            f->glBindTexture(GL_TEXTURE_2D, resolvedColour);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f->glBindTexture(GL_TEXTURE_2D, 0);
        }
        return true;
    }

    // The framebuffers on the storage, and the resolving program: in the
    // context that draws.
    bool Attach() {
        // Loaded again because Allocate may have run in another context. Both write the same
        // table, so they must not run at the same time.
        if (!functions.Load(&render_detail::HeadlessEglContext::Load)) return false;
        const GLenum kind = samples > 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        // Framebuffers and vertex arrays, unlike textures and renderbuffers, are not shared
        // between contexts; made in the allocating context they would be unknown here.
        f->glGenFramebuffers(1, &framebuffer);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, kind, colour, 0);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        if (samples > 0) {
            f->glGenFramebuffers(1, &resolved);
            f->glBindFramebuffer(GL_FRAMEBUFFER, resolved);
            f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedColour, 0);
            if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
            if (!render_detail::BuildProgram(*f, resolve, kResolveVertex, kResolveFragment)) return false;
            // The core profile refuses to draw without a vertex array, even though the resolving
            // program takes no attributes, so this one stays empty.
            f->glGenVertexArrays(1, &vao);
        }
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        return true;
    }

    void Bind() const { f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }

    // The bottom-left width x height pixels as RGB into the tile of the
    // picture at its left, top corner, rows from the top.
    void Read(const PictureTile& tile, PreviewImage& picture) {
        // The tile may be no larger than the framebuffer, as its pixels are taken from the
        // framebuffer's corner whatever its place in the picture.
        const int width = tile.width, height = tile.height;
        if (samples > 0) {
            f->glBindFramebuffer(GL_FRAMEBUFFER, resolved);
            f->glViewport(0, 0, width, height);
            // Whatever the renderer's last pass left switched on could drop or blend the triangle
            // that covers the picture.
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
            // Vertices 0, 1 and 2 come out at (-1, -1), (3, -1) and (-1, 3): one triangle that
            // covers the whole viewport, with no diagonal seam as two would have.
            f->glDrawArrays(GL_TRIANGLES, 0, 3);
            f->glBindVertexArray(0);
            // Unbound so that the next tile is not drawn into a texture still bound for reading.
            f->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            f->glUseProgram(0);
        }
        // Straight into the picture's rows (OpenGL's count from the bottom),
        // then the tile's rows turned over.
        std::uint8_t* corner = picture.Row(tile.y) + 3 * static_cast<std::size_t>(tile.x);
        // Rows of three-byte pixels need not end on a multiple of four: 5 pixels take 15 bytes,
        // which the default alignment would pad to 16.
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Makes each row of the tile start a whole picture row after the last, so neighbouring
        // tiles stay untouched: in a picture 1000 pixels wide, 3000 bytes further on. The turning
        // over below steps by RowBytes, which has to be the same distance.
        f->glPixelStorei(GL_PACK_ROW_LENGTH, picture.width);
        f->glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, corner);
        // Back to OpenGL's defaults, so that later reads in this context are not laid out for this
        // picture.
        f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        const std::size_t bytes = 3 * static_cast<std::size_t>(width);
        std::vector<std::uint8_t> swap(bytes);
        // With 5 rows, 0 and 4 change places, then 1 and 3, and row 2 stays. Only the tile's own
        // bytes are moved.
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::uint8_t* a = corner + picture.RowBytes() * static_cast<std::size_t>(top);
            std::uint8_t* b = corner + picture.RowBytes() * static_cast<std::size_t>(bottom);
            std::memcpy(swap.data(), a, bytes);
            std::memcpy(a, b, bytes);
            std::memcpy(b, swap.data(), bytes);
        }
        // Without samples, Read binds nothing before reading and takes what is bound, so the
        // drawing framebuffer is left bound for it and for the next drawing.
        Bind();
    }

    // Needs the context current. There is no destructor to do this, so whoever owns a Target calls
    // it before the context goes.
    void Release() {
        // The functions were never loaded, so nothing was made either.
        if (f->glDeleteFramebuffers == nullptr) return;
        render_detail::DeleteProgram(*f, resolve);
        render_detail::DeleteVertexArray(*f, vao);
        for (GLuint* fb : {&framebuffer, &resolved})
            if (*fb) f->glDeleteFramebuffers(1, fb);
        for (GLuint* texture : {&colour, &resolvedColour})
            if (*texture) f->glDeleteTextures(1, texture);
        if (depthStencil) f->glDeleteRenderbuffers(1, &depthStencil);
        // 0 is never the name of an object, so it marks these as gone.
        framebuffer = resolved = colour = resolvedColour = depthStencil = 0;
    }
};

struct OffscreenPreview::Context {
    render_detail::HeadlessEglContext egl;
    std::unique_ptr<Target> target;

    ~Context() {
        // Deleting needs the context, so the target is released before egl.Destroy. If the context
        // cannot be made current, its objects are left to go with it.
        if (target && egl.MakeCurrent()) target->Release();
        target.reset();
        egl.Destroy();
    }
};

// The caller's pointer is set once everything has worked; on failure it keeps what it held. The
// context comes first, since both the target and the renderer load their functions from the one
// that is current.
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

Status OffscreenPreview::CreateReady(std::unique_ptr<OffscreenPreview>& preview, Viewport size, int samples,
                                     const PreviewLooks& looks) {
    std::unique_ptr<OffscreenPreview> made(new OffscreenPreview);
    made->size_ = size;
    made->context_ = std::make_unique<Context>();
    Context& c = *made->context_;
    if (!c.egl.Make()) return Status::Failure(kNoOpenGLContextText);
    c.target = std::make_unique<Target>();

    // The storage is allocated (and cleared, by the driver) in a context of
    // its own that shares this one's objects, while this one builds and
    // runs its programs.
    bool allocated = false;
    // The thread writes to this function's locals by reference, so nothing may return between here
    // and the join.
    std::thread storage([&] {
        render_detail::HeadlessEglContext sharing;
        // Reads c.egl without changing it, while that context stays current on the first thread.
        if (!sharing.Make(&c.egl)) return;
        allocated = c.target->Allocate(size, samples);
        // Waits until the storage is really complete, as the other context may otherwise use the
        // shared textures before these commands have taken effect.
        c.target->f->glFinish();
        // The textures outlive this context, because the preview's own context still shares them.
        sharing.Destroy();
    });
    const Status ready = made->renderer_.Initialize(&render_detail::HeadlessEglContext::Load);
    if (ready) {
        // Meanwhile every pass the looks need, drawn and resolved once in a
        // small framebuffer of the same kind: the driver makes its code for
        // each state a program is drawn in as it first draws so (or finds
        // it in its shader cache), whatever the framebuffer's size.
        Target small;
        // A failure here costs only the warm-up; whether the preview can be made is decided by the
        // full-size target below.
        if (small.Make(kWarmUpSize, samples)) {
            const PreviewScene scene = WarmUpScene(looks);
            small.Bind();
            made->renderer_.Upload(scene);
            made->renderer_.Render(CameraForView(scene, PreviewView{}, kWarmUpSize), kWarmUpSize);
            PreviewImage read;
            read.width = kWarmUpSize.width;
            read.height = kWarmUpSize.height;
            read.rgb.resize(read.RowBytes() * static_cast<std::size_t>(read.height));
            // Reading runs the resolving program as well, and waits for the drawing to be done.
            small.Read(PictureTile{0, 0, read.width, read.height}, read);
            static const PreviewScene kNothing;
            // An empty scene takes the place of the quads, so the preview starts with nothing to
            // draw.
            made->renderer_.Upload(kNothing);
        }
        // Called even when Make failed half way, to free what it had made by then.
        small.Release();
    }
    // Joined before the result is looked at: destroying a running std::thread ends the program,
    // and allocated may be read only once its writer is done.
    storage.join();
    if (!ready) return ready;
    // Framebuffers are made here, on the drawing context's thread, now that Allocate is surely
    // finished with the target.
    if (!allocated || !c.target->Attach())
        return Status::Failure("cannot make a framebuffer of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels for the preview");
    preview = std::move(made);
    return Status::Ok();
}

OffscreenPreview::~OffscreenPreview() {
    // The renderer's objects are freed while the context still exists; the target and the context
    // follow when context_ is destroyed.
    if (context_ && context_->egl.MakeCurrent()) renderer_.Release();
}

void OffscreenPreview::Upload(const PreviewScene& scene, PreviewLevels levels) {
    context_->egl.MakeCurrent();
    renderer_.Upload(scene, std::move(levels));
}

void OffscreenPreview::Draw(const PreviewCamera& camera) {
    context_->egl.MakeCurrent();
    context_->target->Bind();
    renderer_.Render(camera, size_);
}

// The camera is that of the whole picture, of which the tile is one part. ReadTile expects that
// part in the framebuffer's bottom-left corner and has to come before the next Draw, which uses
// the same pixels.
void OffscreenPreview::Draw(const PreviewCamera& camera, Viewport picture, const PictureTile& tile) {
    context_->egl.MakeCurrent();
    context_->target->Bind();
    renderer_.Render(camera, picture, tile);
}

void OffscreenPreview::Finish() {
    context_->egl.MakeCurrent();
    // Blocks until what was drawn is complete, without reading it back.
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
    context_->egl.MakeCurrent();
    context_->target->Read(tile, picture);
}

std::string OffscreenPreview::Description() const {
    context_->egl.MakeCurrent();
    const render_detail::GlFunctions& f = *context_->target->f;
    const auto text = [&](GLenum name) {
        // OpenGL returns null when it cannot answer, for instance without a current context.
        const GLubyte* s = f.glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

// The width is limited first, then the rows to as many as kMaxTilePixels allows at that width, but
// at least one. Sides of zero or less count as 1, so a 0 x 0 picture gets a 1 x 1 tile and a tile
// loop never steps by 0.
Viewport TileSizeFor(Viewport picture) {
    const int width = std::clamp(picture.width, 1, kMaxTileSide);
    const long rows = std::max(1L, kMaxTilePixels / width);
    return {width, static_cast<int>(std::min<long>(std::max(picture.height, 1), rows))};
}

Status RenderPreviewImage(PreviewImage& image, const PreviewScene& scene, const PreviewView& view, Viewport size,
                          const PreviewStyle& style) {
    std::unique_ptr<OffscreenPreview> preview;
    // The framebuffer is the size of one tile, not of the picture, and is freed again on return.
    if (Status made = OffscreenPreview::Create(preview, TileSizeFor(size)); !made) return made;
    return DrawPreviewImage(*preview, image, scene, view, size, style);
}

Status DrawPreviewImage(OffscreenPreview& preview, PreviewImage& image, const PreviewScene& scene,
                        const PreviewView& view, Viewport size, const PreviewStyle& style, PreviewLevels levels) {
    const Viewport tileSize = TileSizeFor(size);
    // A preview can be used for several pictures as long as TileSizeFor gives its size for each of
    // them.
    if (preview.Size().width != tileSize.width || preview.Size().height != tileSize.height)
        return Status::Failure("the preview's framebuffer is not of the picture's tiles");
    PreviewImage picture;
    try {
        picture.width = size.width;
        picture.height = size.height;
        // A negative height would turn into a huge size, so it counts as no rows.
        picture.rgb.resize(picture.RowBytes() * static_cast<std::size_t>(std::max(size.height, 0)));
    } catch (const std::bad_alloc&) {
        return Status::Failure("not enough memory for a picture of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels");
    }
    preview.Renderer().SetStyle(style);
    preview.Upload(scene, std::move(levels));
    // Made for the whole picture and shared by the tiles, so that they join without a seam.
    const PreviewCamera camera = CameraForView(scene, view, size);
    // The last tile of a row or column is cut to what is left: a picture 2500 wide with tiles of
    // 1024 has them at 0, 1024 and 2048, the last 452 wide. With a size of 0 nothing is drawn and
    // the result is an empty picture.
    for (int y = 0; y < size.height; y += tileSize.height) {
        for (int x = 0; x < size.width; x += tileSize.width) {
            const PictureTile tile{x, y, std::min(tileSize.width, size.width - x),
                                   std::min(tileSize.height, size.height - y)};
            preview.Draw(camera, size, tile);
            preview.ReadTile(tile, picture);
        }
    }
    // The caller's image changes only here, so a failure above leaves it as it was.
    image = std::move(picture);
    return Status::Ok();
}

// Size, samples and looks are copied, as the thread may outlast the arguments. It also holds this,
// so the object must stay in place while it runs, and made_ and preview_ may be read only after
// joining.
OffscreenPreviewStart::OffscreenPreviewStart(Viewport size, const PreviewLooks& looks, int samples) : size_(size) {
    thread_ = std::thread([this, size, samples, looks] {
        made_ = OffscreenPreview::CreateReady(preview_, size, samples, looks);
        // The context is the taker's, on its own thread.
        if (preview_) preview_->context_->egl.Release();
    });
}

OffscreenPreviewStart::~OffscreenPreviewStart() {
    // Waits for the making to end even if nobody took the preview, since the thread still writes
    // to the members.
    if (thread_.joinable()) thread_.join();
}

// The first call waits for the thread; later ones find it joined. A failure to make the preview is
// reported again each time.
Status OffscreenPreviewStart::Take(std::unique_ptr<OffscreenPreview>& preview) {
    if (thread_.joinable()) thread_.join();
    if (!made_) return made_;
    if (!preview_) return Status::Failure("the preview was taken before");
    // Makes the context current on the caller's thread. If that fails, the preview stays here and
    // Take can be called again.
    if (!preview_->context_->egl.MakeCurrent()) return Status::Failure(kNoOpenGLContextText);
    preview = std::move(preview_);
    return Status::Ok();
}

}  // namespace ostravel
