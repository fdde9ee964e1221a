// glTF 2.0: one buffer; for every object a mesh of one triangle primitive
// (positions with their bounds, normals, mapping coordinates when it has
// them, indices) and a node of the object's name; the materials as
// metallic-roughness materials. The JSON is made with nlohmann's JSON for
// Modern C++, whose text (keys in order, numbers as it writes them) the
// files have always had.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "exportscene/SceneStream.h"
#include "exportscene/detail/ExportMesh.h"

namespace ostravel {

namespace {

using Json = nlohmann::json;
using exportscene_detail::Fraction;
using exportscene_detail::Opacity;
using exportscene_detail::TextureMapOf;

constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kTriangles = 4;
constexpr const char* kDataUri = "data:application/octet-stream;base64,";
// What a reader takes as a factor's default when it is this close to it.
constexpr double kSameFactor = 1e-12;

// A colour component as glTF keeps it, in linear light: the .3ds colour
// is what the screen shows, so it is taken from sRGB.
double Linear(std::uint8_t component) {
    const double c = Fraction(component);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool UnreservedInUri(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
           b == '_' || b == '~' || b == '/';
}

// A file name as a relative URI: bytes outside the unreserved set and '/'
// percent-encoded.
std::string UriOf(const std::string& name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string uri;
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (UnreservedInUri(b)) {
            uri += ch;
        } else {
            uri += '%';
            uri += kDigits[b >> 4];
            uri += kDigits[b & 0x0F];
        }
    }
    return uri;
}

bool NearlyOne(double v) { return std::fabs(1.0 - v) < kSameFactor; }

// The texture of each picture file, made once however many materials show it.
class Textures {
public:
    explicit Textures(const std::map<std::string, std::string>& pictures) : pictures_(pictures) {}

    int Of(const std::string& textureMap) {
        const auto known = made_.find(textureMap);
        if (known != made_.end()) return known->second;
        const auto stand = pictures_.find(textureMap);
        images_.push_back({{"uri", UriOf(stand == pictures_.end() ? textureMap : stand->second)}});
        textures_.push_back({{"source", static_cast<int>(images_.size() - 1)}});
        const int index = static_cast<int>(textures_.size() - 1);
        made_.emplace(textureMap, index);
        return index;
    }
    Json& images() { return images_; }
    Json& textures() { return textures_; }

private:
    const std::map<std::string, std::string>& pictures_;
    std::map<std::string, int> made_;
    Json images_ = Json::array(), textures_ = Json::array();
};

Json MaterialOf(const MeshMaterial& m, Textures& textures) {
    Json material;
    if (!m.name.empty()) material["name"] = m.name;
    const double alpha = Opacity(m.transparency);
    if (alpha < 1.0) material["alphaMode"] = "BLEND";
    // The colour stays with a texture (glTF multiplies the two), so that the
    // inner and the outer wall keep their difference, as the OBJ's Kd beside
    // its map_Kd does.
    const double colour[4] = {Linear(m.diffuse.red), Linear(m.diffuse.green), Linear(m.diffuse.blue), alpha};
    Json pbr;
    if (!std::all_of(std::begin(colour), std::end(colour), NearlyOne)) {
        Json factor = Json::array();
        for (const double c : colour) factor.push_back(c);
        pbr["baseColorFactor"] = std::move(factor);
    }
    pbr["metallicFactor"] = 0.0;
    const int shininess = std::clamp<int>(m.shininess, 0, 100);
    const double roughness = 1.0 - shininess / 100.0;
    if (!NearlyOne(roughness)) pbr["roughnessFactor"] = roughness;
    if (const std::string texture = TextureMapOf(m); !texture.empty())
        pbr["baseColorTexture"] = {{"index", textures.Of(texture)}};
    material["pbrMetallicRoughness"] = std::move(pbr);
    return material;
}

Json Bounds(const std::array<float, 3>& v) {
    Json bounds = Json::array();
    for (const float c : v) bounds.push_back(static_cast<double>(c));
    return bounds;
}

}  // namespace

namespace {

// The JSON text of the document, written member by member: the large lists
// (one entry or more per object) are never held as a tree, only their
// entries one at a time. The layout is the library's own (keys in order,
// two spaces per level in the text form, none in the binary form).
class JsonText {
public:
    explicit JsonText(bool pretty) : pretty_(pretty) { text_ = "{"; }

