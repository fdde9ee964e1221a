#include "render/PreviewRenderer.h"

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLVertexArrayObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace ostravel {
namespace {

// ---------------------------------------------------------------------------
// Shaders.

// Positions in track coordinates, passed on for the fragments: the mesh's
// and the grid's.
constexpr char kPositionVertex[] = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 viewProjection;
out vec3 worldPosition;
void main() {
    worldPosition = position;
    gl_Position = viewProjection * vec4(position, 1.0);
}
)";

// The mesh: positions, and where an object has them, a normal and mapping
// coordinates per corner (a disabled array gives (0, 0, 0) for both).
constexpr char kMeshVertex[] = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 mapping;
uniform mat4 viewProjection;
out vec3 worldPosition;
out vec3 cornerNormal;
out vec2 mapCoord;
void main() {
    worldPosition = position;
    cornerNormal = normal;
    mapCoord = mapping;
    gl_Position = viewProjection * vec4(position, 1.0);
}
)";

// A corner without a normal of its own shades flat, by the face's own
// normal found from the screen derivatives of the position, so that every
// face shows as the faceted surface the file describes; with normals the
// smoothing groups' surface shows. A textured material takes its colour
// from the picture at the mapping coordinates (wrapping round, as the
// coordinates run on past 1 along the track), darkened for the ambient
// light as the material's own ambient colour is to its diffuse one.
constexpr char kMeshFragment[] = R"(#version 330 core
in vec3 worldPosition;
in vec3 cornerNormal;
in vec2 mapCoord;
uniform vec3 eye;
uniform vec3 sunDirection;   // towards the sun, length 1
uniform vec3 ambientColour;
uniform vec3 diffuseColour;
uniform vec3 specularColour;
uniform float shininess;     // the highlight's exponent
uniform float specularStrength;
uniform float opacity;
uniform bool textured;
uniform sampler2D wallTexture;
out vec4 fragColour;
void main() {
    vec3 faceted = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
    vec4 texel = texture(wallTexture, mapCoord);
    vec3 n = dot(cornerNormal, cornerNormal) > 1e-12 ? normalize(cornerNormal) : faceted;
    vec3 v = normalize(eye - worldPosition);
    if (dot(n, v) < 0.0) n = -n;
    vec3 diffuse = diffuseColour;
    vec3 ambient = ambientColour;
    if (textured) {
        diffuse = texel.rgb;
        ambient = texel.rgb * clamp(dot(ambientColour, vec3(1.0)) / max(dot(diffuseColour, vec3(1.0)), 1e-3), 0.0, 1.0);
    }
    float sun = max(dot(n, sunDirection), 0.0);
    float head = max(dot(n, v), 0.0);
    float highlight = pow(max(dot(n, normalize(sunDirection + v)), 0.0), shininess) * specularStrength;
    vec3 c = ambient * 0.5 + diffuse * (0.45 * sun + 0.6 * head) + specularColour * highlight;
    fragColour = vec4(min(c, vec3(1.0)), opacity);
}
)";

// Centre lines as screen-space quads of the segment's width (lines wider
// than a pixel are not part of the core profile). Each piece is cut at the
// near plane before it is projected, so pieces passing the rider's eye stay
// whole in front of it.
constexpr char kLineVertex[] = R"(#version 330 core
layout(location = 0) in vec3 start;
layout(location = 1) in vec3 end;
layout(location = 2) in vec2 corner;  // x: 0 at start, 1 at end; y: -1 or +1 across
layout(location = 3) in int segment;
uniform mat4 viewProjection;
uniform vec2 viewportSize;
uniform samplerBuffer segmentStyles;  // per segment: rgb, and the width / 16 pixels in a
out vec3 lineColour;
void main() {
    vec4 a = viewProjection * vec4(start, 1.0);
    vec4 b = viewProjection * vec4(end, 1.0);
    float da = a.z + a.w, db = b.z + b.w;
    if (da < 0.0 && db < 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        lineColour = vec3(0.0);
        return;
    }
    if (da < 0.0) a = mix(a, b, da / (da - db));
    if (db < 0.0) b = mix(b, a, db / (db - da));
    vec4 style = texelFetch(segmentStyles, segment);
    vec2 half_ = viewportSize * 0.5;
    vec2 dir = b.xy / b.w * half_ - a.xy / a.w * half_;
    dir = length(dir) > 1e-6 ? normalize(dir) : vec2(1.0, 0.0);
    float halfWidth = style.a * 8.0;
    vec4 p = corner.x < 0.5 ? a : b;
    // Half a width on at each end, so that neighbouring pieces overlap.
    vec2 offset = (vec2(-dir.y, dir.x) * corner.y + dir * (corner.x < 0.5 ? -1.0 : 1.0)) * halfWidth;
    p.xy += offset / half_ * p.w;
    gl_Position = p;
    lineColour = style.rgb;
}
)";

