// What reaches the terminal: control characters, the C1 block and bytes
// that are no UTF-8 are escaped; text, newlines and tabs pass unchanged.

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "cli/Commands.h"
#include "cli/TerminalText.h"

namespace ostravel::cli {
namespace {

TEST(TerminalSafe, EscapesWhatATerminalWouldObey) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain text, \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x87 \xC3\x97", "plain text, \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x87 \xC3\x97"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"\x1B]0;title\x07\x1B[2J", "\\x1B]0;title\\x07\\x1B[2J"},
        {"carriage\rreturn\x7F", "carriage\\x0Dreturn\\x7F"},
        {"csi \xC2\x9B" "2J and \xC2\x80 \xC2\x9F", "csi \\u009B2J and \\u0080 \\u009F"},
        {"\xC2\xA0 stays", "\xC2\xA0 stays"},                      // U+00A0, just past the C1 block
        {"stray \xFF\xFE bytes", "stray \\xFF\\xFE bytes"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"overlong \xC0\xAF and \xE0\x80\xAF", "overlong \\xC0\\xAF and \\xE0\\x80\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"back\\slash \"kept\"", "back\\slash \"kept\""},
        {std::string("nul \0 byte", 10), "nul \\x00 byte"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.text;
        EXPECT_EQ(TerminalSafe(TerminalSafe(c.text)), TerminalSafe(c.text)) << "escaping twice changes nothing";
    }
}

// The same through the stream buffer the tool puts on its output, with the
// text cut into pieces anywhere, also inside a character.
TEST(TerminalSafe, TheStreamBufferEscapesAcrossPieces) {
    const std::string text = "a\xE2\x82\xAC" "b\xC2\x9B" "c\x1B" "d\xF0\x9F\x9A\x87" "e\xFF";
    const std::string shown = TerminalSafe(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::ostringstream to;
        {
            TerminalSafeBuffer buffer(to.rdbuf());
            std::ostream out(&buffer);
            out << text.substr(0, cut) << std::flush << text.substr(cut);
        }
        EXPECT_EQ(to.str(), shown) << "cut at " << cut;
    }
}

TEST(EscapeControls, QuotesAndTerminalEscapesTogether) {
    EXPECT_EQ(EscapeControls("a\"b\\c\nd\xC2\x9B\xFF"), "a\\\"b\\\\c\\nd\\u009B\\xFF");
    // Text read from a file is Windows-1252, where every byte is a character.
    EXPECT_EQ(DisplayText("caf\xE9 \x9B \x1B"), "caf\xC3\xA9 \xE2\x80\xBA \\x1B");
}

}  // namespace
}  // namespace ostravel::cli
