/*
 * Turns a tunnel mesh and the track's sampled paths into what a preview shows: pictures, surfaces
 * with split vertices, boxes, centre lines, the ride, nodes and a ground grid. Both public makers
 * end in MakeScene, one with a finished mesh, the other with materials alone, whose pieces are
 * described by the far detail. The order there matters: textures come before the surfaces that
 * test for them, and all boxes before the grid laid under them. Surfaces of large meshes may be
 * left out, and SurfaceFor makes one by the same rules. Ray casting works on the mesh and its
 * boxes, not on the surfaces.
 */
#include "preview/PreviewScene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>

#include "fileio/FilePath.h"
#include "mesh/MeshNormals.h"
#include "preview/OnCores.h"
#include "preview/PreviewDetail.h"

namespace ostravel {
namespace {

// The position is the last column of the sample's transform.
Vector3D PointOf(const PathSample& s) { return {s.transform(0, 3), s.transform(1, 3), s.transform(2, 3)}; }

// A grid spacing of 1, 2 or 5 times a power of ten that puts about 30 lines
// across the larger side of the track.
PreviewGrid GridUnder(const PreviewBounds& track, double height) {
    PreviewGrid grid;
    grid.y = height;
    // With nothing to measure, a square of 20 by 20 units around the origin is used, with the
    // grid's default spacing.
    if (track.Empty()) {
        grid.minX = grid.minZ = -10.0;
        grid.maxX = grid.maxZ = 10.0;
        return grid;
    }
    // The extent is at least 1, so a single point or a purely vertical track still gives the
    // logarithm below a positive number.
    const double extent = std::max({track.max.x - track.min.x, track.max.z - track.min.z, 1.0});
    const double rough = extent / 30.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The ratio lies between 1 and 10 and is rounded to 1, 2 or 5. An extent of 600 gives a rough
    // spacing of 20, a power of 10 and a ratio of 2, so the spacing is 20; an extent of 1200 gives
    // a ratio of 4 and a spacing of 50.
    const double base = rough / power < 1.5 ? 1.0 : rough / power < 3.5 ? 2.0 : 5.0;
    grid.spacing = base * power;
    // Major lines thus fall on 5 or 10 times the power of ten: 5 lines of 20 make 100, and so do 2
    // lines of 50.
    grid.majorEvery = base == 5.0 ? 2 : 5;
    // A margin of a tenth of the track around it, out to whole major lines.
    const double major = grid.spacing * grid.majorEvery;
    const double margin = std::max(extent * 0.1, 2.0 * grid.spacing);
    // Rounding outwards to multiples of the major spacing makes the border a major line. With a
    // minimum of -130, a margin of 60 and major lines every 100, -190 becomes -200.
    grid.minX = std::floor((track.min.x - margin) / major) * major;
    grid.maxX = std::ceil((track.max.x + margin) / major) * major;
    grid.minZ = std::floor((track.min.z - margin) / major) * major;
    grid.maxZ = std::ceil((track.max.z + margin) / major) * major;
    return grid;
}

// The slab test: whether the ray meets the box before `limit`.
bool RayMeetsBox(const PreviewBounds& box, Vec3d origin, Vec3d direction, double limit) {
    // The range starts at 0, so a box wholly behind the origin is missed, and ends at the limit.
    // Both are measured in lengths of the direction, which need not be 1.
    double near = 0.0, far = limit;
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    const double lo[3] = {box.min.x, box.min.y, box.min.z};
    const double hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of planes never crosses them: it is either between them all
        // along or misses the box. Dividing by the zero would give infinities or not a number.
        if (d[i] == 0.0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        double t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        // A ray running towards smaller coordinates meets the upper plane first, so the two
        // crossings are put in order.
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return false;
    }
    return true;
}

// The file a texture map names: the first of the build's texture files
// with its file name, else the name itself.
std::string TextureFileOf(const std::string& textureMap, const std::vector<std::string>& texturePaths) {
    // Only the file names are compared, so a map and a path in different folders still match.
    const std::string name = LastPathComponent(textureMap);
    for (const std::string& path : texturePaths) {
        if (!path.empty() && LastPathComponent(path) == name) return path;
    }
    return textureMap;
}

// The box of a list of points, in one pass over their floats: the same box
// as including them one by one (min and max are exact, and a coordinate
// that is not a number is passed over in both).
PreviewBounds BoundsOf(const std::vector<Vector3D>& points) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float lo[3] = {kInfinity, kInfinity, kInfinity}, hi[3] = {-kInfinity, -kInfinity, -kInfinity};
    for (const Vector3D& p : points) {
        // The order of the arguments matters: std::min and std::max return the first one when the
        // comparison fails, so a coordinate that is not a number leaves the bound as it was.
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
        lo[2] = std::min(lo[2], p.z), hi[2] = std::max(hi[2], p.z);
    }
    PreviewBounds box;
    // Without points, or with an axis that has no valid coordinate, the lower bound stays above
    // the upper one and the box is returned as constructed.
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return box;
    box.min = {lo[0], lo[1], lo[2]};
    box.max = {hi[0], hi[1], hi[2]};
    return box;
}

// Comparing bits lets a normal that is not a number match itself, which == would not, so it does
// not get a new vertex at each corner. In turn 0.0 and -0.0 count as different.
bool SameBits(const Vector3D& a, const Vector3D& b) { return std::memcmp(&a, &b, sizeof(Vector3D)) == 0; }

bool HasSmoothing(const MeshObject& object) {
    return std::any_of(object.smoothingGroups.begin(), object.smoothingGroups.end(),
                       [](std::uint32_t group) { return group != 0; });
}

}  // namespace