constexpr char kLineFragment[] = R"(#version 330 core
in vec3 lineColour;
uniform float opacity;
out vec4 fragColour;
void main() { fragColour = vec4(lineColour, opacity); }
)";

constexpr char kNodeVertex[] = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 viewProjection;
uniform float pointSize;
void main() {
    gl_Position = viewProjection * vec4(position, 1.0);
    gl_PointSize = pointSize;
}
)";

constexpr char kNodeFragment[] = R"(#version 330 core
uniform float opacity;
out vec4 fragColour;
void main() {
    vec2 c = gl_PointCoord * 2.0 - 1.0;
    float r = dot(c, c);
    if (r > 1.0) discard;
    vec3 colour = r > 0.45 ? vec3(0.12, 0.12, 0.14) : vec3(1.0);
    fragColour = vec4(colour, opacity);
}
)";

// Lines fade with distance, so that the far grid does not turn into a grey
// haze of aliased lines.
constexpr char kGridFragment[] = R"(#version 330 core
in vec3 worldPosition;
uniform vec3 eye;
uniform vec4 lineColour;
uniform float fadeDistance;
out vec4 fragColour;
void main() {
    float fade = clamp(1.0 - distance(eye, worldPosition) / fadeDistance, 0.0, 1.0);
    fragColour = vec4(lineColour.rgb, lineColour.a * fade);
}
)";

// The sky: one triangle over the whole picture, coloured by the height of
// the direction each pixel looks in.
constexpr char kSkyVertex[] = R"(#version 330 core
out vec2 ndc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    ndc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr char kSkyFragment[] = R"(#version 330 core
in vec2 ndc;
uniform vec3 forward;
uniform vec3 right;
uniform vec3 up;
uniform vec2 halfExtent;  // the tangents of half the field of view, across and up
uniform vec3 zenith;
uniform vec3 horizon;
uniform vec3 ground;
out vec4 fragColour;
void main() {
    vec3 dir = normalize(forward + right * (ndc.x * halfExtent.x) + up * (ndc.y * halfExtent.y));
    vec3 c = dir.y >= 0.0 ? mix(horizon, zenith, pow(dir.y, 0.6)) : mix(horizon, ground, pow(-dir.y, 0.35));
    fragColour = vec4(c, 1.0);
}
)";

// ---------------------------------------------------------------------------

constexpr double kGoldenRatio = 0.6180339887498949;

Color24 FromHsv(double h, double s, double v) {
    h = (h - std::floor(h)) * 6.0;
    const int i = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const auto byte = [](double c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); };
    return {byte(rgb[i][0]), byte(rgb[i][1]), byte(rgb[i][2])};
}

void SetColour(QOpenGLShaderProgram& program, const char* name, Color24 c) {
    program.setUniformValue(name, c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f);
}

void SetVector(QOpenGLShaderProgram& program, const char* name, Vec3d v) {
    program.setUniformValue(name, static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// OpenGL takes matrices column by column; ours are stored row by row.
std::array<GLfloat, 16> ColumnMajor(const Mat4d& m) {
    std::array<GLfloat, 16> out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(4 * c + r)] = static_cast<GLfloat>(m(r, c));
    return out;
}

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

// A piece's quad: (along, across) at its four corners, and its two triangles.
constexpr GLfloat kQuadCorners[4][2] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}};
constexpr GLuint kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// A vertex of an object drawn with its own normals and mapping coordinates.
struct ShadedVertex {
    GLfloat position[3];
    GLfloat normal[3];
    GLfloat mapping[2];
};

struct LineVertex {
    GLfloat start[3];
    GLfloat end[3];
    GLfloat corner[2];
    GLint segment;
};

// The shininess percentage as a highlight exponent: 0 % broad, 100 % tight.
float HighlightExponent(std::int16_t shininess) {
    return 1.0f + 1.27f * static_cast<float>(std::clamp<int>(shininess, 0, 100));
}

}  // namespace

QSurfaceFormat PreviewSurfaceFormat(int samples) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(samples);
    return format;
}

SegmentLineStyle SegmentLineStyleFor(int segment, bool tunnelled, bool hovered) {
    const double hue = segment * kGoldenRatio;
    SegmentLineStyle style;
    if (tunnelled) {
        style.colour = FromHsv(hue, 0.9, 1.0);
        style.width = 7.0f;
    } else {
        style.colour = FromHsv(hue, 0.5, 0.78);
        style.width = 3.0f;
    }
    if (hovered) {
        style.colour = {static_cast<std::uint8_t>((style.colour.red + 255) / 2),
                        static_cast<std::uint8_t>((style.colour.green + 255) / 2),
                        static_cast<std::uint8_t>((style.colour.blue + 255) / 2)};
        style.width += 3.0f;
    }
    return style;
}

