// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's mesh: the objects in their materials' colours and
// transparency, back faces culled as the .3ds has them, each piece of a
// build at the coarsest level the view allows (preview/PreviewDetail.h),
// uploaded as a frame first needs it.

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "preview/OnCores.h"
#include "preview/PreviewDetail.h"
#include "render/detail/RendererGl.h"

namespace ostravel::render_detail {
namespace {

// Objects are uploaded into buffers with room for at least this many bytes,
// one after the other; the storage grows to the room as it fills, from at
// least the first of these (a large buffer costs its size to allocate).
constexpr std::size_t kArenaBytes = std::size_t{8} << 20;
constexpr std::size_t kFirstStorageBytes = std::size_t{256} << 10;

static_assert(sizeof(Vector3D) == 3 * sizeof(GLfloat) && sizeof(MeshFace) == 3 * sizeof(GLshort));

// Whether a box lies wholly outside one plane of the view's frustum.
bool OutsideFrustum(const PreviewBounds& box, const Mat4d& viewProjection) {
    if (box.Empty()) return true;
    int outside[6] = {};
    for (int i = 0; i < 8; ++i) {
        const Vec4d c = Transform(viewProjection, box.Corner(i));
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    return std::any_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

// The shininess percentage as a highlight exponent: 0 % broad, 100 % tight.
float HighlightExponent(std::int16_t shininess) {
    return 1.0f + 1.27f * static_cast<float>(std::clamp<int>(shininess, 0, 100));
}

float OpacityOf(const MeshMaterial& material) {
    return 1.0f - static_cast<float>(std::clamp<int>(material.transparency, 0, 100)) / 100.0f;
}

// The layout of an arena's vertices in its vertex array (bound, with the
// vertex buffer).
void SetLayout(const GlFunctions& f, bool shaded) {
    if (shaded) {
        for (GLuint i = 0; i < 3; ++i) f.glEnableVertexAttribArray(i);
        f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                                reinterpret_cast<const void*>(offsetof(ShadedVertex, position)));
        f.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                                reinterpret_cast<const void*>(offsetof(ShadedVertex, normal)));
        f.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                                reinterpret_cast<const void*>(offsetof(ShadedVertex, mapping)));
    } else {
        f.glEnableVertexAttribArray(0);
        f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3D), nullptr);
    }
}

// An arena of the layout with room for the bytes, made when none has.
std::size_t ArenaFor(RendererGl& gl, bool shaded, std::size_t vertexBytes, std::size_t indexBytes) {
    for (std::size_t a = gl.arenas.size(); a-- > 0;) {
        const MeshArena& arena = gl.arenas[a];
        if (arena.shaded == shaded && arena.vertexBytesUsed + vertexBytes <= arena.vertexBytes &&
            arena.indexBytesUsed + indexBytes <= arena.indexBytes)
            return a;
    }
    const GlFunctions& f = gl.f;
    MeshArena& arena = gl.arenas.emplace_back();
    arena.shaded = shaded;
    arena.vertexBytes = std::max(kArenaBytes, vertexBytes);
    arena.indexBytes = std::max(kArenaBytes / 2, indexBytes);
    arena.vertexStorage = std::min(arena.vertexBytes, std::max(kFirstStorageBytes, vertexBytes));
    arena.indexStorage = std::min(arena.indexBytes, std::max(kFirstStorageBytes / 2, indexBytes));
    f.glGenVertexArrays(1, &arena.vao);
    f.glBindVertexArray(arena.vao);
    arena.vertices.Create(f);
    arena.vertices.Bind(f);
    arena.vertices.Allocate(f, nullptr, arena.vertexStorage);
    arena.indices.Create(f);
    arena.indices.Bind(f);
    arena.indices.Allocate(f, nullptr, arena.indexStorage);
    // Each vertex array records its buffers and layout (again when a buffer
    // grows).
    SetLayout(f, shaded);
    f.glBindVertexArray(0);
    return gl.arenas.size() - 1;
}

