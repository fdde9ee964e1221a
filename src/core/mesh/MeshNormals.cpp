/*
 * Computes one normal per face corner, so that a vertex can look smooth across some faces and
 * creased across others. Make first finds an area-weighted normal for each face, then numbers the
 * distinct vertex positions, lists the smoothed faces at each one, and sums those that share a
 * smoothing group with the corner's face. Faces in group 0 keep their own flat normal. The working
 * arrays are members that each call sizes again, so one maker can serve many meshes in turn, but
 * not two calls at once.
 */
#include "mesh/MeshNormals.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ostravel {
namespace {

Vector3D Normalised(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length, as well as a zero one, gives the zero vector
    // instead of a division.
    if (!(length > 0.0)) {
        return {};
    }
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

std::size_t HashOf(const ExactPoint& p) { return ExactPointHash{}(p); }

}  // namespace

std::vector<Vector3D> ComputeCornerNormals(const MeshObject& object) {
    // The faces as the open object holds them; a negative 16-bit index names
    // no vertex.
    std::vector<OpenFace> faces(object.faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const MeshFace& face = object.faces[f];
        // A face without a stored smoothing group gets 0 and is therefore shaded flat.
        faces[f] = {face.a, face.b, face.c, f < object.smoothingGroups.size() ? object.smoothingGroups[f] : 0u};
    }
    std::vector<Vector3D> normals;
    CornerNormalMaker().Make(object.vertices, faces, normals);
    return normals;
}

// Gives vertices at equal positions the same number, counting up from 0 in order of first
// appearance, and returns how many there are. Smoothing thus crosses vertices that were kept
// apart, for instance because their mapping differs.
std::uint32_t CornerNormalMaker::NumberPositions(std::span<const Vector3D> vertices) {
    // The size is a power of two so that the mask can replace a modulo, and at least twice the
    // vertex count, so a free slot always ends the probing: 9 vertices need 18 and get 32.
    std::size_t size = 16;
    while (size < 2 * vertices.size()) size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    position_.resize(vertices.size());
    positionKeys_.clear();
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const ExactPoint key = ExactPointOf(vertices[v].x, vertices[v].y, vertices[v].z);
        std::size_t s = HashOf(key) & mask;
        for (;;) {
            const std::uint32_t taken = slots_[s];
            if (taken == 0) {
                positionKeys_.push_back(key);
                // Slots hold the position number plus one, as 0 marks a free slot.
                slots_[s] = static_cast<std::uint32_t>(positionKeys_.size());
                position_[v] = static_cast<std::uint32_t>(positionKeys_.size() - 1);
                break;
            }
            if (positionKeys_[taken - 1] == key) {
                position_[v] = taken - 1;
                break;
            }
            s = (s + 1) & mask;
        }
    }
    return static_cast<std::uint32_t>(positionKeys_.size());
}

