// Wavefront OBJ: one "o" object (and "g" group of the same name) per mesh
// object, its vertices, mapping coordinates and corner normals, and its
// faces as triangles of v/vt/vn indices; the materials in the .mtl beside it.

#include <charconv>
#include <string>
#include <unordered_map>

#include "exportscene/detail/ExportMesh.h"
#include "exportscene/detail/Writers.h"
#include "mesh/ExactPoint.h"

namespace ostravel::exportscene_detail {

namespace {

class Text {
public:
    explicit Text(std::vector<std::uint8_t>& out) : out_(out) {}
    Text& operator<<(std::string_view s) {
        out_.insert(out_.end(), s.begin(), s.end());
        return *this;
    }
    Text& operator<<(float v) {
        char text[32];
        return *this << std::string_view(text, FloatChars(v, text, sizeof text));
    }
    Text& operator<<(std::uint64_t v) {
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
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    }
    return word;
}

void Colour(Text& t, const char* key, Color24 c) {
    t << key << " " << static_cast<float>(Fraction(c.red)) << " " << static_cast<float>(Fraction(c.green)) << " "
      << static_cast<float>(Fraction(c.blue)) << "\n";
}

}  // namespace

void EncodeObj(const MeshScene& scene, const std::string& mtlName, std::vector<std::uint8_t>& obj,
               std::vector<std::uint8_t>& mtl) {
    obj.clear();
    mtl.clear();
    Text m(mtl);
    m << "# Materials of the tunnel mesh, written by Ostravel\n";
    for (const MeshMaterial& material : scene.materials) {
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
    std::uint64_t firstVertex = 1, firstMap = 1, firstNormal = 1;
    for (const MeshObject& object : scene.objects) {
        const std::string name = Word(object.name);
        o << "\no " << name << "\ng " << name << "\n";
        if (object.materialIndex >= 0 && static_cast<std::size_t>(object.materialIndex) < scene.materials.size())
            o << "usemtl " << Word(scene.materials[static_cast<std::size_t>(object.materialIndex)].name) << "\n";
        for (const Vector3D& v : object.vertices) {
            const Position p = StoredPosition(v);
            o << "v " << p.x << " " << p.y << " " << p.z << "\n";
        }
        const bool mapped = object.hasMapping && object.mapCoords.size() == object.vertices.size();
        if (mapped) {
            for (const MapCoord& c : object.mapCoords) o << "vt " << c.u << " " << c.v << "\n";
        }
        // Each distinct corner normal once.
        const std::vector<Position> normals = UnitCornerNormals(object);
        // Both zeros are written as 0, so they are one normal.
        std::unordered_map<ExactPoint, std::uint64_t, ExactPointHash> normalIndex;
        normalIndex.reserve(normals.size());
        std::vector<std::uint64_t> cornerNormal(normals.size());
        std::uint64_t normalCount = 0;
        for (std::size_t i = 0; i < normals.size(); ++i) {
            const Position& n = normals[i];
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
                o << " " << (firstVertex + vertex) << "/";
                if (mapped) o << (firstMap + vertex);
                o << "/" << (firstNormal + cornerNormal[3 * f + static_cast<std::size_t>(k)]);
            }
            o << "\n";
        }
        firstVertex += object.vertices.size();
        if (mapped) firstMap += object.mapCoords.size();
        firstNormal += normalCount;
    }
}

}  // namespace ostravel::exportscene_detail
