#pragma once

// The files made from the command line's declarations at build time.

#include <iosfwd>
#include <string_view>

#include "cli/CommandLine.h"

namespace ostravel::cli {

// A bash completion script for the tool: its commands, each command's
// options, the words an option takes and file names where a file is named.
void WriteBashCompletion(std::ostream& out, const CommandLine& line);

// The tool's manual page (man(7) macros) for the given version.
void WriteManPage(std::ostream& out, const CommandLine& line, std::string_view version);

}  // namespace ostravel::cli
