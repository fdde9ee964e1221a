// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's track: the centre line in a colour per segment (tunnelled
// segments wider and brighter), the nodes as dots, both seen faintly through
// what hides them, and the ground grid.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

#include "preview/PreviewDetail.h"

#include "render/detail/RendererGl.h"

namespace ostravel {
namespace {

// Turns a scene's centre lines, nodes and grid into vertex and index buffers, then draws frames
// from them. UploadTrack fills the buffers and leaves in RendererGl the counts, index ranges and
// tolerance that DrawGrid and DrawTrack read, so it has to run before they have anything to draw.
// Colours and widths live apart from the geometry, in a buffer with one entry per segment, so
// SetSegmentStyles can change the hovered segment without touching the lines. Each segment is
// stored in a full and a simplified form, and DrawTrack picks one of them per frame.
constexpr double kGoldenRatio = 0.6180339887498949;

// Hue counts in whole turns and wraps, so 1.25 and 0.25 give the same colour; s and v run from 0
// to 1. The turn is cut into six sectors, i picks the sector's row of channels and f is the
// position within it.
Color24 FromHsv(double h, double s, double v) {
    h = (h - std::floor(h)) * 6.0;
    // The remainder matters for a tiny negative hue: h - floor(h) can round to exactly 1.0, which
    // gives 6 here and would index past the table's last row.
    const int i = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const auto byte = [](double c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); };
    return {byte(rgb[i][0]), byte(rgb[i][1]), byte(rgb[i][2])};
}

// A piece's quad: (along, across) at its four corners, and its two triangles.
constexpr GLfloat kQuadCorners[4][2] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}};
// The two triangles share the edge between corners 1 and 2 and wind the same way, so the quad has
// one facing.
constexpr GLuint kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// Which points of a polyline a far view keeps: the first, the last, and the
// fewest others that keep every point left out within tolerance of the
// line through the kept ones.
std::vector<bool> SimplifiedLine(const std::vector<Vector3D>& points, double tolerance) {
    std::vector<bool> kept(points.size(), false);
    if (points.empty()) return kept;
    kept.front() = kept.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> stretches{{0, points.size() - 1}};
    while (!stretches.empty()) {
        const auto [a, b] = stretches.back();
        stretches.pop_back();
        const Vec3d pa = ToVec3d(points[a]), ab = ToVec3d(points[b]) - pa;
        const double length2 = Dot(ab, ab);
        double worst = 0.0;
        std::size_t farthest = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const Vec3d ap = ToVec3d(points[i]) - pa;
            // Clamping measures to the stretch itself and not to its endless line, so a point
            // where the track doubles back beyond an end still counts as far away. Where both ends
            // coincide, as in a closed loop, t is 0 and the distance is taken from that shared
            // point.
            const double t = length2 > 0.0 ? std::clamp(Dot(ap, ab) / length2, 0.0, 1.0) : 0.0;
            const double d = Length(ap - ab * t);
            if (d > worst) {
                worst = d;
                farthest = i;
            }
        }
        // For a tolerance of 0 or more, farthest lies strictly between a and b here, so both
        // halves are shorter than the stretch and the loop ends.
        if (worst > tolerance) {
            kept[farthest] = true;
            stretches.emplace_back(a, farthest);
            stretches.emplace_back(farthest, b);
        }
    }
    return kept;
}

}  // namespace

SegmentLineStyle SegmentLineStyleFor(int segment, bool tunnelled, bool hovered) {
    // Steps of the golden ratio spread the hues around the circle, so neighbouring segments differ
    // clearly without the number of segments being known. Segment 1 untunnelled has hue 0.618,
    // sector 3, and comes out as (99, 128, 199).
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
        // Halfway to white, in int arithmetic, so the sum cannot overflow a byte: (99, 128, 199)
        // becomes (177, 191, 227).
        style.colour = {static_cast<std::uint8_t>((style.colour.red + 255) / 2),
                        static_cast<std::uint8_t>((style.colour.green + 255) / 2),
                        static_cast<std::uint8_t>((style.colour.blue + 255) / 2)};
        style.width += 3.0f;
    }
    return style;
}

