// SPDX-License-Identifier: GPL-3.0-or-later
// The encoders of the formats beside the .3ds as they were before they were
// streamed, kept unchanged as the reference the streamed writers are held
// to byte for byte: glTF through tinygltf, OBJ and the corner normals as
// they were written then.

#include "ReferenceEncoders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <unordered_map>

#include <tiny_gltf.h>

#include "export3ds/Write3DS.h"
#include "mesh/ExactPoint.h"

namespace ostravel::reference {

namespace {

// Turns a MeshScene into glTF, as JSON or binary, and into OBJ with its MTL, all in memory. Both
// routes take their normals from ReferenceCornerNormals by way of UnitCornerNormals, which yields
// three per face in face order, and pass positions through StoredPosition. The glTF route then
// merges equal corners in CornersOf and appends the arrays to one shared buffer, while the OBJ
// route writes the object's vertices as they are and numbers the normals separately. Materials
// keep their scene order in glTF, so that an object's materialIndex can be used unchanged; OBJ
// refers to them by name.
Position StoredPosition(const Vector3D& v) { return {CoordinateIn3DS(v.x), CoordinateIn3DS(v.y), CoordinateIn3DS(v.z)}; }

// An empty result means that the material has no texture, and both encoders then leave the texture
// entry out.
template <typename Material>
std::string TextureMapOf(const Material& material) {
    return material.textureMap;
}

// Maps 0 to 255 onto 0 to 1, so 51 gives 0.2. The division is done in double; the OBJ writer
// narrows the result to float before printing it.
double Fraction(std::uint8_t component) { return component / 255.0; }

// Percentages outside 0 to 100 are clamped first: 25 gives 0.75, -5 gives 1 and 130 gives 0.
double Opacity(std::int16_t transparencyPercent) {
    const int t = transparencyPercent < 0 ? 0 : transparencyPercent > 100 ? 100 : transparencyPercent;
    return 1.0 - t / 100.0;
}

// Writes no terminating zero, so the caller has to use the returned length. The buffer must have
// room for at least one character.
std::size_t FloatChars(float v, char* text, std::size_t size) {
    // Minus zero compares equal to zero and is caught here too; to_chars would write it as "-0".
    if (v == 0.0f) {
        text[0] = '0';
        return 1;
    }
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // float, independent of the locale.
    const auto result = std::to_chars(text, text + size, v);
    return static_cast<std::size_t>(result.ptr - text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Corner normals.

namespace {

// Adds up in double, so that summing many face normals loses little before the result is narrowed
// to float.
struct Sum {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vector3D Normalised(const Sum& s) {
    const double length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // Written as a negated comparison so that a NaN length is caught as well as a zero one, which
    // a face without area produces. Dividing by zero would put NaN into the normal.
    if (!(length > 0.0)) {
        return {};
    }
    return {static_cast<float>(s.x / length), static_cast<float>(s.y / length), static_cast<float>(s.z / length)};
}

}  // namespace

// Returns three normals per face, with corner k of face f at 3 * f + k. The first pass computes
// face normals and smoothing groups, the second lists the smoothed faces around each position, and
// the third sums those that share a group with the face at hand.
std::vector<Vector3D> ReferenceCornerNormals(const MeshObject& object) {
    const std::size_t faceCount = object.faces.size();
    std::vector<Sum> faceNormals(faceCount);
    std::vector<std::uint32_t> groups(faceCount, 0);
    for (std::size_t f = 0; f < faceCount; ++f) {
        const MeshFace& face = object.faces[f];
        const Vector3D& a = object.vertices[static_cast<std::size_t>(face.a)];
        const Vector3D& b = object.vertices[static_cast<std::size_t>(face.b)];
        const Vector3D& c = object.vertices[static_cast<std::size_t>(face.c)];
        // Widened to double before subtracting, so that the edges between nearby points far from
        // the origin keep their precision.
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
        const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
        // Twice the face's area times its unit normal: larger faces weigh more.
        faceNormals[f] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        // The group list may be shorter than the face list; a face beyond its end keeps group 0
        // and is shaded flat.
        if (f < object.smoothingGroups.size()) {
            groups[f] = object.smoothingGroups[f];
        }
    }

    // The faces around each distinct position.
    std::unordered_map<ExactPoint, std::vector<std::uint32_t>, ExactPointHash> facesAt;
    facesAt.reserve(object.vertices.size());
    // Faces meet by coordinates and not by vertex index, so smoothing also runs across a seam
    // where two vertices have the same position, for instance with different mapping.
    auto keyOf = [&](std::int16_t index) {
        const Vector3D& p = object.vertices[static_cast<std::size_t>(index)];
        return ExactPointOf(p.x, p.y, p.z);
    };
    for (std::size_t f = 0; f < faceCount; ++f) {
        // Group 0 means no smoothing. Such a face is left out of the lists, so it does not bend
        // the normals of its neighbours either.
        if (groups[f] == 0) {
            continue;
        }
        const MeshFace& face = object.faces[f];
        for (std::int16_t index : {face.a, face.b, face.c}) {
            std::vector<std::uint32_t>& list = facesAt[keyOf(index)];
            // Faces come in rising order, so a repeat of this face can only be the last entry.
            // Without the check, a face with two corners at one position would be counted twice
            // there.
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
            // A flat face gives its own normal to all three corners and never looks at the lists.
            if (groups[f] == 0) {
                sum = faceNormals[f];
            } else {
                // The list holds the face itself too, since the pass above entered it at its own
                // corners, so its normal is part of the sum.
                for (std::uint32_t other : facesAt[keyOf(corners[k])]) {
                    // Groups are bit masks, and one common bit is enough. Sharing is not
                    // transitive: a face with groups 3 smooths with one of group 1 and one of
                    // group 2, yet those two do not smooth with each other.
                    if ((groups[other] & groups[f]) != 0) {
                        sum.x += faceNormals[other].x;
                        sum.y += faceNormals[other].y;
                        sum.z += faceNormals[other].z;
                    }
                }
            }
            // Normalising comes after the sum, which keeps the area weighting. Face normals (0, 0,
            // 2) and (0, 2, 0) add up to (0, 2, 2) and give about (0, 0.707, 0.707).
            normals[f * 3 + static_cast<std::size_t>(k)] = Normalised(sum);
        }
    }
    return normals;
}


// ---------------------------------------------------------------------------
// Corners.

std::vector<Position> UnitCornerNormals(const MeshObject& object) {
    const std::vector<Vector3D> corners = ReferenceCornerNormals(object);
    std::vector<Position> normals;
    normals.reserve(corners.size());
    for (const Vector3D& n : corners) {
        // A corner without a direction gets the up axis, because glTF requires normals of unit
        // length. The order of three per face is kept, and callers index by it.
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
            normals.push_back({0.0f, 1.0f, 0.0f});
        } else {
            normals.push_back({n.x, n.y, n.z});
        }
    }
    return normals;
}

// Builds an indexed mesh in which a vertex of the object appears once for each different normal
// its corners have. A vertex used by four corners with two different normals becomes two output
// vertices, and the four indices point to those two.
CornerMesh CornersOf(const MeshObject& object) {
    CornerMesh mesh;
    const std::vector<Position> normals = UnitCornerNormals(object);
    // Mapping is used if there is exactly one coordinate per vertex. Otherwise mapCoords stays
    // empty, which makes the glTF encoder omit TEXCOORD_0.
    const bool mapped = object.hasMapping && object.mapCoords.size() == object.vertices.size();
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // Head of a linked list per object vertex, naming the output vertex made last for it; kNone
    // marks a vertex not used so far.
    std::vector<std::uint32_t> first(object.vertices.size(), kNone);
    // Links an output vertex to the previous one made from the same object vertex. If vertex 5 has
    // become outputs 8 and then 11, first[5] is 11, next[11] is 8 and next[8] is kNone. It must
    // grow in step with mesh.positions, as both share one index.
    std::vector<std::uint32_t> next;
    const auto same = [](const Position& a, const Position& b) {
        // Compares bytes, so 0 and -0 count as different normals here, unlike in the OBJ writer,
        // which treats them as one.
        return std::memcmp(&a, &b, sizeof(Position)) == 0;
    };
    for (std::size_t f = 0; f < object.faces.size(); ++f) {
        const MeshFace& face = object.faces[f];
        const std::int16_t corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            const auto vertex = static_cast<std::size_t>(static_cast<std::uint16_t>(corners[k]));
            const Position& n = normals[3 * f + static_cast<std::size_t>(k)];
            if (vertex >= object.vertices.size()) {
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
                // The position is converted on output, while the normals were computed from the
                // coordinates as the object holds them.
                mesh.positions.push_back(StoredPosition(object.vertices[vertex]));
                mesh.normals.push_back(n);
                if (mapped) mesh.mapCoords.push_back(object.mapCoords[vertex]);
                // The new output vertex goes to the front of the list, so its link must be stored
                // before first[vertex] is overwritten.
                next.push_back(first[vertex]);
                first[vertex] = at;
            }
            mesh.indices.push_back(at);
        }
    }
    return mesh;
}

// ---------------------------------------------------------------------------
// glTF through tinygltf.

namespace gltf {


namespace {

// The buffer view targets glTF takes over from OpenGL: the first for vertex attributes, the second
// for indices.
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// A colour component as glTF keeps it, in linear light: the .3ds colour
// is what the screen shows, so it is taken from sRGB.
double Linear(std::uint8_t component) {
    const double c = Fraction(component);
    // Dark values lie on the straight part of the sRGB curve: 10 gives 0.0392 / 12.92, about
    // 0.003. Component 128 is on the power part and gives about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A file name as a relative URI: bytes outside the unreserved set and '/'
// percent-encoded.
std::string UriOf(const std::string& name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string uri;
    for (char ch : name) {
        // As a plain char, a byte above 127 could be negative, which isalnum does not accept and
        // which would make the digit index below negative.
        const auto b = static_cast<unsigned char>(ch);
        if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~' || b == '/') {
            uri += ch;
        } else {
            // The percent sign is outside the kept set and is encoded too, so a name that already
            // holds "%20" becomes "%2520" and decodes to itself. A space gives "%20".
            uri += '%';
            uri += kDigits[b >> 4];
            uri += kDigits[b & 0x0F];
        }
    }
    return uri;
}

// Collects the geometry of all objects in buffer 0 of the model. Its methods append and return the
// index of the new entry, which the caller stores in the primitive. The model is held by reference
// and must outlive the builder.
class Builder {
public:
    explicit Builder(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }

    // Appends bytes (aligned to 4) as a buffer view; returns its index.
    int View(const void* data, std::size_t size, int target) {
        std::vector<unsigned char>& bytes = model_.buffers[0].data;
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        // Read after the padding, so that the offset is a multiple of 4. Three 16-bit indices at
        // offset 0 end at 6, and the next view then starts at 8. The padding is not part of any
        // byteLength.
        view.byteOffset = bytes.size();
        view.byteLength = size;
        view.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        model_.bufferViews.push_back(view);
        return static_cast<int>(model_.bufferViews.size() - 1);
    }

    // No byte offset is set, so the accessor starts where its view starts; each array therefore
    // gets a view of its own.
    int Accessor(int view, int componentType, int type, std::size_t count) {
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size() - 1);
    }

    // Takes the memory of Position as three packed floats. The bounds are asked for with
    // positions, where glTF requires them, and left out for normals.
    int Vectors(const std::vector<Position>& values, bool bounds) {
        const int view = View(values.data(), values.size() * sizeof(Position), kArrayBuffer);
        const int at = Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, values.size());
        if (bounds && !values.empty()) {
            // Starts from the first value and not from zero, as values between 5 and 9 would
            // otherwise get a minimum of 0.
            Position least = values[0], most = values[0];
            for (const Position& p : values) {
                least = {std::min(least.x, p.x), std::min(least.y, p.y), std::min(least.z, p.z)};
                most = {std::max(most.x, p.x), std::max(most.y, p.y), std::max(most.z, p.z)};
            }
            model_.accessors[static_cast<std::size_t>(at)].minValues = {least.x, least.y, least.z};
            model_.accessors[static_cast<std::size_t>(at)].maxValues = {most.x, most.y, most.z};
        }
        return at;
    }

    int MapCoords(const std::vector<MapCoord>& coords) {
        // glTF's v runs down the picture, the .3ds's up.
        std::vector<float> flipped;
        flipped.reserve(coords.size() * 2);
        for (const MapCoord& c : coords) {
            flipped.push_back(c.u);
            // 0.25 becomes 0.75. Values outside 0 to 1 repeat the picture and stay outside: 3
            // becomes -2.
            flipped.push_back(1.0f - c.v);
        }
        const int view = View(flipped.data(), flipped.size() * sizeof(float), kArrayBuffer);
        return Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, coords.size());
    }

    int Indices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
        // With 65535 vertices the highest index is 65534, which keeps 65535 free; glTF does not
        // allow the largest value of the index type as an index. One vertex more switches to 32
        // bits.
        if (vertexCount <= 0xFFFF) {
            std::vector<std::uint16_t> shorts(indices.begin(), indices.end());
            const int view = View(shorts.data(), shorts.size() * 2, kElementArrayBuffer);
            return Accessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, shorts.size());
        }
        const int view = View(indices.data(), indices.size() * 4, kElementArrayBuffer);
        return Accessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());
    }

