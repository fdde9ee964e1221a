// ostravel-cli-docs KIND OUTPUT: writes a file made from ostravel-cli's
// declarations, run by the build. KIND is bash-completion or man.

#include <iostream>
#include <span>
#include <sstream>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Documentation.h"
#include "fileio/AtomicFile.h"
#include "ostravel/Version.h"

int main(int argc, char** argv) {
    using namespace ostravel;
    using namespace ostravel::cli;
    // argv[1] is read only when exactly two arguments were given. Any other count leaves kind
    // empty, which fails the same check as an unknown KIND.
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "bash-completion" && kind != "man") {
        std::cerr << "usage: ostravel-cli-docs bash-completion|man OUTPUT\n";
        return kExitUsage;
    }
    const CommandLine line;
    // The whole text is made in memory first, so OUTPUT is not touched until generation has
    // finished.
    std::ostringstream text;
    if (kind == "man")
        WriteManPage(text, line, kVersion);
    else
        WriteBashCompletion(text, line);
    const std::string bytes = text.str();
    // argc is 3 here, or kind would have failed the check, so argv[2] exists.
    const Status written = WriteFileAtomically(
        argv[2], std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!written) {
        std::cerr << "ostravel-cli-docs: could not write " << argv[2] << ": " << written.reason << "\n";
        return kExitFailure;
    }
    return kExitOk;
}
