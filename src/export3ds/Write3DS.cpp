/*
 * Encodes a mesh scene as nested 3DS chunks, into a byte vector or into a file that replaces its
 * target atomically. A chunk's length stands ahead of its content, so the sizes are worked out
 * first: a plan holds the converted names and the total, a check refuses what the format cannot
 * hold, and then one pass puts the bytes into a sink. The same length formulas serve the plan and
 * the chunk headers. Both writers compare the bytes put with the planned total at the end, so a
 * formula that no longer matches the code that writes the chunk shows up as an error.
 */
#include "export3ds/Write3DS.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "export3ds/detail/Chunk3DS.h"
#include "fileio/Ansi.h"
#include "fileio/AtomicFile.h"

namespace ostravel {

namespace {

// A chunk starts with one of these ids in two bytes and its length in four. The length counts
// those six bytes and all nested chunks, which is where the 6 in the length formulas below comes
// from.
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

constexpr std::int32_t kFormatVersion = 3;
constexpr float kMasterScaleValue = 39.370079f;
constexpr std::uint16_t kFaceFlags = 7;  // all three edges visible
// Keeps vertex counts, face counts and vertex indices inside the 16-bit words they are cast to in
// PutObject.
constexpr std::int64_t kMaxCount = 32767;
constexpr std::size_t kMaxMaterials = 999;

// Header, M3D_VERSION, MDATA header, MESH_VERSION; MASTER_SCALE.
constexpr std::int64_t kFixedHead = 32;
constexpr std::int64_t kMasterScaleLength = 10;

// Comes to 160 bytes plus the name, so a name of 4 bytes gives 164. It must change together with
// PutMaterial, which writes exactly these parts in this order.
std::int64_t MaterialEntryLength(std::size_t nameBytes) {
    // header, MAT_NAME, three colours, five percentages, shading,
    // self illumination, wire size
    return 6 + (6 + static_cast<std::int64_t>(nameBytes) + 1) + 3 * 15 + 5 * 14 + 8 + 14 + 10;
}

// Chunk lengths of one object, headers included, in 64 bits so that an oversized scene gives a
// true sum for CheckScene to refuse instead of a wrapped one.
struct ObjectLengths {
    std::int64_t named;      // NAMED_OBJECT
    std::int64_t triObject;  // N_TRI_OBJECT
    std::int64_t points;     // POINT_ARRAY
    std::int64_t texVerts;   // TEX_VERTS, 0 when absent
    std::int64_t faceArray;  // FACE_ARRAY with its two sub-chunks
    std::int64_t matGroup;   // MSH_MAT_GROUP
    std::int64_t smooth;     // SMOOTH_GROUP
};

// Works from the inner chunks outwards, since an outer length contains the inner ones. One
// triangle with 3 vertices, no mapping, a 3-byte object name and a 4-byte material name gives
// points 44, matGroup 15, smooth 10, faceArray 41, triObject 145 and named 155.
ObjectLengths LengthsOf(std::size_t nameBytes, std::size_t materialNameBytes, std::int64_t nv, std::int64_t nf,
                        bool hasMapping) {
    ObjectLengths l{};
    // The 8 is the six-byte header plus the two-byte count that PutObject writes before the array.
    l.points = 8 + 12 * nv;
    l.texVerts = hasMapping ? 8 + 8 * nv : 0;
    l.matGroup = 6 + static_cast<std::int64_t>(materialNameBytes) + 1 + 2 + 2 * nf;
    l.smooth = 6 + 4 * nf;
    l.faceArray = 8 + 8 * nf + l.matGroup + l.smooth;
    l.triObject = 6 + l.points + l.texVerts + 54 + l.faceArray;
    l.named = 6 + static_cast<std::int64_t>(nameBytes) + 1 + l.triObject;
    return l;
}

// Names as they go into the file: one Windows-1252 byte per character.
struct Plan {
    std::vector<std::string> materialNames;
    std::vector<std::string> objectNames;
    std::int64_t total = 0;
};

// The plan is made before the scene is checked, so an index outside the materials has to be
// tolerated here. It counts as an empty name; CheckScene refuses such a scene before anything is
// written.
std::size_t MaterialNameBytes(const Plan& plan, std::int32_t materialIndex) {
    if (materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= plan.materialNames.size()) return 0;
    return plan.materialNames[static_cast<std::size_t>(materialIndex)].size();
}

// Names are converted first because their length in file bytes is what counts. A material with a
// 4-byte name and an object of 155 bytes make 32 + 10 + 164 + 155 = 361 bytes.
Plan MakePlan(const MeshScene& scene) {
    Plan plan;
    plan.materialNames.reserve(scene.materials.size());
    for (const MeshMaterial& m : scene.materials) plan.materialNames.push_back(Utf8ToWindows1252(m.name));
    plan.objectNames.reserve(scene.objects.size());
    plan.total = kFixedHead + kMasterScaleLength;
    for (const std::string& name : plan.materialNames) plan.total += MaterialEntryLength(name.size());
    // The material names must be complete before this loop, as MaterialNameBytes looks them up in
    // the plan.
    for (const MeshObject& o : scene.objects) {
        plan.objectNames.push_back(Utf8ToWindows1252(o.name));
        plan.total += LengthsOf(plan.objectNames.back().size(), MaterialNameBytes(plan, o.materialIndex),
                                static_cast<std::int64_t>(o.vertices.size()),
                                static_cast<std::int64_t>(o.faces.size()), o.hasMapping)
                          .named;
    }
    return plan;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Names are stored zero-terminated, so a zero byte inside one would end it early for a reader and
// leave the rest to be taken as chunk data.
bool HasZeroByte(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

// Whether the file format can hold the scene, and if not, why.
Status CheckScene(const MeshScene& scene, const Plan& plan) {
    using std::to_string;
    if (scene.materials.size() > kMaxMaterials) {
        return Status::Failure("the scene has " + to_string(scene.materials.size()) + " materials; at most " +
                               to_string(kMaxMaterials) + " can be stored");
    }
    for (const std::string& name : plan.materialNames) {
        if (HasZeroByte(name)) return Status::Failure("a material name contains a zero byte");
    }
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const MeshObject& o = scene.objects[i];
        const std::string name = "object " + Quoted(o.name);
        if (HasZeroByte(plan.objectNames[i])) return Status::Failure("an object name contains a zero byte");
        const auto nv = static_cast<std::int64_t>(o.vertices.size());
        const auto nf = static_cast<std::int64_t>(o.faces.size());
        if (nv > kMaxCount) {
            return Status::Failure(name + " has " + to_string(nv) + " vertices; a 3DS object holds at most " +
                                   to_string(kMaxCount));
        }
        if (nf > kMaxCount) {
            return Status::Failure(name + " has " + to_string(nf) + " faces; a 3DS object holds at most " +
                                   to_string(kMaxCount));
        }
        // PutScene indexes the material names with this value unchecked, so it relies on this
        // test.
        if (o.materialIndex < 0 || static_cast<std::size_t>(o.materialIndex) >= scene.materials.size()) {
            return Status::Failure(name + " uses material " + to_string(o.materialIndex) + ", which does not exist");
        }
        // TEX_VERTS is sized from the vertex count but written from mapCoords, so the two must
        // agree. Leftover coordinates on an unmapped object do not matter, as they are not
        // written.
        if (o.hasMapping && static_cast<std::int64_t>(o.mapCoords.size()) != nv) {
            return Status::Failure(name + " has " + to_string(o.mapCoords.size()) + " mapping coordinates for " +
                                   to_string(nv) + " vertices");
        }
        // SMOOTH_GROUP is sized from the face count and stores no count of its own.
        if (static_cast<std::int64_t>(o.smoothingGroups.size()) != nf) {
            return Status::Failure(name + " has " + to_string(o.smoothingGroups.size()) + " smoothing groups for " +
                                   to_string(nf) + " faces");
        }
        // Valid indices run from 0 to nv - 1; with nv capped above, they also fit the 16-bit words
        // of the face array.
        for (const MeshFace& f : o.faces) {
            if (f.a < 0 || f.b < 0 || f.c < 0 || f.a >= nv || f.b >= nv || f.c >= nv) {
                return Status::Failure(name + " has a face with a vertex index outside its " + to_string(nv) +
                                       " vertices");
            }
        }
    }
    // The outermost length includes all the others, so this single test makes the narrowing in Len
    // lossless for them too.
    if (plan.total > std::numeric_limits<std::int32_t>::max()) {
        return Status::Failure("the file would be " + to_string(plan.total) + " bytes; a 3DS file holds at most " +
                               to_string(std::numeric_limits<std::int32_t>::max()));
    }
    return Status::Ok();
}

std::int32_t Len(std::int64_t length) { return static_cast<std::int32_t>(length); }

void PutMaterial(ByteSink& out, const MeshMaterial& m, const std::string& nameBytes) {
    PutChunkHeader(out, kMatEntry, Len(MaterialEntryLength(nameBytes.size())));
    PutChunkHeader(out, kMatName, Len(6 + static_cast<std::int64_t>(nameBytes.size()) + 1));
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
}

// Encodes the long arrays of an object (points, faces, face lists,
// smoothing groups) through a small buffer, so that the sink sees one Put per
// few kilobytes rather than one per number. The bytes are the same.
class ArrayWriter {
public:
    explicit ArrayWriter(ByteSink& out) : out_(out) {}
    // Flushes what is left, so the writer must go out of scope before anything else is put into
    // the sink; the inner blocks in PutObject are there for that.
    ~ArrayWriter() { Flush(); }
    ArrayWriter(const ArrayWriter&) = delete;
    ArrayWriter& operator=(const ArrayWriter&) = delete;

    // Room for a record of n bytes (n <= kSize).
    std::uint8_t* Room(std::size_t n) {
        // A record is not split: 682 points of 12 bytes fill 8184 bytes, and the next one flushes
        // first. The returned space already counts as used, so it has to be filled before the next
        // call of Room or Flush.
        if (n > kSize - used_) Flush();
        std::uint8_t* at = buffer_ + used_;
        used_ += n;
        return at;
    }
    void Flush() {
        if (used_ > 0) out_.Put(buffer_, used_);
        used_ = 0;
    }

    static void Word(std::uint8_t* at, std::uint16_t v) {
        at[0] = static_cast<std::uint8_t>(v);
        at[1] = static_cast<std::uint8_t>(v >> 8);
    }
    static void DWord(std::uint8_t* at, std::uint32_t v) {
        at[0] = static_cast<std::uint8_t>(v);
        at[1] = static_cast<std::uint8_t>(v >> 8);
        at[2] = static_cast<std::uint8_t>(v >> 16);
        at[3] = static_cast<std::uint8_t>(v >> 24);
    }

private:
    static constexpr std::size_t kSize = 8192;
    ByteSink& out_;
    std::size_t used_ = 0;
    std::uint8_t buffer_[kSize];
};

// Writes one object in the order LengthsOf adds it up. The scene must have passed CheckScene:
// counts, indices and lengths are cast down here without a test.
void PutObject(ByteSink& out, const MeshObject& o, const std::string& nameBytes, const std::string& materialName) {
    const auto nv = static_cast<std::int64_t>(o.vertices.size());
    const auto nf = static_cast<std::int64_t>(o.faces.size());
    const ObjectLengths l = LengthsOf(nameBytes.size(), materialName.size(), nv, nf, o.hasMapping);

    PutChunkHeader(out, kNamedObject, Len(l.named));
    PutAsciiz(out, nameBytes);
    PutChunkHeader(out, kNTriObject, Len(l.triObject));

    PutChunkHeader(out, kPointArray, Len(l.points));
    PutWord(out, static_cast<std::uint16_t>(nv));
    // The scene's y axis (up) becomes the file's z axis: (x, y, z) -> (x, -z, y).
    {
        ArrayWriter points(out);
        // The axis change is a quarter turn about x, not a mirror image, so faces keep their
        // vertex order: (1, 2, 3) is stored as (1, -3, 2).
        for (const Vector3D& v : o.vertices) {
            std::uint8_t* at = points.Room(12);
            ArrayWriter::DWord(at, std::bit_cast<std::uint32_t>(RoundToSixDecimals(v.x)));
            ArrayWriter::DWord(at + 4, std::bit_cast<std::uint32_t>(RoundToSixDecimals(-v.z)));
            ArrayWriter::DWord(at + 8, std::bit_cast<std::uint32_t>(RoundToSixDecimals(v.y)));
        }
    }

    if (o.hasMapping) {
        PutChunkHeader(out, kTexVerts, Len(l.texVerts));
        PutWord(out, static_cast<std::uint16_t>(o.mapCoords.size()));
        for (const MapCoord& m : o.mapCoords) {
            PutDWord(out, m.u);
            PutDWord(out, m.v);
        }
    }

    PutChunkHeader(out, kMeshMatrix, 54);
    const float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.001f, 0.001f, 0.001f};
    for (float f : matrix) PutDWord(out, f);

    // This length covers the material group and the smoothing groups as well, so those two chunks
    // must follow directly after the faces.
    PutChunkHeader(out, kFaceArray, Len(l.faceArray));
    PutWord(out, static_cast<std::uint16_t>(nf));
    {
        ArrayWriter faces(out);
        for (const MeshFace& f : o.faces) {
            std::uint8_t* at = faces.Room(8);
            ArrayWriter::Word(at, static_cast<std::uint16_t>(f.a));
            ArrayWriter::Word(at + 2, static_cast<std::uint16_t>(f.b));
            ArrayWriter::Word(at + 4, static_cast<std::uint16_t>(f.c));
            ArrayWriter::Word(at + 6, kFaceFlags);
        }
    }

    PutChunkHeader(out, kMshMatGroup, Len(l.matGroup));
    PutAsciiz(out, materialName);
    PutWord(out, static_cast<std::uint16_t>(nf));
    {
        // An object has a single material, so its group lists all the faces: 0, 1, 2 up to nf - 1.
        ArrayWriter list(out);
        for (std::int64_t i = 0; i < nf; ++i) ArrayWriter::Word(list.Room(2), static_cast<std::uint16_t>(i));
    }

    PutChunkHeader(out, kSmoothGroup, Len(l.smooth));
    // Needs no block of its own: it is the last thing put, and its destructor flushes on return.
    ArrayWriter groups(out);
    for (std::uint32_t group : o.smoothingGroups) ArrayWriter::DWord(groups.Room(4), group);
}

constexpr std::uint64_t kProgressBytes = std::uint64_t{4} << 20;

// Puts the whole file in one pass. Write errors do not show here: the file sink keeps its first
// failure and gives it back from Finish.
void PutScene(ByteSink& out, const MeshScene& scene, const Plan& plan, const Write3DSProgress* progress = nullptr) {
    PutChunkHeader(out, kM3dMagic, Len(plan.total));
    PutChunkHeader(out, kM3dVersion, 10);
    PutDWord(out, kFormatVersion);
    // MDATA runs to the end of the file; the 16 is what precedes it, the outermost header of 6
    // bytes and the version chunk of 10.
    PutChunkHeader(out, kMData, Len(plan.total - 16));
    PutChunkHeader(out, kMeshVersion, 10);
    PutDWord(out, kFormatVersion);
    for (std::size_t i = 0; i < scene.materials.size(); ++i) PutMaterial(out, scene.materials[i], plan.materialNames[i]);
    PutChunkHeader(out, kMasterScale, 10);
    PutDWord(out, kMasterScaleValue);
    std::uint64_t reported = 0;
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const MeshObject& o = scene.objects[i];
        PutObject(out, o, plan.objectNames[i], plan.materialNames[static_cast<std::size_t>(o.materialIndex)]);
        // Tested after whole objects, so a large object gives one report however many steps it
        // passes, and the end of the file may go unreported. With objects of 3 MiB the reports
        // come after the second and the fourth.
        if (progress && *progress && out.BytesPut() - reported >= kProgressBytes) {
            reported = out.BytesPut();
            (*progress)(static_cast<std::int64_t>(reported), plan.total);
        }
    }
}

}  // namespace

