// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's shader programs: their sources and their building.

#include "render/detail/RendererGl.h"

#include <string>

namespace ostravel::render_detail {
namespace {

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
// Transparent walls are drawn twice, the second time onto the depths of the
// first: the same positions must give the same depths.
invariant gl_Position;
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
uniform vec4 tile;        // where the drawn part lies in the picture: ndc = tile.xy * p + tile.zw
uniform vec3 zenith;
uniform vec3 horizon;
uniform vec3 ground;
out vec4 fragColour;
void main() {
    vec2 at = tile.xy * ndc + tile.zw;
    vec3 dir = normalize(forward + right * (at.x * halfExtent.x) + up * (at.y * halfExtent.y));
    vec3 c = dir.y >= 0.0 ? mix(horizon, zenith, pow(dir.y, 0.6)) : mix(horizon, ground, pow(-dir.y, 0.35));
    fragColour = vec4(c, 1.0);
}
)";

}  // namespace

Status BuildPrograms(RendererGl& gl) {
    struct ProgramSource {
        GlProgram& program;
        const char* vertex;
        const char* fragment;
        const char* name;
    } programs[] = {{gl.mesh, kMeshVertex, kMeshFragment, "mesh"},
                    {gl.line, kLineVertex, kLineFragment, "line"},
                    {gl.node, kNodeVertex, kNodeFragment, "node"},
                    {gl.grid, kPositionVertex, kGridFragment, "grid"},
                    {gl.sky, kSkyVertex, kSkyFragment, "sky"}};
    for (ProgramSource& p : programs) {
        if (Status built = BuildProgram(gl.f, p.program, p.vertex, p.fragment); !built)
            return Status::Failure(std::string("the preview's ") + p.name + " shaders do not build: " + built.reason);
    }
    return Status::Ok();
}

void DeletePrograms(RendererGl& gl) {
    for (GlProgram* p : {&gl.mesh, &gl.line, &gl.node, &gl.grid, &gl.sky}) DeleteProgram(gl.f, *p);
}

}  // namespace ostravel::render_detail
