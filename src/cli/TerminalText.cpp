/*
 * Escapes text for a terminal: whole UTF-8 characters pass, while control characters and bytes
 * that form no UTF-8 come out as visible escapes. Utf8CharacterAt judges one position, Escape
 * walks a text with it, and the two string functions run Escape over a complete text.
 * TerminalSafeBuffer collects what is written in pending_ and passes it on escaped once 4096 bytes
 * are there, on sync and in its destructor, so the target buffer must outlive it. A character
 * split between two writes waits in pending_ for its remaining bytes.
 */
#include "cli/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace ostravel::cli {

// Returns the length in bytes, 0 when no valid character starts at i, or -1 when the text ends
// inside one. The caller must keep i below text.size().
int Utf8CharacterAt(std::string_view text, std::size_t i, char32_t& cp) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len <= 1) {
        cp = b;
        return len;
    }
    cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        if (i + static_cast<std::size_t>(k) >= text.size()) return -1;
        const auto c = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

namespace {

void AppendEscaped(std::string& out, const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

// Escapes text into out up to the last whole character; returns how many
// bytes it took (all of them unless a character is cut at the end and
// atEnd is false). keepLines passes line feeds and tabs on as they are.
std::size_t Escape(std::string_view text, std::string& out, bool atEnd, bool keepLines) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const int len = Utf8CharacterAt(text, i, cp);
        if (len < 0 && !atEnd) break;
        if (len <= 0) {
            // Only one byte is consumed, so the next is judged afresh: E2 41 gives \xE2 and then a
            // plain A.
            AppendEscaped(out, "\\x%02X", static_cast<std::uint8_t>(text[i]));
            ++i;
            continue;
        }
        if ((cp < 0x20 && !(keepLines && (cp == '\n' || cp == '\t'))) || cp == 0x7F) {
            AppendEscaped(out, "\\x%02X", static_cast<unsigned>(cp));
        } else if (cp >= 0x80 && cp <= 0x9F) {
            AppendEscaped(out, "\\u%04X", static_cast<unsigned>(cp));
        } else {
            out.append(text.substr(i, static_cast<std::size_t>(len)));
        }
        i += static_cast<std::size_t>(len);
    }
    return i;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    Escape(text, out, true, true);
    return out;
}

std::string TerminalSafeValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Here a line feed becomes \x0A, so a value cannot start a new line.
    Escape(text, out, true, false);
    return out;
}

TerminalSafeBuffer::~TerminalSafeBuffer() { Pass(true); }

TerminalSafeBuffer::int_type TerminalSafeBuffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    pending_ += traits_type::to_char_type(ch);
    if (pending_.size() >= 4096 && !Pass(false)) return traits_type::eof();
    return ch;
}

std::streamsize TerminalSafeBuffer::xsputn(const char* s, std::streamsize n) {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.size() >= 4096 && !Pass(false)) return 0;
    return n;
}

int TerminalSafeBuffer::sync() {
    if (!Pass(false)) return -1;
    return to_->pubsync();
}

bool TerminalSafeBuffer::Pass(bool atEnd) {
    std::string out;
    const std::size_t taken = Escape(pending_, out, atEnd, true);
    // With atEnd false, at most the three bytes of an unfinished character stay behind.
    pending_.erase(0, taken);
    const auto size = static_cast<std::streamsize>(out.size());
    return to_->sputn(out.data(), size) == size;
}

}  // namespace ostravel::cli
