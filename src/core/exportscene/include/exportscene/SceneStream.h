// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The formats beside the .3ds written while the mesh is made, object by
// object, as the .3ds is: each finished object is encoded on the thread that
// made it (SceneObjectEncoder), and the file writers take the encoded
// objects in order on one thread. The bytes are those of the whole-scene
// encoders (SceneExport.h), which are built on the same pieces.
//
// What each format needs first:
// - OBJ numbers its vertices, mapping coordinates and normals across the
//   whole file, so an object's faces are written once the counts of the
//   objects before it are known (ObjFaces, AppendObjFaceLines).
// - glTF puts its JSON, with every object's counts, offsets and bounds,
//   before the buffer's bytes, so a first pass over the objects finds their
//   shapes (GltfShape), and the buffer's bytes come in a second pass, each
//   object's at an offset known from the shapes before it.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export3ds/Write3DS.h"
#include "fileio/AtomicFile.h"
#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "mesh/MeshNormals.h"
#include "mesh/MeshScene.h"

namespace ostravel {

// What the glTF JSON says of one object.
struct GltfObjectShape {
    // The vertices of its primitive, one per distinct (vertex, normal) pair
    // of its face corners; 0: no faces (a node without a mesh).
    std::uint32_t corners = 0;
    std::uint32_t indices = 0;  // three per face
    bool mapped = false;
    // The bounds of its positions as the accessor gives them.
    std::array<float, 3> least{}, most{};

    // The bytes of its buffer views, without the padding before them.
    std::uint64_t Bytes() const;
    // The index width: 16 bits up to 65535 vertices, 32 above.
    bool ShortIndices() const { return corners <= 0xFFFFu; }
};

// Where each object's views begin in the glTF buffer (aligned to 4, as
// every view is), and the buffer's length, from the shapes in order.
std::vector<std::uint64_t> GltfObjectOffsets(std::span<const GltfObjectShape> shapes, std::uint64_t& bufferBytes);

// The numbers an OBJ object uses (its counts), or the numbers before it.
struct ObjCounts {
    std::uint64_t vertices = 0, mapCoords = 0, normals = 0;
    ObjCounts& operator+=(const ObjCounts& o) {
        vertices += o.vertices;
        mapCoords += o.mapCoords;
        normals += o.normals;
        return *this;
    }
};

// An object's faces as its "f" lines give them, kept until the counts of
// the objects before it are known: each corner's vertex and normal within
// the object.
struct ObjFaces {
    std::vector<std::uint32_t> corners;  // vertex, normal; two per corner
    bool mapped = false;
    ObjCounts own;
};

// Encodes one finished object at a time for glTF and OBJ, keeping its memory
// from one object to the next (one per thread).
class SceneObjectEncoder {
public:
    // Takes the object a flush finishes (MeshObjectSink), named name, or a
    // scene's object. Fails, naming the object, when a face names a vertex
    // it does not have; the encoder then holds nothing.
    Status Take(const std::string& name, const OpenMesh& open);
    Status Take(const MeshObject& object);

    // glTF: the object's shape, and its views (positions, normals, mapping
    // coordinates, indices) appended to a buffer that holds `at` bytes so
    // far, after the zero bytes that bring it to a multiple of 4.
    GltfObjectShape GltfShape();
    void AppendGltfViews(ByteBlock& buffer, std::uint64_t at);

    // OBJ: the object's lines up to its faces ("o", "g", "usemtl", "v",
    // "vt", "vn"), with the materials of its scene, and its faces for later.
    void AppendObjLines(ByteBlock& text, const std::vector<MeshMaterial>& materials, ObjFaces& faces);

private:
    Status TakeLists(std::string_view name, std::int32_t materialIndex, std::span<const Vector3D> vertices,
                     std::span<const MapCoord> mapCoords, std::span<const OpenFace> faces);
    void MakeCorners();

