/*
 * Encodes a mesh scene as nested chunks in which every length is written ahead of its content, so
 * sizes are computed first and bytes stored after. A whole scene goes through MakePlan,
 * CheckScene, EncodeHead and EncodeObject, either into a vector or through a temporary file. A
 * streamed file gets its head with zero lengths, takes objects encoded by AppendOpenObject3DS, and
 * has those two lengths filled in by Seal. Both ways share LengthsOf, CheckCounts and
 * EncodeObject. The length formulas and the storing code must change together, because buffers are
 * sized by the former and filled by the latter.
 */
#include "export3ds/Write3DS.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "export3ds/detail/Chunk3DS.h"
#include "fileio/Ansi.h"
#include "fileio/AtomicFile.h"

namespace ostravel {

namespace {

// Chunk ids as stored in the file. A chunk is a 2-byte id, a 4-byte length and its content, and
// the length counts the 6 header bytes and all nested chunks.
enum : std::uint16_t {
    kM3dMagic = 0x4D4D,
    kM3dVersion = 0x0002,
    kMData = 0x3D3D,
    kMeshVersion = 0x3D3E,
    kMatEntry = 0xAFFF,
    kMatName = 0xA000,
    kMatAmbient = 0xA010,
    kMatDiffuse = 0xA020,
    kMatSpecular = 0xA030,
    kMatShininess = 0xA040,
    kMatShin2Pct = 0xA041,
    kMatTransparency = 0xA050,
    kMatXpFall = 0xA052,
    kMatRefBlur = 0xA053,
    kMatShading = 0xA100,
    kMatSelfIlPct = 0xA084,
    kMatWireSize = 0xA087,
    kMatTexMap = 0xA200,
    kMatMapName = 0xA300,
    kMasterScale = 0x0100,
    kNamedObject = 0x4000,
    kNTriObject = 0x4100,
    kPointArray = 0x4110,
    kTexVerts = 0x4140,
    kMeshMatrix = 0x4160,
    kFaceArray = 0x4120,
    kMshMatGroup = 0x4130,
    kSmoothGroup = 0x4150,
};

// Written twice in the head, as the content of M3D_VERSION and of MESH_VERSION.
constexpr std::int32_t kFormatVersion = 3;
constexpr float kMasterScaleValue = 39.370079f;
constexpr std::uint16_t kFaceFlags = 7;  // all three edges visible
constexpr std::int64_t kMaxCount = 32767;
constexpr std::size_t kMaxMaterials = 999;
// PutChunkHeader is given lengths as signed 32-bit values, so 2147483647 is the largest file
// length that survives the casts.
constexpr std::int64_t kMaxFileSize = std::numeric_limits<std::int32_t>::max();

// Header, M3D_VERSION, MDATA header, MESH_VERSION; MASTER_SCALE.
constexpr std::int64_t kFixedHead = 32;
// A 6-byte header and one 4-byte float.
constexpr std::int64_t kMasterScaleLength = 10;
// Where the lengths of M3DMAGIC and MDATA sit in the file.
constexpr std::uint64_t kFileLengthAt = 2;
// MDATA starts after the 6-byte file header and the 10-byte version chunk, at 16, and its length
// follows the 2-byte id. MDATA runs to the end of the file, so its length is the total minus 16.
constexpr std::uint64_t kDataLengthAt = 18;

constexpr std::int16_t kTextureStrength = 100;  // percent

// The texture map's file name as it goes into the file; empty: none.
std::string TextureMapBytes(const MeshMaterial& m) { return Utf8ToWindows1252(m.textureMap); }

// MAT_TEXMAP with its strength and file name, 0 without a texture.
std::int64_t TextureMapLength(std::size_t mapBytes) {
    // The map file name brings 21 bytes of its own besides its characters: a 9-byte name makes a
    // chunk of 30 bytes.
    return mapBytes == 0 ? 0 : 6 + 8 + (6 + static_cast<std::int64_t>(mapBytes) + 1);
}

// Must add up to exactly what PutMaterial writes: 160 bytes plus the name plus the texture map. A
// 5-byte name without a texture gives 165, with a 9-byte texture file name 195.
std::int64_t MaterialEntryLength(std::size_t nameBytes, std::size_t mapBytes) {
    // header, MAT_NAME, three colours, five percentages, shading,
    // self illumination, wire size, the texture map
    return 6 + (6 + static_cast<std::int64_t>(nameBytes) + 1) + 3 * 15 + 5 * 14 + 8 + 14 + 10 +
           TextureMapLength(mapBytes);
}

// Each length includes the chunk's own header and whatever is nested in it, so named covers the
// whole object and the fields must not be added together.
struct ObjectLengths {
    std::int64_t named;      // NAMED_OBJECT
    std::int64_t triObject;  // N_TRI_OBJECT
    std::int64_t points;     // POINT_ARRAY
    std::int64_t texVerts;   // TEX_VERTS, 0 when absent
    std::int64_t faceArray;  // FACE_ARRAY with its two sub-chunks
    std::int64_t matGroup;   // MSH_MAT_GROUP
    std::int64_t smooth;     // SMOOTH_GROUP
};

// With one-byte names, 3 vertices, 1 face and no mapping: points 44, matGroup 12, smooth 10,
// faceArray 38, triObject 142, named 150. It is also called for objects not yet checked, and
// 64-bit arithmetic keeps counts beyond the limit from wrapping.
ObjectLengths LengthsOf(std::size_t nameBytes, std::size_t materialNameBytes, std::int64_t nv, std::int64_t nf,
                        bool hasMapping) {
    ObjectLengths l{};
    l.points = 8 + 12 * nv;
    l.texVerts = hasMapping ? 8 + 8 * nv : 0;
    l.matGroup = 6 + static_cast<std::int64_t>(materialNameBytes) + 1 + 2 + 2 * nf;
    l.smooth = 6 + 4 * nf;
    l.faceArray = 8 + 8 * nf + l.matGroup + l.smooth;
    // The 54 is the mesh matrix chunk: a 6-byte header and twelve 4-byte floats.
    l.triObject = 6 + l.points + l.texVerts + 54 + l.faceArray;
    l.named = 6 + static_cast<std::int64_t>(nameBytes) + 1 + l.triObject;
    return l;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Names are stored zero-terminated, so a zero inside one would end it early and a reader would
// take the remaining characters for the next chunk.
bool HasZeroByte(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

// The materials' names in file bytes, or why the format cannot hold them.
Status MaterialNames(std::vector<std::string>& names, const std::vector<MeshMaterial>& materials) {
    using std::to_string;
    if (materials.size() > kMaxMaterials) {
        return Status::Failure("the scene has " + to_string(materials.size()) + " materials; at most " +
                               to_string(kMaxMaterials) + " can be stored");
    }
    names.clear();
    names.reserve(materials.size());
    for (const MeshMaterial& m : materials) {
        names.push_back(Utf8ToWindows1252(m.name));
        if (HasZeroByte(names.back())) return Status::Failure("a material name contains a zero byte");
        // The converted file name is only tested here; HeadLength and PutMaterial convert it again
        // when they need it.
        if (HasZeroByte(TextureMapBytes(m))) return Status::Failure("a texture map's file name contains a zero byte");
    }
    return Status::Ok();
}

// A stream knows only a lower bound of its final size and passes atLeast; a planned scene passes
// the exact total.
Status TooLarge(std::int64_t bytes, bool atLeast) {
    using std::to_string;
    return Status::Failure("the file would be " + std::string(atLeast ? "at least " : "") + to_string(bytes) +
                           " bytes; a 3DS file holds at most " + to_string(kMaxFileSize));
}

// ---------------------------------------------------------------------------
// One object, encoded straight into memory sized for it.

// Little-endian stores.
inline void Store16(std::uint8_t* at, std::uint16_t v) {
    // The address may be odd, since names of any length precede the data; memcpy and single-byte
    // stores both work without alignment.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &v, 2);
    } else {
        at[0] = static_cast<std::uint8_t>(v);
        at[1] = static_cast<std::uint8_t>(v >> 8);
    }
}
inline void Store32(std::uint8_t* at, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &v, 4);
    } else {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
inline void StoreFloat(std::uint8_t* at, float v) { Store32(at, std::bit_cast<std::uint32_t>(v)); }
// Returns the place right after the header, where the content goes. Id 0x4160 with length 54 is
// stored as 60 41 36 00 00 00.
inline std::uint8_t* StoreHeader(std::uint8_t* at, std::uint16_t id, std::int64_t length) {
    Store16(at, id);
    Store32(at + 2, static_cast<std::uint32_t>(length));
    return at + 6;
}
// Takes one byte more than the name has, which is the + 1 in the length formulas.
inline std::uint8_t* StoreAsciiz(std::uint8_t* at, const std::string& bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at[bytes.size()] = 0;
    return at + bytes.size() + 1;
}

// What an object is made of, whether a scene object (16-bit faces, its own
// list of smoothing groups) or the open object of a flush (32-bit faces,
// each with its smoothing group).
template <typename Face>
struct ObjectParts {
    // The parts own nothing: names are references and lists are spans, so the strings and vectors
    // behind them must outlive the struct.
    const std::string& name;          // in file bytes
    const std::string& materialName;  // in file bytes
    std::span<const Vector3D> vertices;
    std::span<const MapCoord> mapCoords;  // only when hasMapping
    bool hasMapping;
    std::span<const Face> faces;
    std::span<const std::uint32_t> smoothingGroups;  // empty: all 0
};

// The counts the format's 16-bit fields must hold, and the mapping and
// smoothing lists that must match them. The faces' vertex indices are
// checked while they are encoded.
template <typename Face>
Status CheckCounts(const ObjectParts<Face>& o, bool listedSmoothing) {
    using std::to_string;
    const std::string what = "object " + Quoted(o.name);
    const auto nv = static_cast<std::int64_t>(o.vertices.size());
    // Compared as 64-bit values before anything is narrowed to the 16-bit count fields.
    const auto nf = static_cast<std::int64_t>(o.faces.size());
    if (HasZeroByte(o.name)) return Status::Failure("an object name contains a zero byte");
    if (nv > kMaxCount) {
        return Status::Failure(what + " has " + to_string(nv) + " vertices; a 3DS object holds at most " +
                               to_string(kMaxCount));
    }
    if (nf > kMaxCount) {
        return Status::Failure(what + " has " + to_string(nf) + " faces; a 3DS object holds at most " +
                               to_string(kMaxCount));
    }
    // TEX_VERTS has one entry per vertex and is sized from the vertex count, so a longer or
    // shorter list would not fit the space reserved for it.
    if (o.hasMapping && static_cast<std::int64_t>(o.mapCoords.size()) != nv) {
        return Status::Failure(what + " has " + to_string(o.mapCoords.size()) + " mapping coordinates for " +
                               to_string(nv) + " vertices");
    }
    // Passed as true for scene objects, whose groups are a separate list; faces of an open object
    // carry their own group and leave the list empty.
    if (listedSmoothing && static_cast<std::int64_t>(o.smoothingGroups.size()) != nf) {
        return Status::Failure(what + " has " + to_string(o.smoothingGroups.size()) + " smoothing groups for " +
                               to_string(nf) + " faces");
    }
    return Status::Ok();
}

Status FaceOutside(const std::string& name, std::size_t nv) {
    return Status::Failure("object " + Quoted(name) + " has a face with a vertex index outside its " +
                           std::to_string(nv) + " vertices");
}

// Encodes the object's NAMED_OBJECT chunk at `at`, which has room for its
// LengthsOf(...).named bytes. Fails when a face names a vertex the object
// does not have (the bytes are then of no use).
template <typename Face>
Status EncodeObject(std::uint8_t* at, const ObjectParts<Face>& o, const ObjectLengths& l) {
    // Expects parts that passed CheckCounts and lengths computed from the same names, counts and
    // mapping flag. Nothing below tests the space left, so a mismatch would write past the
    // object's bytes.
    const auto nv = static_cast<std::uint32_t>(o.vertices.size());
    const auto nf = static_cast<std::uint32_t>(o.faces.size());
    at = StoreHeader(at, kNamedObject, l.named);
    at = StoreAsciiz(at, o.name);
    at = StoreHeader(at, kNTriObject, l.triObject);

    at = StoreHeader(at, kPointArray, l.points);
    Store16(at, static_cast<std::uint16_t>(nv));
    at += 2;
    // The scene's y axis (up) becomes the file's z axis: (x, y, z) -> (x, -z, y).
    for (const Vector3D& v : o.vertices) {
        // The point (1, 2, 3) is stored as (1, -3, 2). This is a rotation without mirroring, so
        // the corners of a face keep their winding and can be stored in their given order.
        StoreFloat(at, RoundToSixDecimals(v.x));
        StoreFloat(at + 4, RoundToSixDecimals(-v.z));
        StoreFloat(at + 8, RoundToSixDecimals(v.y));
        at += 12;
    }

    if (o.hasMapping) {
        at = StoreHeader(at, kTexVerts, l.texVerts);
        Store16(at, static_cast<std::uint16_t>(o.mapCoords.size()));
        at += 2;
        for (const MapCoord& m : o.mapCoords) {
            // Unlike positions, mapping coordinates are stored unrounded.
            StoreFloat(at, m.u);
            StoreFloat(at + 4, m.v);
            at += 8;
        }
    }

    at = StoreHeader(at, kMeshMatrix, 54);
    // The same matrix goes into every object; vertices are stored in scene coordinates and not
    // transformed by it.
    const float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.001f, 0.001f, 0.001f};
    for (float f : matrix) {
        StoreFloat(at, f);
        at += 4;
    }

    at = StoreHeader(at, kFaceArray, l.faceArray);
    Store16(at, static_cast<std::uint16_t>(nf));
    at += 2;
    // A negative index becomes a large unsigned one, so one comparison per
    // corner finds every index outside the vertices.
    bool outside = false;
    for (const Face& f : o.faces) {
        // The step through a signed 32-bit value extends the sign of a narrower index: -1 becomes
        // 4294967295, which no vertex count reaches.
        const auto a = static_cast<std::uint32_t>(static_cast<std::int32_t>(f.a));
        const auto b = static_cast<std::uint32_t>(static_cast<std::int32_t>(f.b));
        const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(f.c));
        // The comparison uses the full 32-bit value, because the stores below keep only the low 16
        // bits: index 65536 would otherwise pass as vertex 0.
        outside |= (a >= nv) | (b >= nv) | (c >= nv);
        Store16(at, static_cast<std::uint16_t>(a));
        Store16(at + 2, static_cast<std::uint16_t>(b));
        Store16(at + 4, static_cast<std::uint16_t>(c));
        Store16(at + 6, kFaceFlags);
        at += 8;
    }
    // Leaves the chunk half written, so callers must drop the bytes already stored.
    if (outside) return FaceOutside(o.name, nv);

