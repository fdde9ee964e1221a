#include "exportscene/SceneExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "export3ds/Write3DS.h"
#include "exportscene/detail/ExportMesh.h"
#include "exportscene/detail/TexturePictures.h"
#include "exportscene/detail/Writers.h"
#include "fileio/AtomicFile.h"
#include "fileio/FilePath.h"
#include "fileio/InputFile.h"
#include "fileio/WholeFile.h"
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
Status EncodeGltf(const MeshScene&, bool, const std::map<std::string, std::string>&, std::vector<std::uint8_t>& out) {
    out.clear();
    return Status::Failure("this build cannot write glTF files: it was made without tinygltf");
}

bool IsPngOrJpeg(std::span<const std::uint8_t>) { return true; }

Status EncodeAsPng(std::span<const std::uint8_t>, std::vector<std::uint8_t>& png) {
    png.clear();
    return Status::Failure("this build cannot convert pictures");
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

namespace {

// The largest texture read to be converted.
constexpr std::uint64_t kLargestTextureFile = std::uint64_t{1} << 28;

// The texture file that stands for the texture map name: the first of
// textures whose file name it is, else the file of that name beside path.
std::string TextureSource(const std::string& path, const std::string& name, const TexturePaths& textures) {
    for (const std::string& t : textures) {
        if (!t.empty() && LastPathComponent(t) == name) return t;
    }
    return path.substr(0, path.size() - LastPathComponent(path).size()) + name;
}

// Whether the texture file must be converted for glTF: it can be read, and
// it does not start as a PNG or a JPEG.
bool NeedsConversion(const std::string& texture) {
    InputFile file;
    std::vector<std::uint8_t> start;
    if (!file.Open(texture) || !file.ReadStart(start, exportscene_detail::kPictureSignatureBytes)) return false;
    return !exportscene_detail::IsPngOrJpeg(start);
}

}  // namespace

std::string ConvertedTexturePath(const std::string& path, const std::string& textureName) {
    const std::string name = LastPathComponent(path);
    return path.substr(0, path.size() - name.size()) + name + "." + textureName + ".png";
}

std::vector<std::string> FilesOfSceneFile(const std::string& path, SceneFormat format, const TexturePaths& textures) {
    if (format == SceneFormat::Obj) return {WithExtension(path, ".mtl"), path};
    std::vector<std::string> files;
    if (CanWriteSceneFormat(format)) {
        std::set<std::string> named;
        for (const std::string& texture : textures) {
            if (texture.empty()) continue;
            const std::string name = LastPathComponent(texture);
            if (name.empty() || name == "." || name == "..") continue;  // names no file: the build refuses it
            if (named.insert(name).second && NeedsConversion(texture)) files.push_back(ConvertedTexturePath(path, name));
        }
    }
    files.push_back(path);
    return files;
}

Status EncodeSceneFiles(const std::string& path, SceneFormat format, const MeshScene& scene,
                        const TexturePaths& textures, std::vector<SceneFileImage>& files) {
    files.clear();
    if (!CanWriteSceneFormat(format)) {
        return Status::Failure(std::string("this build cannot write ") + SceneFormatName(format) +
                               " files: it was made without tinygltf");
    }
    if (format == SceneFormat::Obj) {
        const std::vector<std::string> names = FilesOfSceneFile(path, format);
        files.resize(2);
        files[0].path = names[0];
        files[1].path = names[1];
        exportscene_detail::EncodeObj(scene, LastPathComponent(names[0]), files[1].bytes, files[0].bytes);
        return Status::Ok();
    }
    // Each texture map once, in the order of the materials: a picture that
    // glTF cannot carry is converted, one that cannot be read is named as
    // it is.
    std::map<std::string, std::string> pictures;
    for (const MeshMaterial& material : scene.materials) {
        const std::string name = exportscene_detail::TextureMapOf(material);
        if (name.empty() || pictures.count(name) != 0) continue;
        pictures[name] = name;
        // Only a file name is looked for and converted beside the file; a
        // name with a folder in it stays as it is.
        if (LastPathComponent(name) != name || name == "." || name == "..") continue;
        const std::string source = TextureSource(path, name, textures);
        if (!NeedsConversion(source)) continue;
        std::vector<std::uint8_t> picture;
        if (Status read = ReadWholeFile(picture, source, kLargestTextureFile); !read) {
            files.clear();
            return Status::Failure("the texture \"" + source + "\" cannot be read: " + read.reason);
        }
        SceneFileImage png;
        png.path = ConvertedTexturePath(path, name);
        if (Status converted = exportscene_detail::EncodeAsPng(picture, png.bytes); !converted) {
            files.clear();
            return Status::Failure("the texture \"" + source +
                                   "\" is neither PNG nor JPEG, the pictures glTF carries, and cannot be converted: " +
                                   converted.reason);
        }
        pictures[name] = LastPathComponent(png.path);
        files.push_back(std::move(png));
    }
    SceneFileImage gltf;
    gltf.path = path;
    if (Status encoded =
            exportscene_detail::EncodeGltf(scene, format == SceneFormat::GltfBinary, pictures, gltf.bytes);
        !encoded) {
        files.clear();
        return encoded;
    }
    files.push_back(std::move(gltf));
    return Status::Ok();
}

Status EncodeSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                       std::vector<std::vector<std::uint8_t>>& files) {
    files.clear();
    std::vector<SceneFileImage> images;
    const Status encoded = EncodeSceneFiles(path, format, scene, {}, images);
    for (SceneFileImage& image : images) files.push_back(std::move(image.bytes));
    return encoded;
}

Status WriteSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene, FileFaults* faults) {
    return WriteSceneFile(path, format, scene, TexturePaths{}, faults);
}

Status WriteSceneFile(const std::string& path, SceneFormat format, const MeshScene& scene,
                      const TexturePaths& textures, FileFaults* faults) {
    std::vector<SceneFileImage> files;
    if (Status encoded = EncodeSceneFiles(path, format, scene, textures, files); !encoded) {
        return Status::Failure("cannot write \"" + path + "\": " + encoded.reason);
    }
    for (const SceneFileImage& file : files) {
        if (Status written = WriteFileAtomically(file.path, file.bytes, faults); !written) return written;
    }
    return Status::Ok();
}

}  // namespace ostravel
