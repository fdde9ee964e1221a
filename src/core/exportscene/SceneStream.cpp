// SPDX-License-Identifier: GPL-3.0-or-later
// The object encoder's shared work (the object taken, its corner normals and
// glTF's corners), base64, and the streamed glTF and OBJ files.

#include "exportscene/SceneStream.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "exportscene/SceneExport.h"
#include "exportscene/detail/ExportMesh.h"
#include "exportscene/detail/Writers.h"
#include "fileio/FilePath.h"

namespace ostravel {

using exportscene_detail::GlbLayout;

namespace exportscene_detail {

// Turns mesh objects into the corners, indices and sizes glTF needs, and writes glTF and OBJ files
// piece by piece. Take checks an object's faces and makes its normals; GltfShape then merges equal
// corners and measures the object, and GltfObjectOffsets places the shapes in one buffer.
// GltfStreamWriter computes that buffer's size in Begin, before writing anything, and Finish
// checks that the pieces put add up to it. Base64 pieces are encoded independently, and the writer
// joins their ends. Both writers expect Begin, the puts, Finish and Publish, in that order.
Position StoredPosition(const Vector3D& v) { return {CoordinateIn3DS(v.x), CoordinateIn3DS(v.y), CoordinateIn3DS(v.z)}; }

// Gives the shortest decimal text that reads back as the same float. The text has no terminating
// zero, so the caller must use the returned length.
std::size_t FloatChars(float v, char* text, std::size_t size) {
    // True for negative zero too, which to_chars would write as "-0".
    if (v == 0.0f) {
        text[0] = '0';
        return 1;
    }
    const auto result = std::to_chars(text, text + size, v);
    return static_cast<std::size_t>(result.ptr - text);
}

}  // namespace exportscene_detail

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Compares bits, not values: 0 and -0 count as different, and a NaN matches an identical NaN, so a
// corner found once is found again.
bool SameBits(const Vector3D& a, const Vector3D& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

// Large blocks go to the system as they are; small ones are gathered first.
constexpr std::size_t kDirectBytes = std::size_t{64} << 10;

}  // namespace

// For example, 4 mapped corners with 6 short indices take 4 * 32 + 6 * 2 = 140 bytes. Padding
// between objects is not counted here but in GltfObjectOffsets.
std::uint64_t GltfObjectShape::Bytes() const {
    if (corners == 0) return 0;
    const std::uint64_t perCorner = mapped ? 32 : 24;
    return perCorner * corners + std::uint64_t{indices} * (ShortIndices() ? 2 : 4);
}

// Lays the objects one after another, each start rounded up to a multiple of 4. After an unmapped
// object of 3 corners and 3 short indices (78 bytes) the next one starts at 80. An object without
// corners gets the current end as its offset and adds nothing. bufferBytes has no padding after
// the last object.
std::vector<std::uint64_t> GltfObjectOffsets(std::span<const GltfObjectShape> shapes, std::uint64_t& bufferBytes) {
    std::vector<std::uint64_t> offsets;
    offsets.reserve(shapes.size());
    std::uint64_t at = 0;
    for (const GltfObjectShape& shape : shapes) {
        // Only an object with views pads the buffer before them.
        if (shape.corners > 0) at = (at + 3) / 4 * 4;
        offsets.push_back(at);
        at += shape.Bytes();
    }
    bufferBytes = at;
    return offsets;
}

// ---------------------------------------------------------------------------
// The object taken.

Status SceneObjectEncoder::Take(const std::string& name, const OpenMesh& open) {
    // Mapping coordinates belong to vertices, so a list of any other length is dropped and the
    // object counts as unmapped.
    const bool mapped = open.useMapping && !open.mapCoords.empty() && open.mapCoords.size() == open.vertices.size();
    return TakeLists(name, open.materialIndex, open.vertices,
                     mapped ? std::span<const MapCoord>(open.mapCoords) : std::span<const MapCoord>(), open.faces);
}

Status SceneObjectEncoder::Take(const MeshObject& object) {
    // TakeLists keeps spans, not copies, so the converted faces have to live in a member that
    // outlasts this call.
    ownFaces_.resize(object.faces.size());
    for (std::size_t f = 0; f < object.faces.size(); ++f) {
        const MeshFace& face = object.faces[f];
        // Faces beyond the end of the smoothing group list get group 0.
        const std::uint32_t group = f < object.smoothingGroups.size() ? object.smoothingGroups[f] : 0u;
        ownFaces_[f] = {face.a, face.b, face.c, group};
    }
    const bool mapped = object.hasMapping && object.mapCoords.size() == object.vertices.size();
    return TakeLists(object.name, object.materialIndex, object.vertices,
                     mapped ? std::span<const MapCoord>(object.mapCoords) : std::span<const MapCoord>(), ownFaces_);
}

// Keeps views of the caller's vertices, mapping coordinates and faces, which must stay alive and
// unchanged until the object has been encoded; just the name is copied.
Status SceneObjectEncoder::TakeLists(std::string_view name, std::int32_t materialIndex,
                                     std::span<const Vector3D> vertices, std::span<const MapCoord> mapCoords,
                                     std::span<const OpenFace> faces) {
    name_.assign(name);
    material_ = materialIndex;
    // Emptied before the check, so that after a failure the encoder holds an object without faces
    // and not the previous one.
    vertices_ = {};
    mapCoords_ = {};
    faces_ = {};
    // The corners are made on demand; this makes MakeCorners build them anew for the new object.
    cornersMade_ = false;
    const auto nv = static_cast<std::uint32_t>(vertices.size());
    for (const OpenFace& f : faces) {
        // A negative index becomes a large unsigned one.
        if (static_cast<std::uint32_t>(f.a) >= nv || static_cast<std::uint32_t>(f.b) >= nv ||
            static_cast<std::uint32_t>(f.c) >= nv) {
            return Status::Failure("object \"" + name_ + "\" has a face with a vertex index outside its " +
                                   std::to_string(nv) + " vertices");
        }
    }
    vertices_ = vertices;
    mapCoords_ = mapCoords;
    faces_ = faces;
    // Runs after the index check because the faces' indices are used unchecked from here on. The
    // result holds three normals per face: corner k of face f is at 3 * f + k.
    normalMaker_.Make(vertices, faces, normals_);
    // The formats want a unit normal at every corner: a degenerate face's
    // becomes +y.
    for (Vector3D& n : normals_) {
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) n = {0.0f, 1.0f, 0.0f};
    }
    return Status::Ok();
}

