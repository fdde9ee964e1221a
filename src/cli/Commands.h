#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trackio/TrackModel.h"

namespace ostravel::cli {

inline constexpr const char* kProgramName = "ostravel-cli";

// Exit codes of every command.
enum ExitCode : int {
    kExitOk = 0,       // done
    kExitFailure = 1,  // an invalid input file, a failed write, an unexpected error
    kExitUsage = 2,    // unknown command or option, missing or surplus argument
};

// The arguments after the command name, and where the command writes.
struct CommandContext {
    std::span<const std::string> args;
    std::ostream& out;
    std::ostream& err;
};

// One command of the tool. To add a command, write a CmdXxx.cpp with its
// Run and PrintHelp functions and add one entry to the table in main.cpp.
struct Command {
    std::string_view name;
    std::string_view synopsis;  // the arguments, as shown in the tool's help
    std::string_view summary;   // one line for the tool's help
    int (*run)(const CommandContext& ctx);
    void (*printHelp)(std::ostream& out);
};

// Prints "ostravel-cli: <message>" and a one-line hint to err and returns
// kExitUsage. command names the command whose help the hint points to (empty
// for the tool's own help).
int UsageError(std::ostream& err, std::string_view command, std::string_view message);

// Prints the program's message for an invalid input file, for example
// "Error - Invalid Track File! (truncated in BEZR at byte 1234)", to err and
// returns kExitFailure.
inline constexpr std::string_view kInvalidTrackMessage = "Error - Invalid Track File!";
inline constexpr std::string_view kInvalidShapeMessage = "Error - Invalid Tunnel Shape File!";
int FileError(std::ostream& err, std::string_view message, std::string_view reason);

// True when arg is "-h" or "--help".
bool IsHelpOption(std::string_view arg);

// True when arg looks like an option ("-x", "--xyz"); "-" alone is not one.
bool IsOption(std::string_view arg);

// The arguments of a command: options (words starting with '-') and the
// rest, in order. "--" ends the options; everything after it is positional.
struct SplitArguments {
    std::vector<std::string> options;
    std::vector<std::string> positionals;
};
SplitArguments SplitArgs(std::span<const std::string> args);

// A float in its shortest form that reads back as the same float; "NaN",
// "Infinity" and "-Infinity" for the values that have no digits.
std::string FormatFloat(float value);

// Control characters (and the backslash and the double quote) escaped as
// \n, \t, \xNN and the like; every other byte kept. For paths given on the
// command line, which are already in the terminal's encoding.
std::string EscapeControls(std::string_view text);

// Bytes read from a file, shown as text: control characters escaped, then
// Windows-1252 converted to UTF-8.
std::string DisplayText(std::string_view bytes);

// The whole model as a JSON document (ends with a newline).
void WriteTrackJson(std::ostream& out, const TrackModel& model);

int RunInfo(const CommandContext& ctx);
void PrintInfoHelp(std::ostream& out);

int RunRewrite(const CommandContext& ctx);
void PrintRewriteHelp(std::ostream& out);

int RunShapeInfo(const CommandContext& ctx);
void PrintShapeInfoHelp(std::ostream& out);

int RunBuild(const CommandContext& ctx);
void PrintBuildHelp(std::ostream& out);

}  // namespace ostravel::cli
