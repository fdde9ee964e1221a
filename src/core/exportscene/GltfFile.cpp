// glTF 2.0 through tinygltf: one buffer; for every object a mesh of one
// triangle primitive (positions with their bounds, normals, mapping
// coordinates when it has them, indices) and a node of the object's name;
// the materials as metallic-roughness materials.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <sstream>

#include <tiny_gltf.h>

#include "exportscene/detail/ExportMesh.h"
#include "exportscene/detail/Writers.h"

namespace ostravel::exportscene_detail {

namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// A colour component as glTF keeps it, in linear light: the .3ds colour
// is what the screen shows, so it is taken from sRGB.
double Linear(std::uint8_t component) {
    const double c = Fraction(component);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A file name as a relative URI: bytes outside the unreserved set and '/'
// percent-encoded.
std::string UriOf(const std::string& name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string uri;
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~' || b == '/') {
            uri += ch;
        } else {
            uri += '%';
            uri += kDigits[b >> 4];
            uri += kDigits[b & 0x0F];
        }
    }
    return uri;
}

class Builder {
public:
    explicit Builder(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }

    // Appends bytes (aligned to 4) as a buffer view; returns its index.
    int View(const void* data, std::size_t size, int target) {
        std::vector<unsigned char>& bytes = model_.buffers[0].data;
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = bytes.size();
        view.byteLength = size;
        view.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        model_.bufferViews.push_back(view);
        return static_cast<int>(model_.bufferViews.size() - 1);
    }

    int Accessor(int view, int componentType, int type, std::size_t count) {
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size() - 1);
    }

    int Vectors(const std::vector<Position>& values, bool bounds) {
        const int view = View(values.data(), values.size() * sizeof(Position), kArrayBuffer);
        const int at = Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, values.size());
        if (bounds && !values.empty()) {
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
            flipped.push_back(1.0f - c.v);
        }
        const int view = View(flipped.data(), flipped.size() * sizeof(float), kArrayBuffer);
        return Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, coords.size());
    }

    int Indices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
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
    Textures(tinygltf::Model& model, const std::map<std::string, std::string>& pictures)
        : model_(model), pictures_(pictures) {}

    int Of(const std::string& textureMap) {
        const auto known = made_.find(textureMap);
        if (known != made_.end()) return known->second;
        const auto stand = pictures_.find(textureMap);
        tinygltf::Image image;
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
    const double alpha = Opacity(m.transparency);
    // The colour stays with a texture (glTF multiplies the two), so that the
    // inner and the outer wall keep their difference, as the OBJ's Kd beside
    // its map_Kd does.
    material.pbrMetallicRoughness.baseColorFactor = {Linear(m.diffuse.red), Linear(m.diffuse.green),
                                                     Linear(m.diffuse.blue), alpha};
    if (const std::string texture = TextureMapOf(m); !texture.empty())
        material.pbrMetallicRoughness.baseColorTexture.index = textures.Of(texture);
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    const int shininess = std::clamp<int>(m.shininess, 0, 100);
    material.pbrMetallicRoughness.roughnessFactor = 1.0 - shininess / 100.0;
    if (alpha < 1.0) material.alphaMode = "BLEND";
    model.materials.push_back(material);
}

}  // namespace

Status EncodeGltf(const MeshScene& scene, bool binary, const std::map<std::string, std::string>& pictures,
                  std::vector<std::uint8_t>& out) {
    out.clear();
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Ostravel";
    Textures textures(model, pictures);
    for (const MeshMaterial& m : scene.materials) AddMaterial(model, textures, m);

    Builder builder(model);
    // Room for the whole buffer at once: every corner may be a vertex of its
    // own (position, normal, mapping) with a 16-bit index.
    std::size_t corners = 0;
    for (const MeshObject& object : scene.objects) corners += object.faces.size() * 3;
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
            node.mesh = static_cast<int>(model.meshes.size() - 1);
        }
        model.nodes.push_back(node);
        root.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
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

}  // namespace ostravel::exportscene_detail