// The OpenGL side: programs, buffers and what was uploaded.
struct PreviewRenderer::Gl {
    QOpenGLFunctions_3_3_Core* f = nullptr;
    QOpenGLShaderProgram mesh, line, node, grid, sky;

    // meshVao draws the objects straight from their lists, shadedVao those
    // with normals and mapping coordinates of their own.
    QOpenGLVertexArrayObject meshVao, shadedVao, lineVao, nodeVao, gridVao, skyVao;
    QOpenGLBuffer meshVertices{QOpenGLBuffer::VertexBuffer}, meshIndices{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer shadedVertices{QOpenGLBuffer::VertexBuffer}, shadedIndices{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer lineVertices{QOpenGLBuffer::VertexBuffer}, lineIndices{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer nodeVertices{QOpenGLBuffer::VertexBuffer}, gridVertices{QOpenGLBuffer::VertexBuffer};
    GLuint styleBuffer = 0, styleTexture = 0;

    // How an object is drawn: straight from its lists, or with normals of
    // its own, and then also with its material's picture.
    enum class Pass { Plain, Shaded, Textured };
    // One draw per object: its faces in the index buffer and its vertices.
    struct ObjectDraw {
        GLsizei indexCount = 0;
        std::size_t indexOffset = 0;  // bytes
        GLint baseVertex = 0;
        int material = 0;
        Pass pass = Pass::Plain;
        PreviewBounds bounds;
    };
    std::vector<ObjectDraw> objects;
    std::vector<MeshMaterial> materials;
    std::vector<GLuint> textures;  // per material; 0 for none
    std::int64_t triangles = 0;
    GLsizei lineIndexCount = 0;
    GLsizei nodeCount = 0;
    GLsizei gridMinorCount = 0, gridMajorCount = 0;
    double gridFade = 100.0;
    int segmentCount = 0;

    // Per frame, reused.
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    std::vector<GLint> bases;

    // One texture per material that has a picture, repeating, with
    // mipmaps. A picture's top row is at the top of the texture's mapping
    // coordinates (v = 1), as mapping coordinates count upwards.
    void UploadTextures(const std::vector<std::shared_ptr<const PreviewPicture>>& pictures) {
        ReleaseTextures();
        textures.assign(pictures.size(), 0);
        std::vector<std::uint8_t> rows;
        for (std::size_t m = 0; m < pictures.size(); ++m) {
            if (!pictures[m] || pictures[m]->Empty()) continue;
            // Materials that share a picture share its texture.
            for (std::size_t other = 0; other < m && textures[m] == 0; ++other)
                if (pictures[other] == pictures[m]) textures[m] = textures[other];
            if (textures[m] != 0) continue;
            // OpenGL's first row is the texture's bottom: the picture goes
            // in bottom row first. RGBA rows of 4-byte pixels need no padding.
            const PreviewPicture& picture = *pictures[m];
            const auto row = static_cast<std::size_t>(4 * picture.width);
            rows.resize(row * static_cast<std::size_t>(picture.height));
            for (int y = 0; y < picture.height; ++y)
                std::memcpy(rows.data() + row * static_cast<std::size_t>(picture.height - 1 - y),
                            picture.rgba.data() + row * static_cast<std::size_t>(y), row);
            f->glGenTextures(1, &textures[m]);
            f->glBindTexture(GL_TEXTURE_2D, textures[m]);
            f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            rows.data());
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glGenerateMipmap(GL_TEXTURE_2D);
        }
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }

    void ReleaseTextures() {
        for (std::size_t m = 0; m < textures.size(); ++m) {
            const bool shared = std::find(textures.begin(), textures.begin() + static_cast<std::ptrdiff_t>(m),
                                          textures[m]) != textures.begin() + static_cast<std::ptrdiff_t>(m);
            if (textures[m] && !shared) f->glDeleteTextures(1, &textures[m]);
        }
        textures.clear();
    }
};

PreviewRenderer::PreviewRenderer() = default;

PreviewRenderer::~PreviewRenderer() {
    // The OpenGL objects must be released while their context is current;
    // an owner that could not arrange that has called Release already.
    if (gl_ && QOpenGLContext::currentContext() != nullptr) Release();
}

bool PreviewRenderer::Initialized() const { return gl_ != nullptr; }

Status PreviewRenderer::Initialize() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr) return Status::Failure("no OpenGL context is current");
    const QSurfaceFormat format = context->format();
    if (format.version() < qMakePair(3, 3) || context->isOpenGLES())
        return Status::Failure("the preview needs OpenGL 3.3, this context offers " +
                               std::to_string(format.majorVersion()) + "." + std::to_string(format.minorVersion()) +
                               (context->isOpenGLES() ? " ES" : ""));
    auto gl = std::make_unique<Gl>();
    gl->f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
    if (gl->f == nullptr) return Status::Failure("the OpenGL 3.3 core functions are not available");