namespace render_detail {

void UploadTrack(RendererGl& gl, const PreviewScene& scene) {
    // The centre line: a quad for each piece between two points, once for
    // every traced point and once for the points a far view needs, which
    // keep the line within the tolerance (a 4000th of the track's size: a
    // quarter of a pixel where the whole track fills the picture).
    const PreviewBounds track = scene.trackBounds;
    // The longest side of the bounds sets the scale: a track 2000 units long gets a tolerance of
    // 0.5.
    gl.lineTolerance =
        track.Empty() ? 0.0 : std::max({track.max.x - track.min.x, track.max.y - track.min.y, track.max.z - track.min.z}) / 4000.0;
    std::vector<LineVertex> lines;
    std::vector<GLuint> lineIndices;
    gl.lineRanges.assign(scene.centreLines.size(), {});
    // Appends one polyline's quads and returns its first index and index count. A null kept takes
    // each point; otherwise a piece runs from the last kept point to the next. A polyline of n
    // points gives n - 1 pieces of 4 vertices and 6 indices, and one with fewer than two points
    // gives an empty range.
    const auto addPieces = [&](std::size_t s, const std::vector<Vector3D>& points, const std::vector<bool>* kept) {
        const auto first = static_cast<GLsizei>(lineIndices.size());
        std::size_t from = 0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (kept && !(*kept)[i]) continue;
            // Indices are absolute in the shared vertex buffer, because the draw call adds no base
            // vertex per segment.
            const GLuint at = static_cast<GLuint>(lines.size());
            const Vector3D& a = points[from];
            const Vector3D& b = points[i];
            for (const auto& corner : kQuadCorners)
                lines.push_back({{a.x, a.y, a.z}, {b.x, b.y, b.z}, {corner[0], corner[1]}, static_cast<GLint>(s)});
            for (GLuint k : kQuadIndices) lineIndices.push_back(at + k);
            from = i;
        }
        return std::pair{first, static_cast<GLsizei>(lineIndices.size()) - first};
    };
    for (std::size_t s = 0; s < scene.centreLines.size(); ++s) {
        const std::vector<Vector3D>& points = scene.centreLines[s];
        RendererGl::LineRange& range = gl.lineRanges[s];
        // DrawTrack measures the pixel size at these bounds to choose between the two ranges.
        for (const Vector3D& p : points) range.bounds.Include(ToVec3d(p));
        std::tie(range.fullFirst, range.fullCount) = addPieces(s, points, nullptr);
        const std::vector<bool> kept = SimplifiedLine(points, gl.lineTolerance);
        std::tie(range.farFirst, range.farCount) = addPieces(s, points, &kept);
    }
    const GlFunctions& f = gl.f;
    gl.lineVertices.Bind(f);
    gl.lineVertices.Allocate(f, lines.data(), lines.size() * sizeof(LineVertex));
    gl.lineIndices.Bind(f);
    gl.lineIndices.Allocate(f, lineIndices.data(), lineIndices.size() * sizeof(GLuint));
    gl.lineIndices.Unbind(f);
    gl.lineIndexCount = static_cast<GLsizei>(lineIndices.size());

    std::vector<GLfloat> nodes;
    for (const Vector3D& p : scene.nodes) nodes.insert(nodes.end(), {p.x, p.y, p.z});
    gl.nodeVertices.Bind(f);
    gl.nodeVertices.Allocate(f, nodes.data(), nodes.size() * sizeof(GLfloat));
    gl.nodeCount = static_cast<GLsizei>(scene.nodes.size());