// Grows a buffer of the arena's (its vertex array bound) to hold needed
// bytes: a larger one with what it held copied, in its place.
void Grow(const GlFunctions& f, const MeshArena& arena, GlBuffer& buffer, std::size_t& storage, std::size_t room,
          std::size_t used, std::size_t needed) {
    if (needed <= storage) return;
    std::size_t grown = std::max<std::size_t>(storage, 1);
    while (grown < needed) grown *= 2;
    grown = std::min(grown, room);
    GlBuffer larger(buffer.target);
    larger.Create(f);
    f.glBindBuffer(GL_COPY_WRITE_BUFFER, larger.id);
    f.glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(grown), nullptr, GL_STATIC_DRAW);
    f.glBindBuffer(GL_COPY_READ_BUFFER, buffer.id);
    if (used > 0)
        f.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, static_cast<GLsizeiptr>(used));
    f.glBindBuffer(GL_COPY_READ_BUFFER, 0);
    f.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    buffer.Delete(f);
    buffer = larger;
    storage = grown;
    // The vertex array takes the new buffer: the index buffer as it is
    // bound, the vertices with their layout recorded again.
    buffer.Bind(f);
    if (buffer.target == GL_ARRAY_BUFFER) SetLayout(f, arena.shaded);
}

// Copies one object's vertices and faces into an arena of its layout.
UploadedObject UploadLists(RendererGl& gl, const void* vertices, std::size_t vertexBytes, std::size_t vertexSize,
                           const std::vector<MeshFace>& faces, bool shaded) {
    const std::size_t indexBytes = faces.size() * sizeof(MeshFace);
    UploadedObject o;
    o.arena = ArenaFor(gl, shaded, vertexBytes, indexBytes);
    MeshArena& arena = gl.arenas[o.arena];
    const GlFunctions& f = gl.f;
    f.glBindVertexArray(arena.vao);
    Grow(f, arena, arena.vertices, arena.vertexStorage, arena.vertexBytes, arena.vertexBytesUsed,
         arena.vertexBytesUsed + vertexBytes);
    Grow(f, arena, arena.indices, arena.indexStorage, arena.indexBytes, arena.indexBytesUsed,
         arena.indexBytesUsed + indexBytes);
    arena.vertices.Bind(f);
    if (vertexBytes > 0) arena.vertices.Write(f, arena.vertexBytesUsed, vertices, vertexBytes);
    if (indexBytes > 0) arena.indices.Write(f, arena.indexBytesUsed, faces.data(), indexBytes);
    f.glBindVertexArray(0);
    o.indexCount = static_cast<GLsizei>(3 * faces.size());
    o.indexOffset = arena.indexBytesUsed;
    o.baseVertex = static_cast<GLint>(arena.vertexBytesUsed / vertexSize);
    arena.vertexBytesUsed += vertexBytes;
    arena.indexBytesUsed += indexBytes;
    gl.triangles += static_cast<std::int64_t>(faces.size());
    return o;
}

void Prepare(const PreviewScene& scene, const DrawUnit& unit, PreparedLevel& out, MeshScene& scratch) {
    const auto prepare = [&](const MeshObject& object, const PreviewSurface* made) {
        PreparedObject& p = out.objects.emplace_back();
        p.object = &object;
        if (made && !made->Empty()) {
            p.given = made;
        } else if ((!made || !scene.surfacesMade) && DrawnWithSurface(scene, object)) {
            p.made = SurfaceFor(scene, object);
        }
    };
    const bool swept = out.level > 0 || (scene.farDetail && scene.farDetail->sweepsFullDetail);
    if (!swept) {
        for (std::int64_t i = unit.firstObject; i < unit.firstObject + unit.objects; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (at >= scene.mesh.objects.size()) break;
            prepare(scene.mesh.objects[at], at < scene.surfaces.size() ? &scene.surfaces[at] : nullptr);
        }
    } else {
        out.swept = SweepFarLevel(*scene.farDetail, out.unit, out.level, scratch);
        for (const MeshObject& object : out.swept) prepare(object, nullptr);
    }
}

