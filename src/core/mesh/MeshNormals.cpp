#include "mesh/MeshNormals.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "mesh/ExactPoint.h"

namespace ostravel {
namespace {

struct Sum {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vector3D Normalised(const Sum& s) {
    const double length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (!(length > 0.0)) {
        return {};
    }
    return {static_cast<float>(s.x / length), static_cast<float>(s.y / length), static_cast<float>(s.z / length)};
}

}  // namespace

std::vector<Vector3D> ComputeCornerNormals(const MeshObject& object) {
    const std::size_t faceCount = object.faces.size();
    std::vector<Sum> faceNormals(faceCount);
    std::vector<std::uint32_t> groups(faceCount, 0);
    for (std::size_t f = 0; f < faceCount; ++f) {
        const MeshFace& face = object.faces[f];
        const Vector3D& a = object.vertices[static_cast<std::size_t>(face.a)];
        const Vector3D& b = object.vertices[static_cast<std::size_t>(face.b)];
        const Vector3D& c = object.vertices[static_cast<std::size_t>(face.c)];
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
        const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
        // Twice the face's area times its unit normal: larger faces weigh more.
        faceNormals[f] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        if (f < object.smoothingGroups.size()) {
            groups[f] = object.smoothingGroups[f];
        }
    }

    // The faces around each distinct position.
    std::unordered_map<ExactPoint, std::vector<std::uint32_t>, ExactPointHash> facesAt;
    facesAt.reserve(object.vertices.size());
    auto keyOf = [&](std::int16_t index) {
        const Vector3D& p = object.vertices[static_cast<std::size_t>(index)];
        return ExactPointOf(p.x, p.y, p.z);
    };
    for (std::size_t f = 0; f < faceCount; ++f) {
        if (groups[f] == 0) {
            continue;
        }
        const MeshFace& face = object.faces[f];
        for (std::int16_t index : {face.a, face.b, face.c}) {
            std::vector<std::uint32_t>& list = facesAt[keyOf(index)];
            if (list.empty() || list.back() != f) {
                list.push_back(static_cast<std::uint32_t>(f));
            }
        }
    }

    std::vector<Vector3D> normals(faceCount * 3);
    for (std::size_t f = 0; f < faceCount; ++f) {
        const MeshFace& face = object.faces[f];
        const std::int16_t corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            Sum sum;
            if (groups[f] == 0) {
                sum = faceNormals[f];
            } else {
                for (std::uint32_t other : facesAt[keyOf(corners[k])]) {
                    if ((groups[other] & groups[f]) != 0) {
                        sum.x += faceNormals[other].x;
                        sum.y += faceNormals[other].y;
                        sum.z += faceNormals[other].z;
                    }
                }
            }
            normals[f * 3 + static_cast<std::size_t>(k)] = Normalised(sum);
        }
    }
    return normals;
}

}  // namespace ostravel