    struct ProgramSource {
        QOpenGLShaderProgram& program;
        const char* vertex;
        const char* fragment;
        const char* name;
    } programs[] = {{gl->mesh, kMeshVertex, kMeshFragment, "mesh"},
                    {gl->line, kLineVertex, kLineFragment, "line"},
                    {gl->node, kNodeVertex, kNodeFragment, "node"},
                    {gl->grid, kPositionVertex, kGridFragment, "grid"},
                    {gl->sky, kSkyVertex, kSkyFragment, "sky"}};
    for (ProgramSource& p : programs) {
        if (!p.program.addShaderFromSourceCode(QOpenGLShader::Vertex, p.vertex) ||
            !p.program.addShaderFromSourceCode(QOpenGLShader::Fragment, p.fragment) || !p.program.link())
            return Status::Failure(std::string("the preview's ") + p.name +
                                   " shaders do not build: " + p.program.log().simplified().toStdString());
    }

    for (QOpenGLVertexArrayObject* vao :
         {&gl->meshVao, &gl->shadedVao, &gl->lineVao, &gl->nodeVao, &gl->gridVao, &gl->skyVao})
        if (!vao->create()) return Status::Failure("cannot make an OpenGL vertex array");
    for (QOpenGLBuffer* b : {&gl->meshVertices, &gl->meshIndices, &gl->shadedVertices, &gl->shadedIndices,
                             &gl->lineVertices, &gl->lineIndices, &gl->nodeVertices, &gl->gridVertices})
        if (!b->create()) return Status::Failure("cannot make an OpenGL buffer");

    QOpenGLFunctions_3_3_Core& f = *gl->f;
    // Each vertex array records its buffers and layout once.
    gl->meshVao.bind();
    gl->meshVertices.bind();
    gl->meshIndices.bind();
    f.glEnableVertexAttribArray(0);
    f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3D), nullptr);
    gl->meshVao.release();

    gl->shadedVao.bind();
    gl->shadedVertices.bind();
    gl->shadedIndices.bind();
    for (GLuint i = 0; i < 3; ++i) f.glEnableVertexAttribArray(i);
    f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                            reinterpret_cast<const void*>(offsetof(ShadedVertex, position)));
    f.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                            reinterpret_cast<const void*>(offsetof(ShadedVertex, normal)));
    f.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                            reinterpret_cast<const void*>(offsetof(ShadedVertex, mapping)));
    gl->shadedVao.release();

    gl->lineVao.bind();
    gl->lineVertices.bind();
    gl->lineIndices.bind();
    for (GLuint i = 0; i < 4; ++i) f.glEnableVertexAttribArray(i);
    f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<const void*>(offsetof(LineVertex, start)));
    f.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<const void*>(offsetof(LineVertex, end)));
    f.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<const void*>(offsetof(LineVertex, corner)));
    f.glVertexAttribIPointer(3, 1, GL_INT, sizeof(LineVertex),
                             reinterpret_cast<const void*>(offsetof(LineVertex, segment)));
    gl->lineVao.release();

    for (auto [vao, buffer] :
         {std::pair{&gl->nodeVao, &gl->nodeVertices}, std::pair{&gl->gridVao, &gl->gridVertices}}) {
        vao->bind();
        buffer->bind();
        f.glEnableVertexAttribArray(0);
        f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(GLfloat), nullptr);
        vao->release();
    }
    f.glBindBuffer(GL_ARRAY_BUFFER, 0);

    f.glGenBuffers(1, &gl->styleBuffer);
    f.glGenTextures(1, &gl->styleTexture);
    gl_ = std::move(gl);
    return Status::Ok();
}

void PreviewRenderer::Release() {
    if (!gl_) return;
    gl_->ReleaseTextures();
    if (gl_->styleBuffer) gl_->f->glDeleteBuffers(1, &gl_->styleBuffer);
    if (gl_->styleTexture) gl_->f->glDeleteTextures(1, &gl_->styleTexture);
    // The Qt wrappers destroy their objects as they are deleted.
    gl_.reset();
}

