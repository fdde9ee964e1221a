// The whole track model as JSON, field by field under the model's own field
// names, so two tracks can be compared with ordinary text tools. Strings keep
// their raw bytes (every byte above 0x7F as \u00XX of its value) and floats
// are written in their shortest form that reads back as the same float.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"

namespace ostravel::cli {

namespace {

// Writes indented JSON. Arrays of plain values can be written on one line.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject() { Open('{', false); }
    void EndObject() { Close('}'); }
    void BeginArray(bool oneLine = false) { Open('[', oneLine); }
    void EndArray() { Close(']'); }

    void Key(std::string_view key) {
        Separate();
        WriteString(key);
        out_ << ": ";
        afterKey_ = true;
    }

    void Int(std::int64_t v) { Value(std::to_string(v)); }
    void Bool(bool v) { Value(v ? "true" : "false"); }
    void Float(float v) {
        // "-0" would read back as the integer 0 in many JSON readers.
        if (v == 0.0f && std::signbit(v)) {
            Value("-0.0");
            return;
        }
        const std::string text = FormatFloat(v);
        // NaN and the infinities have no JSON number form.
        const bool isWord = text == "NaN" || text == "Infinity" || text == "-Infinity";
        Value(isWord ? "\"" + text + "\"" : text);
    }
    void Bytes(std::string_view bytes) {
        Separate();
        WriteString(bytes);
    }
    void Hex(std::span<const std::uint8_t> bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        text.reserve(bytes.size() * 2 + 2);
        text += '"';
        for (std::uint8_t b : bytes) {
            text += kDigits[b >> 4];
            text += kDigits[b & 0x0F];
        }
        text += '"';
        Value(text);
    }

    template <typename T>
    void Field(std::string_view key, const T& value) {
        Key(key);
        Put(value);
    }

    void Put(bool v) { Bool(v); }
    void Put(std::int32_t v) { Int(v); }
    void Put(std::uint8_t v) { Int(v); }
    void Put(float v) { Float(v); }
    void Put(const std::string& v) { Bytes(v); }

private:
    struct Level {
        bool oneLine;
        bool empty;
    };

    void Value(std::string_view text) {
        Separate();
        out_ << text;
    }

    // Everything that precedes a value or a key: the comma, the line break
    // and the indent.
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (levels_.empty()) return;
        Level& top = levels_.back();
        if (!top.empty) out_ << ',';
        if (top.oneLine) {
            if (!top.empty) out_ << ' ';
        } else {
            NewLine(levels_.size());
        }
        top.empty = false;
    }

    void Open(char bracket, bool oneLine) {
        Separate();
        out_ << bracket;
        levels_.push_back({oneLine, true});
    }

    void Close(char bracket) {
        const Level top = levels_.back();
        levels_.pop_back();
        if (!top.empty && !top.oneLine) NewLine(levels_.size());
        out_ << bracket;
        if (levels_.empty()) out_ << '\n';
    }

    void NewLine(std::size_t depth) {
        out_ << '\n';
        for (std::size_t i = 0; i < depth; ++i) out_ << "  ";
    }

    void WriteString(std::string_view bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        text.reserve(bytes.size() + 2);
        text += '"';
        for (char ch : bytes) {
            const auto b = static_cast<std::uint8_t>(ch);
            if (b == '"') {
                text += "\\\"";
            } else if (b == '\\') {
                text += "\\\\";
            } else if (b == '\n') {
                text += "\\n";
            } else if (b == '\r') {
                text += "\\r";
            } else if (b == '\t') {
                text += "\\t";
            } else if (b < 0x20 || b >= 0x7F) {
                text += "\\u00";
                text += kDigits[b >> 4];
                text += kDigits[b & 0x0F];
            } else {
                text += ch;
            }
        }
        text += '"';
        out_ << text;
    }

