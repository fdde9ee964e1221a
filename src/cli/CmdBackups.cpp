// ostravel-cli backups: the copies a track's replacements have kept, and
// ostravel-cli restore: one of them put back.

#include <chrono>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "fileio/BackupGenerations.h"
#include "fileio/FileIdentity.h"
#include "fileio/InputFile.h"
#include "fileio/TrackLock.h"
#include "trackio/TrackFile.h"
#include "tunnel/OutputGuard.h"

namespace ostravel::cli {

namespace {

// "2026-12-18 22:36:17" in local time.
std::string LocalTimeText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The question mark stays when the time cannot be converted, so a listing shows "?" instead of
    // failing. 32 bytes hold the 19 characters of a usual date and even a ten-digit year.
    char text[32] = "?";
#ifdef _WIN32
    // Windows takes the result first and returns 0 on success; POSIX, below, takes the time first
    // and returns null on failure. Both fill the caller's own struct, not a shared one.
    const bool known = ::localtime_s(&local, &t) == 0;
#else
    const bool known = ::localtime_r(&t, &local) != nullptr;
#endif
    if (known) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// What info would say of the generation, or why it is no track.
std::string SummaryOf(const Generation& g) {
    InputFile file;
    TrackModel model;
    Status read = file.Open(g.path);
    // Decoding runs only on a file that opened, so read carries the reason of whichever step
    // failed first. A failure becomes text in the row, and the other copies are still listed.
    if (read) read = DecodeTrackFile(model, file);
    return read ? TrackSummaryLine(model) : "not a track file (" + read.reason + ")";
}

// Fills up on the right and never cuts: "10" at width 3 becomes "10 ", while a longer text comes
// back whole and pushes the rest of its row along.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

void DeclareBackups(Declaration& d, BackupsOptions& o) {
    d.app.description("the backup copies of a track, newest first");
    d.Details(
        "Lists the copies that builds, rewrites and restores kept of a track: TRACK.bak,\n"
        "the newest previous version, then TRACK.bak.1 and up, older and older. Each\n"
        "with its number, size, time and what info says of it in one line.");
    d.File("TRACK.kvtrack", o.trackPath)->required();
}

int RunBackups(const BackupsOptions& o, std::ostream& out, std::ostream& err) {
    // The backups lie beside the file itself, behind any link.
    std::string track;
    if (Status resolved = RealFilePath(o.trackPath, track); !resolved)
        return FileError(err, "Error - Could not list the backups!", resolved.reason);
    const std::vector<Generation> generations = ListGenerations(track);
    if (generations.empty()) {
        // Having no backups is an answer and not an error, hence exit status 0 and stdout.
        out << "no backups of " << EscapeControls(o.trackPath) << "\n";
        return kExitOk;
    }
    // A first pass finds the widest path and size, as the columns must be known before the first
    // row is printed. Paths are measured escaped because that is how they are printed.
    std::size_t pathWidth = 0, sizeWidth = 0;
    for (const Generation& g : generations) {
        pathWidth = std::max(pathWidth, EscapeControls(g.path).size());
        sizeWidth = std::max(sizeWidth, std::to_string(g.size).size());
    }
    out << "backups of " << EscapeControls(o.trackPath) << ", newest first:\n";
    for (const Generation& g : generations) {
        const std::string size = std::to_string(g.size);
        // Sizes are aligned right: with 950 and 12040 in the list sizeWidth is 5, so 950 gets two
        // spaces in front. The subtraction cannot go below zero, since sizeWidth is the maximum
        // over these same generations.
        out << Padded(std::to_string(g.number), 3) << Padded(EscapeControls(g.path), pathWidth + 2)
            << std::string(sizeWidth - size.size(), ' ') << size << " bytes  " << LocalTimeText(g.modifiedSeconds)
            << "  " << SummaryOf(g) << "\n";
    }
    return kExitOk;
}

void DeclareRestore(Declaration& d, RestoreOptions& o) {
    d.app.description("put a backup copy of a track back");
    d.Details(
        "Replaces a track with one of its backup copies: N is the number backups\n"
        "lists, 0 (the default) for TRACK.bak. The version it replaces is kept as\n"
        "TRACK.bak, the others move one number up, so a restore can be undone with\n"
        "another. No version is lost or kept twice: a version a backup already\n"
        "holds becomes TRACK.bak instead of being copied again, and when all eleven\n"
        "backups are taken the restored copy itself is moved into place. A backup\n"
        "that is not a valid track is not restored.");
    d.File("TRACK.kvtrack", o.trackPath)->required();
    // A number out of range is refused while the command line is read, so RunRestore uses
    // o.generation without testing it again.
    d.app.add_option("N", o.generation, "the backup to put back")
        ->transform(WholeNumberIn(0, kOlderGenerations))
        ->capture_default_str();
    DeclareLockWait(d, o.lockWait);
}

int RunRestore(const RestoreOptions& o, std::ostream& out, std::ostream& err) {
    // The track and its backups are the file itself and those beside it,
    // behind any link, as backups lists them.
    std::string track;
    if (Status resolved = RealFilePath(o.trackPath, track); !resolved)
        return FileError(err, "Error - Could not restore the track!", resolved.reason);
    // Built from the resolved path, so that a track given as a link finds the copies listed by
    // RunBackups. This is only a name; nothing is opened before the lock is held.
    const std::string from = GenerationPath(track, o.generation);
    TrackLock lock;
    // Taken before the backup is opened: the copies change numbers with each replacement, so
    // without the lock N could come to mean another version between the check and the restore. The
    // lock object lives until the function returns.
    if (Status locked = lock.Acquire(track, std::chrono::seconds(o.lockWait)); !locked)
        return FileError(err, "Error - Could not restore the track!", locked.reason);
    InputFile backup;
    if (Status opened = backup.Open(from); !opened)
        return FileError(err, "Error - Could not restore the track!", "no backup " + std::to_string(o.generation) +
                                                                         ": " + opened.reason);
    TrackModel model;
    // Decoding serves as a test only. The model is not used afterwards; RestoreGeneration works
    // from the track's path and the number.
    if (Status read = DecodeTrackFile(model, backup); !read)
        return FileError(err, kInvalidTrackMessage, from + ": " + read.reason);
    WritePlan plan;
    // The guard is told which file is read and which is replaced, and must agree before
    // RestoreGeneration touches either.
    plan.inputs.push_back({from, "the backup restored", false});
    plan.outputs.push_back(TrackOutput(track));
    GuardReport guard;
    if (Status ok = CheckWritePlan(plan, &guard); !ok)
        return FileError(err, "Error - Could not restore the track!", ok.reason);
    SayRemovedLeftOvers(err, guard.removedLeftOvers);
    Replacement replaced;
    if (Status written = RestoreGeneration(track, o.generation, replaced); !written) {
        // Tells a failure to keep the current track from a failure of the restore itself; the
        // reason alone might not show which step it came from.
        const std::string step = replaced.keepingFailed ? "no copy of the current track could be kept: " : "";
        return FileError(err, "Error - Could not restore the track!", step + written.reason);
    }
    if (replaced.unchanged) {
        out << EscapeControls(o.trackPath) << " already holds " << EscapeControls(from) << ": nothing to restore\n";
        return kExitOk;
    }
    // The size comes from the backup opened above, not from a new look at its path, as the restore
    // may have renumbered or moved the copies by now.
    out << "restored " << EscapeControls(o.trackPath) << " from " << EscapeControls(from) << " (" << backup.size()
        << " bytes)";
    if (!replaced.kept.empty()) out << ", the version it replaced kept as " << EscapeControls(replaced.kept);
    out << "\n";
    return kExitOk;
}

}  // namespace ostravel::cli