// Splits vertices so that each carries one normal: corners share a vertex when both their source
// vertex and their normal agree. Without smoothing all normals are zero, and each used vertex is
// made once.
PreviewSurface MakePreviewSurface(const MeshObject& object, bool mapped) {
    PreviewSurface surface;
    const bool smooth = HasSmoothing(object);
    const std::vector<Vector3D> cornerNormals = smooth ? ComputeCornerNormals(object) : std::vector<Vector3D>{};
    // Mapping is used only when there is a coordinate for every vertex, since mapCoords is read
    // below with the vertex's index.
    mapped = mapped && object.mapCoords.size() >= object.vertices.size();
    surface.mapped = mapped;

    // The vertices made for each vertex of the object, chained: one per
    // distinct normal among its corners.
    std::vector<std::int32_t> first(object.vertices.size(), -1);
    std::vector<std::int32_t> next;
    surface.faces.reserve(object.faces.size());
    for (std::size_t f = 0; f < object.faces.size(); ++f) {
        const MeshFace& face = object.faces[f];
        const std::int16_t corners[3] = {face.a, face.b, face.c};
        Vec3d faceNormal{};
        if (smooth) {
            const Vec3d a = ToVec3d(object.vertices[static_cast<std::size_t>(face.a)]);
            // The cross product is left unnormalised because only the sign of its dot product with
            // the corner normal is needed.
            faceNormal = Cross(ToVec3d(object.vertices[static_cast<std::size_t>(face.b)]) - a,
                               ToVec3d(object.vertices[static_cast<std::size_t>(face.c)]) - a);
        }
        std::int16_t made[3];
        for (int k = 0; k < 3; ++k) {
            const auto source = static_cast<std::size_t>(corners[k]);
            Vector3D normal{};
            // Faces in group 0, or beyond the end of the group list, keep a zero normal even in an
            // object that is smooth elsewhere.
            if (smooth && f < object.smoothingGroups.size() && object.smoothingGroups[f] != 0) {
                normal = cornerNormals[3 * f + static_cast<std::size_t>(k)];
                // A corner normal that does not point to the face's front side is replaced by
                // zero. The negated test also catches values that are not a number and faces
                // without area.
                if (!(Dot(ToVec3d(normal), faceNormal) > 0.0)) normal = Vector3D{};
            }
            std::int32_t at = first[source];
            while (at >= 0 && !SameBits(surface.normals[static_cast<std::size_t>(at)], normal))
                at = next[static_cast<std::size_t>(at)];
            if (at < 0) {
                // The new index is the current size of positions, so positions, normals, mapCoords
                // and next must each grow by one here. The old head goes into next before first is
                // overwritten, or the chain would be lost.
                at = static_cast<std::int32_t>(surface.positions.size());
                surface.positions.push_back(object.vertices[source]);
                surface.normals.push_back(normal);
                surface.mapCoords.push_back(mapped ? object.mapCoords[source] : MapCoord{});
                next.push_back(first[source]);
                first[source] = at;
            }
            // An object has at most 10 000 faces: its corners fit 16 bits.
            made[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(at));
        }
        surface.faces.push_back({made[0], made[1], made[2]});
    }
    return surface;
}