std::int64_t PreviewRenderer::UploadedTriangles() const { return gl_ ? gl_->triangles : 0; }

void PreviewRenderer::Upload(const PreviewScene& scene) {
    if (!gl_) return;
    Gl& gl = *gl_;

    // The mesh: every object's vertices and faces as they are, one after
    // the other in two buffers; a face's 16-bit indices count from its
    // object's first vertex. The objects with normals and mapping
    // coordinates of their own go the same way into two buffers of theirs.
    const auto surfaceOf = [&](std::size_t i) -> const PreviewSurface* {
        return i < scene.surfaces.size() && !scene.surfaces[i].Empty() ? &scene.surfaces[i] : nullptr;
    };
    std::size_t vertexCount = 0, faceCount = 0, shadedVertexCount = 0, shadedFaceCount = 0;
    for (std::size_t i = 0; i < scene.mesh.objects.size(); ++i) {
        if (const PreviewSurface* surface = surfaceOf(i)) {
            shadedVertexCount += surface->positions.size();
            shadedFaceCount += surface->faces.size();
        } else {
            vertexCount += scene.mesh.objects[i].vertices.size();
            faceCount += scene.mesh.objects[i].faces.size();
        }
    }
    static_assert(sizeof(Vector3D) == 3 * sizeof(GLfloat) && sizeof(MeshFace) == 3 * sizeof(GLshort));
    gl.meshVertices.bind();
    gl.meshVertices.allocate(static_cast<int>(vertexCount * sizeof(Vector3D)));
    gl.meshIndices.bind();
    gl.meshIndices.allocate(static_cast<int>(faceCount * sizeof(MeshFace)));
    gl.shadedVertices.bind();
    gl.shadedVertices.allocate(static_cast<int>(shadedVertexCount * sizeof(ShadedVertex)));
    gl.shadedIndices.bind();
    gl.shadedIndices.allocate(static_cast<int>(shadedFaceCount * sizeof(MeshFace)));
    gl.objects.clear();
    std::size_t vertexAt = 0, faceAt = 0, shadedVertexAt = 0, shadedFaceAt = 0;
    std::vector<ShadedVertex> shaded;
    for (std::size_t i = 0; i < scene.mesh.objects.size(); ++i) {
        const MeshObject& o = scene.mesh.objects[i];
        Gl::ObjectDraw draw;
        draw.material = o.materialIndex;
        draw.bounds = i < scene.objectBounds.size() ? scene.objectBounds[i] : PreviewBounds{};
        if (const PreviewSurface* surface = surfaceOf(i)) {
            shaded.resize(surface->positions.size());
            for (std::size_t v = 0; v < shaded.size(); ++v) {
                const Vector3D& p = surface->positions[v];
                const Vector3D& n = surface->normals[v];
                const MapCoord& m = surface->mapCoords[v];
                shaded[v] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {m.u, m.v}};
            }
            gl.shadedVertices.bind();
            gl.shadedVertices.write(static_cast<int>(shadedVertexAt * sizeof(ShadedVertex)), shaded.data(),
                                    static_cast<int>(shaded.size() * sizeof(ShadedVertex)));
            gl.shadedIndices.bind();
            gl.shadedIndices.write(static_cast<int>(shadedFaceAt * sizeof(MeshFace)), surface->faces.data(),
                                   static_cast<int>(surface->faces.size() * sizeof(MeshFace)));
            draw.pass = surface->mapped ? Gl::Pass::Textured : Gl::Pass::Shaded;
            draw.indexCount = static_cast<GLsizei>(3 * surface->faces.size());
            draw.indexOffset = shadedFaceAt * sizeof(MeshFace);
            draw.baseVertex = static_cast<GLint>(shadedVertexAt);
            shadedVertexAt += surface->positions.size();
            shadedFaceAt += surface->faces.size();
        } else {
            gl.meshVertices.bind();
            if (!o.vertices.empty())
                gl.meshVertices.write(static_cast<int>(vertexAt * sizeof(Vector3D)), o.vertices.data(),
                                      static_cast<int>(o.vertices.size() * sizeof(Vector3D)));
            gl.meshIndices.bind();
            if (!o.faces.empty())
                gl.meshIndices.write(static_cast<int>(faceAt * sizeof(MeshFace)), o.faces.data(),
                                     static_cast<int>(o.faces.size() * sizeof(MeshFace)));
            draw.indexCount = static_cast<GLsizei>(3 * o.faces.size());
            draw.indexOffset = faceAt * sizeof(MeshFace);
            draw.baseVertex = static_cast<GLint>(vertexAt);
            vertexAt += o.vertices.size();
            faceAt += o.faces.size();
        }
        if (draw.indexCount > 0) gl.objects.push_back(draw);
    }
    gl.meshIndices.release();
    gl.shadedIndices.release();
    gl.materials = scene.mesh.materials;
    gl.triangles = static_cast<std::int64_t>(faceCount + shadedFaceCount);
    gl.UploadTextures(scene.textures);

    // The centre line: a quad for each piece between two points.
    std::vector<LineVertex> lines;
    std::vector<GLuint> lineIndices;
    for (std::size_t s = 0; s < scene.centreLines.size(); ++s) {
        const std::vector<Vector3D>& points = scene.centreLines[s];
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const GLuint first = static_cast<GLuint>(lines.size());
            const Vector3D& a = points[i];
            const Vector3D& b = points[i + 1];
            for (const auto& corner : kQuadCorners)
                lines.push_back({{a.x, a.y, a.z}, {b.x, b.y, b.z}, {corner[0], corner[1]}, static_cast<GLint>(s)});
            for (GLuint k : kQuadIndices) lineIndices.push_back(first + k);
        }
    }
    gl.lineVertices.bind();
    gl.lineVertices.allocate(lines.data(), static_cast<int>(lines.size() * sizeof(LineVertex)));
    gl.lineIndices.bind();
    gl.lineIndices.allocate(lineIndices.data(), static_cast<int>(lineIndices.size() * sizeof(GLuint)));
    gl.lineIndices.release();
    gl.lineIndexCount = static_cast<GLsizei>(lineIndices.size());

    std::vector<GLfloat> nodes;
    for (const Vector3D& p : scene.nodes) nodes.insert(nodes.end(), {p.x, p.y, p.z});
    gl.nodeVertices.bind();
    gl.nodeVertices.allocate(nodes.data(), static_cast<int>(nodes.size() * sizeof(GLfloat)));
    gl.nodeCount = static_cast<GLsizei>(scene.nodes.size());

    // The grid: the minor lines, then the major ones.
    const PreviewGrid& g = scene.grid;
    std::vector<GLfloat> minor, major;
    const auto addLines = [&](double from, double to, bool alongX) {
        const long first = std::lround(std::ceil(from / g.spacing - 1e-9));
        const long last = std::lround(std::floor(to / g.spacing + 1e-9));
        for (long k = first; k <= last; ++k) {
            const double c = k * g.spacing;
            std::vector<GLfloat>& out = k % g.majorEvery == 0 ? major : minor;
            const auto y = static_cast<GLfloat>(g.y);
            if (alongX)
                out.insert(out.end(), {static_cast<GLfloat>(g.minX), y, static_cast<GLfloat>(c),
                                       static_cast<GLfloat>(g.maxX), y, static_cast<GLfloat>(c)});
            else
                out.insert(out.end(), {static_cast<GLfloat>(c), y, static_cast<GLfloat>(g.minZ),
                                       static_cast<GLfloat>(c), y, static_cast<GLfloat>(g.maxZ)});
        }
    };
    addLines(g.minZ, g.maxZ, true);
    addLines(g.minX, g.maxX, false);
    gl.gridMinorCount = static_cast<GLsizei>(minor.size() / 3);
    gl.gridMajorCount = static_cast<GLsizei>(major.size() / 3);
    minor.insert(minor.end(), major.begin(), major.end());
    gl.gridVertices.bind();
    gl.gridVertices.allocate(minor.data(), static_cast<int>(minor.size() * sizeof(GLfloat)));
    gl.gridVertices.release();
    gl.gridFade = 1.5 * std::max(g.maxX - g.minX, g.maxZ - g.minZ);

    gl.segmentCount = static_cast<int>(scene.centreLines.size());
    SetSegmentStates(scene.tunnel, -1);
}