// Merges face corners that share both vertex and normal into one glTF corner. Mapping coordinates
// need no comparison, since the vertex decides them. A cube of 8 vertices and 12 triangles, with
// one normal per side, has 36 face corners and ends with 24 merged ones. Vertices that no face
// uses get no corner.
void SceneObjectEncoder::MakeCorners() {
    if (cornersMade_) return;
    const std::size_t corners = 3 * faces_.size();
    // newest_ holds the last corner made for each vertex, and older_ links each corner to the one
    // made before it at the same vertex. Together they form one linked list per vertex, ended by
    // kNone.
    newest_.assign(vertices_.size(), kNone);
    older_.clear();
    cornerVertex_.clear();
    cornerNormal_.clear();
    indices_.resize(corners);
    for (std::size_t f = 0; f < faces_.size(); ++f) {
        const OpenFace& face = faces_[f];
        const std::int32_t vertexOf[3] = {face.a, face.b, face.c};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto vertex = static_cast<std::uint32_t>(vertexOf[k]);
            const std::size_t corner = 3 * f + k;
            const Vector3D& n = normals_[corner];
            // The corners of a vertex are a handful at most: one per distinct
            // normal there.
            std::uint32_t at = newest_[vertex];
            while (at != kNone && !SameBits(normals_[cornerNormal_[at]], n)) at = older_[at];
            // No corner of this vertex has the normal yet: a new one is added at the head of the
            // vertex's list. cornerNormal_ stores a position in normals_, not the normal itself.
            if (at == kNone) {
                at = static_cast<std::uint32_t>(cornerVertex_.size());
                cornerVertex_.push_back(vertex);
                cornerNormal_.push_back(static_cast<std::uint32_t>(corner));
                older_.push_back(newest_[vertex]);
                newest_[vertex] = at;
            }
            indices_[corner] = at;
        }
    }
    cornersMade_ = true;
}

