#include "exportscene/SceneExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "export3ds/Write3DS.h"
#include "exportscene/detail/ExportMesh.h"
#include "exportscene/detail/Writers.h"
#include "fileio/AtomicFile.h"
#include "fileio/FilePath.h"
#include "mesh/MeshNormals.h"

namespace ostravel {

namespace exportscene_detail {

Position StoredPosition(const Vector3D& v) { return {CoordinateIn3DS(v.x), CoordinateIn3DS(v.y), CoordinateIn3DS(v.z)}; }

std::vector<Position> UnitCornerNormals(const MeshObject& object) {
    const std::vector<Vector3D> corners = ComputeCornerNormals(object);
    std::vector<Position> normals;
    normals.reserve(corners.size());
    for (const Vector3D& n : corners) {
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
            normals.push_back({0.0f, 1.0f, 0.0f});
        } else {
            normals.push_back({n.x, n.y, n.z});
        }
    }
    return normals;
}

CornerMesh CornersOf(const MeshObject& object) {
    CornerMesh mesh;
    const std::vector<Position> normals = UnitCornerNormals(object);
    const bool mapped = object.hasMapping && object.mapCoords.size() == object.vertices.size();
    // The corners made so far of each vertex, as a chain through `next`: a
    // vertex has as many as it has distinct normals, a handful at most.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::vector<std::uint32_t> first(object.vertices.size(), kNone);
    std::vector<std::uint32_t> next;
    next.reserve(object.faces.size() * 3);
    mesh.positions.reserve(object.faces.size() * 3);
    mesh.normals.reserve(object.faces.size() * 3);
    mesh.indices.reserve(object.faces.size() * 3);
    const auto same = [](const Position& a, const Position& b) {
        return std::memcmp(&a, &b, sizeof(Position)) == 0;  // bit for bit
    };
    for (std::size_t f = 0; f < object.faces.size(); ++f) {
        const MeshFace& face = object.faces[f];
        const std::int16_t corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            const auto vertex = static_cast<std::size_t>(static_cast<std::uint16_t>(corners[k]));
            const Position& n = normals[3 * f + static_cast<std::size_t>(k)];
            if (vertex >= object.vertices.size()) {
                // No such vertex: a corner of its own at the origin.
                mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
                mesh.positions.push_back({});
                mesh.normals.push_back(n);
                if (mapped) mesh.mapCoords.push_back({});
                next.push_back(kNone);
                continue;
            }
            std::uint32_t at = first[vertex];
            while (at != kNone && !same(mesh.normals[at], n)) at = next[at];
            if (at == kNone) {
                at = static_cast<std::uint32_t>(mesh.positions.size());
                mesh.positions.push_back(StoredPosition(object.vertices[vertex]));
                mesh.normals.push_back(n);
                if (mapped) mesh.mapCoords.push_back(object.mapCoords[vertex]);
                next.push_back(first[vertex]);
                first[vertex] = at;
            }
            mesh.indices.push_back(at);
        }
    }
    return mesh;
}

std::size_t FloatChars(float v, char* text, std::size_t size) {
    if (v == 0.0f) {
        text[0] = '0';
        return 1;
    }
    const auto result = std::to_chars(text, text + size, v);
    return static_cast<std::size_t>(result.ptr - text);
}

#ifndef OSTRAVEL_EXPORT_GLTF
Status EncodeGltf(const MeshScene&, bool, std::vector<std::uint8_t>& out) {
    out.clear();
    return Status::Failure("this build cannot write glTF files: it was made without tinygltf");
}
#endif

}  // namespace exportscene_detail

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path with its extension (the part of its file name from the last dot) replaced.
std::string WithExtension(const std::string& path, std::string_view extension) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasDot ? path.substr(0, dot) : path) + std::string(extension);
}

}  // namespace

std::optional<SceneFormat> SceneFormatOf(std::string_view path) {
    const std::string lower = Lower(path);
    const std::string name = LastPathComponent(lower);
    const auto named = [&](std::string_view extension) {
        return name.size() > extension.size() && EndsWith(name, extension);
    };
    if (named(".glb")) return SceneFormat::GltfBinary;
    if (named(".gltf")) return SceneFormat::GltfText;
    if (named(".obj")) return SceneFormat::Obj;
    return std::nullopt;
}

const char* SceneFormatName(SceneFormat format) {
    switch (format) {
        case SceneFormat::GltfBinary:
            return "glb";
        case SceneFormat::GltfText:
            return "gltf";
        case SceneFormat::Obj:
            return "obj";
    }
    return "";
}

bool CanWriteSceneFormat(SceneFormat format) {
    return format == SceneFormat::Obj || exportscene_detail::kCanWriteGltf;
}

std::vector<std::string> FilesOfSceneFile(const std::string& path, SceneFormat format) {
    if (format == SceneFormat::Obj) return {WithExtension(path, ".mtl"), path};
    return {path};
}

Status EncodeSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                       std::vector<std::vector<std::uint8_t>>& files) {
    files.clear();
    if (!CanWriteSceneFormat(format)) {
        return Status::Failure(std::string("this build cannot write ") + SceneFormatName(format) +
                               " files: it was made without tinygltf");
    }
    if (format == SceneFormat::Obj) {
        const std::vector<std::string> names = FilesOfSceneFile(path, format);
        files.resize(2);
        exportscene_detail::EncodeObj(scene, LastPathComponent(names[0]), files[1], files[0]);
        return Status::Ok();
    }
    files.resize(1);
    return exportscene_detail::EncodeGltf(scene, format == SceneFormat::GltfBinary, files[0]);
}

Status WriteSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene, FileFaults* faults) {
    std::vector<std::vector<std::uint8_t>> files;
    if (Status encoded = EncodeSceneFile(path, format, scene, files); !encoded) {
        return Status::Failure("cannot write \"" + path + "\": " + encoded.reason);
    }
    const std::vector<std::string> names = FilesOfSceneFile(path, format);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (Status written = WriteFileAtomically(names[i], files[i], faults); !written) return written;
    }
    return Status::Ok();
}

}  // namespace ostravel
