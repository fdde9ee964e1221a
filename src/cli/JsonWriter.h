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

    // The length of the UTF-8 sequence at the start of bytes, or 0 when it
    // is none (a stray, overlong, surrogate or out-of-range encoding).
    static std::size_t Utf8Length(std::string_view bytes) {
        const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
        const std::uint8_t b = at(0);
        std::size_t n = 0;
        std::uint32_t code = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 2, code = b & 0x1Fu, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3, code = b & 0x0Fu, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4, code = b & 0x07u, least = 0x10000;
        } else {
            return 0;
        }
        if (bytes.size() < n) return 0;
        for (std::size_t i = 1; i < n; ++i) {
            if ((at(i) & 0xC0) != 0x80) return 0;
            code = code << 6 | (at(i) & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        return n;
    }

    void WriteText(std::string_view text) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out = "\"";
        for (std::size_t i = 0; i < text.size();) {
            const auto b = static_cast<std::uint8_t>(text[i]);
            if (b >= 0x80) {
                const std::size_t n = Utf8Length(text.substr(i));
                if (n == 2 && b == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0) {
                    // A C1 control, escaped as the other controls are.
                    const auto c = static_cast<std::uint8_t>(text[i + 1]);
                    out += "\\u00";
                    out += kDigits[c >> 4];
                    out += kDigits[c & 0x0F];
                    i += 2;
                } else if (n > 0) {
                    out.append(text.substr(i, n));
                    i += n;
                } else {
                    out += "\\udc";
                    out += kDigits[b >> 4];
                    out += kDigits[b & 0x0F];
                    ++i;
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
                out += "\\u00";
                out += kDigits[b >> 4];
                out += kDigits[b & 0x0F];
            } else {
                out += static_cast<char>(b);
            }
            ++i;
        }
        out += '"';
        out_ << out;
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

}  // namespace ostravel::cli