    at = StoreHeader(at, kMshMatGroup, l.matGroup);
    at = StoreAsciiz(at, o.materialName);
    Store16(at, static_cast<std::uint16_t>(nf));
    at += 2;
    // An object has a single material, so its group lists every face in order: 0, 1, 2 for three
    // faces.
    for (std::uint32_t i = 0; i < nf; ++i, at += 2) Store16(at, static_cast<std::uint16_t>(i));

    at = StoreHeader(at, kSmoothGroup, l.smooth);
    // Chosen at compile time: a face type with a smoothingGroup member supplies its own value, any
    // other type takes it from the object's list.
    if constexpr (requires(const Face& f) { f.smoothingGroup; }) {
        for (const Face& f : o.faces) {
            Store32(at, f.smoothingGroup);
            at += 4;
        }
    } else if (o.smoothingGroups.empty()) {
        std::memset(at, 0, 4 * static_cast<std::size_t>(nf));
    } else {
        for (std::uint32_t group : o.smoothingGroups) {
            Store32(at, group);
            at += 4;
        }
    }
    return Status::Ok();
}

// ---------------------------------------------------------------------------
// The head: everything before the objects.

void PutMaterial(ByteSink& out, const MeshMaterial& m, const std::string& nameBytes) {
    // What is written here and MaterialEntryLength must agree to the byte, since the entry's
    // length is stored before its content. An empty map name writes no texture chunk, which
    // TextureMapLength counts as 0.
    const std::string mapBytes = TextureMapBytes(m);
    PutChunkHeader(out, kMatEntry, static_cast<std::int32_t>(MaterialEntryLength(nameBytes.size(), mapBytes.size())));
    PutChunkHeader(out, kMatName, static_cast<std::int32_t>(6 + nameBytes.size() + 1));
    PutAsciiz(out, nameBytes);
    const std::pair<std::uint16_t, Color24> colours[] = {
        {kMatAmbient, m.ambient}, {kMatDiffuse, m.diffuse}, {kMatSpecular, m.specular}};
    for (const auto& [id, c] : colours) {
        PutChunkHeader(out, id, 15);
        PutColorChunk(out, c.red, c.green, c.blue);
    }
    const std::pair<std::uint16_t, std::int16_t> percents[] = {{kMatShininess, m.shininess},
                                                               {kMatShin2Pct, m.shininessStrength},
                                                               {kMatTransparency, m.transparency},
                                                               {kMatXpFall, m.transparencyFalloff},
                                                               {kMatRefBlur, m.reflectionBlur}};
    for (const auto& [id, value] : percents) {
        PutChunkHeader(out, id, 14);
        PutPercentChunk(out, value);
    }
    PutChunkHeader(out, kMatShading, 8);
    PutWord(out, m.shading);
    PutChunkHeader(out, kMatSelfIlPct, 14);
    PutPercentChunk(out, m.selfIllumination);
    PutChunkHeader(out, kMatWireSize, 10);
    PutDWord(out, m.wireSize);
    // The texture map last, after every chunk a material without one has.
    if (!mapBytes.empty()) {
        PutChunkHeader(out, kMatTexMap, static_cast<std::int32_t>(TextureMapLength(mapBytes.size())));
        PutPercentChunk(out, kTextureStrength);
        PutChunkHeader(out, kMatMapName, static_cast<std::int32_t>(6 + mapBytes.size() + 1));
        PutAsciiz(out, mapBytes);
    }
}

// total: the whole file's size (0 when it is not known yet).
std::vector<std::uint8_t> EncodeHead(const std::vector<MeshMaterial>& materials,
                                     const std::vector<std::string>& materialNames, std::int64_t total) {
    // M3DMAGIC and MDATA are left open: the objects that follow the returned bytes belong to both,
    // and their lengths already count them when total is known.
    std::vector<std::uint8_t> head;
    MemorySink out(head, 512);
    PutChunkHeader(out, kM3dMagic, static_cast<std::int32_t>(total));
    PutChunkHeader(out, kM3dVersion, 10);
    PutDWord(out, kFormatVersion);
    // The 16 bytes in front of MDATA are not part of it. The test keeps an unknown total from
    // being stored as -16.
    PutChunkHeader(out, kMData, static_cast<std::int32_t>(total > 0 ? total - 16 : 0));
    PutChunkHeader(out, kMeshVersion, 10);
    PutDWord(out, kFormatVersion);
    for (std::size_t i = 0; i < materials.size(); ++i) PutMaterial(out, materials[i], materialNames[i]);
    PutChunkHeader(out, kMasterScale, 10);
    PutDWord(out, kMasterScaleValue);
    // Cuts the vector down to the bytes really put; the 512 above is just a starting size.
    out.Finish();
    return head;
}

// Gives the size of what EncodeHead returns without encoding it: 42 bytes with no materials, 207
// with one untextured material whose name has 5 bytes.
std::int64_t HeadLength(const std::vector<MeshMaterial>& materials, const std::vector<std::string>& materialNames) {
    std::int64_t length = kFixedHead + kMasterScaleLength;
    for (std::size_t i = 0; i < materials.size(); ++i)
        length += MaterialEntryLength(materialNames[i].size(), TextureMapBytes(materials[i]).size());
    return length;
}

// ---------------------------------------------------------------------------
// Whole scenes.

// Names as they go into the file (one Windows-1252 byte per character), and
// the file's size.
struct Plan {
    // The lists run parallel to the scene's materials and objects: the same index means the same
    // item.
    std::vector<std::string> materialNames;
    std::vector<std::string> objectNames;
    std::vector<ObjectLengths> objects;
    std::int64_t total = 0;
};

// An index outside the materials counts as an empty name, so a plan can be made before CheckScene
// refuses the scene. PartsOf treats such an index the same way.
std::size_t MaterialNameBytes(const Plan& plan, std::int32_t materialIndex) {
    if (materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= plan.materialNames.size()) return 0;
    return plan.materialNames[static_cast<std::size_t>(materialIndex)].size();
}

// Checks nothing, so it also gives a size for scenes the format cannot hold; CheckScene must pass
// before the plan is used for encoding.
Plan MakePlan(const MeshScene& scene) {
    Plan plan;
    plan.materialNames.reserve(scene.materials.size());
    for (const MeshMaterial& m : scene.materials) plan.materialNames.push_back(Utf8ToWindows1252(m.name));
    plan.objectNames.reserve(scene.objects.size());
    plan.objects.reserve(scene.objects.size());
    // Needs the converted names, so it comes after the loop that fills them. Objects are then
    // added to this starting value one by one.
    plan.total = HeadLength(scene.materials, plan.materialNames);
    for (const MeshObject& o : scene.objects) {
        plan.objectNames.push_back(Utf8ToWindows1252(o.name));
        plan.objects.push_back(LengthsOf(plan.objectNames.back().size(), MaterialNameBytes(plan, o.materialIndex),
                                         static_cast<std::int64_t>(o.vertices.size()),
                                         static_cast<std::int64_t>(o.faces.size()), o.hasMapping));
        plan.total += plan.objects.back().named;
    }
    return plan;
}

ObjectParts<MeshFace> PartsOf(const MeshObject& o, const Plan& plan, std::size_t i) {
    // Static because the returned parts keep a reference to it after this function ends.
    static const std::string kNoMaterial;
    const std::string& material = o.materialIndex >= 0 && static_cast<std::size_t>(o.materialIndex) <
                                                                 plan.materialNames.size()
                                      ? plan.materialNames[static_cast<std::size_t>(o.materialIndex)]
                                      : kNoMaterial;
    // Refers into both the scene and the plan, which must stay alive and unchanged while the parts
    // are in use.
    return {plan.objectNames[i], material, o.vertices, o.mapCoords, o.hasMapping, o.faces, o.smoothingGroups};
}

// Whether the file format can hold the scene, and if not, why; all but the
// faces' vertex indices, which are checked as the faces are encoded.
Status CheckScene(const MeshScene& scene, const Plan& plan) {
    using std::to_string;
    std::vector<std::string> names;
    // Called for its checks; the names it delivers are dropped because the plan has its own.
    if (Status r = MaterialNames(names, scene.materials); !r) return r;
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const MeshObject& o = scene.objects[i];
        if (Status r = CheckCounts(PartsOf(o, plan, i), true); !r) return r;
        if (o.materialIndex < 0 || static_cast<std::size_t>(o.materialIndex) >= scene.materials.size()) {
            return Status::Failure("object " + Quoted(o.name) + " uses material " + to_string(o.materialIndex) +
                                   ", which does not exist");
        }
    }
    // Tested last, so a scene with a more specific problem is refused for that one.
    if (plan.total > kMaxFileSize) return TooLarge(plan.total, false);
    return Status::Ok();
}