    std::string name_;
    std::int32_t material_ = 0;
    std::span<const Vector3D> vertices_;
    std::span<const MapCoord> mapCoords_;  // empty: not mapped
    std::span<const OpenFace> faces_;
    std::vector<OpenFace> ownFaces_;  // a scene object's faces, widened
    CornerNormalMaker normalMaker_;
    std::vector<Vector3D> normals_;  // per face corner, unit length
    // glTF's corners: each distinct (vertex, normal) pair once, in the order
    // first met, and the faces' indices into them.
    bool cornersMade_ = false;
    std::vector<std::uint32_t> cornerVertex_;
    std::vector<std::uint32_t> cornerNormal_;  // the face corner whose normal it has
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint32_t> newest_, older_;  // per vertex and per corner: the chain of its corners
    // OBJ's normals: each distinct one once (the two zeros as one).
    std::vector<std::uint32_t> normalSlots_;
};

// The .obj's lines of an object's faces, numbered after `before`.
void AppendObjFaceLines(ByteBlock& text, const ObjFaces& faces, const ObjCounts& before);

// The start of a .obj that names its material library mtlName, and the
// whole .mtl of the materials.
std::vector<std::uint8_t> ObjHead(const std::string& mtlName);
std::vector<std::uint8_t> MtlFile(const std::vector<MeshMaterial>& materials);

// What the glTF JSON says of an object beside its shape.
struct GltfObjectHead {
    std::string name;
    std::int32_t materialIndex = 0;
    GltfObjectShape shape;
};

// The glTF JSON of a scene whose buffer holds bufferBytes: for .glb all of
// it (before); for .gltf the text before the buffer's base64 bytes and the
// text after them, up to the end of the file. pictures gives the file that
// stands for each texture map, beside the glTF file; a texture map it does
// not list is named as it is. Fails for a name that is not UTF-8.
Status GltfJson(const std::vector<MeshMaterial>& materials, const std::map<std::string, std::string>& pictures,
                std::span<const GltfObjectHead> objects, std::uint64_t bufferBytes, bool binary, std::string& before,
                std::string& after);

// Bytes of the glTF buffer in base64, encoded where they were made. Each
// piece covers the whole groups of three bytes that begin within it; the
// bytes of a group it shares with the piece before or after are handed on
// as they are, and the writer joins them.
struct Base64Piece {
    std::uint8_t head[2] = {};  // the bytes that end the group the piece before began
    std::uint8_t headBytes = 0;
    std::uint8_t tail[2] = {};  // the bytes that begin a group the piece after ends
    std::uint8_t tailBytes = 0;
    ByteBlock text;
};
// Encodes bytes that begin at offset `at` of the buffer.
void EncodeBase64Piece(std::span<const std::uint8_t> bytes, std::uint64_t at, Base64Piece& piece);
// The whole of bytes in base64, appended to text.
void AppendBase64(std::string& text, std::span<const std::uint8_t> bytes);

// A glTF file (.glb, or .gltf with its buffer inside) streamed: the JSON
// from every object's head, then the buffer's bytes in order, then the end.
// Nothing at path changes until Publish; a failure or an abandoned writer
// leaves no temporary file.
class GltfStreamWriter {
public:
    GltfStreamWriter(std::string path, bool binary, FileFaults* faults = nullptr);

    // Creates the file and writes what comes before the buffer's bytes.
    // Refuses a .glb larger than its 32-bit lengths can say, and names that
    // are not UTF-8.
    Status Begin(const std::vector<MeshMaterial>& materials, const std::map<std::string, std::string>& pictures,
                 std::span<const GltfObjectHead> objects);
    // The buffer's bytes: as they are for a .glb, already in base64 for a
    // .gltf.
    Status PutBinary(std::span<const std::uint8_t> bytes);
    Status PutBase64(const Base64Piece& piece);
    // Writes the end of the file and flushes it to disk; Publish then
    // replaces path with it.
    Status Finish();
    Status Publish();
    void Abort() { writer_.Abort(); }
    const std::string& path() const { return path_; }

private:
    Status Put(std::span<const std::uint8_t> bytes);
    std::string path_;
    bool binary_;
    AtomicFileWriter writer_;
    std::uint64_t bufferBytes_ = 0, bufferPut_ = 0;
    std::string after_;
    std::uint8_t carry_[3] = {};
    std::size_t carryBytes_ = 0;
};

// A .obj streamed: its first lines, then the objects' text in order. Its
// material library (the .mtl beside it, FilesOfSceneFile) is written by the
// caller, before Publish. Nothing at path changes until Publish.
class ObjStreamWriter {
public:
    explicit ObjStreamWriter(std::string path, FileFaults* faults = nullptr);
    Status Begin();
    Status Put(std::span<const std::uint8_t> text);
    // Flushes the file to disk; Publish then replaces path with it.
    Status Finish();
    Status Publish();
    void Abort() { writer_.Abort(); }
    const std::string& path() const { return path_; }
    const std::string& mtlPath() const { return mtlPath_; }

private:
    std::string path_, mtlPath_;
    AtomicFileWriter writer_;
};

// Hands large blocks to the writer directly and gathers small ones in its
// buffer.
Status PutBlock(AtomicFileWriter& writer, std::span<const std::uint8_t> bytes);

}  // namespace ostravel