private:
    tinygltf::Model& model_;
};

// The texture of a picture file, made once however many materials show it.
class Textures {
public:
    // Both references are kept, so the model and the picture map have to outlive this object.
    Textures(tinygltf::Model& model, const std::map<std::string, std::string>& pictures)
        : model_(model), pictures_(pictures) {}

    // Remembers textures by the name in the material, not by the replacement picture. Two names
    // replaced by the same picture still get two textures.
    int Of(const std::string& textureMap) {
        const auto known = made_.find(textureMap);
        if (known != made_.end()) return known->second;
        const auto stand = pictures_.find(textureMap);
        tinygltf::Image image;
        // A name without an entry in the map is used as it stands. Either way it is encoded, since
        // glTF expects a URI here.
        image.uri = UriOf(stand == pictures_.end() ? textureMap : stand->second);
        model_.images.push_back(image);
        tinygltf::Texture texture;
        texture.source = static_cast<int>(model_.images.size() - 1);
        model_.textures.push_back(texture);
        const int index = static_cast<int>(model_.textures.size() - 1);
        made_.emplace(textureMap, index);
        return index;
    }

private:
    tinygltf::Model& model_;
    const std::map<std::string, std::string>& pictures_;
    std::map<std::string, int> made_;
};

void AddMaterial(tinygltf::Model& model, Textures& textures, const MeshMaterial& m) {
    tinygltf::Material material;
    material.name = m.name;
    // Used twice: as the alpha of the base colour and to choose the alpha mode.
    const double alpha = Opacity(m.transparency);
    // The colour stays with a texture (glTF multiplies the two), so that the
    // inner and the outer wall keep their difference, as the OBJ's Kd beside
    // its map_Kd does.
    material.pbrMetallicRoughness.baseColorFactor = {Linear(m.diffuse.red), Linear(m.diffuse.green),
                                                     Linear(m.diffuse.blue), alpha};
    if (const std::string texture = TextureMapOf(m); !texture.empty())
        material.pbrMetallicRoughness.baseColorTexture.index = textures.Of(texture);
    // The glTF default is 1, which would render the walls as metal.
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    const int shininess = std::clamp<int>(m.shininess, 0, 100);
    // Shininess runs against roughness: 25 gives 0.75, and 0 gives a fully rough surface.
    material.pbrMetallicRoughness.roughnessFactor = 1.0 - shininess / 100.0;
    // The default mode is opaque and ignores alpha, so without this a transparent material would
    // look solid.
    if (alpha < 1.0) material.alphaMode = "BLEND";
    model.materials.push_back(material);
}

}  // namespace