std::int64_t Compute3DSFileSize(const MeshScene& scene) { return MakePlan(scene).total; }

Status Encode3DSFile(std::vector<std::uint8_t>& out, const MeshScene& scene) {
    const Plan plan = MakePlan(scene);
    if (const Status storable = CheckScene(scene, plan); !storable) {
        out.clear();
        return Status::Failure("the scene cannot be stored as a 3DS file: " + storable.reason);
    }
    // The planned size lets the sink allocate up front; Finish then cuts the vector to the bytes
    // really put, which gives the comparison below its meaning.
    MemorySink sink(out, static_cast<std::size_t>(plan.total));
    PutScene(sink, scene, plan);
    sink.Finish();
    if (static_cast<std::int64_t>(out.size()) != plan.total) {
        out.clear();
        return Status::Failure("internal error: the 3DS image does not have its computed size");
    }
    return Status::Ok();
}

// The scene is checked before the temporary file is created, so a refused scene changes nothing on
// disk.
Status Write3DSFile(const std::string& path, const MeshScene& scene, const Write3DSProgress& progress,
                    FileFaults* faults) {
    const Plan plan = MakePlan(scene);
    if (const Status storable = CheckScene(scene, plan); !storable)
        return Status::Failure("cannot write \"" + path + "\": " + storable.reason);

    // The new file is written beside the old one and renamed over it only
    // when complete, so a failure leaves any existing file as it was.
    AtomicFileWriter writer(path, faults);
    Status r = writer.Open();
    if (!r) return r;
    FileWriterSink sink(writer);
    PutScene(sink, scene, plan, &progress);
    // Must come before Commit: up to 256 KiB may still wait in the sink's own buffer, and an error
    // met during PutScene is returned here.
    r = sink.Finish();
    if (!r) return r;
    if (static_cast<std::int64_t>(sink.BytesPut()) != plan.total) {
        writer.Abort();
        return Status::Failure("cannot write \"" + path + "\": internal error, the file does not have its computed size");
    }
    return writer.Commit();
}

}  // namespace ostravel
