/*
 * Converts text between UTF-8 and Windows-1252 and lists the characters that such a conversion
 * would lose. Both functions that read UTF-8 step through it with DecodeAt and ask ByteFor for the
 * single byte, so the list agrees with what the conversion replaces. The opposite direction looks
 * bytes up in the same kHigh table and writes them with AppendUtf8. Nothing here fails or keeps
 * state between calls.
 */
#include "fileio/Ansi.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ostravel {

namespace {

// Unicode code points of Windows-1252 bytes 0x80-0x9F (0 where undefined).
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points 0x80-0x9F do not stand for themselves, since those bytes mean the characters in
// kHigh: U+20AC gives 0x80, while U+0080 gives '?'.
char ByteFor(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

// Writes at most three bytes, enough for code points up to 0xFFFF; its caller passes none above
// 0xFFFD.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the UTF-8 sequence at s[i] and its code point; 0 for a
// byte that starts no complete sequence.
int DecodeAt(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return 0;
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<std::uint8_t>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

}  // namespace

std::string Utf8ToWindows1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        const int len = DecodeAt(s, i, cp);
        if (len == 0) {
            // A byte that decodes to nothing is kept as it is, and decoding resumes at the very
            // next byte, so a lone 0xE9 passes through unchanged.
            out += s[i];
            ++i;
            continue;
        }
        out += ByteFor(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string CharactersOutsideWindows1252(std::string_view s) {
    std::string lacking;
    std::vector<char32_t> seen;
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        const int len = DecodeAt(s, i, cp);
        if (len == 0) {
            ++i;
            continue;
        }
        const std::string_view character = s.substr(i, static_cast<std::size_t>(len));
        i += static_cast<std::size_t>(len);
        // ByteFor answers '?' for a real question mark too, so that one is ruled out first.
        if (cp == '?' || ByteFor(cp) != '?') continue;
        if (std::find(seen.begin(), seen.end(), cp) != seen.end()) continue;
        seen.push_back(cp);
        if (!lacking.empty()) lacking += ", ";
        lacking += character;
    }
    return lacking;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        char32_t cp = b;
        // Byte 0x80 becomes U+20AC; 0x81, undefined in the table, becomes the replacement
        // character U+FFFD.
        if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace ostravel
