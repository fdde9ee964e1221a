// ostravel-cli rewrite: reads a track file and writes it back in the form
// the desktop tool writes after a tunnel build.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "cli/Commands.h"
#include "trackio/TrackFile.h"

namespace ostravel::cli {

void PrintRewriteHelp(std::ostream& out) {
    out << "Usage: " << kProgramName << " rewrite IN.kvtrack OUT.kvtrack\n"
        << "\n"
        << "Reads a track file and writes it back: the fixed chunk order, recomputed\n"
        << "sizes, version 1.3, reserved bytes zeroed; unrecognised chunks are kept.\n"
        << "\".kvtrack\" is appended to OUT when it has no such extension. OUT is\n"
        << "replaced atomically; on failure it is left as it was. OUT may be IN.\n"
        << "\n"
        << "Options:\n"
        << "  -h, --help  show this help\n";
}

int RunRewrite(const CommandContext& ctx) {
    const SplitArguments args = SplitArgs(ctx.args);
    if (!args.options.empty())
        return UsageError(ctx.err, "rewrite", "unknown option '" + args.options[0] + "'");
    if (args.positionals.size() < 2)
        return UsageError(ctx.err, "rewrite",
                          args.positionals.empty() ? "missing IN.kvtrack and OUT.kvtrack" : "missing OUT.kvtrack");
    if (args.positionals.size() > 2) return UsageError(ctx.err, "rewrite", "too many arguments");
    const std::string& inPath = args.positionals[0];
    const std::string& outPath = args.positionals[1];

    TrackModel model;
    if (Status read = ReadTrackFile(model, inPath); !read)
        return FileError(ctx.err, kInvalidTrackMessage, read.reason);

    const Status written = WriteTrackFile(outPath, model);
    if (!written) return FileError(ctx.err, "Error - Could not write the track file!", written.reason);

    const std::string finalPath = TrackPathWithExtension(outPath);
    std::error_code ec;
    std::uintmax_t bytes = std::filesystem::file_size(finalPath, ec);
    if (ec) bytes = static_cast<std::uintmax_t>(model.header.size) + 8;
    ctx.out << "wrote " << EscapeControls(finalPath) << " (" << bytes << " bytes)\n";
    return kExitOk;
}

}  // namespace ostravel::cli