// Writes binary glTF if binary is set and JSON otherwise. The result is cleared at the start and
// filled after the writer has succeeded, so it is empty on failure.
Status EncodeGltf(const MeshScene& scene, bool binary, const std::map<std::string, std::string>& pictures,
                  std::vector<std::uint8_t>& out) {
    out.clear();
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Ostravel";
    Textures textures(model, pictures);
    // Adds all materials in scene order, so that index i in the scene is index i in the model.
    for (const MeshMaterial& m : scene.materials) AddMaterial(model, textures, m);

    // Must come before the reserve below, because the constructor creates buffer 0.
    Builder builder(model);
    // Room for the whole buffer at once: every corner may be a vertex of its
    // own (position, normal, mapping) with a 16-bit index.
    std::size_t corners = 0;
    for (const MeshObject& object : scene.objects) corners += object.faces.size() * 3;
    // 34 bytes per corner, plus up to 4 bytes of padding for each of at most four views per
    // object. One object with 100 faces reserves 300 * 34 + 16 = 10216 bytes. This is no upper
    // limit: with 32-bit indices the buffer may grow further.
    model.buffers[0].data.reserve(corners * (12 + 12 + 8 + 2) + 4 * scene.objects.size() * 4);
    tinygltf::Scene root;
    for (const MeshObject& object : scene.objects) {
        const CornerMesh corners = CornersOf(object);
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        if (!corners.positions.empty()) {
            primitive.attributes["POSITION"] = builder.Vectors(corners.positions, true);
            primitive.attributes["NORMAL"] = builder.Vectors(corners.normals, false);
            if (!corners.mapCoords.empty()) primitive.attributes["TEXCOORD_0"] = builder.MapCoords(corners.mapCoords);
            primitive.indices = builder.Indices(corners.indices, corners.positions.size());
        }
        // With an index outside the material list the primitive names no material, and glTF
        // readers then use the default one.
        if (object.materialIndex >= 0 && static_cast<std::size_t>(object.materialIndex) < scene.materials.size())
            primitive.material = object.materialIndex;
        tinygltf::Mesh mesh;
        mesh.name = object.name;
        // A primitive without positions is not allowed: an empty object is
        // a node without a mesh.
        tinygltf::Node node;
        node.name = object.name;
        if (!corners.positions.empty()) {
            mesh.primitives.push_back(primitive);
            model.meshes.push_back(mesh);
            // Taken from the mesh list because mesh and node numbers drift apart after an empty
            // object: if the second of three is empty, the third is node 2 but mesh 1.
            node.mesh = static_cast<int>(model.meshes.size() - 1);
        }
        model.nodes.push_back(node);
        root.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
    // Without any geometry the buffer would have length 0, which glTF does not allow, so it is
    // dropped.
    if (model.buffers[0].data.empty()) {
        model.buffers.clear();
    }
    model.scenes.push_back(root);
    model.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    // Images are named, never read or embedded.
    writer.SetImageWriter(nullptr, nullptr);
    std::ostringstream stream(std::ios::binary);
    try {
        // JSON is written indented and the binary form is not. The stream is checked as well, as a
        // failed write may show up only there.
        if (!writer.WriteGltfSceneToStream(&model, stream, !binary, binary) || !stream) {
            return Status::Failure("the glTF encoder failed");
        }
    } catch (const std::exception& e) {
        // The JSON library refuses, for one, names that are not UTF-8.
        return Status::Failure(std::string("the glTF encoder failed: ") + e.what());
    }
    const std::string bytes = std::move(stream).str();
    out.assign(bytes.begin(), bytes.end());
    return Status::Ok();
}


}  // namespace gltf

