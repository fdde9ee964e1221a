#pragma once

// The renderer's OpenGL side, shared by its parts: the programs
// (PreviewShaders.cpp), the mesh with its far-view levels and its passes
// (RendererMesh.cpp), the centre line, nodes and grid (RendererTrack.cpp)
// and the frame that puts them together (PreviewRenderer.cpp). Internal to
// the render module.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fileio/Status.h"
#include "mesh/MeshScene.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"
#include "render/PreviewRenderer.h"
#include "render/detail/GlFunctions.h"

namespace ostravel::render_detail {

// A vertex of an object drawn with its own normals and mapping coordinates.
struct ShadedVertex {
    GLfloat position[3];
    GLfloat normal[3];
    GLfloat mapping[2];
};

// A corner of a piece of the centre line's quads.
struct LineVertex {
    GLfloat start[3];
    GLfloat end[3];
    GLfloat corner[2];
    GLint segment;
};

// How an object is drawn: straight from its lists, or with normals of its
// own, and then also with its material's picture.
enum class Pass { Plain, Shaded, Textured };

// Vertex and index buffers that objects are uploaded into one after the
// other, with the vertex array of their layout: positions alone (plain) or
// shaded vertices.
struct MeshArena {
    bool shaded = false;
    GLuint vao = 0;
    GlBuffer vertices{GL_ARRAY_BUFFER}, indices{GL_ELEMENT_ARRAY_BUFFER};
    std::size_t vertexBytes = 0, indexBytes = 0;          // room for
    std::size_t vertexStorage = 0, indexStorage = 0;      // allocated so far, up to the room
    std::size_t vertexBytesUsed = 0, indexBytesUsed = 0;  // filled
};

// One object uploaded: its faces in an arena's index buffer, 16-bit indices
// counting from its first vertex.
struct UploadedObject {
    std::size_t arena = 0;
    GLsizei indexCount = 0;
    std::size_t indexOffset = 0;  // bytes
    GLint baseVertex = 0;
    int material = 0;
    Pass pass = Pass::Plain;
};

// What is drawn of the mesh as one: a piece of the build (a skin of a
// segment, a cap) at any of its levels, or one object of a mesh that no
// build's sweep made (one level, its own).
struct DrawUnit {
    PreviewBounds bounds;
    std::int64_t firstObject = 0, objects = 0;  // the scene's objects at full detail
    // Per level (0: full detail), what was uploaded; made when first drawn.
    std::vector<std::vector<UploadedObject>> levels;
    std::vector<bool> uploaded;
};

// An object ready to be uploaded: drawn from its own lists, or from a
// surface of its own.
struct PreparedObject {
    const MeshObject* object = nullptr;
    const PreviewSurface* given = nullptr;  // the scene's
    PreviewSurface made;                    // or one made here
    const PreviewSurface* Surface() const { return given ? given : made.Empty() ? nullptr : &made; }
};

// A unit's level made ready off the OpenGL thread: a far level (or a piece
// of a scene without the build's objects) swept, and the surfaces made that
// the scene left to the renderer.
struct PreparedLevel {
    std::size_t unit = 0;
    int level = 0;
    std::vector<MeshObject> swept;  // a far level's objects
    std::vector<PreparedObject> objects;
};

// The levels a frame of a scene needs, prepared before its upload (they
// point into the scene, which must stay where it is).
struct PreparedLevels {
    const PreviewScene* scene = nullptr;
    std::vector<PreparedLevel> levels;
};

struct RendererGl {
    GlFunctions f;
    GlProgram mesh, line, node, grid, sky;
    GLuint lineVao = 0, nodeVao = 0, gridVao = 0, skyVao = 0;
    GlBuffer lineVertices{GL_ARRAY_BUFFER}, lineIndices{GL_ELEMENT_ARRAY_BUFFER};
    GlBuffer nodeVertices{GL_ARRAY_BUFFER}, gridVertices{GL_ARRAY_BUFFER};
    GLuint styleBuffer = 0, styleTexture = 0;

    // The scene uploaded: the renderer draws from it until the next upload
    // (held, when it was handed over shared).
    const PreviewScene* scene = nullptr;
    std::shared_ptr<const PreviewScene> held;
    std::vector<MeshArena> arenas;
    std::vector<DrawUnit> units;
    std::vector<MeshMaterial> materials;
    std::vector<GLuint> textures;  // per material; 0 for none (materials may share one)
    std::int64_t triangles = 0;    // uploaded

    // Per segment of the centre line: its box, and its quads' indices as
    // traced and simplified for far views (within kLineTolerance of it).
    struct LineRange {
        PreviewBounds bounds;
        GLsizei fullFirst = 0, fullCount = 0, farFirst = 0, farCount = 0;
    };
    std::vector<LineRange> lineRanges;
    double lineTolerance = 0.0;  // track units
    GLsizei lineIndexCount = 0;
    GLsizei nodeCount = 0;
    GLsizei gridMinorCount = 0, gridMajorCount = 0;
    double gridFade = 100.0;
    int segmentCount = 0;

    // Per frame, reused: the objects to draw, and one multi-draw's lists.
    std::vector<const UploadedObject*> drawn;
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    std::vector<GLint> bases;
};

// The programs, built in the current context, and their release.
Status BuildPrograms(RendererGl& gl);
void DeletePrograms(RendererGl& gl);

struct MeshFrame {
    Mat4d viewProjection;        // of the tile drawn
    std::array<GLfloat, 16> vp;  // the same, column by column
    PreviewCamera camera;
    Viewport viewport;           // the whole picture's
    Viewport drawn;              // the tile's
    GLfloat tile[4] = {1, 1, 0, 0};  // the tile's normalised coordinates to the picture's: scale x, y, offset x, y
};
// The frame of a tile of a picture: its matrices, and where it lies.
MeshFrame FrameOf(const PreviewCamera& camera, Viewport viewport, const PictureTile& tile);

// The mesh: the units of the scene, its materials and textures (the mesh
// of a scene without far detail is uploaded whole, the levels of a build's
// pieces as frames first need them, or as prepared for the scene), and its
// passes. PrepareLevels needs no OpenGL: the levels a frame shows, swept.
PreparedLevels PrepareLevels(const PreviewScene& scene, const MeshFrame& frame);
void UploadMesh(RendererGl& gl, const PreviewScene& scene, PreparedLevels* prepared);
void ReleaseMesh(RendererGl& gl);
// Picks each unit's level, uploads what is missing and lists what is in
// view; then draws the opaque materials, or the transparent ones.
void PrepareMesh(RendererGl& gl, const MeshFrame& frame);
void DrawOpaqueMesh(RendererGl& gl, const MeshFrame& frame);
void DrawTransparentMesh(RendererGl& gl, const MeshFrame& frame);

// The centre line, the nodes and the grid.
void UploadTrack(RendererGl& gl, const PreviewScene& scene);
void SetSegmentStyles(RendererGl& gl, const std::vector<bool>& tunnel, int hovered);
void DrawGrid(RendererGl& gl, const MeshFrame& frame);
void DrawTrack(RendererGl& gl, const MeshFrame& frame, const PreviewStyle& style);

// Small helpers of the passes.
void SetColour(const RendererGl& gl, const GlProgram& program, const char* name, Color24 c);
void SetVector(const RendererGl& gl, const GlProgram& program, const char* name, Vec3d v);

}  // namespace ostravel::render_detail