    // The grid: the minor lines, then the major ones.
    const PreviewGrid& g = scene.grid;
    std::vector<GLfloat> minor, major;
    // Lines lie at whole multiples of the spacing, whatever the bounds: from -12 to 12 at spacing
    // 5, k runs from -2 to 2, and with majorEvery 2 the lines at -10, 0 and 10 are major. Both
    // spacing and majorEvery must be nonzero, as they divide.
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
    // Counted in vertices, three floats each, and before the major lines are appended to minor;
    // DrawGrid uses the minor count as the first major vertex.
    gl.gridMinorCount = static_cast<GLsizei>(minor.size() / 3);
    gl.gridMajorCount = static_cast<GLsizei>(major.size() / 3);
    minor.insert(minor.end(), major.begin(), major.end());
    gl.gridVertices.Bind(f);
    gl.gridVertices.Allocate(f, minor.data(), minor.size() * sizeof(GLfloat));
    gl.gridVertices.Unbind(f);
    gl.gridFade = 1.5 * std::max(g.maxX - g.minX, g.maxZ - g.minZ);

    // SetSegmentStyles loops up to this count, so it is set first. The -1 passed below matches no
    // segment, which leaves none hovered.
    gl.segmentCount = static_cast<int>(scene.centreLines.size());
    SetSegmentStyles(gl, scene.tunnel, -1);
}

// Rebuilds the whole style buffer, four bytes per segment in segment order. A segment beyond the
// end of tunnel counts as not tunnelled.
void SetSegmentStyles(RendererGl& gl, const std::vector<bool>& tunnel, int hovered) {
    std::vector<std::uint8_t> styles;
    styles.reserve(4 * static_cast<std::size_t>(std::max(gl.segmentCount, 1)));
    for (int s = 0; s < gl.segmentCount; ++s) {
        const bool tunnelled = static_cast<std::size_t>(s) < tunnel.size() && tunnel[static_cast<std::size_t>(s)];
        const SegmentLineStyle style = SegmentLineStyleFor(s, tunnelled, s == hovered);
        // The width shares the texel with the colour, as a fraction of 16: width 7 is stored as
        // 112, and reading it back takes a factor of 16. Wider lines would be cut to 16; the
        // widest style, tunnelled and hovered, is 10.
        const auto width = static_cast<std::uint8_t>(std::lround(std::clamp(style.width / 16.0f, 0.0f, 1.0f) * 255.0f));
        styles.insert(styles.end(), {style.colour.red, style.colour.green, style.colour.blue, width});
    }
    if (styles.empty()) styles.assign(4, 0);  // a buffer texture needs storage
    const GlFunctions& f = gl.f;
    f.glBindBuffer(GL_TEXTURE_BUFFER, gl.styleBuffer);
    f.glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(styles.size()), styles.data(), GL_STATIC_DRAW);
    f.glBindTexture(GL_TEXTURE_BUFFER, gl.styleTexture);
    f.glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8, gl.styleBuffer);
    f.glBindTexture(GL_TEXTURE_BUFFER, 0);
    f.glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

void DrawGrid(RendererGl& gl, const MeshFrame& frame) {
    if (gl.gridMinorCount + gl.gridMajorCount == 0) return;
    const GlFunctions& f = gl.f;
    f.glUseProgram(gl.grid.id);
    f.glUniformMatrix4fv(f.glGetUniformLocation(gl.grid.id, "viewProjection"), 1, GL_FALSE, frame.vp.data());
    SetVector(gl, gl.grid, "eye", frame.camera.pose.eye);
    SetUniform(f, gl.grid, "fadeDistance", static_cast<float>(gl.gridFade));
    f.glBindVertexArray(gl.gridVao);
    SetUniform(f, gl.grid, "lineColour", 0.25f, 0.29f, 0.33f, 0.28f);
    f.glDrawArrays(GL_LINES, 0, gl.gridMinorCount);
    SetUniform(f, gl.grid, "lineColour", 0.2f, 0.24f, 0.28f, 0.55f);
    f.glDrawArrays(GL_LINES, gl.gridMinorCount, gl.gridMajorCount);
}