constexpr std::int64_t kProgressBytes = std::int64_t{4} << 20;
// Objects are gathered into blocks of about this size before they are
// handed to the file.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

}  // namespace

// The returned bytes are uninitialised and the caller must fill all n. The pointer holds until the
// next Extend, which may move the block to new memory.
std::uint8_t* ByteBlock::Extend(std::size_t n) {
    if (n > capacity_ - size_) {
        // At least doubling keeps repeated small extensions cheap. With capacity 100, size 90 and
        // n 20 the block grows to 200; with n 500 it grows to 590.
        const std::size_t capacity = std::max(size_ + n, capacity_ * 2);
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    std::uint8_t* at = data_.get() + size_;
    size_ += n;
    return at;
}

std::int64_t ObjectLength3DS(std::size_t nameBytes, std::size_t materialNameBytes, std::int64_t nv, std::int64_t nf,
                             bool hasMapping) {
    return LengthsOf(nameBytes, materialNameBytes, nv, nf, hasMapping).named;
}

float CoordinateIn3DS(float v) { return RoundToSixDecimals(v); }

std::int64_t Compute3DSFileSize(const MeshScene& scene) { return MakePlan(scene).total; }

Status Encode3DSFile(std::vector<std::uint8_t>& out, const MeshScene& scene) {
    const Plan plan = MakePlan(scene);
    const auto refused = [&out](const Status& why) {
        // Clearing also removes a partly encoded image when a face turns out to be bad, so a
        // failed call leaves out empty.
        out.clear();
        return Status::Failure("the scene cannot be stored as a 3DS file: " + why.reason);
    };
    if (const Status storable = CheckScene(scene, plan); !storable) return refused(storable);
    out = EncodeHead(scene.materials, plan.materialNames, plan.total);
    // Makes room for all objects at once, so each is encoded directly in its final place behind
    // the head.
    out.resize(static_cast<std::size_t>(plan.total));
    std::size_t at = static_cast<std::size_t>(HeadLength(scene.materials, plan.materialNames));
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        if (Status r = EncodeObject(out.data() + at, PartsOf(scene.objects[i], plan, i), plan.objects[i]); !r)
            return refused(r);
        // Each object starts where the planned length of the previous one ends.
        at += static_cast<std::size_t>(plan.objects[i].named);
    }
    return Status::Ok();
}

