// What reaches the terminal: control characters, the C1 block and bytes
// that are no UTF-8 are escaped; text, newlines and tabs pass unchanged.
// The JSON reports escape the same characters in their own way.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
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

// A value inside a line: the same rule, and a line feed or tab of its own is
// escaped as well. Backslashes and quotes stay single, so a Windows path
// reads as Windows shows it.
TEST(EscapeControls, EscapesControlsOnlyAndKeepsBackslashes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Z:\\tmp\\drv.3ds", "Z:\\tmp\\drv.3ds"},
        {"C:\\Users\\Ren\xC3\xA9\\\"my\" oval.kvtrack", "C:\\Users\\Ren\xC3\xA9\\\"my\" oval.kvtrack"},
        {"\\\\server\\share\\t.kvtrack", "\\\\server\\share\\t.kvtrack"},
        {"two\nlines\tand a tab", "two\\x0Alines\\x09and a tab"},
        {"a\x1B[2J\xC2\x9B\xFF\r", "a\\x1B[2J\\u009B\\xFF\\x0D"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.text;
    // Text read from a file is Windows-1252, where every byte is a character
    // (0x81 is none, and shows as U+FFFD).
    EXPECT_EQ(DisplayText("caf\xE9 \x9B \x1B \x81 objects\\Tree.3ds\n\"x\""),
              "caf\xC3\xA9 \xE2\x80\xBA \\x1B \xEF\xBF\xBD objects\\Tree.3ds\\x0A\"x\"");
}

// JSON strings: text for the terminal keeps UTF-8 and escapes controls, the
// C1 block and stray bytes (as the lone surrogate \udcXX); raw bytes from a
// file escape everything outside printable ASCII as \u00XX.
TEST(JsonWriter, EscapesTextAndBytes) {
    const struct {
        std::string value, asText, asBytes;
    } cases[] = {
        {"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\"",
         "\"plain \\u00c3\\u00a9t\\u00c3\\u00a9 \\u00e2\\u0082\\u00ac\""},
        {"q\"b\\n\nt\tr\r", "\"q\\\"b\\\\n\\nt\\tr\\u000d\"", "\"q\\\"b\\\\n\\nt\\tr\\r\""},
        {"\x1B\x7F", "\"\\u001b\\u007f\"", "\"\\u001b\\u007f\""},
        {"c1 \xC2\x80\xC2\x9B\xC2\x9F \xC2\xA0", "\"c1 \\u0080\\u009b\\u009f \xC2\xA0\"",
         "\"c1 \\u00c2\\u0080\\u00c2\\u009b\\u00c2\\u009f \\u00c2\\u00a0\""},
        {"stray \xFF cut \xE2\x82", "\"stray \\udcff cut \\udce2\\udc82\"",
         "\"stray \\u00ff cut \\u00e2\\u0082\""},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80", "\"overlong \\udcc0\\udcaf surrogate \\udced\\udca0\\udc80\"",
         "\"overlong \\u00c0\\u00af surrogate \\u00ed\\u00a0\\u0080\""},
        {std::string("nul \0", 5), "\"nul \\u0000\"", "\"nul \\u0000\""},
    };
    const auto written = [](auto write) {
        std::ostringstream out;
        JsonWriter w(out);
        w.BeginArray(true);
        write(w);
        w.EndArray();
        std::string text = out.str();
        return text.substr(1, text.size() - 3);  // without "[" and "]\n"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written([&](JsonWriter& w) { w.Text(c.value); }), c.asText) << c.value;
        EXPECT_EQ(written([&](JsonWriter& w) { w.Bytes(c.value); }), c.asBytes) << c.value;
    }
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(written([&](JsonWriter& w) { w.Hex(bytes); }), "\"000fa5ff\"");
}

}  // namespace
}  // namespace ostravel::cli