void DrawTrack(RendererGl& gl, const MeshFrame& frame, const PreviewStyle& style) {
    const GlFunctions& f = gl.f;
    // Faint where something hides them, whole where nothing does. The faint
    // pass marks the pixels it blends in the stencil buffer, so that where
    // a line's pieces overlap a pixel is still blended once.
    const auto twoPasses = [&](const GlProgram& program, const auto& draw) {
        f.glUseProgram(program.id);
        f.glUniformMatrix4fv(f.glGetUniformLocation(program.id, "viewProjection"), 1, GL_FALSE, frame.vp.data());
        f.glEnable(GL_STENCIL_TEST);
        f.glStencilMask(0xFF);
        f.glStencilFunc(GL_EQUAL, 0, 0xFF);
        // Only a fragment that passes both tests raises the stencil, so a visible piece of the
        // line does not block a hidden one at the same pixel.
        f.glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        f.glDepthFunc(GL_GREATER);
        SetUniform(f, program, "opacity", 0.35f);
        draw();
        f.glDisable(GL_STENCIL_TEST);
        f.glDepthFunc(GL_LEQUAL);
        SetUniform(f, program, "opacity", 1.0f);
        draw();
    };
    if (style.showTrack && gl.lineIndexCount > 0) {
        f.glActiveTexture(GL_TEXTURE0);
        f.glBindTexture(GL_TEXTURE_BUFFER, gl.styleTexture);
        // Uniforms go to the program in use, so it is made current before they are set, though
        // twoPasses selects it again.
        f.glUseProgram(gl.line.id);
        SetUniform(f, gl.line, "segmentStyles", GLint{0});
        SetUniform(f, gl.line, "viewportSize", static_cast<float>(frame.drawn.width),
                   static_cast<float>(frame.drawn.height));
        f.glBindVertexArray(gl.lineVao);
        // Each segment as traced, or simplified where a pixel is four times
        // the tolerance or more.
        gl.counts.clear();
        gl.offsets.clear();
        for (const RendererGl::LineRange& range : gl.lineRanges) {
            // Four tolerances are a 1000th of the track's longest side: for 2000 units, the
            // simplified form is used once a pixel covers 2 units or more.
            const bool farView = PixelSizeAt(range.bounds, frame.camera, frame.viewport) >= 4.0 * gl.lineTolerance;
            gl.counts.push_back(farView ? range.farCount : range.fullCount);
            // With an index buffer bound, OpenGL takes the start as a byte offset dressed as a
            // pointer: first index 6 becomes byte 24.
            gl.offsets.push_back(
                reinterpret_cast<const void*>(sizeof(GLuint) * static_cast<std::size_t>(farView ? range.farFirst : range.fullFirst)));
        }
        twoPasses(gl.line, [&] {
            f.glMultiDrawElements(GL_TRIANGLES, gl.counts.data(), GL_UNSIGNED_INT, gl.offsets.data(),
                                  static_cast<GLsizei>(gl.counts.size()));
        });
        f.glBindTexture(GL_TEXTURE_BUFFER, 0);
    }
    if (style.showNodes && gl.nodeCount > 0) {
        // Lets the vertex shader set the size of a dot; without it the fixed glPointSize would
        // apply.
        f.glEnable(GL_PROGRAM_POINT_SIZE);
        f.glUseProgram(gl.node.id);
        SetUniform(f, gl.node, "pointSize", 9.0f);
        f.glBindVertexArray(gl.nodeVao);
        twoPasses(gl.node, [&] { f.glDrawArrays(GL_POINTS, 0, gl.nodeCount); });
        f.glDisable(GL_PROGRAM_POINT_SIZE);
    }
}

}  // namespace render_detail
}  // namespace ostravel