Status Write3DSFile(const std::string& path, const MeshScene& scene, const Write3DSProgress& progress,
                    FileFaults* faults) {
    const Plan plan = MakePlan(scene);
    const auto refused = [&path](const Status& why) {
        return Status::Failure("cannot write \"" + path + "\": " + why.reason);
    };
    // Everything that can be known without encoding is refused before a file is opened; bad vertex
    // indices come to light only in the loop below.
    if (const Status storable = CheckScene(scene, plan); !storable) return refused(storable);

    // The new file is written beside the old one and renamed over it only
    // when complete, so a failure leaves any existing file as it was.
    AtomicFileWriter writer(path, faults);
    Status r = writer.Open();
    if (!r) return r;
    r = writer.Write(EncodeHead(scene.materials, plan.materialNames, plan.total));
    if (!r) return r;
    ByteBlock block;
    std::int64_t reported = 0;
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const ObjectLengths& l = plan.objects[i];
        // The object is encoded directly behind those already waiting in the block. A failure
        // drops the whole temporary file, including objects written earlier.
        if (Status encoded = EncodeObject(block.Extend(static_cast<std::size_t>(l.named)),
                                          PartsOf(scene.objects[i], plan, i), l);
            !encoded) {
            writer.Abort();
            return refused(encoded);
        }
        // The last object forces out whatever is waiting, even a small block. A scene without
        // objects skips the loop and its file is just the head.
        if (block.Size() >= kWriteBlock || i + 1 == scene.objects.size()) {
            r = writer.WriteDirect(block.Bytes());
            if (!r) return r;
            block.Clear();
            const auto done = static_cast<std::int64_t>(writer.Size());
            // Counted from the last report, so a file below 4 MiB reports nothing and the end of a
            // larger one may pass without a report.
            if (progress && done - reported >= kProgressBytes) {
                reported = done;
                progress(done, plan.total);
            }
        }
    }
    // The lengths in the head were written from the plan, so a different real size would mean a
    // file whose chunks do not match its head.
    if (static_cast<std::int64_t>(writer.Size()) != plan.total) {
        writer.Abort();
        return refused(Status::Failure("internal error, the file does not have its computed size"));
    }
    return writer.Commit();
}

