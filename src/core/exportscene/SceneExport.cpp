/*
 * Turns a mesh scene into the files of an OBJ, glTF or GLB export, picked by the path's extension,
 * and puts them on disk. Control runs from the write call to an encoder for the whole set of
 * files, which builds each one in memory, and then to a loop of atomic writes. Both formats feed
 * the objects one at a time through a single reused encoder: OBJ carries running index counts from
 * object to object, glTF a growing binary buffer and a list of object heads from which the JSON is
 * made last. Textures that glTF cannot carry become PNG files beside the scene file.
 */
#include "exportscene/SceneExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "export3ds/Write3DS.h"
#include "exportscene/SceneStream.h"
#include "exportscene/detail/ExportMesh.h"
#include "exportscene/detail/TexturePictures.h"
#include "exportscene/detail/Writers.h"
#include "fileio/AtomicFile.h"
#include "fileio/FilePath.h"
#include "fileio/InputFile.h"
#include "fileio/WholeFile.h"

namespace ostravel {

#ifndef OSTRAVEL_EXPORT_GLTF
namespace exportscene_detail {

// Answering yes for every picture makes NeedsConversion false throughout, so in this build
// GltfPictures leaves each texture under its own name and does not reach EncodeAsPng.
bool IsPngOrJpeg(std::span<const std::uint8_t>) { return true; }

Status EncodeAsPng(std::span<const std::uint8_t>, std::vector<std::uint8_t>& png) {
    png.clear();
    return Status::Failure("this build cannot convert pictures");
}

}  // namespace exportscene_detail

Status GltfJson(const std::vector<MeshMaterial>&, const std::map<std::string, std::string>&,
                std::span<const GltfObjectHead>, std::uint64_t, bool, std::string& before, std::string& after) {
    before.clear();
    after.clear();
    return Status::Failure("this build cannot write glTF files: it was made without JSON for Modern C++ and stb");
}

// Appends nothing, so the buffer keeps its size; the failure is reported by GltfJson above.
void SceneObjectEncoder::AppendGltfViews(ByteBlock&, std::uint64_t) {}
#endif

namespace {

std::string Lower(std::string_view text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(const std::string& text, std::string_view end) {
    // The size test has to come first, as the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path with its extension (the part of its file name from the last dot) replaced.
std::string WithExtension(const std::string& path, std::string_view extension) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name does not count: for "a.b/c" the dot is at 1 and the slash at 3, so
    // ".mtl" is added and gives "a.b/c.mtl". Nor does the leading dot of a name after a slash, so
    // "a/.x" becomes "a/.x.mtl".
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasDot ? path.substr(0, dot) : path) + std::string(extension);
}

}  // namespace

std::optional<SceneFormat> SceneFormatOf(std::string_view path) {
    const std::string lower = Lower(path);
    const std::string name = LastPathComponent(lower);
    const auto named = [&](std::string_view extension) {
        // Strictly longer, so that a file called just ".obj" has no format; because the path was
        // lowered first, "Track.OBJ" has one.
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
    // Order decides between two listed paths with the same file name. The fallback path is not
    // checked here; if it cannot be read, NeedsConversion says no and the map keeps its name.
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
    // An unreadable file counts as needing no conversion, so a missing texture does not stop the
    // export.
    if (!file.Open(texture) || !file.ReadStart(start, exportscene_detail::kPictureSignatureBytes)) return false;
    return !exportscene_detail::IsPngOrJpeg(start);
}

}  // namespace

// Both full names are kept: "out/track.gltf" with "rock.bmp" gives "out/track.gltf.rock.bmp.png".
// Thus exports to track.gltf and track.glb, or textures rock.bmp and rock.tga, do not overwrite
// each other's pictures.
std::string ConvertedTexturePath(const std::string& path, const std::string& textureName) {
    const std::string name = LastPathComponent(path);
    return path.substr(0, path.size() - name.size()) + name + "." + textureName + ".png";
}

// For OBJ the order is fixed, .mtl then .obj, and EncodeSceneFiles relies on it by index. For glTF
// the pictures are worked out from the texture list alone, without the materials, and the scene
// file comes last.
std::vector<std::string> FilesOfSceneFile(const std::string& path, SceneFormat format, const TexturePaths& textures) {
    if (format == SceneFormat::Obj) return {WithExtension(path, ".mtl"), path};
    std::vector<std::string> files;
    if (CanWriteSceneFormat(format)) {
        std::set<std::string> named;
        for (const std::string& texture : textures) {
            if (texture.empty()) continue;
            const std::string name = LastPathComponent(texture);
            if (name.empty() || name == "." || name == "..") continue;  // names no file: the build refuses it
            // The name is recorded before the file is looked at, so only the first path of a name
            // is tested, the same one TextureSource would choose.
            if (named.insert(name).second && NeedsConversion(texture)) files.push_back(ConvertedTexturePath(path, name));
        }
    }
    files.push_back(path);
    return files;
}

// Fills pictures with the name each texture map gets in the glTF. With converted null only the
// names are worked out and no picture is read whole or encoded. A failure can leave earlier
// entries in both outputs; EncodeSceneFiles clears its list then.
Status GltfPictures(const std::string& path, const std::vector<MeshMaterial>& materials, const TexturePaths& textures,
                    std::map<std::string, std::string>& pictures, std::vector<SceneFileImage>* converted) {
    pictures.clear();
    // Each texture map once, in the order of the materials: a picture that
    // glTF cannot carry is converted, one that cannot be read is named as
    // it is.
    for (const MeshMaterial& material : materials) {
        const std::string name = exportscene_detail::TextureMapOf(material);
        if (name.empty() || pictures.count(name) != 0) continue;
        // Entered before any of the skips below, so each of them leaves the map standing for
        // itself, and a later material with the same map stops at the check above.
        pictures[name] = name;
        // Only a file name is looked for and converted beside the file; a
        // name with a folder in it stays as it is.
        if (LastPathComponent(name) != name || name == "." || name == "..") continue;
        const std::string source = TextureSource(path, name, textures);
        if (!NeedsConversion(source)) continue;
        const std::string png = ConvertedTexturePath(path, name);
        // Only the file name, since the URI in the glTF is relative to the scene file's own
        // folder.
        pictures[name] = LastPathComponent(png);
        if (!converted) continue;
        std::vector<std::uint8_t> picture;
        if (Status read = ReadWholeFile(picture, source, kLargestTextureFile); !read)
            return Status::Failure("the texture \"" + source + "\" cannot be read: " + read.reason);
        SceneFileImage image;
        image.path = png;
        if (Status done = exportscene_detail::EncodeAsPng(picture, image.bytes); !done) {
            return Status::Failure("the texture \"" + source +
                                   "\" is neither PNG nor JPEG, the pictures glTF carries, and cannot be converted: " +
                                   done.reason);
        }
        converted->push_back(std::move(image));
    }
    return Status::Ok();
}

namespace {

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
void Append(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

Status EncodeObjFile(const std::string& mtlName, const MeshScene& scene, std::vector<std::uint8_t>& obj) {
    obj = ObjHead(mtlName);
    SceneObjectEncoder encoder;
    ObjFaces faces;
    ObjCounts before;
    ByteBlock text;
    for (const MeshObject& object : scene.objects) {
        if (Status taken = encoder.Take(object); !taken) return taken;
        text.Clear();
        encoder.AppendObjLines(text, scene.materials, faces);
        // Must follow AppendObjLines, which fills faces with this object's own indices, counted
        // from 0.
        AppendObjFaceLines(text, faces, before);
        // OBJ numbers run through the whole file from 1, so the counts are added only after the
        // object's faces are written. If the first object has 8 vertices, vertex 0 of the second
        // is written as 8 + 1 + 0 = 9.
        before += faces.own;
        Append(obj, text.Bytes());
    }
    return Status::Ok();
}

Status EncodeGltfFile(const MeshScene& scene, bool binary, const std::map<std::string, std::string>& pictures,
                      std::vector<std::uint8_t>& out) {
    out.clear();
    SceneObjectEncoder encoder;
    ByteBlock buffer;
    std::vector<GltfObjectHead> heads;
    heads.reserve(scene.objects.size());
    for (const MeshObject& object : scene.objects) {
        if (Status taken = encoder.Take(object); !taken) return taken;
        heads.push_back({object.name, object.materialIndex, encoder.GltfShape()});
        // The current size is passed so that the encoder can pad with zeros to a multiple of 4. An
        // object ending at byte 78 makes the next one add 2 and start at 80.
        encoder.AppendGltfViews(buffer, buffer.Size());
    }
    std::string before, after;
    // Has to wait for the loop: it needs every object's shape, and it fails unless the buffer's
    // size equals the one computed from those shapes.
    if (Status json = GltfJson(scene.materials, pictures, heads, buffer.Size(), binary, before, after); !json)
        return json;
    if (!binary) {
        // The text stops just inside the data URI and the rest begins with its closing quote, so
        // the base64 goes between them. With an empty buffer the whole document is already in the
        // first part.
        AppendBase64(before, buffer.Bytes());
        before += after;
        out.assign(before.begin(), before.end());
        return Status::Ok();
    }
    const exportscene_detail::GlbLayout layout = exportscene_detail::GlbLayoutOf(before.size(), buffer.Size());
    if (Status fits = exportscene_detail::CheckGlbSize(layout); !fits) return fits;
    out = exportscene_detail::GlbHead(layout, before.size());
    Append(out, before);
    Append(out, exportscene_detail::GlbBufferHead(layout, buffer.Size()));
    Append(out, buffer.Bytes());
    // A GLB chunk ends on a 4-byte boundary, and the binary one is filled up with zeros.
    out.resize(out.size() + layout.bufferPadding, 0);
    return Status::Ok();
}

}  // namespace

// On success files holds the companions first and the scene file last; on failure it is empty,
// never half filled.
Status EncodeSceneFiles(const std::string& path, SceneFormat format, const MeshScene& scene,
                        const TexturePaths& textures, std::vector<SceneFileImage>& files) {
    files.clear();
    if (!CanWriteSceneFormat(format)) {
        return Status::Failure(std::string("this build cannot write ") + SceneFormatName(format) + " files");
    }
    if (format == SceneFormat::Obj) {
        const std::vector<std::string> names = FilesOfSceneFile(path, format);
        files.resize(2);
        files[0].path = names[0];
        files[1].path = names[1];
        files[0].bytes = MtlFile(scene.materials);
        // The mtllib line gets the bare file name, so the pair can be moved together.
        if (Status encoded = EncodeObjFile(LastPathComponent(names[0]), scene, files[1].bytes); !encoded) {
            files.clear();
            return encoded;
        }
        return Status::Ok();
    }
    std::map<std::string, std::string> pictures;
    // Converted pictures go straight into files, ahead of the scene file that names them.
    if (Status made = GltfPictures(path, scene.materials, textures, pictures, &files); !made) {
        files.clear();
        return made;
    }
    SceneFileImage gltf;
    gltf.path = path;
    if (Status encoded = EncodeGltfFile(scene, format == SceneFormat::GltfBinary, pictures, gltf.bytes); !encoded) {
        files.clear();
        return encoded;
    }
    files.push_back(std::move(gltf));
    return Status::Ok();
}

// Gives the bytes without their paths. No texture list is passed, so pictures are looked for only
// beside path, and the number of entries depends on how many were converted.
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
    // Everything is encoded before the first write, so an encoding failure leaves the disk as it
    // was.
    if (Status encoded = EncodeSceneFiles(path, format, scene, textures, files); !encoded) {
        return Status::Failure("cannot write \"" + path + "\": " + encoded.reason);
    }
    for (const SceneFileImage& file : files) {
        // Stops at the first failure. Files already written stay, but as the scene file is last,
        // it is not replaced unless its companions were written.
        if (Status written = WriteFileAtomically(file.path, file.bytes, faults); !written) return written;
    }
    return Status::Ok();
}

}  // namespace ostravel
