// ostravel-cli: the headless companion of the Ostravel desktop tool. It reads
// and writes the same files through the same core library, without a window.

#include <array>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"

namespace ostravel::cli {

namespace {

constexpr std::array kCommands = {
    Command{"info", "[--json] TRACK.kvtrack", "summary of a track file, or its whole model as JSON", RunInfo,
            PrintInfoHelp},
    Command{"rewrite", "IN.kvtrack OUT.kvtrack", "read a track file and write it back", RunRewrite,
            PrintRewriteHelp},
    Command{"shape-info", "FILE.kvts", "nodes and points of a tunnel shape file", RunShapeInfo,
            PrintShapeInfoHelp},
    Command{"build", "TRACK.kvtrack -o OUT.3ds", "build the tunnel of a track: the .3ds and the edited track",
            RunBuild, PrintBuildHelp},
};

const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

void PrintToolHelp(std::ostream& out) {
    out << "Usage: " << kProgramName << " <command> [options] [arguments]\n"
        << "\n"
        << "Reads and writes Kavrondo track files (.kvtrack) and Ostravel tunnel shape\n"
        << "files (.kvts) without the desktop program.\n"
        << "\n"
        << "Commands:\n";
    for (const Command& c : kCommands) {
        std::string line = "  " + std::string(c.name) + " " + std::string(c.synopsis);
        if (line.size() < 36) line.resize(36, ' ');
        else line += "  ";
        out << line << c.summary << "\n";
    }
    out << "  help [COMMAND]                    this text, or the help of one command\n"
        << "\n"
        << "Options:\n"
        << "  -h, --help    show this help; after a command, that command's help\n"
        << "\n"
        << "Exit status: 0 success, 1 invalid file or failed write, 2 usage error.\n";
}

int RunHelp(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        PrintToolHelp(out);
        return kExitOk;
    }
    if (args.size() > 1) return UsageError(err, "", "help takes at most one command name");
    const Command* c = FindCommand(args[0]);
    if (!c) return UsageError(err, "", "unknown command '" + args[0] + "'");
    c->printHelp(out);
    return kExitOk;
}

int Dispatch(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    if (argv.empty()) return UsageError(err, "", "no command given");
    const std::string& name = argv[0];
    const std::span<const std::string> rest(argv.data() + 1, argv.size() - 1);
    if (IsHelpOption(name)) {
        PrintToolHelp(out);
        return kExitOk;
    }
    if (name == "help") return RunHelp(rest, out, err);
    if (IsOption(name)) return UsageError(err, "", "unknown option '" + name + "'");
    const Command* c = FindCommand(name);
    if (!c) return UsageError(err, "", "unknown command '" + name + "'");
    for (const std::string& a : rest) {
        if (a == "--") break;
        if (IsHelpOption(a)) {
            c->printHelp(out);
            return kExitOk;
        }
    }
    return c->run(CommandContext{rest, out, err});
}

}  // namespace

}  // namespace ostravel::cli

int main(int argc, char** argv) {
    using namespace ostravel::cli;
    int code = kExitFailure;
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        code = Dispatch(args, std::cout, std::cerr);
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