// Builds the corners if needed, then takes the bounds over the converted positions from
// StoredPosition, not the raw vertices. An object without faces returns early, its bounds left as
// the shape's defaults.
GltfObjectShape SceneObjectEncoder::GltfShape() {
    MakeCorners();
    GltfObjectShape shape;
    shape.corners = static_cast<std::uint32_t>(cornerVertex_.size());
    shape.indices = static_cast<std::uint32_t>(indices_.size());
    shape.mapped = !mapCoords_.empty();
    if (shape.corners == 0) return shape;
    // As std::min and std::max take them, first met first: of equal values
    // (the two zeros) the first stays.
    const exportscene_detail::Position first = exportscene_detail::StoredPosition(vertices_[cornerVertex_[0]]);
    std::array<float, 3> least = {first.x, first.y, first.z}, most = least;
    for (const std::uint32_t vertex : cornerVertex_) {
        const exportscene_detail::Position p = exportscene_detail::StoredPosition(vertices_[vertex]);
        const float v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            least[i] = std::min(least[i], v[i]);
            most[i] = std::max(most[i], v[i]);
        }
    }
    shape.least = least;
    shape.most = most;
    return shape;
}

// ---------------------------------------------------------------------------
// Base64, as the data URI of a .gltf carries the buffer.

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline void Group(const std::uint8_t* in, char* out) {
    // Three bytes become one 24-bit number, read out six bits at a time from the top. "Man" is
    // 0x4D616E, giving the values 19, 22, 5 and 46, which are "TWFu".
    const std::uint32_t v = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    out[0] = kBase64[v >> 18];
    out[1] = kBase64[(v >> 12) & 63];
    out[2] = kBase64[(v >> 6) & 63];
    out[3] = kBase64[v & 63];
}

// The last one or two bytes of the buffer, with '=' for what is missing.
void LastGroup(const std::uint8_t* in, std::size_t n, char* out) {
    const std::uint8_t padded[3] = {in[0], n > 1 ? in[1] : std::uint8_t{0}, 0};
    Group(padded, out);
    out[3] = '=';
    if (n == 1) out[2] = '=';
}

}  // namespace

// Encodes the bytes that stand at offset at in the whole buffer, independently of the pieces
// around them. Whole groups become text; up to two bytes at either end, whose groups reach into
// neighbouring pieces, are handed over raw for PutBase64 to join.
void EncodeBase64Piece(std::span<const std::uint8_t> bytes, std::uint64_t at, Base64Piece& piece) {
    piece.text.Clear();
    // The bytes up to the next multiple of 3. At offset 4 these are 2 bytes, 4 and 5, which finish
    // the group begun at 3. A very short piece may be all head.
    const std::size_t head = std::min<std::size_t>(static_cast<std::size_t>((3 - at % 3) % 3), bytes.size());
    piece.headBytes = static_cast<std::uint8_t>(head);
    std::copy_n(bytes.begin(), head, piece.head);
    const std::size_t groups = (bytes.size() - head) / 3;
    const std::size_t tail = bytes.size() - head - 3 * groups;
    piece.tailBytes = static_cast<std::uint8_t>(tail);
    std::copy_n(bytes.end() - static_cast<std::ptrdiff_t>(tail), tail, piece.tail);
    auto* out = reinterpret_cast<char*>(piece.text.Extend(4 * groups));
    const std::uint8_t* in = bytes.data() + head;
    for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) Group(in, out);
}

// Encodes a complete run of bytes, padding included, so nothing can be joined on after it. Four
// bytes give one full group and one padded group, 8 characters.
void AppendBase64(std::string& text, std::span<const std::uint8_t> bytes) {
    const std::size_t groups = bytes.size() / 3;
    const std::size_t rest = bytes.size() - 3 * groups;
    const std::size_t start = text.size();
    text.resize(start + 4 * (groups + (rest ? 1 : 0)));
    char* out = text.data() + start;
    const std::uint8_t* in = bytes.data();
    for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) Group(in, out);
    if (rest) LastGroup(in, rest, out);
}

// ---------------------------------------------------------------------------
// The streamed files.

Status PutBlock(AtomicFileWriter& writer, std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kDirectBytes ? writer.WriteDirect(bytes) : writer.Write(bytes);
}

