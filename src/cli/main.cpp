// ostravel-cli: the headless companion of the Ostravel desktop tool. It reads
// and writes the same files through the same core library, without a window.

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/TerminalText.h"

namespace {

// Everything the tool prints passes through a TerminalSafeBuffer for as long
// as one of these lives: whatever a path or a file holds, and whatever the
// parser's own messages quote of the arguments, reaches the terminal escaped.
class SafeStandardStreams {
public:
    SafeStandardStreams()
        : out_(std::cout.rdbuf()), err_(std::cerr.rdbuf()), oldOut_(std::cout.rdbuf(&out_)),
          oldErr_(std::cerr.rdbuf(&err_)) {}
    ~SafeStandardStreams() {
        std::cout.flush();
        std::cerr.flush();
        std::cout.rdbuf(oldOut_);
        std::cerr.rdbuf(oldErr_);
    }
    SafeStandardStreams(const SafeStandardStreams&) = delete;
    SafeStandardStreams& operator=(const SafeStandardStreams&) = delete;

private:
    ostravel::cli::TerminalSafeBuffer out_, err_;
    std::streambuf* oldOut_;
    std::streambuf* oldErr_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace ostravel::cli;
    SafeStandardStreams safe;
    int code = kExitFailure;
    try {
        CommandLine line;
        const CommandLine::Parsed parsed =
            line.Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), std::cout, std::cerr);
        code = parsed.command ? parsed.command->Run(std::cout, std::cerr) : parsed.exitCode;
    } catch (const std::bad_alloc&) {
        std::cerr << kProgramName << ": error: out of memory\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        std::cerr << kProgramName << ": error: " << e.what() << "\n";
        return kExitFailure;
    } catch (...) {
        std::cerr << kProgramName << ": error: unexpected failure\n";
        return kExitFailure;
    }
    // A report that could not be written (a full disk, a closed pipe) is a
    // failure, not a success.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << kProgramName << ": error: could not write to standard output\n";
        return kExitFailure;
    }
    return code;
}