void PreviewRenderer::SetSegmentStates(const std::vector<bool>& tunnel, int hovered) {
    if (!gl_) return;
    Gl& gl = *gl_;
    std::vector<std::uint8_t> styles;
    styles.reserve(4 * static_cast<std::size_t>(std::max(gl.segmentCount, 1)));
    for (int s = 0; s < gl.segmentCount; ++s) {
        const bool tunnelled = static_cast<std::size_t>(s) < tunnel.size() && tunnel[static_cast<std::size_t>(s)];
        const SegmentLineStyle style = SegmentLineStyleFor(s, tunnelled, s == hovered);
        const auto width = static_cast<std::uint8_t>(std::lround(std::clamp(style.width / 16.0f, 0.0f, 1.0f) * 255.0f));
        styles.insert(styles.end(), {style.colour.red, style.colour.green, style.colour.blue, width});
    }
    if (styles.empty()) styles.assign(4, 0);  // a buffer texture needs storage
    QOpenGLFunctions_3_3_Core& f = *gl.f;
    f.glBindBuffer(GL_TEXTURE_BUFFER, gl.styleBuffer);
    f.glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(styles.size()), styles.data(), GL_STATIC_DRAW);
    f.glBindTexture(GL_TEXTURE_BUFFER, gl.styleTexture);
    f.glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8, gl.styleBuffer);
    f.glBindTexture(GL_TEXTURE_BUFFER, 0);
    f.glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