// ---------------------------------------------------------------------------
// Streamed files.

Status AppendOpenObject3DS(ByteBlock& out, const std::string& name, const OpenMesh& open,
                           const std::vector<MeshMaterial>& materials) {
    // Converted once and kept in a local, since parts refers to it until the encoding is done.
    const std::string nameBytes = Utf8ToWindows1252(name);
    if (open.materialIndex < 0 || static_cast<std::size_t>(open.materialIndex) >= materials.size()) {
        return Status::Failure("object " + Quoted(nameBytes) + " uses material " + std::to_string(open.materialIndex) +
                               ", which does not exist");
    }
    const std::string materialName = Utf8ToWindows1252(materials[static_cast<std::size_t>(open.materialIndex)].name);
    // Mapping that is switched on but has no coordinates is left out; a list that is merely
    // incomplete is refused by CheckCounts.
    const bool hasMapping = open.useMapping && !open.mapCoords.empty();
    const ObjectParts<OpenFace> parts{nameBytes, materialName, open.vertices, open.mapCoords, hasMapping, open.faces,
                                      {}};
    if (Status r = CheckCounts(parts, false); !r) return r;
    const ObjectLengths l = LengthsOf(nameBytes.size(), materialName.size(),
                                      static_cast<std::int64_t>(open.vertices.size()),
                                      static_cast<std::int64_t>(open.faces.size()), hasMapping);
    // Remembered so that a face with a bad index costs only this object: objects appended before
    // it stay in the block.
    const std::size_t before = out.Size();
    Status r = EncodeObject(out.Extend(static_cast<std::size_t>(l.named)), parts, l);
    if (!r) out.Truncate(before);
    return r;
}