void CornerNormalMaker::Make(std::span<const Vector3D> vertices, std::span<const OpenFace> faces,
                             std::vector<Vector3D>& normals) {
    const std::size_t faceCount = faces.size();
    const auto nv = static_cast<std::uint32_t>(vertices.size());
    // Corner k of face f is written to normals[3 * f + k], including for faces that name a missing
    // vertex, so the output stays aligned with the face list.
    normals.resize(faceCount * 3);
    faceNormals_.resize(faceCount);
    valid_.resize(faceCount);
    bool smoothed = false;
    for (std::size_t f = 0; f < faceCount; ++f) {
        const OpenFace& face = faces[f];
        // A negative index becomes a large unsigned one.
        const bool valid = static_cast<std::uint32_t>(face.a) < nv && static_cast<std::uint32_t>(face.b) < nv &&
                           static_cast<std::uint32_t>(face.c) < nv;
        valid_[f] = valid;
        if (!valid) {
            // A zero sum makes flat() write zero normals for this face.
            faceNormals_[f] = {};
            continue;
        }
        const Vector3D& a = vertices[static_cast<std::size_t>(face.a)];
        const Vector3D& b = vertices[static_cast<std::size_t>(face.b)];
        const Vector3D& c = vertices[static_cast<std::size_t>(face.c)];
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
        const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
        // Twice the face's area times its unit normal: larger faces weigh more.
        faceNormals_[f] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        smoothed |= face.smoothingGroup != 0;
    }
    const auto flat = [&](std::size_t f) {
        const Sum& s = faceNormals_[f];
        const Vector3D n = Normalised(s.x, s.y, s.z);
        normals[3 * f] = normals[3 * f + 1] = normals[3 * f + 2] = n;
    };
    // Without a valid smoothed face, the position numbering and face lists are not needed.
    if (!smoothed) {
        for (std::size_t f = 0; f < faceCount; ++f) flat(f);
        return;
    }
    // The validity test also guards the lookups in position_, which do no range check of their
    // own.
    const auto smooth = [&](std::size_t f) { return valid_[f] && faces[f].smoothingGroup != 0; };

    // The smoothed faces at each distinct position, in face order, each once.
    const std::uint32_t positions = NumberPositions(vertices);
    listStart_.assign(positions + 1, 0);
    // Visits each distinct position of a face once; a face with two corners at one place would
    // otherwise be summed there twice.
    const auto eachPosition = [&](const OpenFace& face, auto&& visit) {
        const std::uint32_t pa = position_[static_cast<std::size_t>(face.a)];
        const std::uint32_t pb = position_[static_cast<std::size_t>(face.b)];
        const std::uint32_t pc = position_[static_cast<std::size_t>(face.c)];
        visit(pa);
        if (pb != pa) visit(pb);
        if (pc != pa && pc != pb) visit(pc);
    };
    for (std::size_t f = 0; f < faceCount; ++f) {
        // Counting position p at index p + 1 lets the running sum below turn counts into starts:
        // counts 2, 0, 3 become 0, 2, 2, 5.
        if (smooth(f)) eachPosition(faces[f], [&](std::uint32_t p) { ++listStart_[p + 1]; });
    }
    for (std::uint32_t p = 0; p < positions; ++p) listStart_[p + 1] += listStart_[p];
    faceList_.resize(listStart_[positions]);
    // listStart_[p] serves as the fill cursor of position p, and ends as the
    // start of position p + 1: the lists are then read from the one before.
    for (std::size_t f = 0; f < faceCount; ++f) {
        // In that example the filling leaves 2, 2, 5, 5, so position 2 is read from listStart_[1]
        // = 2 up to listStart_[2] = 5.
        if (smooth(f))
            eachPosition(faces[f], [&](std::uint32_t p) { faceList_[listStart_[p]++] = static_cast<std::uint32_t>(f); });
    }
    // A corner's normal depends only on its position and its face's group:
    // the last one summed at each position is kept for the next face there.
    cachedGroup_.assign(positions, 0);
    cachedNormal_.resize(positions);
    for (std::size_t f = 0; f < faceCount; ++f) {
        if (!smooth(f)) {
            flat(f);
            continue;
        }
        const OpenFace& face = faces[f];
        const std::uint32_t group = face.smoothingGroup;
        const std::int32_t corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t p = position_[static_cast<std::size_t>(corners[k])];
            // The cache starts at group 0, which no smoothed face has, so the first visit to a
            // position computes its sum.
            if (cachedGroup_[p] != group) {
                double x = 0.0, y = 0.0, z = 0.0;
                for (std::uint32_t i = p == 0 ? 0 : listStart_[p - 1]; i < listStart_[p]; ++i) {
                    const std::uint32_t other = faceList_[i];
                    // Groups are bit masks and one common bit is enough: a face in group 3 blends
                    // with faces in 1 and 2, though those two do not blend with each other. The
                    // corner's own face is in the list too and passes this test.
                    if ((faces[other].smoothingGroup & group) != 0) {
                        x += faceNormals_[other].x;
                        y += faceNormals_[other].y;
                        z += faceNormals_[other].z;
                    }
                }
                cachedGroup_[p] = group;
                cachedNormal_[p] = Normalised(x, y, z);
            }
            normals[3 * f + static_cast<std::size_t>(k)] = cachedNormal_[p];
        }
    }
}

}  // namespace ostravel