void PreviewRenderer::Render(const PreviewCamera& camera, Viewport viewport) {
    if (!gl_) return;
    Gl& gl = *gl_;
    QOpenGLFunctions_3_3_Core& f = *gl.f;
    const Mat4d viewProjection = ViewProjection(camera, viewport);
    const std::array<GLfloat, 16> vp = ColumnMajor(viewProjection);
    // The sun stands high in the south-west, behind the default view's eye.
    const Vec3d sun = Normalized(Vec3d{-0.45, 0.8, 0.4});

    f.glViewport(0, 0, viewport.width, viewport.height);
    f.glDisable(GL_SCISSOR_TEST);
    f.glDepthMask(GL_TRUE);
    f.glClearDepth(1.0);
    f.glClearStencil(0);
    f.glStencilMask(0xFF);
    f.glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // The sky.
    f.glDisable(GL_DEPTH_TEST);
    f.glDisable(GL_CULL_FACE);
    f.glDisable(GL_BLEND);
    gl.sky.bind();
    const double tanY = std::tan(camera.lens.fovY / 2.0);
    SetVector(gl.sky, "forward", camera.pose.forward);
    SetVector(gl.sky, "right", Normalized(Cross(camera.pose.forward, camera.pose.up)));
    SetVector(gl.sky, "up", camera.pose.up);
    gl.sky.setUniformValue("halfExtent", static_cast<float>(tanY * viewport.Aspect()), static_cast<float>(tanY));
    SetColour(gl.sky, "zenith", style_.zenith);
    SetColour(gl.sky, "horizon", style_.horizon);
    SetColour(gl.sky, "ground", style_.ground);
    gl.skyVao.bind();
    f.glDrawArrays(GL_TRIANGLES, 0, 3);

    // The mesh: opaque materials first, then the transparent ones blended
    // over them (and over the grid) without writing depth.
    f.glEnable(GL_DEPTH_TEST);
    f.glDepthFunc(GL_LESS);
    f.glEnable(GL_CULL_FACE);
    f.glCullFace(GL_BACK);
    f.glFrontFace(GL_CCW);
    gl.mesh.bind();
    f.glUniformMatrix4fv(gl.mesh.uniformLocation("viewProjection"), 1, GL_FALSE, vp.data());
    SetVector(gl.mesh, "eye", camera.pose.eye);
    SetVector(gl.mesh, "sunDirection", sun);
    gl.mesh.setUniformValue("wallTexture", 0);
    // The objects drawn straight from their lists have no normals and no
    // mapping coordinates: the disabled arrays read as zero.
    QOpenGLFunctions* common = QOpenGLContext::currentContext()->functions();
    common->glVertexAttrib4f(1, 0.0f, 0.0f, 0.0f, 1.0f);
    common->glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 1.0f);
    const auto drawMaterials = [&](bool transparent) {
        for (const Gl::Pass pass : {Gl::Pass::Plain, Gl::Pass::Shaded, Gl::Pass::Textured}) {
            (pass == Gl::Pass::Plain ? gl.meshVao : gl.shadedVao).bind();
            for (std::size_t m = 0; m < gl.materials.size(); ++m) {
                const MeshMaterial& material = gl.materials[m];
                const float opacity = 1.0f - std::clamp<int>(material.transparency, 0, 100) / 100.0f;
                if ((opacity < 1.0f) != transparent || opacity <= 0.0f) continue;
                gl.counts.clear();
                gl.offsets.clear();
                gl.bases.clear();
                for (const Gl::ObjectDraw& o : gl.objects) {
                    if (o.pass != pass || o.material != static_cast<int>(m) ||
                        OutsideFrustum(o.bounds, viewProjection))
                        continue;
                    gl.counts.push_back(o.indexCount);
                    gl.offsets.push_back(reinterpret_cast<const void*>(o.indexOffset));
                    gl.bases.push_back(o.baseVertex);
                }
                if (gl.counts.empty()) continue;
                // Only the objects with mapping coordinates show the picture.
                const GLuint texture = pass == Gl::Pass::Textured && m < gl.textures.size() ? gl.textures[m] : 0;
                f.glActiveTexture(GL_TEXTURE0);
                f.glBindTexture(GL_TEXTURE_2D, texture);
                gl.mesh.setUniformValue("textured", texture != 0);
                SetColour(gl.mesh, "ambientColour", material.ambient);
                SetColour(gl.mesh, "diffuseColour", material.diffuse);
                SetColour(gl.mesh, "specularColour", material.specular);
                gl.mesh.setUniformValue("shininess", HighlightExponent(material.shininess));
                gl.mesh.setUniformValue("specularStrength",
                                        std::clamp<int>(material.shininessStrength, 0, 100) / 100.0f);
                gl.mesh.setUniformValue("opacity", opacity);
                f.glMultiDrawElementsBaseVertex(GL_TRIANGLES, gl.counts.data(), GL_UNSIGNED_SHORT,
                                                gl.offsets.data(), static_cast<GLsizei>(gl.counts.size()),
                                                gl.bases.data());
            }
        }
        f.glBindTexture(GL_TEXTURE_2D, 0);
    };
    drawMaterials(false);

    f.glDisable(GL_CULL_FACE);
    // Colours blend by their alpha; the picture's own alpha stays opaque.
    f.glEnable(GL_BLEND);
    f.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f.glDepthMask(GL_FALSE);
    if (style_.showGrid && gl.gridMinorCount + gl.gridMajorCount > 0) {
        gl.grid.bind();
        f.glUniformMatrix4fv(gl.grid.uniformLocation("viewProjection"), 1, GL_FALSE, vp.data());
        SetVector(gl.grid, "eye", camera.pose.eye);
        gl.grid.setUniformValue("fadeDistance", static_cast<float>(gl.gridFade));
        gl.gridVao.bind();
        gl.grid.setUniformValue("lineColour", 0.25f, 0.29f, 0.33f, 0.28f);
        f.glDrawArrays(GL_LINES, 0, gl.gridMinorCount);
        gl.grid.setUniformValue("lineColour", 0.2f, 0.24f, 0.28f, 0.55f);
        f.glDrawArrays(GL_LINES, gl.gridMinorCount, gl.gridMajorCount);
    }

    gl.mesh.bind();
    f.glEnable(GL_CULL_FACE);
    drawMaterials(true);
    f.glDisable(GL_CULL_FACE);

    // The centre line and the nodes: faint where something hides them,
    // whole where nothing does. The faint pass marks the pixels it blends
    // in the stencil buffer, so that where a line's pieces overlap a pixel
    // is still blended once.
    const auto twoPasses = [&](QOpenGLShaderProgram& program, const auto& draw) {
        program.bind();
        f.glUniformMatrix4fv(program.uniformLocation("viewProjection"), 1, GL_FALSE, vp.data());
        f.glEnable(GL_STENCIL_TEST);
        f.glStencilFunc(GL_EQUAL, 0, 0xFF);
        f.glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        f.glDepthFunc(GL_GREATER);
        program.setUniformValue("opacity", 0.35f);
        draw();
        f.glDisable(GL_STENCIL_TEST);
        f.glDepthFunc(GL_LEQUAL);
        program.setUniformValue("opacity", 1.0f);
        draw();
    };
    if (style_.showTrack && gl.lineIndexCount > 0) {
        f.glActiveTexture(GL_TEXTURE0);
        f.glBindTexture(GL_TEXTURE_BUFFER, gl.styleTexture);
        gl.line.bind();
        gl.line.setUniformValue("segmentStyles", 0);
        gl.line.setUniformValue("viewportSize", static_cast<float>(viewport.width),
                                static_cast<float>(viewport.height));
        gl.lineVao.bind();
        twoPasses(gl.line, [&] { f.glDrawElements(GL_TRIANGLES, gl.lineIndexCount, GL_UNSIGNED_INT, nullptr); });
        f.glBindTexture(GL_TEXTURE_BUFFER, 0);
    }
    if (style_.showNodes && gl.nodeCount > 0) {
        f.glEnable(GL_PROGRAM_POINT_SIZE);
        gl.node.bind();
        gl.node.setUniformValue("pointSize", 9.0f);
        gl.nodeVao.bind();
        twoPasses(gl.node, [&] { f.glDrawArrays(GL_POINTS, 0, gl.nodeCount); });
        f.glDisable(GL_PROGRAM_POINT_SIZE);
    }

    gl.nodeVao.release();
    f.glUseProgram(0);
    f.glDepthMask(GL_TRUE);
    f.glDepthFunc(GL_LESS);
    f.glDisable(GL_BLEND);
    f.glDisable(GL_DEPTH_TEST);
}

}  // namespace ostravel