Stream3DSWriter::Stream3DSWriter(const std::string& path, FileFaults* faults) : writer_(path, faults), path_(path) {}

// For refusals decided here: the temporary file is given up first, then the reason is returned
// with the path in front.
Status Stream3DSWriter::Refuse(const std::string& why) {
    writer_.Abort();
    return Status::Failure("cannot write \"" + path_ + "\": " + why);
}

Status Stream3DSWriter::Begin(const std::vector<MeshMaterial>& materials) {
    std::vector<std::string> names;
    if (Status r = MaterialNames(names, materials); !r) return Refuse(r.reason);
    if (Status r = writer_.Open(); !r) return r;
    begun_ = true;
    // The final size is unknown, so both file-wide lengths are stored as 0 until Seal overwrites
    // them.
    return writer_.Write(EncodeHead(materials, names, 0));
}

Status Stream3DSWriter::Expect(std::int64_t atLeast) {
    // At 2147483000 bytes, 647 more are accepted and 648 are refused. A refusal abandons the file,
    // so nothing can be put after it.
    if (Size() + atLeast > kMaxFileSize) return Refuse(TooLarge(Size() + atLeast, true).reason);
    return Status::Ok();
}

Status Stream3DSWriter::Put(std::span<const std::uint8_t> objects) {
    // Checked before writing, with the exact size of these objects, which keeps the total within
    // what Seal can store.
    if (Status r = Expect(static_cast<std::int64_t>(objects.size())); !r) return r;
    return writer_.WriteDirect(objects);
}

Status Stream3DSWriter::Finish() {
    // If sealing fails, nothing is published and path keeps its old content.
    if (Status r = Seal(); !r) return r;
    return Publish();
}

Status Stream3DSWriter::Seal() {
    if (!begun_) return Status::Failure("cannot write \"" + path_ + "\": the file was not begun");
    // Taken after the last Put, since it must count every object. For a file of 1000 bytes, 1000
    // goes to offset 2 and 984 to offset 18.
    const std::int64_t total = Size();
    std::uint8_t length[4];
    Store32(length, static_cast<std::uint32_t>(total));
    if (Status r = writer_.WriteAt(kFileLengthAt, length); !r) return r;
    Store32(length, static_cast<std::uint32_t>(total - 16));
    if (Status r = writer_.WriteAt(kDataLengthAt, length); !r) return r;
    // Comes after both patches, so the lengths are part of what is flushed to disk.
    return writer_.Seal();
}

Status Stream3DSWriter::Publish() { return writer_.Publish(); }

}  // namespace ostravel
