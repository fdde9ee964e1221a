// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PreviewRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "render/detail/RendererGl.h"

namespace ostravel {

using render_detail::LineVertex;
using render_detail::MeshFrame;
using render_detail::RendererGl;

namespace {

// OpenGL takes matrices column by column; ours are stored row by row.
std::array<GLfloat, 16> ColumnMajor(const Mat4d& m) {
    // Left uninitialised here because the two loops below write each of the sixteen elements.
    std::array<GLfloat, 16> out;
    // The translation in x, m(0, 3), lands at index 4 * 3 + 0 = 12, so glUniformMatrix4fv can take
    // the array with its transpose argument at GL_FALSE.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(4 * c + r)] = static_cast<GLfloat>(m(r, c));
    return out;
}

// The sky: one triangle over the whole picture, coloured by the height of
// the direction each pixel looks in.
void DrawSky(RendererGl& gl, const MeshFrame& frame, const PreviewStyle& style) {
    const render_detail::GlFunctions& f = gl.f;
    // With the depth test off nothing is written to the depth buffer either, so the triangle
    // leaves the cleared depth of 1.0 for the mesh to test against.
    f.glDisable(GL_DEPTH_TEST);
    f.glDisable(GL_CULL_FACE);
    f.glDisable(GL_BLEND);
    f.glUseProgram(gl.sky.id);
    const PreviewCamera& camera = frame.camera;
    const double tanY = std::tan(camera.lens.fovY / 2.0);
    render_detail::SetVector(gl, gl.sky, "forward", camera.pose.forward);
    // Only this vector is normalised; forward and up go in as they are. The shader adds the three
    // up, so its rays match the field of view only if those two have length 1 and are
    // perpendicular.
    render_detail::SetVector(gl, gl.sky, "right", Normalized(Cross(camera.pose.forward, camera.pose.up)));
    render_detail::SetVector(gl, gl.sky, "up", camera.pose.up);
    // The extent is the whole picture's, not the tile's. A fovY of 90 degrees and an aspect of 2
    // give (2, 1), and the tile uniform then picks the part being drawn.
    render_detail::SetUniform(f, gl.sky, "halfExtent", static_cast<float>(tanY * frame.viewport.Aspect()),
                              static_cast<float>(tanY));
    render_detail::SetUniform(f, gl.sky, "tile", frame.tile[0], frame.tile[1], frame.tile[2], frame.tile[3]);
    render_detail::SetColour(gl, gl.sky, "zenith", style.zenith);
    render_detail::SetColour(gl, gl.sky, "horizon", style.horizon);
    render_detail::SetColour(gl, gl.sky, "ground", style.ground);
    // This vertex array has no attributes, as the vertex shader makes the corners from
    // gl_VertexID, but the core profile draws nothing without one bound.
    f.glBindVertexArray(gl.skyVao);
    f.glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace

namespace render_detail {

void SetColour(const RendererGl& gl, const GlProgram& program, const char* name, Color24 c) {
    SetUniform(gl.f, program, name, c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f);
}

void SetVector(const RendererGl& gl, const GlProgram& program, const char* name, Vec3d v) {
    SetUniform(gl.f, program, name, static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// Builds the frame that drawing and level selection share. The viewport stays the whole picture's,
// so LevelsShown measures a piece against the full picture whichever tile is drawn. The picture
// and the tile must both have a width and height above zero, as both are divided by.
MeshFrame FrameOf(const PreviewCamera& camera, Viewport viewport, const PictureTile& tile) {
    MeshFrame frame;
    frame.camera = camera;
    frame.viewport = viewport;
    frame.drawn = {tile.width, tile.height};
    // The tile's part of the picture's normalised coordinates stretched
    // over the whole of its own (y counts up there, pixels down).
    const double sx = static_cast<double>(tile.width) / viewport.width;
    const double sy = static_cast<double>(tile.height) / viewport.height;
    // Centre of the tile in the picture's coordinates from -1 to 1. In an 800 x 600 picture, a 400
    // x 300 tile at (400, 0) has sx = sy = 0.5 and cx = cy = 0.5: the upper right quarter.
    const double cx = (tile.x + tile.width / 2.0) / viewport.width * 2.0 - 1.0;
    const double cy = 1.0 - (tile.y + tile.height / 2.0) / viewport.height * 2.0;
    Mat4d crop = IdentityMat4d();
    crop(0, 0) = 1.0 / sx;
    // Being in the last column, the offset is multiplied by w and so survives the perspective
    // divide as a constant. In the quarter tile above, x becomes 2x - 1, taking 0 to -1 and 1 to
    // 1.
    crop(0, 3) = -cx / sx;
    crop(1, 1) = 1.0 / sy;
    crop(1, 3) = -cy / sy;
    frame.viewProjection = crop * ViewProjection(camera, viewport);
    frame.vp = ColumnMajor(frame.viewProjection);
    // The way back from the crop: a position p in the tile lies at sx * p + cx in the picture,
    // which the sky shader uses to find its direction.
    frame.tile[0] = static_cast<GLfloat>(sx);
    frame.tile[1] = static_cast<GLfloat>(sy);
    frame.tile[2] = static_cast<GLfloat>(cx);
    frame.tile[3] = static_cast<GLfloat>(cy);
    return frame;
}

}  // namespace render_detail

PreviewRenderer::PreviewRenderer() = default;

// The OpenGL objects are released by Release, in their context; without it
// they go with the context.
PreviewRenderer::~PreviewRenderer() = default;

bool PreviewRenderer::Initialized() const { return gl_ != nullptr; }

// Everything is built in a local object that becomes gl_ only at the end, so a failure on the way
// leaves gl_ as it was. The context must be current throughout.
Status PreviewRenderer::Initialize(const GlLoader& load) {
    if (!load) return Status::Failure("no OpenGL context is current");
    // Fetched on its own, ahead of the full function table, so that a context that is too old is
    // reported by its version and not by some function it lacks.
    const auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(load("glGetString"));
    const GLubyte* versionText = getString ? getString(GL_VERSION) : nullptr;
    if (versionText == nullptr) return Status::Failure("no OpenGL context is current");
    const render_detail::GlVersion version = render_detail::VersionOf(reinterpret_cast<const char*>(versionText));
    if (!version.Enough())
        return Status::Failure("the preview needs OpenGL 3.3, this context offers " + version.Text());
    auto gl = std::make_unique<RendererGl>();
    if (Status loaded = gl->f.Load(load); !loaded) return loaded;
    if (Status built = render_detail::BuildPrograms(*gl); !built) {
        // Programs are built one after another, so those before the failing one already exist and
        // have to be deleted here.
        render_detail::DeletePrograms(*gl);
        return built;
    }

    const render_detail::GlFunctions& f = gl->f;
    for (GLuint* vao : {&gl->lineVao, &gl->nodeVao, &gl->gridVao, &gl->skyVao}) f.glGenVertexArrays(1, vao);
    for (render_detail::GlBuffer* b : {&gl->lineVertices, &gl->lineIndices, &gl->nodeVertices, &gl->gridVertices})
        b->Create(f);
    // Each vertex array records its buffers and layout once (the mesh's are
    // made with the buffers they draw from).
    f.glBindVertexArray(gl->lineVao);
    // Both buffers are bound while the vertex array is: it records the index buffer at the bind,
    // and the vertex buffer at each glVertexAttribPointer call.
    gl->lineVertices.Bind(f);
    gl->lineIndices.Bind(f);
    for (GLuint i = 0; i < 4; ++i) f.glEnableVertexAttribArray(i);
    f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<const void*>(offsetof(LineVertex, start)));
    f.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<const void*>(offsetof(LineVertex, end)));
    f.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<const void*>(offsetof(LineVertex, corner)));
    // The shader declares segment as an int, which needs the integer form of the call; the plain
    // one would convert the values to float.
    f.glVertexAttribIPointer(3, 1, GL_INT, sizeof(LineVertex),
                             reinterpret_cast<const void*>(offsetof(LineVertex, segment)));
    f.glBindVertexArray(0);

    for (auto [vao, buffer] :
         {std::pair{gl->nodeVao, &gl->nodeVertices}, std::pair{gl->gridVao, &gl->gridVertices}}) {
        f.glBindVertexArray(vao);
        buffer->Bind(f);
        f.glEnableVertexAttribArray(0);
        f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(GLfloat), nullptr);
        f.glBindVertexArray(0);
    }
    f.glBindBuffer(GL_ARRAY_BUFFER, 0);

