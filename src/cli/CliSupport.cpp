#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "fileio/Ansi.h"
#include "fileio/InputFile.h"

namespace ostravel::cli {

int UsageError(std::ostream& err, std::string_view command, std::string_view message) {
    err << kProgramName << ": " << TerminalSafe(message) << "\n";
    if (command.empty())
        err << "Try '" << kProgramName << " --help' for more information.\n";
    else
        err << "Try '" << kProgramName << " help " << command << "' for more information.\n";
    return kExitUsage;
}

void DeclareLockWait(Declaration& d, int& seconds) {
    d.app.add_option("--lock-wait", seconds, "how long to wait for another Ostravel process to finish with the track")
        ->type_name("SECONDS")
        ->transform(WholeNumberIn(0, 3600))
        ->capture_default_str();
}

int FileError(std::ostream& err, std::string_view message, std::string_view reason) {
    err << TerminalSafe(message);
    if (!reason.empty()) err << " (" << TerminalSafe(reason) << ")";
    err << "\n";
    return kExitFailure;
}

std::optional<std::uintmax_t> FileSize(const std::string& path) {
    InputFile file;
    if (!file.Open(path).ok) return std::nullopt;
    return static_cast<std::uintmax_t>(file.size());
}

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

namespace {

// \n, \r, \t, the backslash, the double quote and the other C0 controls
// and DEL escaped; every byte from 0x80 on kept.
std::string EscapeAscii(std::string_view bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        switch (b) {
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\t': escaped += "\\t"; break;
            case '\\': escaped += "\\\\"; break;
            case '"': escaped += "\\\""; break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", b);
                    escaped += hex;
                } else {
                    escaped += ch;
                }
        }
    }
    return escaped;
}

}  // namespace

std::string EscapeControls(std::string_view text) { return TerminalSafe(EscapeAscii(text)); }

std::string DisplayText(std::string_view bytes) {
    // Escaping the raw bytes first is safe: Windows-1252 maps 0x00-0x1F and
    // 0x7F to the control characters of the same value, and none of its
    // bytes to a C1 control.
    return Windows1252ToUtf8(EscapeAscii(bytes));
}

void SayRemovedLeftOvers(std::ostream& err, const std::vector<std::string>& removed) {
    for (const std::string& path : removed)
        err << "removed " << EscapeControls(path)
            << ", a temporary file that an Ostravel process left when it was killed\n";
}

}  // namespace ostravel::cli
