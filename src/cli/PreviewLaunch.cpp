// SPDX-License-Identifier: GPL-3.0-or-later
// How ostravel-cli hands the preview command over to the preview program:
// the program is looked for only where it is installed with ostravel-cli,
// and started in this process's place with the same arguments, so that its
// output, its exit status and its signals are the command's own.

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Commands.h"

#ifndef _WIN32
#include <unistd.h>

#include <climits>
#include <iostream>
#endif

namespace ostravel::cli {

std::vector<std::string> PreviewProgramCandidates(const std::string& toolFolder) {
    return {toolFolder + "/" + kPreviewProgramName, toolFolder + "/../libexec/ostravel/" + kPreviewProgramName};
}

#ifdef _WIN32

int StartPreviewProgram(const std::vector<std::string>&, std::ostream& err) {
    err << kProgramName << ": the preview is not available on this system\n";
    return kExitFailure;
}

#else

std::string RunningProgramFolder() {
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    const std::string self(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash == 0 ? 1 : slash);
}

int StartPreviewProgram(const std::vector<std::string>& arguments, std::ostream& err) {
    const std::string folder = RunningProgramFolder();
    std::string program;
    if (!folder.empty()) {
        for (const std::string& candidate : PreviewProgramCandidates(folder)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                program = candidate;
                break;
            }
        }
    }
    if (program.empty()) {
        err << kProgramName << ": cannot draw: the preview program " << kPreviewProgramName
            << " is not installed with " << kProgramName << "\n";
        return kExitFailure;
    }
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> words = arguments;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Whatever was printed so far goes out before this process is replaced.
    std::cout.flush();
    std::cerr.flush();
    ::execv(program.c_str(), argv.data());
    const int error = errno;
    err << kProgramName << ": cannot start the preview program " << EscapeControls(program) << ": "
        << std::strerror(error) << "\n";
    return kExitFailure;
}

#endif

}  // namespace ostravel::cli
