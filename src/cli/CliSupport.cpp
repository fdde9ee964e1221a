#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "cli/Commands.h"
#include "fileio/Ansi.h"

namespace ostravel::cli {

int UsageError(std::ostream& err, std::string_view command, std::string_view message) {
    err << kProgramName << ": " << message << "\n";
    if (command.empty())
        err << "Try '" << kProgramName << " --help' for more information.\n";
    else
        err << "Try '" << kProgramName << " help " << command << "' for more information.\n";
    return kExitUsage;
}

int FileError(std::ostream& err, std::string_view message, std::string_view reason) {
    err << message;
    if (!reason.empty()) err << " (" << reason << ")";
    err << "\n";
    return kExitFailure;
}

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

std::string EscapeControls(std::string_view bytes) {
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

std::string DisplayText(std::string_view bytes) {
    // Escaping the raw bytes first is safe: Windows-1252 maps 0x00-0x1F and
    // 0x7F to the control characters of the same value.
    return Windows1252ToUtf8(EscapeControls(bytes));
}

}  // namespace ostravel::cli
