// The command-line tool's main function, shared by ostravel-cli and the
// preview program.

#include "cli/ToolMain.h"

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>
#ifdef _WIN32
#include <cwchar>
#endif

#include "cli/CommandLine.h"
#include "cli/TerminalText.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// The arguments as UTF-8, as every path and text in the program is. On
// Windows they come from the wide command line (the narrow one is in the
// ANSI code page and loses what it cannot hold), and the console is told
// that the program's output is UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    ::SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        for (int i = 1; i < count; ++i) {
            const int length = static_cast<int>(std::wcslen(wide[i]));
            const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], length, nullptr, 0, nullptr, nullptr);
            std::string utf8(static_cast<std::size_t>(n), '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], length, utf8.data(), n, nullptr, nullptr);
            arguments.push_back(std::move(utf8));
        }
        ::LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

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

namespace ostravel::cli {

int RunTool(int argc, char** argv, const PreviewDrawer* drawer) {
    SafeStandardStreams safe;
    int code = kExitFailure;
    try {
        CommandLine line(drawer);
        const CommandLine::Parsed parsed =
            line.Parse(Arguments(argc, argv), std::cout, std::cerr);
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

}  // namespace ostravel::cli