Status EncodeGltf(const MeshScene& scene, bool binary, const std::map<std::string, std::string>& pictures,
                  std::vector<std::uint8_t>& out) {
    // The gltf:: qualifier is needed: without it the function would call itself.
    return gltf::EncodeGltf(scene, binary, pictures, out);
}

// ---------------------------------------------------------------------------
// OBJ.

namespace obj {


namespace {

// Appends text straight to the caller's byte vector, without a terminator, and must not outlive
// it.
class Text {
public:
    explicit Text(std::vector<std::uint8_t>& out) : out_(out) {}
    Text& operator<<(std::string_view s) {
        out_.insert(out_.end(), s.begin(), s.end());
        return *this;
    }
    // There is no overload for int or double, and passing one would be ambiguous between float and
    // uint64_t; the callers cast to float for this reason.
    Text& operator<<(float v) {
        char text[32];
        return *this << std::string_view(text, FloatChars(v, text, sizeof text));
    }
    Text& operator<<(std::uint64_t v) {
        // The largest 64-bit number has 20 digits, so to_chars cannot run out of room.
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        return *this << std::string_view(text, static_cast<std::size_t>(end - text));
    }

private:
    std::vector<std::uint8_t>& out_;
};

// Names go into the files as they are, but a name with white space would
// be read as several words: those characters become underscores.
std::string Word(const std::string& name) {
    std::string word = name.empty() ? std::string("unnamed") : name;
    for (char& c : word) {
        // The cast keeps the bytes of UTF-8 letters, which could be negative as plain char and
        // would then turn into underscores. "inner wall" becomes "inner_wall".
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    }
    return word;
}

// The components are written as plain fractions of 255, without the conversion to linear light
// that the glTF materials get.
void Colour(Text& t, const char* key, Color24 c) {
    t << key << " " << static_cast<float>(Fraction(c.red)) << " " << static_cast<float>(Fraction(c.green)) << " "
      << static_cast<float>(Fraction(c.blue)) << "\n";
}

}  // namespace

// Clears and fills both results; they must be two different vectors, as the writers append to them
// independently.
void EncodeObj(const MeshScene& scene, const std::string& mtlName, std::vector<std::uint8_t>& obj,
               std::vector<std::uint8_t>& mtl) {
    obj.clear();
    mtl.clear();
    Text m(mtl);
    m << "# Materials of the tunnel mesh, written by Ostravel\n";
    for (const MeshMaterial& material : scene.materials) {
        // The name goes through Word here and again at usemtl, so that both spellings match.
        m << "\nnewmtl " << Word(material.name) << "\n";
        Colour(m, "Ka", material.ambient);
        Colour(m, "Kd", material.diffuse);
        Colour(m, "Ks", material.specular);
        // The shininess percentage on the exponent's usual 0-1000 scale.
        m << "Ns " << static_cast<float>(material.shininess * 10) << "\n";
        m << "d " << static_cast<float>(Opacity(material.transparency)) << "\n";
        m << "illum 2\n";
        if (const std::string texture = TextureMapOf(material); !texture.empty()) m << "map_Kd " << texture << "\n";
    }

    Text o(obj);
    o << "# Tunnel mesh written by Ostravel: y is up, in the track's units\n";
    o << "mtllib " << mtlName << "\n";
    // OBJ counts from 1 and through the whole file, separately for positions, mapping and normals,
    // so the counters live outside the object loop.
    std::uint64_t firstVertex = 1, firstMap = 1, firstNormal = 1;
    for (const MeshObject& object : scene.objects) {
        const std::string name = Word(object.name);
        o << "\no " << name << "\ng " << name << "\n";
        if (object.materialIndex >= 0 && static_cast<std::size_t>(object.materialIndex) < scene.materials.size())
            o << "usemtl " << Word(scene.materials[static_cast<std::size_t>(object.materialIndex)].name) << "\n";
        // All vertices are written in their own order, without merging, so that a face index plus
        // firstVertex is the number in the file.
        for (const Vector3D& v : object.vertices) {
            const Position p = StoredPosition(v);
            o << "v " << p.x << " " << p.y << " " << p.z << "\n";
        }
        const bool mapped = object.hasMapping && object.mapCoords.size() == object.vertices.size();
        if (mapped) {
            // Here v is written unflipped, since it runs up the picture in OBJ as well.
            for (const MapCoord& c : object.mapCoords) o << "vt " << c.u << " " << c.v << "\n";
        }
        // Each distinct corner normal once.
        const std::vector<Position> normals = UnitCornerNormals(object);
        // Both zeros are written as 0, so they are one normal.
        std::unordered_map<ExactPoint, std::uint64_t, ExactPointHash> normalIndex;
        normalIndex.reserve(normals.size());
        // For each corner, the number of its normal within this object, counted from 0.
        std::vector<std::uint64_t> cornerNormal(normals.size());
        std::uint64_t normalCount = 0;
        for (std::size_t i = 0; i < normals.size(); ++i) {
            const Position& n = normals[i];
            // If the normal is known, try_emplace leaves the entry alone and returns its earlier
            // number. The normals A, A, B give the numbers 0, 0, 1 and two vn lines.
            auto [at, added] = normalIndex.try_emplace(ExactPointOf(n.x, n.y, n.z), normalCount);
            if (added) {
                o << "vn " << n.x << " " << n.y << " " << n.z << "\n";
                ++normalCount;
            }
            cornerNormal[i] = at->second;
        }
        for (std::size_t f = 0; f < object.faces.size(); ++f) {
            const MeshFace& face = object.faces[f];
            const std::int16_t corners[3] = {face.a, face.b, face.c};
            o << "f";
            for (int k = 0; k < 3; ++k) {
                const std::uint64_t vertex = static_cast<std::uint16_t>(corners[k]);
                // A corner reads position/mapping/normal, such as 5/9/3. Without mapping the
                // middle stays empty but both slashes remain, as in 5//3.
                o << " " << (firstVertex + vertex) << "/";
                if (mapped) o << (firstMap + vertex);
                o << "/" << (firstNormal + cornerNormal[3 * f + static_cast<std::size_t>(k)]);
            }
            o << "\n";
        }
        // Moved on after the faces are written, since those still need the old starts. After an
        // unmapped object with 4 vertices and 1 normal, the next one starts at 5 for positions, 1
        // for mapping and 2 for normals.
        firstVertex += object.vertices.size();
        if (mapped) firstMap += object.mapCoords.size();
        firstNormal += normalCount;
    }
}


}  // namespace obj

void EncodeObj(const MeshScene& scene, const std::string& mtlName, std::vector<std::uint8_t>& obj,
               std::vector<std::uint8_t>& mtl) {
    // The parameter obj does not hide the namespace, because a name before :: is looked up among
    // namespaces and types. The qualifier also keeps the function from calling itself.
    obj::EncodeObj(scene, mtlName, obj, mtl);
}

}  // namespace ostravel::reference