    std::ostream& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

const char* ChunkKindName(ChunkKind kind) {
    switch (kind) {
        case ChunkKind::KVRD: return "KVRD";
        case ChunkKind::TRCK: return "TRCK";
        case ChunkKind::INFO: return "INFO";
        case ChunkKind::BEZR: return "BEZR";
        case ChunkKind::SEGM: return "SEGM";
        case ChunkKind::SUPP: return "SUPP";
        case ChunkKind::FUND: return "FUND";
        case ChunkKind::RASC: return "RASC";
        case ChunkKind::FREN: return "FREN";
        case ChunkKind::TUBE: return "TUBE";
        case ChunkKind::CATW: return "CATW";
        case ChunkKind::SCEN: return "SCEN";
        case ChunkKind::SCOB: return "SCOB";
        case ChunkKind::TERA: return "TERA";
        case ChunkKind::ENVC: return "ENVC";
    }
    return "?";
}

void WriteChunkInfo(JsonWriter& w, std::string_view key, const ChunkInfo& c) {
    w.Key(key);
    w.BeginObject();
    w.Field("size", c.size);
    w.Field("childCount", c.childCount);
    w.EndObject();
}

void WriteVector(JsonWriter& w, std::string_view key, const Vector3D& v) {
    w.Key(key);
    w.BeginObject();
    w.Field("x", v.x);
    w.Field("y", v.y);
    w.Field("z", v.z);
    w.EndObject();
}

template <typename T, typename WriteOne>
void WriteList(JsonWriter& w, std::string_view key, const std::vector<T>& items, WriteOne writeOne) {
    w.Key(key);
    w.BeginArray();
    for (const T& item : items) {
        w.BeginObject();
        writeOne(item);
        w.EndObject();
    }
    w.EndArray();
}

template <typename T>
void WriteValues(JsonWriter& w, std::string_view key, const T& values) {
    w.Key(key);
    w.BeginArray(true);
    for (const auto& v : values) w.Put(v);
    w.EndArray();
}

void WriteSegment(JsonWriter& w, const TrackSegment& s) {
    w.Field("segmentType", s.segmentType);
    w.Field("colour1", s.colour1);
    w.Field("colour2", s.colour2);
    w.Field("colour3", s.colour3);
    w.Field("ownColours", s.ownColours);
    w.Field("tunnel", s.tunnel);
    w.Field("t1Float1", s.t1Float1);
    w.Field("t1Float2", s.t1Float2);
    w.Field("t1Float3", s.t1Float3);
    w.Field("t1Float4", s.t1Float4);
    w.Field("t1Flag1", s.t1Flag1);
    w.Field("t1Float5", s.t1Float5);
    w.Field("t1Byte1", s.t1Byte1);
    w.Field("t1Byte2", s.t1Byte2);
    w.Field("t1Byte3", s.t1Byte3);
    w.Field("t1Flag2", s.t1Flag2);
    w.Field("t1Float6", s.t1Float6);
    w.Field("t1Float7", s.t1Float7);
    w.Field("t1Float8", s.t1Float8);
    w.Field("t1Flag3", s.t1Flag3);
    w.Field("t1Float9", s.t1Float9);
    w.Field("t1Float10", s.t1Float10);
    w.Field("t1Float11", s.t1Float11);
    w.Field("t2Float1", s.t2Float1);
    w.Field("t2Float2", s.t2Float2);
    w.Field("t2Float3", s.t2Float3);
    w.Field("t2Byte1", s.t2Byte1);
    w.Field("t2Flag1", s.t2Flag1);
    w.Field("t2Flag2", s.t2Flag2);
    w.Field("t3Float1", s.t3Float1);
    w.Field("t3Float2", s.t3Float2);
    w.Field("t3Float3", s.t3Float3);
    w.Field("t3Byte1", s.t3Byte1);
    w.Field("t3Flag1", s.t3Flag1);
    w.Field("t3Flag2", s.t3Flag2);
    w.Field("t4Flag1", s.t4Flag1);
    w.Field("t4Flag2", s.t4Flag2);
    w.Field("t4Float1", s.t4Float1);
    w.Field("t4Float2", s.t4Float2);
    w.Field("t4Float3", s.t4Float3);
    w.Field("t4Flag3", s.t4Flag3);
    w.Field("t4Float4", s.t4Float4);
    w.Field("t4Float5", s.t4Float5);
    w.Field("t4Float6", s.t4Float6);
    w.Field("t4Float7", s.t4Float7);
    w.Field("t4Flag4", s.t4Flag4);
    w.Field("t4Flag5", s.t4Flag5);
}

}  // namespace

