#pragma once

// Text on its way to a terminal. A path or a text from a file may hold bytes
// that a terminal takes as commands (ESC and the other C0 controls, DEL, the
// C1 controls U+0080-U+009F, among them the one-character CSI U+009B), or
// bytes that are no UTF-8 at all; each is shown escaped instead, so that
// nothing the tool prints can move the cursor, clear the screen, retitle the
// window or be read back as a command.

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace ostravel::cli {

// The length of the whole UTF-8 character at text[i], its code point in cp
// (overlong forms, surrogates and values beyond U+10FFFF are no
// characters); 0 for a byte that starts none, and -1 for the start of one
// that text ends inside.
int Utf8CharacterAt(std::string_view text, std::size_t i, char32_t& cp);

// Escapes, in text: the C0 controls but line feed and tab, and DEL, as \xNN;
// the C1 controls as \u00NN; and every byte that is not part of a whole
// UTF-8 character as \xNN. Everything else, the backslash among it, is kept.
std::string TerminalSafe(std::string_view text);

// The same for a value shown inside a line of text (a path, a name read
// from a file): line feeds and tabs are escaped too (\x0A, \x09), so that
// a value can neither end the line nor shift its columns. The backslash and
// the double quote are kept: a Windows path shows as Windows shows it.
std::string TerminalSafeValue(std::string_view text);

// A stream buffer that hands everything written to it on to `to` through
// TerminalSafe. A UTF-8 character cut by a flush waits for its last bytes.
class TerminalSafeBuffer final : public std::streambuf {
public:
    explicit TerminalSafeBuffer(std::streambuf* to) : to_(to) {}
    ~TerminalSafeBuffer() override;
    TerminalSafeBuffer(const TerminalSafeBuffer&) = delete;
    TerminalSafeBuffer& operator=(const TerminalSafeBuffer&) = delete;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // Passes on what is pending, keeping a cut character unless atEnd.
    bool Pass(bool atEnd);

    std::streambuf* to_;
    std::string pending_;
};

}  // namespace ostravel::cli