// Prepares the levels on every core (each thread with a scene of its own to
// sweep in), in any order.
void PrepareAll(const PreviewScene& scene, const std::vector<DrawUnit>& units, std::vector<PreparedLevel>& levels) {
    ForEachOnCoresWith<MeshScene>(levels.size(), [&](MeshScene& scratch, std::size_t i) {
        Prepare(scene, units[levels[i].unit], levels[i], scratch);
    });
}

void UploadPrepared(RendererGl& gl, const PreparedLevel& prepared) {
    DrawUnit& unit = gl.units[prepared.unit];
    std::vector<UploadedObject>& out = unit.levels[static_cast<std::size_t>(prepared.level)];
    std::vector<ShadedVertex> shaded;
    for (const PreparedObject& p : prepared.objects) {
        UploadedObject o;
        if (const PreviewSurface* given = p.Surface()) {
            const PreviewSurface& surface = *given;
            shaded.resize(surface.positions.size());
            for (std::size_t v = 0; v < shaded.size(); ++v) {
                const Vector3D& q = surface.positions[v];
                const Vector3D& n = surface.normals[v];
                const MapCoord& m = surface.mapCoords[v];
                shaded[v] = {{q.x, q.y, q.z}, {n.x, n.y, n.z}, {m.u, m.v}};
            }
            o = UploadLists(gl, shaded.data(), shaded.size() * sizeof(ShadedVertex), sizeof(ShadedVertex),
                            surface.faces, true);
            o.pass = surface.mapped ? Pass::Textured : Pass::Shaded;
        } else {
            o = UploadLists(gl, p.object->vertices.data(), p.object->vertices.size() * sizeof(Vector3D),
                            sizeof(Vector3D), p.object->faces, false);
            o.pass = Pass::Plain;
        }
        o.material = p.object->materialIndex;
        if (o.indexCount > 0) out.push_back(o);
    }
    unit.uploaded[static_cast<std::size_t>(prepared.level)] = true;
}

// The units a scene is drawn in: a build's pieces, each uploaded at a level
// as a frame first needs it, or the objects of any other mesh, each as it is.
std::vector<DrawUnit> UnitsOf(const PreviewScene& scene) {
    std::vector<DrawUnit> units;
    if (scene.farDetail) {
        for (std::size_t p = 0; p < scene.farDetail->pieces.size(); ++p) {
            const SweepPiece& piece = scene.farDetail->pieces[p];
            DrawUnit unit;
            unit.bounds = p < scene.pieceBounds.size() ? scene.pieceBounds[p] : PreviewBounds{};
            unit.firstObject = piece.firstObject;
            unit.objects = piece.objects;
            unit.levels.resize(kFarLevels + 1);
            unit.uploaded.assign(kFarLevels + 1, false);
            units.push_back(std::move(unit));
        }
        return units;
    }
    for (std::size_t i = 0; i < scene.mesh.objects.size(); ++i) {
        DrawUnit unit;
        unit.bounds = i < scene.objectBounds.size() ? scene.objectBounds[i] : PreviewBounds{};
        unit.firstObject = static_cast<std::int64_t>(i);
        unit.objects = 1;
        unit.levels.resize(1);
        unit.uploaded.assign(1, false);
        units.push_back(std::move(unit));
    }
    return units;
}

// The level of every unit in the frame's view.
std::vector<std::pair<std::size_t, int>> LevelsShown(const PreviewScene& scene, const std::vector<DrawUnit>& units,
                                                     const MeshFrame& frame) {
    const PreviewFarDetail* detail = scene.farDetail.get();
    std::vector<std::pair<std::size_t, int>> shown;
    for (std::size_t u = 0; u < units.size(); ++u) {
        const DrawUnit& unit = units[u];
        if (OutsideFrustum(unit.bounds, frame.viewProjection)) continue;
        shown.emplace_back(u, detail ? FarLevelOf(*detail, u, unit.bounds, frame.camera, frame.viewport) : 0);
    }
    return shown;
}