namespace {

// Writes the low byte first whatever the machine's byte order, as GLB requires.
void Store32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

namespace exportscene_detail {

// Each chunk of a .glb is padded to a multiple of 4, and an empty buffer gets no chunk at all.
// With 101 bytes of JSON and a buffer of 78, the paddings are 3 and 2 and the total is 12 + 8 +
// 101 + 3 + 8 + 78 + 2 = 212.
GlbLayout GlbLayoutOf(std::uint64_t jsonBytes, std::uint64_t bufferBytes) {
    GlbLayout l;
    l.jsonPadding = static_cast<std::uint32_t>((4 - jsonBytes % 4) % 4);
    l.bufferPadding = static_cast<std::uint32_t>((4 - bufferBytes % 4) % 4);
    l.total = 12 + 8 + jsonBytes + l.jsonPadding + (bufferBytes ? 8 + bufferBytes + l.bufferPadding : 0);
    return l;
}

// GLB stores its lengths in 32 bits. This has to pass before GlbHead and GlbBufferHead narrow the
// sizes to that width.
Status CheckGlbSize(const GlbLayout& layout) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
    if (layout.total <= kMost) return Status::Ok();
    return Status::Failure("the file would be " + std::to_string(layout.total) + " bytes; a .glb file holds at most " +
                           std::to_string(kMost));
}

std::vector<std::uint8_t> GlbHead(const GlbLayout& layout, std::uint64_t jsonBytes) {
    std::vector<std::uint8_t> head(20);
    std::memcpy(head.data(), "glTF", 4);
    Store32(head.data() + 4, 2);
    Store32(head.data() + 8, static_cast<std::uint32_t>(layout.total));
    Store32(head.data() + 12, static_cast<std::uint32_t>(jsonBytes + layout.jsonPadding));
    Store32(head.data() + 16, 0x4E4F534Au);  // "JSON"
    return head;
}

// What stands between the JSON and the buffer: the spaces that pad the JSON, then the second
// chunk's header. Without a buffer it is the spaces alone.
std::vector<std::uint8_t> GlbBufferHead(const GlbLayout& layout, std::uint64_t bufferBytes) {
    std::vector<std::uint8_t> head(layout.jsonPadding, ' ');
    if (bufferBytes == 0) return head;
    head.resize(head.size() + 8);
    std::uint8_t* chunk = head.data() + layout.jsonPadding;
    Store32(chunk, static_cast<std::uint32_t>(bufferBytes + layout.bufferPadding));
    Store32(chunk + 4, 0x004E4942u);  // "BIN"
    return head;
}

}  // namespace exportscene_detail

using exportscene_detail::CheckGlbSize;
using exportscene_detail::GlbBufferHead;
using exportscene_detail::GlbHead;
using exportscene_detail::GlbLayoutOf;

GltfStreamWriter::GltfStreamWriter(std::string path, bool binary, FileFaults* faults)
    : path_(std::move(path)), binary_(binary), writer_(path_, faults) {}

Status GltfStreamWriter::Put(std::span<const std::uint8_t> bytes) { return PutBlock(writer_, bytes); }

Status GltfStreamWriter::Begin(const std::vector<MeshMaterial>& materials,
                               const std::map<std::string, std::string>& pictures,
                               std::span<const GltfObjectHead> objects) {
    std::vector<GltfObjectShape> shapes;
    shapes.reserve(objects.size());
    for (const GltfObjectHead& o : objects) shapes.push_back(o.shape);
    // Just the total size is wanted here, so the offsets returned are dropped.
    GltfObjectOffsets(shapes, bufferBytes_);
    std::string before;
    // The JSON comes in two parts: before is written now, while after_ waits for Finish, which
    // writes it behind the base64 text of a .gltf.
    if (Status r = GltfJson(materials, pictures, objects, bufferBytes_, binary_, before, after_); !r)
        return Status::Failure("cannot write \"" + path_ + "\": " + r.reason);
    GlbLayout layout;
    if (binary_) {
        layout = GlbLayoutOf(before.size(), bufferBytes_);
        if (Status fits = CheckGlbSize(layout); !fits) return Status::Failure("cannot write \"" + path_ + "\": " + fits.reason);
    }
    // Opened after the JSON and the size check, so that a scene that fails those does not touch
    // the disk.
    if (Status r = writer_.Open(); !r) return r;
    if (binary_) {
        if (Status r = writer_.Write(GlbHead(layout, before.size())); !r) return r;
    }
    if (Status r = Put(BytesOf(before)); !r) return r;
    if (binary_) return writer_.Write(GlbBufferHead(layout, bufferBytes_));
    return Status::Ok();
}