    // A member of the document (in the order of the keys) holding value.
    void Member(const char* key, const Json& value) {
        Key(key);
        Put(value, 1);
    }
    // A member holding a list, its entries added one by one.
    void BeginList(const char* key) {
        Key(key);
        text_ += '[';
        firstEntry_ = true;
    }
    void Entry(const Json& value) {
        if (!firstEntry_) text_ += ',';
        firstEntry_ = false;
        if (pretty_) text_ += "\n    ";
        Put(value, 2);
    }
    void EndList() { text_ += pretty_ ? "\n  ]" : "]"; }
    std::string End() {
        text_ += pretty_ ? "\n}\n" : "}";
        return std::move(text_);
    }
    std::size_t Size() const { return text_.size(); }

private:
    void Key(const char* key) {
        if (!firstMember_) text_ += ',';
        firstMember_ = false;
        if (pretty_) text_ += "\n  ";
        text_ += '"';
        text_ += key;
        text_ += pretty_ ? "\": " : "\":";
    }
    // The value as the library writes it, its lines moved in by its depth.
    void Put(const Json& value, int depth) {
        const std::string dumped = pretty_ ? value.dump(2) : value.dump();
        if (!pretty_) {
            text_ += dumped;
            return;
        }
        for (const char c : dumped) {
            text_ += c;
            // Strings hold their line breaks escaped: every one here is the
            // layout's.
            if (c == '\n') text_.append(2 * static_cast<std::size_t>(depth), ' ');
        }
    }

    bool pretty_;
    bool firstMember_ = true, firstEntry_ = true;
    std::string text_;
};

}  // namespace

Status GltfJson(const std::vector<MeshMaterial>& materials, const std::map<std::string, std::string>& pictures,
                std::span<const GltfObjectHead> objects, std::uint64_t bufferBytes, bool binary, std::string& before,
                std::string& after) {
    before.clear();
    after.clear();
    std::vector<GltfObjectShape> shapes;
    shapes.reserve(objects.size());
    for (const GltfObjectHead& o : objects) shapes.push_back(o.shape);
    std::uint64_t bytes = 0;
    const std::vector<std::uint64_t> offsets = GltfObjectOffsets(shapes, bytes);
    if (bytes != bufferBytes) return Status::Failure("internal error, the buffer does not have its computed size");
    const auto hasMesh = [&](std::size_t i) { return shapes[i].corners > 0; };
    const bool anyMesh = std::any_of(shapes.begin(), shapes.end(), [](const GltfObjectShape& s) { return s.corners > 0; });
    const auto materialOf = [&](std::int32_t m) {
        return m >= 0 && static_cast<std::size_t>(m) < materials.size();
    };

    JsonText doc(!binary);
    std::size_t bufferEntry = 0;  // where the buffer's entry begins in the text
    try {
        // Every object with faces has, in order, its positions, normals,
        // mapping coordinates when it has them, and indices, each an
        // accessor over a buffer view of its own.
        if (anyMesh) {
            doc.BeginList("accessors");
            int view = 0;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                if (!hasMesh(i)) continue;
                const GltfObjectShape& shape = shapes[i];
                const auto accessor = [&](int componentType, std::uint64_t count, const char* type) {
                    return Json{{"bufferView", view++}, {"componentType", componentType}, {"count", count}, {"type", type}};
                };
                Json positions = accessor(kFloat, shape.corners, "VEC3");
                positions["max"] = Bounds(shape.most);
                positions["min"] = Bounds(shape.least);
                doc.Entry(positions);
                doc.Entry(accessor(kFloat, shape.corners, "VEC3"));
                if (shape.mapped) doc.Entry(accessor(kFloat, shape.corners, "VEC2"));
                doc.Entry(accessor(shape.ShortIndices() ? kUnsignedShort : kUnsignedInt, shape.indices, "SCALAR"));
            }
            doc.EndList();
        }
        doc.Member("asset", {{"generator", "Ostravel"}, {"version", "2.0"}});
        if (anyMesh) {
            doc.BeginList("bufferViews");
            for (std::size_t i = 0; i < objects.size(); ++i) {
                if (!hasMesh(i)) continue;
                const GltfObjectShape& shape = shapes[i];
                std::uint64_t at = offsets[i];
                const auto view = [&](std::uint64_t length, int target) {
                    Json v = {{"buffer", 0}, {"byteLength", length}, {"target", target}};
                    if (at > 0) v["byteOffset"] = at;
                    at += length;
                    doc.Entry(v);
                };
                view(12ull * shape.corners, kArrayBuffer);
                view(12ull * shape.corners, kArrayBuffer);
                if (shape.mapped) view(8ull * shape.corners, kArrayBuffer);
                view(std::uint64_t{shape.indices} * (shape.ShortIndices() ? 2 : 4), kElementArrayBuffer);
            }
            doc.EndList();
        }
        if (bufferBytes > 0) {
            Json buffer = {{"byteLength", bufferBytes}};
            if (!binary) buffer["uri"] = kDataUri;
            doc.BeginList("buffers");
            bufferEntry = doc.Size();
            doc.Entry(buffer);
            doc.EndList();
        }
        Textures textures(pictures);
        Json materialList = Json::array();
        for (const MeshMaterial& m : materials) materialList.push_back(MaterialOf(m, textures));
        if (!textures.images().empty()) {
            doc.BeginList("images");
            for (const Json& image : textures.images()) doc.Entry(image);
            doc.EndList();
        }
        if (!materialList.empty()) {
            doc.BeginList("materials");
            for (const Json& material : materialList) doc.Entry(material);
            doc.EndList();
        }
        if (anyMesh) {
            doc.BeginList("meshes");
            int accessor = 0;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                if (!hasMesh(i)) continue;
                const GltfObjectShape& shape = shapes[i];
                Json attributes = {{"POSITION", accessor}, {"NORMAL", accessor + 1}};
                if (shape.mapped) attributes["TEXCOORD_0"] = accessor + 2;
                accessor += shape.mapped ? 3 : 2;
                Json primitive = {{"attributes", std::move(attributes)}, {"indices", accessor++}, {"mode", kTriangles}};
                if (materialOf(objects[i].materialIndex)) primitive["material"] = objects[i].materialIndex;
                Json mesh = {{"primitives", Json::array({std::move(primitive)})}};
                if (!objects[i].name.empty()) mesh["name"] = objects[i].name;
                doc.Entry(mesh);
            }
            doc.EndList();
        }
        // A primitive without positions is not allowed: an empty object is
        // a node without a mesh.
        Json scene;
        if (!objects.empty()) {
            doc.BeginList("nodes");
            int mesh = 0;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                Json node;
                if (hasMesh(i)) node["mesh"] = mesh++;
                if (!objects[i].name.empty()) node["name"] = objects[i].name;
                doc.Entry(node);
            }
            doc.EndList();
            Json list = Json::array();
            for (std::size_t i = 0; i < objects.size(); ++i) list.push_back(static_cast<int>(i));
            scene["nodes"] = std::move(list);
        }
        doc.Member("scene", 0);
        doc.BeginList("scenes");
        doc.Entry(scene);
        doc.EndList();
        if (!textures.textures().empty()) {
            doc.BeginList("textures");
            for (const Json& texture : textures.textures()) doc.Entry(texture);
            doc.EndList();
        }
    } catch (const std::exception& e) {
        // The JSON library refuses, for one, names that are not UTF-8.
        return Status::Failure(std::string("the glTF encoder failed: ") + e.what());
    }
    std::string text = doc.End();
    if (binary || bufferBytes == 0) {
        before = std::move(text);
        return Status::Ok();
    }
    // The buffer's bytes go between the data URI's start and its closing
    // quote, in the buffer's entry.
    const std::string uri = std::string("\"uri\": \"") + kDataUri + "\"";
    const std::size_t at = text.find(uri, bufferEntry);
    if (at == std::string::npos) return Status::Failure("internal error, the glTF text has no place for its buffer");
    const std::size_t split = at + uri.size() - 1;
    before = text.substr(0, split);
    after = text.substr(split);
    return Status::Ok();
}

