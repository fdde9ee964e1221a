#pragma once

// Indented JSON for the tool's reports: objects, arrays, numbers, and
// strings either as raw bytes from a file (every byte above 0x7F as \u00XX
// of its value) or as text for the terminal (UTF-8 kept, controls and the C1
// block escaped, a byte that is no UTF-8 as \udcXX, the lone surrogate that
// Python's "surrogateescape" turns back into that byte), so that what the
// terminal filter passes is plain, valid JSON.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "cli/TerminalText.h"

namespace ostravel::cli {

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
    void Null() { Value("null"); }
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
        std::string text;
        text.reserve(bytes.size() * 2 + 2);
        text += '"';
        for (std::uint8_t b : bytes) AppendHex(text, "", b);
        text += '"';
        Value(text);
    }

    // Text in the terminal's encoding (paths, messages).
    void Text(std::string_view text) {
        Separate();
        WriteText(text);
    }
    // A number with `decimals` places after the point.
    void Fixed(double v, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, std::isfinite(v) ? v : 0.0);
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

    static constexpr char kDigits[] = "0123456789abcdef";

    // prefix and the byte as two lower-case hex digits.
    static void AppendHex(std::string& out, std::string_view prefix, std::uint8_t b) {
        out += prefix;
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }

    void WriteText(std::string_view text) {
        std::string out = "\"";
        for (std::size_t i = 0; i < text.size();) {
            const auto b = static_cast<std::uint8_t>(text[i]);
            if (b >= 0x80) {
                char32_t cp = 0;
                const int n = Utf8CharacterAt(text, i, cp);
                if (n <= 0) {
                    AppendHex(out, "\\udc", b);
                    ++i;
                } else if (cp <= 0x9F) {
                    // A C1 control, escaped as the other controls are.
                    AppendHex(out, "\\u00", static_cast<std::uint8_t>(cp));
                    i += 2;
                } else {
                    out.append(text.substr(i, static_cast<std::size_t>(n)));
                    i += static_cast<std::size_t>(n);
                }
                continue;
            }
            if (b == '"') {
                out += "\\\"";
            } else if (b == '\\') {
                out += "\\\\";
            } else if (b == '\n') {
                out += "\\n";
            } else if (b == '\t') {
                out += "\\t";
            } else if (b < 0x20 || b == 0x7F) {
                AppendHex(out, "\\u00", b);
            } else {
                out += static_cast<char>(b);
            }
            ++i;
        }
        out += '"';
        out_ << out;
    }

    void WriteString(std::string_view bytes) {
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
                AppendHex(text, "\\u00", b);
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

}  // namespace ostravel::cli
