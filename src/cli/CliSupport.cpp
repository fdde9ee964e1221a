/*
 * Turns failures and values into terminal text for the command-line tools. The error writers print
 * to the given stream and return the exit code, so a caller can report and return in one
 * statement. Messages, reasons and paths are escaped here, so callers pass them raw.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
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

// seconds must hold its default before this call, since capture_default_str copies it for the help
// text, and must outlive parsing, which writes to it.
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

// nullopt means the file could not be opened, which keeps that apart from a size of 0.
std::optional<std::uintmax_t> FileSize(const std::string& path) {
    InputFile file;
    if (!file.Open(path).ok) return std::nullopt;
    return static_cast<std::uintmax_t>(file.size());
}

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[32];
    // Without a precision this gives the shortest digits that read back to the same float: 0.1f
    // becomes 0.1. No terminator is written, so result.ptr marks the end.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

std::string EscapeControls(std::string_view text) { return TerminalSafeValue(text); }

// Windows-1252 maps 0x00-0x1F and 0x7F to the control characters of the
// same value and no byte to a C1 control (its five unused bytes become
// U+FFFD), so the converted text is escaped by the same rule.
std::string DisplayText(std::string_view bytes) { return TerminalSafeValue(Windows1252ToUtf8(bytes)); }

// An empty list prints nothing.
void SayRemovedLeftOvers(std::ostream& err, const std::vector<std::string>& removed) {
    for (const std::string& path : removed)
        err << "removed " << EscapeControls(path)
            << ", a temporary file that an Ostravel process left when it was killed\n";
}

}  // namespace ostravel::cli