// Makes and uploads the levels listed.
void UploadLevels(RendererGl& gl, std::vector<PreparedLevel>& levels) {
    if (levels.empty()) return;
    PrepareAll(*gl.scene, gl.units, levels);
    for (const PreparedLevel& level : levels) UploadPrepared(gl, level);
}

// One texture per material that has a picture, repeating, with mipmaps. A
// picture's top row is at the top of the texture's mapping coordinates
// (v = 1), as mapping coordinates count upwards.
void UploadTextures(RendererGl& gl, const std::vector<std::shared_ptr<const PreviewPicture>>& pictures) {
    const GlFunctions& f = gl.f;
    gl.textures.assign(pictures.size(), 0);
    std::vector<std::uint8_t> rows;
    for (std::size_t m = 0; m < pictures.size(); ++m) {
        if (!pictures[m] || pictures[m]->Empty()) continue;
        // Materials that share a picture share its texture.
        for (std::size_t other = 0; other < m && gl.textures[m] == 0; ++other)
            if (pictures[other] == pictures[m]) gl.textures[m] = gl.textures[other];
        if (gl.textures[m] != 0) continue;
        // OpenGL's first row is the texture's bottom: the picture goes in
        // bottom row first. RGBA rows of 4-byte pixels need no padding.
        const PreviewPicture& picture = *pictures[m];
        const auto row = static_cast<std::size_t>(4 * picture.width);
        rows.resize(row * static_cast<std::size_t>(picture.height));
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(rows.data() + row * static_cast<std::size_t>(picture.height - 1 - y),
                        picture.rgba.data() + row * static_cast<std::size_t>(y), row);
        f.glGenTextures(1, &gl.textures[m]);
        f.glBindTexture(GL_TEXTURE_2D, gl.textures[m]);
        f.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       rows.data());
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f.glGenerateMipmap(GL_TEXTURE_2D);
    }
    f.glBindTexture(GL_TEXTURE_2D, 0);
}

// Draws the listed objects of the opaque or of the transparent materials,
// one multi-draw per material, layout and arena.
void DrawListed(RendererGl& gl, bool transparent) {
    const GlFunctions& f = gl.f;
    std::size_t i = 0;
    while (i < gl.drawn.size()) {
        const UploadedObject& first = *gl.drawn[i];
        std::size_t end = i;
        gl.counts.clear();
        gl.offsets.clear();
        gl.bases.clear();
        for (; end < gl.drawn.size(); ++end) {
            const UploadedObject& o = *gl.drawn[end];
            if (o.material != first.material || o.pass != first.pass || o.arena != first.arena) break;
            gl.counts.push_back(o.indexCount);
            gl.offsets.push_back(reinterpret_cast<const void*>(o.indexOffset));
            gl.bases.push_back(o.baseVertex);
        }
        i = end;
        const auto m = static_cast<std::size_t>(first.material);
        if (m >= gl.materials.size()) continue;
        const MeshMaterial& material = gl.materials[m];
        const float opacity = OpacityOf(material);
        if ((opacity < 1.0f) != transparent || opacity <= 0.0f) continue;
        // Only the objects with mapping coordinates show the picture.
        const GLuint texture = first.pass == Pass::Textured && m < gl.textures.size() ? gl.textures[m] : 0;
        f.glActiveTexture(GL_TEXTURE0);
        f.glBindTexture(GL_TEXTURE_2D, texture);
        SetUniform(f, gl.mesh, "textured", GLint{texture != 0});
        SetColour(gl, gl.mesh, "ambientColour", material.ambient);
        SetColour(gl, gl.mesh, "diffuseColour", material.diffuse);
        SetColour(gl, gl.mesh, "specularColour", material.specular);
        SetUniform(f, gl.mesh, "shininess", HighlightExponent(material.shininess));
        SetUniform(f, gl.mesh, "specularStrength", std::clamp<int>(material.shininessStrength, 0, 100) / 100.0f);
        SetUniform(f, gl.mesh, "opacity", opacity);
        f.glBindVertexArray(gl.arenas[first.arena].vao);
        f.glMultiDrawElementsBaseVertex(GL_TRIANGLES, gl.counts.data(), GL_UNSIGNED_SHORT, gl.offsets.data(),
                                        static_cast<GLsizei>(gl.counts.size()), gl.bases.data());
    }
    f.glBindTexture(GL_TEXTURE_2D, 0);
}