void WriteTrackJson(std::ostream& out, const TrackModel& m) {
    JsonWriter w(out);
    w.BeginObject();

    WriteChunkInfo(w, "header", m.header);
    WriteValues(w, "versionBytes", m.versionBytes);

    WriteChunkInfo(w, "trck", m.trck);
    w.Field("trckValue1", m.trckValue1);
    w.Field("trckEntryCount", m.trckEntryCount);
    WriteList(w, "trckEntries", m.trckEntries, [&](const TrckEntry& e) {
        w.Field("flag", e.flag);
        w.Field("colour1", e.colour1);
        w.Field("colour2", e.colour2);
        w.Field("colour3", e.colour3);
        w.Field("colour4", e.colour4);
        w.Field("name", e.name);
    });
    w.Field("trckValue2", m.trckValue2);
    WriteValues(w, "trackColours", m.trackColours);

    WriteChunkInfo(w, "info", m.info);
    w.Field("infoText", m.infoText);

    WriteChunkInfo(w, "bezr", m.bezr);
    w.Field("nodeCount", m.nodeCount);
    WriteList(w, "nodes", m.nodes, [&](const BezierNode& n) {
        WriteVector(w, "position", n.position);
        WriteVector(w, "controlIn", n.controlIn);
        WriteVector(w, "controlOut", n.controlOut);
        w.Field("roll", n.roll);
        w.Field("nodeFlag1", n.nodeFlag1);
        w.Field("rollFlag", n.rollFlag);
        w.Field("nodeFlag2", n.nodeFlag2);
    });

    WriteChunkInfo(w, "segm", m.segm);
    w.Field("segmFlag", m.segmFlag);
    w.Field("segmentCount", m.segmentCount);
    WriteList(w, "segments", m.segments, [&](const TrackSegment& s) { WriteSegment(w, s); });

    WriteChunkInfo(w, "supp", m.supp);

    WriteChunkInfo(w, "fund", m.fund);
    w.Field("fundCount", m.fundCount);
    WriteList(w, "fundEntries", m.fundEntries, [&](const FundEntry& e) {
        w.Field("float1", e.float1);
        w.Field("float2", e.float2);
        w.Field("float3", e.float3);
        w.Field("flag1", e.flag1);
        w.Field("float4", e.float4);
        w.Field("flag2", e.flag2);
        w.Field("float5", e.float5);
    });

    WriteChunkInfo(w, "rasc", m.rasc);
    w.Field("rascCount", m.rascCount);
    WriteList(w, "rascEntries", m.rascEntries, [&](const RascEntry& e) {
        w.Field("pointCount", e.pointCount);
        WriteList(w, "points", e.points, [&](const RascPoint& p) {
            w.Field("intValue", p.intValue);
            w.Field("floatValue", p.floatValue);
        });
    });

    WriteChunkInfo(w, "fren", m.fren);
    w.Field("frenCount", m.frenCount);
    WriteList(w, "frenEntries", m.frenEntries, [&](const FrenEntry& e) {
        w.Field("float1", e.float1);
        w.Field("float2", e.float2);
        w.Field("float3", e.float3);
    });

    WriteChunkInfo(w, "tube", m.tube);
    w.Field("tubeCount", m.tubeCount);
    WriteList(w, "tubeEntries", m.tubeEntries, [&](const TubeEntry& e) {
        w.Field("int1", e.int1);
        w.Field("int2", e.int2);
        w.Field("int3", e.int3);
        w.Field("int4", e.int4);
        w.Field("int5", e.int5);
        w.Field("int6", e.int6);
        w.Field("int7", e.int7);
        w.Field("int8", e.int8);
        w.Field("float1", e.float1);
    });

    WriteChunkInfo(w, "catw", m.catw);
    w.Field("catwCount", m.catwCount);
    WriteList(w, "catwEntries", m.catwEntries, [&](const CatwEntry& e) {
        w.Field("int1", e.int1);
        w.Field("int2", e.int2);
        w.Field("int3", e.int3);
        w.Field("int4", e.int4);
        w.Field("int5", e.int5);
        w.Field("int6", e.int6);
        w.Field("extraLength", e.extraLength);
        w.Key("extraBytes");
        w.Hex(e.extraBytes);
    });

    WriteChunkInfo(w, "scen", m.scen);
    w.Field("scenCount", m.scenCount);
    WriteList(w, "scenEntries", m.scenEntries, [&](const ScenEntry& e) {
        w.Field("float1", e.float1);
        w.Field("float2", e.float2);
        w.Field("float3", e.float3);
        w.Field("float4", e.float4);
        w.Field("int1", e.int1);
    });

    WriteChunkInfo(w, "scob", m.scob);
    w.Field("sceneryObjectCount", m.sceneryObjectCount);
    WriteList(w, "sceneryObjects", m.sceneryObjects, [&](const SceneryObject& o) {
        w.Field("fileName", o.fileName);
        w.Field("name", o.name);
        w.Field("m11", o.m11);
        w.Field("m12", o.m12);
        w.Field("m13", o.m13);
        w.Field("m21", o.m21);
        w.Field("m22", o.m22);
        w.Field("m23", o.m23);
        w.Field("m31", o.m31);
        w.Field("m32", o.m32);
        w.Field("m33", o.m33);
        w.Field("m14", o.m14);
        w.Field("m24", o.m24);
        w.Field("m34", o.m34);
        w.Field("m41", o.m41);
        w.Field("m42", o.m42);
        w.Field("m43", o.m43);
    });

    WriteChunkInfo(w, "tera", m.tera);
    w.Field("terrainPresent", m.terrainPresent);
    w.Field("terrainColumns", m.terrainColumns);
    w.Field("terrainRows", m.terrainRows);
    w.Field("terrainFloat1", m.terrainFloat1);
    w.Field("terrainFloat2", m.terrainFloat2);
    w.Field("terrainText1", m.terrainText1);
    w.Field("terrainFloat3", m.terrainFloat3);
    w.Field("terrainText2", m.terrainText2);
    w.Field("terrainFloat4", m.terrainFloat4);
    w.Field("terrainText3", m.terrainText3);
    w.Field("terrainFloat5", m.terrainFloat5);
    w.Field("terrainByte", m.terrainByte);
    w.Field("terrainFlag", m.terrainFlag);
    WriteValues(w, "terrainGrid", m.terrainGrid);

    WriteChunkInfo(w, "envc", m.envc);
    w.Field("envcText1", m.envcText1);
    w.Field("envcText2", m.envcText2);

    WriteList(w, "unknownChunks", m.unknownChunks, [&](const UnknownChunk& u) {
        w.Field("parent", std::string(ChunkKindName(u.parent)));
        w.Key("bytes");
        w.Hex(u.bytes);
    });

    w.EndObject();
}

}  // namespace ostravel::cli