void PreviewBounds::Include(Vec3d p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void PreviewBounds::Include(const PreviewBounds& other) {
    // An empty box has no corners that could count as points.
    if (other.Empty()) return;
    Include(other.min);
    Include(other.max);
}

namespace {

// The scene of a mesh, or with swept of a build's materials alone (see
// MakeSweptPreviewScene).
PreviewScene MakeScene(MeshScene mesh, const std::vector<SegmentPath>& segmentPaths, const TrackModel& model,
                       const std::vector<std::string>& texturePaths, const PictureReader& readPicture,
                       const PreviewSweepSource* source, bool swept) {
    PreviewScene scene;
    scene.mesh = std::move(mesh);
    scene.mesh.openMesh = OpenMesh{};  // only finished objects are drawn; its weld index is large
    for (const MeshMaterial& material : scene.mesh.materials) {
        // Materials that name one file share its picture.
        std::shared_ptr<const PreviewPicture> texture;
        // A reader need not be given; all textures are then null and objects count as untextured.
        if (!material.textureMap.empty() && readPicture) {
            const std::size_t m = scene.textures.size();
            // Here m is also the current material's index, as one texture has been pushed for each
            // material before it.
            for (std::size_t other = 0; other < m; ++other) {
                if (scene.mesh.materials[other].textureMap == material.textureMap) texture = scene.textures[other];
            }
            if (!texture) texture = readPicture(TextureFileOf(material.textureMap, texturePaths));
            // An empty picture is treated like none, so that a texture that is not null can be
            // relied on to hold an image.
            if (texture && texture->Empty()) texture.reset();
        }
        // Pushed even when null: textures is indexed by material.
        scene.textures.push_back(texture);
    }
    // The objects' boxes, and their surfaces, are independent of each
    // other: they are made on every core.
    const std::size_t objects = scene.mesh.objects.size();
    // Sized before the parallel loop, so that each task writes to its own slot and no lock is
    // needed.
    scene.objectBounds.resize(objects);
    ForEachOnCores(objects, [&](std::size_t i) { scene.objectBounds[i] = BoundsOf(scene.mesh.objects[i].vertices); });
    std::int64_t triangles = 0;
    for (std::size_t i = 0; i < objects; ++i) {
        // The joint box and the triangle count are shared, so they are gathered in a plain loop
        // after the parallel one.
        scene.meshBounds.Include(scene.objectBounds[i]);
        triangles += static_cast<std::int64_t>(scene.mesh.objects[i].faces.size());
    }
    // Without a source, or when MakeFarDetail returns nullptr, the scene has no far detail and no
    // piece boxes.
    if (source) {
        std::shared_ptr<PreviewFarDetail> detail = MakeFarDetail(*source, model, segmentPaths);
        if (detail) {
            detail->sweepsFullDetail = swept;
            scene.farDetail = std::move(detail);
        }
    }
    if (scene.farDetail && swept) {
        // The boxes of the pieces from the points their rings place.
        scene.pieceBounds.resize(scene.farDetail->pieces.size());
        ForEachOnCores(scene.pieceBounds.size(),
                       [&](std::size_t p) { scene.pieceBounds[p] = SweptPieceBounds(*scene.farDetail, p); });
        // A swept scene starts with materials and no objects, so its mesh bounds have to come from
        // the pieces.
        for (const PreviewBounds& box : scene.pieceBounds) scene.meshBounds.Include(box);
    } else if (scene.farDetail) {
        for (const SweepPiece& piece : scene.farDetail->pieces) {
            PreviewBounds box;
            // Each piece owns a run of consecutive objects. Indices outside the mesh are skipped,
            // and a piece without objects gets an empty box.
            for (std::int64_t o = piece.firstObject; o < piece.firstObject + piece.objects; ++o)
                if (static_cast<std::size_t>(o) < objects) box.Include(scene.objectBounds[static_cast<std::size_t>(o)]);
            scene.pieceBounds.push_back(box);
        }
    }
    scene.surfaces.resize(objects);
    // Surfaces are put off only when there is far detail and the triangles exceed the limit; a
    // scene without it always gets them here.
    scene.surfacesMade = !(scene.farDetail && triangles > kEagerSurfaceTriangles);
    if (scene.surfacesMade) {
        ForEachOnCores(objects, [&](std::size_t i) {
            const MeshObject& object = scene.mesh.objects[i];
            // The tasks only read the textures, which are complete by now, and write to separate
            // slots. An object drawn without a surface keeps an empty one, so the indices still
            // match the mesh.
            if (DrawnWithSurface(scene, object)) scene.surfaces[i] = SurfaceFor(scene, object);
        });
    }

    const std::size_t segments = segmentPaths.size();
    scene.centreLines.resize(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        std::vector<Vector3D>& line = scene.centreLines[i];
        for (const PathSample& s : segmentPaths[i].samples) line.push_back(PointOf(s));
        const SegmentPath& next = segmentPaths[i + 1 < segments ? i + 1 : 0];
        // Each line runs on to the next segment's first sample, and the last segment's to the
        // first one's, so no gap shows at the joints.
        if (!next.samples.empty()) line.push_back(PointOf(next.samples[0]));
        for (const Vector3D& p : line) scene.trackBounds.Include(ToVec3d(p));
    }
    scene.ride = RidePath(segmentPaths);

    // A negative count becomes 0, and one larger than the list is cut to its size.
    const std::int32_t nodeCount = std::min<std::int32_t>(std::max(model.nodeCount, 0),
                                                          static_cast<std::int32_t>(model.nodes.size()));
    for (std::int32_t i = 0; i < nodeCount; ++i) {
        scene.nodes.push_back(model.nodes[static_cast<std::size_t>(i)].position);
        scene.trackBounds.Include(ToVec3d(scene.nodes.back()));
    }
    const std::int32_t segmentCount = SegmentsOf(model);
    for (std::int32_t i = 0; i < segmentCount; ++i)
        scene.tunnel.push_back(model.segments[static_cast<std::size_t>(i)].tunnel);

    // The grid lies under the lowest point of the track and of its tunnel.
    const PreviewBounds all = SceneBounds(scene);
    // This has to follow everything that widens the track or mesh bounds. With both empty the grid
    // lies at height 0.
    scene.grid = GridUnder(all, all.Empty() ? 0.0 : all.min.y);
    return scene;
}

}  // namespace

PreviewScene MakePreviewScene(MeshScene mesh, const std::vector<SegmentPath>& segmentPaths, const TrackModel& model,
                              const std::vector<std::string>& texturePaths, const PictureReader& readPicture,
                              const PreviewSweepSource* source) {
    return MakeScene(std::move(mesh), segmentPaths, model, texturePaths, readPicture, source, false);
}

PreviewScene MakeSweptPreviewScene(const PreviewSweepSource& source, const TrackModel& model,
                                   const std::vector<SegmentPath>& segmentPaths,
                                   const std::vector<std::string>& texturePaths, const PictureReader& readPicture) {
    MeshScene materials;
    std::int16_t outer = 0, inner = 0;
    // Fills in the materials only. As no object is made here, the two material indices it hands
    // back are not passed on.
    StartTunnelScene(materials, source.settings, outer, inner);
    return MakeScene(std::move(materials), segmentPaths, model, texturePaths, readPicture, &source, true);
}

namespace {

bool Textured(const PreviewScene& scene, const MeshObject& object) {
    // A negative index becomes a huge unsigned value and fails the range test, so such an object
    // counts as untextured.
    const auto material = static_cast<std::size_t>(object.materialIndex);
    return object.hasMapping && material < scene.textures.size() && scene.textures[material] != nullptr;
}

}  // namespace

// Either reason is enough: a texture needs the surface's map coordinates, smoothing its normals.
bool DrawnWithSurface(const PreviewScene& scene, const MeshObject& object) {
    return Textured(scene, object) || HasSmoothing(object);
}

PreviewSurface SurfaceFor(const PreviewScene& scene, const MeshObject& object) {
    // Mapping is asked for by the same test that DrawnWithSurface uses, so a surface made later
    // equals one made by MakeScene.
    return MakePreviewSurface(object, Textured(scene, object));
}

PreviewBounds SceneBounds(const PreviewScene& scene) {
    // The grid is left out because MakeScene derives it from this very box.
    PreviewBounds all = scene.trackBounds;
    all.Include(scene.meshBounds);
    return all;
}

PreviewBounds DrawnBounds(const PreviewScene& scene) {
    PreviewBounds all = SceneBounds(scene);
    // The grid is flat, so two opposite corners at its height cover it all.
    all.Include(Vec3d{scene.grid.minX, scene.grid.y, scene.grid.minZ});
    all.Include(Vec3d{scene.grid.maxX, scene.grid.y, scene.grid.maxZ});
    return all;
}

// Returns the distance to the nearest front face in lengths of the direction, or nothing when none
// is hit. The object boxes must match the mesh's objects one to one.
std::optional<double> RaycastMesh(const PreviewScene& scene, Vec3d origin, Vec3d direction) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t o = 0; o < scene.mesh.objects.size(); ++o) {
        // The best hit so far is the limit, so once something near is found, boxes that begin
        // farther away are skipped without testing their faces.
        if (!RayMeetsBox(scene.objectBounds[o], origin, direction, best)) continue;
        const MeshObject& object = scene.mesh.objects[o];
        const auto vertex = [&](std::int16_t i) { return ToVec3d(object.vertices[static_cast<std::size_t>(i)]); };
        for (const MeshFace& f : object.faces) {
            // Moller-Trumbore, front faces (counter-clockwise seen from the
            // ray's origin) only.
            const Vec3d a = vertex(f.a), e1 = vertex(f.b) - a, e2 = vertex(f.c) - a;
            const Vec3d p = Cross(direction, e2);
            const double det = Dot(e1, p);
            // The determinant is negative for a back face and near zero for a ray along the
            // triangle's plane; both are dropped before the divisions. Its size grows with the
            // triangle and the direction's length.
            if (det <= 1e-12) continue;
            const Vec3d s = origin - a;
            const double u = Dot(s, p) / det;
            if (u < 0.0 || u > 1.0) continue;
            const Vec3d q = Cross(s, e1);
            const double v = Dot(direction, q) / det;
            if (v < 0.0 || u + v > 1.0) continue;
            // For a triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) and a ray from (0.25, 0.25, 2) along
            // (0, 0, -1), det is 1, u and v are 0.25 and t is 2.
            const double t = Dot(e2, q) / det;
            // Hits at or behind the origin do not count, and of two equally near ones the first
            // stays.
            if (t > 0.0 && t < best) best = t;
        }
    }
    if (best == std::numeric_limits<double>::infinity()) return std::nullopt;
    return best;
}

}  // namespace ostravel