namespace {

inline std::uint8_t* Store32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
    return at + 4;
}
inline std::uint8_t* StoreFloat(std::uint8_t* at, float v) { return Store32(at, std::bit_cast<std::uint32_t>(v)); }

}  // namespace

void SceneObjectEncoder::AppendGltfViews(ByteBlock& buffer, std::uint64_t at) {
    const GltfObjectShape shape = GltfShape();
    if (shape.corners == 0) return;
    const std::size_t padding = static_cast<std::size_t>((4 - at % 4) % 4);
    std::uint8_t* out = buffer.Extend(padding + static_cast<std::size_t>(shape.Bytes()));
    std::memset(out, 0, padding);
    out += padding;
    for (const std::uint32_t vertex : cornerVertex_) {
        const exportscene_detail::Position p = exportscene_detail::StoredPosition(vertices_[vertex]);
        out = StoreFloat(StoreFloat(StoreFloat(out, p.x), p.y), p.z);
    }
    for (const std::uint32_t corner : cornerNormal_) {
        const Vector3D& n = normals_[corner];
        out = StoreFloat(StoreFloat(StoreFloat(out, n.x), n.y), n.z);
    }
    if (shape.mapped) {
        // glTF's v runs down the picture, the .3ds's up.
        for (const std::uint32_t vertex : cornerVertex_) {
            const MapCoord& m = mapCoords_[vertex];
            out = StoreFloat(StoreFloat(out, m.u), 1.0f - m.v);
        }
    }
    if (shape.ShortIndices()) {
        for (const std::uint32_t index : indices_) {
            out[0] = static_cast<std::uint8_t>(index);
            out[1] = static_cast<std::uint8_t>(index >> 8);
            out += 2;
        }
    } else {
        for (const std::uint32_t index : indices_) out = Store32(out, index);
    }
}

}  // namespace ostravel
