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

void DeclareRewrite(Declaration& d, RewriteOptions& o) {
    d.app.description("read a track file and write it back");
    d.Details(
        "Reads a track file and writes it back: the fixed chunk order, recomputed\n"
        "sizes, version 1.3, reserved bytes zeroed; unrecognised chunks are kept.\n"
        "\".kvtrack\" is appended to OUT when it has no such extension. OUT is\n"
        "replaced atomically; on failure it is left as it was. OUT may be IN.");
    d.File("IN.kvtrack", o.inPath)->required();
    d.File("OUT.kvtrack", o.outPath)->required();
}

int RunRewrite(const RewriteOptions& o, std::ostream& out, std::ostream& err) {
    TrackModel model;
    if (Status read = ReadTrackFile(model, o.inPath); !read) return FileError(err, kInvalidTrackMessage, read.reason);

    const Status written = WriteTrackFile(o.outPath, model);
    if (!written) return FileError(err, "Error - Could not write the track file!", written.reason);

    const std::string finalPath = TrackPathWithExtension(o.outPath);
    std::error_code ec;
    std::uintmax_t bytes = std::filesystem::file_size(finalPath, ec);
    if (ec) bytes = static_cast<std::uintmax_t>(model.header.size) + 8;
    out << "wrote " << EscapeControls(finalPath) << " (" << bytes << " bytes)\n";
    return kExitOk;
}

}  // namespace ostravel::cli
