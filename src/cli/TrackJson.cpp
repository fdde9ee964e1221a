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
#include "trackio/TrackFields.h"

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

// Writes each field as a key and its value: records as objects, lists of
// records as arrays of objects, lists of plain values on one line, raw bytes
// as hex.
class JsonFields {
public:
    explicit JsonFields(JsonWriter& w) : w_(w) {}

    template <typename T>
    void operator()(std::string_view key, const T& value) {
        w_.Key(key);
        Put(value);
    }

    template <TrackRecord T>
    void Put(const T& record) {
        w_.BeginObject();
        VisitFields(*this, record);
        w_.EndObject();
    }
    template <TrackRecord T>
    void Put(const std::vector<T>& records) {
        w_.BeginArray();
        for (const T& record : records) Put(record);
        w_.EndArray();
    }
    template <typename Values>
    void Put(const Values& values) {
        w_.BeginArray(true);
        for (const auto& v : values) w_.Put(v);
        w_.EndArray();
    }
    void Put(const std::vector<std::uint8_t>& bytes) { w_.Hex(bytes); }
    void Put(ChunkKind kind) { w_.Put(std::string(ChunkTag(kind))); }
    void Put(bool v) { w_.Put(v); }
    void Put(std::int32_t v) { w_.Put(v); }
    void Put(std::uint8_t v) { w_.Put(v); }
    void Put(float v) { w_.Put(v); }
    void Put(const std::string& v) { w_.Put(v); }

private:
    JsonWriter& w_;
};

}  // namespace

void WriteTrackJson(std::ostream& out, const TrackModel& m) {
    JsonWriter w(out);
    JsonFields(w).Put(m);
}

}  // namespace ostravel::cli