    f.glGenBuffers(1, &gl->styleBuffer);
    f.glGenTextures(1, &gl->styleTexture);
    gl_ = std::move(gl);
    return Status::Ok();
}

// Needs the context current. A second call does nothing, and Initialize can be called again
// afterwards.
void PreviewRenderer::Release() {
    if (!gl_) return;
    RendererGl& gl = *gl_;
    const render_detail::GlFunctions& f = gl.f;
    render_detail::ReleaseMesh(gl);
    if (gl.styleBuffer) f.glDeleteBuffers(1, &gl.styleBuffer);
    if (gl.styleTexture) f.glDeleteTextures(1, &gl.styleTexture);
    for (GLuint* vao : {&gl.lineVao, &gl.nodeVao, &gl.gridVao, &gl.skyVao}) render_detail::DeleteVertexArray(f, *vao);
    for (render_detail::GlBuffer* b : {&gl.lineVertices, &gl.lineIndices, &gl.nodeVertices, &gl.gridVertices})
        b->Delete(f);
    render_detail::DeletePrograms(gl);
    // Last, because gl and f refer into the object destroyed here.
    gl_.reset();
}

// Counts what has been uploaded so far, so for a scene with farDetail it grows as frames bring in
// further levels.
std::int64_t PreviewRenderer::UploadedTriangles() const { return gl_ ? gl_->triangles : 0; }

void PreviewRenderer::Upload(std::shared_ptr<const PreviewScene> scene) {
    if (!gl_ || !scene) return;
    Upload(*scene);
    // Set after the upload, since UploadMesh starts with ReleaseMesh, which resets held.
    gl_->held = std::move(scene);
}

void PreviewRenderer::Upload(const PreviewScene& scene) { Upload(scene, PreviewLevels{}); }

// The renderer keeps a pointer to the scene and reads it again in later frames, so a scene passed
// by reference must stay alive and in place until the next Upload or Release.
void PreviewRenderer::Upload(const PreviewScene& scene, PreviewLevels levels) {
    if (!gl_) return;
    // Prepared levels count only if they were made from this same scene object, compared by
    // address; otherwise UploadMesh ignores them.
    render_detail::UploadMesh(*gl_, scene, levels.prepared_.get());
    render_detail::UploadTrack(*gl_, scene);
}

PreviewLevels::PreviewLevels() = default;
PreviewLevels::~PreviewLevels() = default;
PreviewLevels::PreviewLevels(PreviewLevels&&) noexcept = default;
PreviewLevels& PreviewLevels::operator=(PreviewLevels&&) noexcept = default;

// Does the preparation ahead of Upload without a renderer. The result points into the scene, which
// must outlive it.
PreviewLevels PrepareLevels(const PreviewScene& scene, const PreviewCamera& camera, Viewport viewport) {
    PreviewLevels levels;
    levels.prepared_ = std::make_unique<render_detail::PreparedLevels>(render_detail::PrepareLevels(
        scene, render_detail::FrameOf(camera, viewport, PictureTile{0, 0, viewport.width, viewport.height})));
    return levels;
}

void PreviewRenderer::SetSegmentStates(const std::vector<bool>& tunnel, int hovered) {
    if (gl_) render_detail::SetSegmentStyles(*gl_, tunnel, hovered);
}

void PreviewRenderer::Render(const PreviewCamera& camera, Viewport viewport) {
    Render(camera, viewport, PictureTile{0, 0, viewport.width, viewport.height});
}

void PreviewRenderer::Render(const PreviewCamera& camera, Viewport viewport, const PictureTile& tile) {
    if (!gl_) return;
    RendererGl& gl = *gl_;
    const render_detail::GlFunctions& f = gl.f;
    const MeshFrame frame = render_detail::FrameOf(camera, viewport, tile);

    // Each tile is drawn from the corner of the target at (0, 0); its place in the picture comes
    // from the crop in FrameOf.
    f.glViewport(0, 0, tile.width, tile.height);
    // The scissor test and the write masks also limit glClear, so they are reset before it.
    f.glDisable(GL_SCISSOR_TEST);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glDepthMask(GL_TRUE);
    f.glClearDepth(1.0);
    f.glClearStencil(0);
    f.glStencilMask(0xFF);
    // The sky covers every pixel: only depth and stencil need clearing.
    f.glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    DrawSky(gl, frame, style_);
    // The mesh: opaque materials first, then the grid, then the transparent
    // materials over both.
    render_detail::PrepareMesh(gl, frame);
    // PrepareMesh has just filled gl.drawn, which this and the transparent pass both read.
    render_detail::DrawOpaqueMesh(gl, frame);
    f.glEnable(GL_BLEND);
    // Colours blend by their alpha; the picture's own alpha stays opaque.
    f.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The grid is blended without writing depth, so the transparent surfaces are tested against
    // the opaque mesh alone.
    f.glDepthMask(GL_FALSE);
    if (style_.showGrid) render_detail::DrawGrid(gl, frame);
    render_detail::DrawTransparentMesh(gl, frame);
    // The centre line and the nodes over everything, blended.
    f.glEnable(GL_BLEND);
    // Set again so that the track does not depend on the state the passes before it leave. At
    // opacity 0.25 over a picture alpha of 1, the alpha becomes 0.25 + 0.75 = 1.
    f.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f.glDepthMask(GL_FALSE);
    render_detail::DrawTrack(gl, frame, style_);

    f.glBindVertexArray(0);
    f.glUseProgram(0);
    // Depth writes go back on, as a caller's own depth clear would otherwise have no effect.
    f.glDepthMask(GL_TRUE);
    f.glDepthFunc(GL_LESS);
    f.glDisable(GL_BLEND);
    f.glDisable(GL_DEPTH_TEST);
}

}  // namespace ostravel