// The mesh program with the frame's matrices and lights.
void BindMeshProgram(RendererGl& gl, const MeshFrame& frame) {
    const GlFunctions& f = gl.f;
    // The sun stands high in the south-west, behind the default view's eye.
    const Vec3d sun = Normalized(Vec3d{-0.45, 0.8, 0.4});
    f.glUseProgram(gl.mesh.id);
    f.glUniformMatrix4fv(f.glGetUniformLocation(gl.mesh.id, "viewProjection"), 1, GL_FALSE, frame.vp.data());
    SetVector(gl, gl.mesh, "eye", frame.camera.pose.eye);
    SetVector(gl, gl.mesh, "sunDirection", sun);
    SetUniform(f, gl.mesh, "wallTexture", GLint{0});
    // The objects drawn straight from their lists have no normals and no
    // mapping coordinates: the disabled arrays read as zero.
    f.glVertexAttrib4f(1, 0.0f, 0.0f, 0.0f, 1.0f);
    f.glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace

PreparedLevels PrepareLevels(const PreviewScene& scene, const MeshFrame& frame) {
    PreparedLevels prepared;
    prepared.scene = &scene;
    const std::vector<DrawUnit> units = UnitsOf(scene);
    if (scene.farDetail) {
        for (const auto& [u, level] : LevelsShown(scene, units, frame)) prepared.levels.push_back({u, level, {}, {}});
    } else {
        for (std::size_t u = 0; u < units.size(); ++u) prepared.levels.push_back({u, 0, {}, {}});
    }
    PrepareAll(scene, units, prepared.levels);
    return prepared;
}

void UploadMesh(RendererGl& gl, const PreviewScene& scene, PreparedLevels* prepared) {
    ReleaseMesh(gl);
    gl.scene = &scene;
    gl.materials = scene.mesh.materials;
    UploadTextures(gl, scene.textures);
    gl.units = UnitsOf(scene);
    // What was prepared for this scene goes up in the order it was listed,
    // as a first frame would have uploaded it.
    if (prepared && prepared->scene == &scene) {
        for (const PreparedLevel& level : prepared->levels)
            if (level.unit < gl.units.size() && !gl.units[level.unit].uploaded[static_cast<std::size_t>(level.level)])
                UploadPrepared(gl, level);
    }
    // A build's pieces are uploaded at a level as a frame first needs it;
    // any other mesh is drawn as it is, object by object, uploaded now.
    if (scene.farDetail) return;
    std::vector<PreparedLevel> levels;
    for (std::size_t u = 0; u < gl.units.size(); ++u)
        if (!gl.units[u].uploaded[0]) levels.push_back({u, 0, {}, {}});
    UploadLevels(gl, levels);
}

void ReleaseMesh(RendererGl& gl) {
    const GlFunctions& f = gl.f;
    for (std::size_t m = 0; m < gl.textures.size(); ++m) {
        const auto begin = gl.textures.begin();
        const bool shared = std::find(begin, begin + static_cast<std::ptrdiff_t>(m), gl.textures[m]) !=
                            begin + static_cast<std::ptrdiff_t>(m);
        if (gl.textures[m] != 0 && !shared) f.glDeleteTextures(1, &gl.textures[m]);
    }
    gl.textures.clear();
    for (MeshArena& arena : gl.arenas) {
        DeleteVertexArray(f, arena.vao);
        arena.vertices.Delete(f);
        arena.indices.Delete(f);
    }
    gl.arenas.clear();
    gl.units.clear();
    gl.drawn.clear();
    gl.triangles = 0;
    gl.scene = nullptr;
    gl.held.reset();
}

void PrepareMesh(RendererGl& gl, const MeshFrame& frame) {
    gl.drawn.clear();
    if (gl.scene == nullptr) return;
    // The level of every unit in view, and those of them not uploaded yet.
    const std::vector<std::pair<std::size_t, int>> shown = LevelsShown(*gl.scene, gl.units, frame);
    std::vector<PreparedLevel> missing;
    for (const auto& [u, level] : shown)
        if (!gl.units[u].uploaded[static_cast<std::size_t>(level)]) missing.push_back({u, level, {}, {}});
    UploadLevels(gl, missing);
    for (const auto& [u, level] : shown)
        for (const UploadedObject& o : gl.units[u].levels[static_cast<std::size_t>(level)]) gl.drawn.push_back(&o);
    // One run per material, layout and arena.
    std::sort(gl.drawn.begin(), gl.drawn.end(), [](const UploadedObject* a, const UploadedObject* b) {
        return std::tie(a->material, a->pass, a->arena, a->indexOffset) <
               std::tie(b->material, b->pass, b->arena, b->indexOffset);
    });
}

void DrawOpaqueMesh(RendererGl& gl, const MeshFrame& frame) {
    const GlFunctions& f = gl.f;
    f.glEnable(GL_DEPTH_TEST);
    f.glDepthFunc(GL_LESS);
    f.glDepthMask(GL_TRUE);
    f.glEnable(GL_CULL_FACE);
    f.glCullFace(GL_BACK);
    f.glFrontFace(GL_CCW);
    f.glDisable(GL_BLEND);
    BindMeshProgram(gl, frame);
    DrawListed(gl, false);
    f.glDisable(GL_CULL_FACE);
}

// The transparent materials over what is drawn: at every pixel the nearest
// transparent surface blends over what lies behind it at its own opacity,
// and what lies behind it (further transparent surfaces, in the order they
// are drawn) over the opaque scene. So a wall at 1 % looks as it does at
// 0 %, with a hundredth of what is behind it, whatever the order of the
// objects; and the nearest transparent wall hides the centre line as an
// opaque one does, for the faint pass.
void DrawTransparentMesh(RendererGl& gl, const MeshFrame& frame) {
    const bool any = std::any_of(gl.drawn.begin(), gl.drawn.end(), [&](const UploadedObject* o) {
        const auto m = static_cast<std::size_t>(o->material);
        return m < gl.materials.size() && OpacityOf(gl.materials[m]) < 1.0f && OpacityOf(gl.materials[m]) > 0.0f;
    });
    if (!any) return;
    const GlFunctions& f = gl.f;
    BindMeshProgram(gl, frame);
    f.glEnable(GL_DEPTH_TEST);
    f.glEnable(GL_CULL_FACE);
    f.glCullFace(GL_BACK);
    f.glFrontFace(GL_CCW);

    // 1. The nearest transparent surface's depth, where it lies in front of
    // the opaque scene, marked in the stencil buffer.
    f.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    f.glDepthMask(GL_TRUE);
    f.glDepthFunc(GL_LESS);
    f.glEnable(GL_STENCIL_TEST);
    f.glStencilMask(0xFF);
    f.glStencilFunc(GL_ALWAYS, 1, 0xFF);
    f.glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawListed(gl, true);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // 2. Behind it, at the marked pixels: the transparent surfaces further
    // away, blended over the opaque scene.
    f.glEnable(GL_BLEND);
    // Colours blend by their alpha; the picture's own alpha stays opaque.
    f.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f.glDepthMask(GL_FALSE);
    f.glDepthFunc(GL_GREATER);
    f.glStencilFunc(GL_EQUAL, 1, 0xFF);
    f.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    DrawListed(gl, true);
    f.glDisable(GL_STENCIL_TEST);

    // 3. The nearest one over all of that.
    f.glDepthFunc(GL_LEQUAL);
    DrawListed(gl, true);

    f.glDisable(GL_CULL_FACE);
    f.glDepthFunc(GL_LESS);
    // The marks are the centre line's to use.
    f.glClearStencil(0);
    f.glClear(GL_STENCIL_BUFFER_BIT);
}

}  // namespace ostravel::render_detail
