// ostravel-cli rewrite: reads a track file and writes it back in the form
// the desktop tool writes after a tunnel build.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "cli/Commands.h"
#include "fileio/FileIdentity.h"
#include "fileio/TrackLock.h"
#include "trackio/TrackFile.h"
#include "tunnel/OutputGuard.h"

namespace ostravel::cli {

void DeclareRewrite(Declaration& d, RewriteOptions& o) {
    d.app.description("read a track file and write it back");
    d.Details(
        "Reads a track file and writes it back: the fixed chunk order, recomputed\n"
        "sizes, version 1.3, reserved bytes zeroed; unrecognised chunks are kept.\n"
        "\".kvtrack\" is appended to OUT when it has no such extension. OUT is\n"
        "replaced atomically; on failure it is left as it was. OUT may be IN. What\n"
        "OUT held is kept as OUT.bak (the older copies as OUT.bak.1 and up); an OUT\n"
        "that already holds the result is left alone.");
    d.File("IN.kvtrack", o.inPath)->required();
    d.File("OUT.kvtrack", o.outPath)->required();
    DeclareLockWait(d, o.lockWait);
}

int RunRewrite(const RewriteOptions& o, std::ostream& out, std::ostream& err) {
    // A link at OUT is written through: its lock and backups are those of
    // the file it leads to.
    std::string finalPath;
    if (Status resolved = RealFilePath(TrackPathWithExtension(o.outPath), finalPath); !resolved)
        return FileError(err, "Error - Could not write the track file!", resolved.reason);
    // OUT is read from IN under OUT's lock, so that a build changing it
    // meanwhile is waited for and not undone.
    TrackLock lock;
    if (Status locked = lock.Acquire(finalPath, std::chrono::seconds(o.lockWait)); !locked)
        return FileError(err, "Error - Could not write the track file!", locked.reason);
    TrackModel model;
    if (Status read = ReadTrackFile(model, o.inPath); !read) return FileError(err, kInvalidTrackMessage, read.reason);
    WritePlan plan;
    plan.inputs.push_back({o.inPath, "the track read", true});
    plan.outputs.push_back(TrackOutput(finalPath, o.inPath));
    GuardReport guard;
    if (Status ok = CheckWritePlan(plan, &guard); !ok)
        return FileError(err, "Error - Could not write the track file!", ok.reason);
    SayRemovedLeftOvers(err, guard.removedLeftOvers);

    Replacement replaced;
    if (const Status written = ReplaceTrackFile(finalPath, model, replaced); !written) {
        const std::string step = replaced.keepingFailed ? "no copy of the old track could be kept: " : "";
        return FileError(err, "Error - Could not write the track file!", step + written.reason);
    }

    const std::uintmax_t bytes =
        FileSize(finalPath).value_or(static_cast<std::uintmax_t>(model.header.size) + 8);
    if (replaced.unchanged) {
        out << "left " << EscapeControls(finalPath) << " as it was (" << bytes << " bytes): it already holds this track\n";
        return kExitOk;
    }
    out << "wrote " << EscapeControls(finalPath) << " (" << bytes << " bytes)";
    if (!replaced.kept.empty()) out << ", the previous track kept as " << EscapeControls(replaced.kept);
    out << "\n";
    return kExitOk;
}

}  // namespace ostravel::cli
