// Wavefront OBJ: one "o" object (and "g" group of the same name) per mesh
// object, its vertices, mapping coordinates and corner normals, and its
// faces as triangles of v/vt/vn indices; the materials in the .mtl beside it.

#include <charconv>
#include <cstring>
#include <string>

#include "exportscene/SceneStream.h"
#include "exportscene/detail/ExportMesh.h"
#include "mesh/ExactPoint.h"

namespace ostravel {

namespace {

using exportscene_detail::FloatChars;
using exportscene_detail::Fraction;
using exportscene_detail::Opacity;
using exportscene_detail::TextureMapOf;

// The most a number takes as text, with room to spare.
constexpr std::size_t kNumberBytes = 32;

// Text written at a cursor into room reserved for it beforehand.
class Text {
public:
    explicit Text(std::uint8_t* at) : at_(reinterpret_cast<char*>(at)) {}
    Text& operator<<(std::string_view s) {
        std::memcpy(at_, s.data(), s.size());
        at_ += s.size();
        return *this;
    }
    Text& operator<<(char c) {
        *at_++ = c;
        return *this;
    }
    Text& operator<<(float v) {
        at_ += FloatChars(v, at_, kNumberBytes);
        return *this;
    }
    Text& operator<<(std::uint64_t v) {
        at_ = std::to_chars(at_, at_ + kNumberBytes, v).ptr;
        return *this;
    }
    std::uint8_t* end() const { return reinterpret_cast<std::uint8_t*>(at_); }

private:
    char* at_;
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

// Writes what write() puts through a Text, into at most `room` bytes at the
// end of out.
template <typename Write>
void Append(ByteBlock& out, std::size_t room, Write&& write) {
    Text t(out.Extend(room));
    write(t);
    out.Truncate(static_cast<std::size_t>(t.end() - out.Bytes().data()));
}

void Colour(Text& t, const char* key, Color24 c) {
    t << key << ' ' << static_cast<float>(Fraction(c.red)) << ' ' << static_cast<float>(Fraction(c.green)) << ' '
      << static_cast<float>(Fraction(c.blue)) << '\n';
}

std::vector<std::uint8_t> BytesOf(const ByteBlock& block) {
    return {block.Bytes().begin(), block.Bytes().end()};
}

}  // namespace

std::vector<std::uint8_t> ObjHead(const std::string& mtlName) {
    const std::string head = "# Tunnel mesh written by Ostravel: y is up, in the track's units\nmtllib " + mtlName + "\n";
    return {head.begin(), head.end()};
}

std::vector<std::uint8_t> MtlFile(const std::vector<MeshMaterial>& materials) {
    ByteBlock mtl;
    const std::string_view title = "# Materials of the tunnel mesh, written by Ostravel\n";
    Append(mtl, title.size(), [&](Text& t) { t << title; });
    for (const MeshMaterial& material : materials) {
        const std::string name = Word(material.name);
        const std::string texture = TextureMapOf(material);
        Append(mtl, name.size() + texture.size() + 16 * kNumberBytes, [&](Text& t) {
            t << "\nnewmtl " << name << '\n';
            Colour(t, "Ka", material.ambient);
            Colour(t, "Kd", material.diffuse);
            Colour(t, "Ks", material.specular);
            // The shininess percentage on the exponent's usual 0-1000 scale.
            t << "Ns " << static_cast<float>(material.shininess * 10) << '\n';
            t << "d " << static_cast<float>(Opacity(material.transparency)) << '\n';
            t << "illum 2\n";
            if (!texture.empty()) t << "map_Kd " << texture << '\n';
        });
    }
    return BytesOf(mtl);
}

void SceneObjectEncoder::AppendObjLines(ByteBlock& text, const std::vector<MeshMaterial>& materials,
                                        ObjFaces& faces) {
    const std::string name = Word(name_);
    std::string material;
    if (material_ >= 0 && static_cast<std::size_t>(material_) < materials.size())
        material = Word(materials[static_cast<std::size_t>(material_)].name);
    Append(text, 2 * name.size() + material.size() + 32, [&](Text& t) {
        t << "\no " << name << "\ng " << name << '\n';
        if (!material.empty()) t << "usemtl " << material << '\n';
    });
    Append(text, vertices_.size() * (4 + 3 * kNumberBytes), [&](Text& t) {
        for (const Vector3D& v : vertices_) {
            const exportscene_detail::Position p = exportscene_detail::StoredPosition(v);
            t << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
        }
    });
    faces.mapped = !mapCoords_.empty();
    if (faces.mapped) {
        Append(text, mapCoords_.size() * (4 + 2 * kNumberBytes), [&](Text& t) {
            for (const MapCoord& c : mapCoords_) t << "vt " << c.u << ' ' << c.v << '\n';
        });
    }

    // Each distinct corner normal once, the two zeros as one, numbered in
    // the order first met.
    const std::size_t corners = normals_.size();
    std::size_t size = 16;
    while (size < 2 * corners) size *= 2;
    normalSlots_.assign(size, 0);
    const std::size_t mask = size - 1;
    faces.corners.resize(2 * corners);
    std::uint32_t normalCount = 0;
    Append(text, corners * (5 + 3 * kNumberBytes), [&](Text& t) {
        for (std::size_t i = 0; i < corners; ++i) {
            const Vector3D& n = normals_[i];
            const ExactPoint key = ExactPointOf(n.x, n.y, n.z);
            std::size_t s = ExactPointHash{}(key) & mask;
            std::uint32_t number = 0;
            for (;;) {
                const std::uint32_t taken = normalSlots_[s];
                if (taken == 0) {
                    // The slot keeps the first corner of the normal, plus 1.
                    normalSlots_[s] = static_cast<std::uint32_t>(i + 1);
                    number = normalCount++;
                    faces.corners[2 * i + 1] = number;
                    t << "vn " << n.x << ' ' << n.y << ' ' << n.z << '\n';
                    break;
                }
                const Vector3D& m = normals_[taken - 1];
                if (ExactPointOf(m.x, m.y, m.z) == key) {
                    number = faces.corners[2 * (taken - 1) + 1];
                    faces.corners[2 * i + 1] = number;
                    break;
                }
                s = (s + 1) & mask;
            }
        }
    });
    for (std::size_t f = 0; f < faces_.size(); ++f) {
        const OpenFace& face = faces_[f];
        faces.corners[6 * f] = static_cast<std::uint32_t>(face.a);
        faces.corners[6 * f + 2] = static_cast<std::uint32_t>(face.b);
        faces.corners[6 * f + 4] = static_cast<std::uint32_t>(face.c);
    }
    faces.own = {vertices_.size(), faces.mapped ? mapCoords_.size() : 0, normalCount};
}

void AppendObjFaceLines(ByteBlock& text, const ObjFaces& faces, const ObjCounts& before) {
    const std::size_t corners = faces.corners.size() / 2;
    Append(text, corners / 3 * (2 + 3 * (3 + 3 * kNumberBytes)), [&](Text& t) {
        const std::uint64_t firstVertex = before.vertices + 1, firstMap = before.mapCoords + 1,
                            firstNormal = before.normals + 1;
        for (std::size_t c = 0; c + 3 <= corners; c += 3) {
            t << 'f';
            for (std::size_t k = c; k < c + 3; ++k) {
                const std::uint64_t vertex = faces.corners[2 * k];
                t << ' ' << (firstVertex + vertex) << '/';
                if (faces.mapped) t << (firstMap + vertex);
                t << '/' << (firstNormal + faces.corners[2 * k + 1]);
            }
            t << '\n';
        }
    });
}

}  // namespace ostravel