// The bytes must include the padding between objects, since Finish compares the count with a total
// that contains it.
Status GltfStreamWriter::PutBinary(std::span<const std::uint8_t> bytes) {
    bufferPut_ += bytes.size();
    return Put(bytes);
}

Status GltfStreamWriter::PutBase64(const Base64Piece& piece) {
    // Collects loose bytes across calls and writes a group at every third. One piece's tail and
    // the next one's head meet here.
    const auto carry = [this](const std::uint8_t* bytes, std::size_t n) -> Status {
        for (std::size_t i = 0; i < n; ++i) {
            carry_[carryBytes_++] = bytes[i];
            if (carryBytes_ == 3) {
                char group[4];
                Group(carry_, group);
                carryBytes_ = 0;
                if (Status r = writer_.Write(group, 4); !r) return r;
            }
        }
        return Status::Ok();
    };
    if (Status r = carry(piece.head, piece.headBytes); !r) return r;
    if (piece.text.Size() > 0) {
        // Encoded text starts on a group boundary, so no byte may be waiting. One that is means a
        // piece was left out or came out of order.
        if (carryBytes_ != 0) {
            writer_.Abort();
            return Status::Failure("cannot write \"" + path_ + "\": internal error, the buffer's pieces do not meet");
        }
        if (Status r = Put(piece.text.Bytes()); !r) return r;
    }
    if (Status r = carry(piece.tail, piece.tailBytes); !r) return r;
    // Counts buffer bytes, not characters: every 4 characters of text stand for 3 bytes.
    bufferPut_ += piece.headBytes + piece.text.Size() / 4 * 3 + piece.tailBytes;
    return Status::Ok();
}

Status GltfStreamWriter::Finish() {
    // The JSON already written was made for bufferBytes_, so a buffer of another length would not
    // match it.
    if (bufferPut_ != bufferBytes_) {
        writer_.Abort();
        return Status::Failure("cannot write \"" + path_ + "\": internal error, the buffer does not have its computed size");
    }
    if (binary_) {
        const std::uint8_t zeros[3] = {};
        // The buffer's padding does not depend on the JSON's size, so 0 can stand in for it. The
        // padding is at most 3 bytes.
        if (Status r = writer_.Write(zeros, GlbLayoutOf(0, bufferBytes_).bufferPadding); !r) return r;
    } else {
        // One or two bytes are left when the buffer's size is no multiple of 3; they become the
        // final group with its '='.
        if (carryBytes_ > 0) {
            char group[4];
            LastGroup(carry_, carryBytes_, group);
            carryBytes_ = 0;
            if (Status r = writer_.Write(group, 4); !r) return r;
        }
        if (Status r = Put(BytesOf(after_)); !r) return r;
    }
    return writer_.Seal();
}

Status GltfStreamWriter::Publish() { return writer_.Publish(); }

// For OBJ the material library is listed first, hence front(). The initialisers read path_ because
// path has been moved from.
ObjStreamWriter::ObjStreamWriter(std::string path, FileFaults* faults)
    : path_(std::move(path)), mtlPath_(FilesOfSceneFile(path_, SceneFormat::Obj).front()), writer_(path_, faults) {}

Status ObjStreamWriter::Begin() {
    if (Status r = writer_.Open(); !r) return r;
    // The .obj names its library without a directory, as the two files lie side by side.
    return writer_.Write(ObjHead(LastPathComponent(mtlPath_)));
}

Status ObjStreamWriter::Put(std::span<const std::uint8_t> text) { return PutBlock(writer_, text); }

// Unlike the glTF writer, this one has no size computed beforehand to compare with.
Status ObjStreamWriter::Finish() { return writer_.Seal(); }

Status ObjStreamWriter::Publish() { return writer_.Publish(); }

}  // namespace ostravel
