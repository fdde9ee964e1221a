#include "fileio/BackupGenerations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <functional>
#include <utility>

#include "fileio/AtomicFile.h"
#include "fileio/FileIdentity.h"

namespace ostravel {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The name of generation n given that of generation 0.
std::string NameOf(const std::string& newest, int n) { return n == 0 ? newest : newest + "." + std::to_string(n); }

bool ExistsIn(const FileLocation& folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames within one folder without replacing anything that is there.
bool RenameFree(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A filesystem without the flag: the caller has seen that `to` is free.
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

// Generations 0 .. count - 1 exist one after another; count is at most
// older + 1 (all of them).
int ContiguousGenerations(const FileLocation& folder, int older) {
    int count = 0;
    while (count <= older && ExistsIn(folder, NameOf(folder.name, count))) ++count;
    return count;
}

// Moves generations up one number to make PATH.bak free, remembering what it
// did so that it can be undone.
class Rotation {
public:
    Rotation(FileLocation& folder, int older) : folder_(folder), older_(older) {}

    // Only the run of generations from PATH.bak on moves; the first free
    // number ends it. When every number is taken the oldest is dropped.
    Status Run() {
        int count = ContiguousGenerations(folder_, older_);
        if (count > older_) {
            const std::string oldest = NameOf(folder_.name, older_);
            if (::unlinkat(folder_.folder.get(), oldest.c_str(), 0) != 0)
                return Status::Failure("cannot drop the oldest copy " + Quoted(oldest) + ": " + std::strerror(errno));
            count = older_;
        }
        for (int n = count - 1; n >= 0; --n) {
            const std::string from = NameOf(folder_.name, n), to = NameOf(folder_.name, n + 1);
            if (!RenameFree(folder_.folder.get(), from, to)) {
                const int err = errno;
                Undo();
                return Status::Failure("cannot move " + Quoted(from) + " to " + Quoted(to) + ": " + std::strerror(err));
            }
            moves_.emplace_back(from, to);
        }
        return Status::Ok();
    }

    // Puts every moved generation back where it was.
    void Undo() {
        for (auto move = moves_.rbegin(); move != moves_.rend(); ++move)
            RenameFree(folder_.folder.get(), move->second, move->first);
        moves_.clear();
    }

private:
    FileLocation& folder_;
    int older_;
    std::vector<std::pair<std::string, std::string>> moves_;  // from, to; in the order made
};

// Keeps what current holds as generation 0 of path (see
// ReplaceKeepingGenerations).
Status Keep(const std::string& path, const InputFile& current, FileFaults* faults, int older, std::string& kept) {
    const std::string newest = GenerationPath(path, 0);
    // A copy made before (by a build that then failed) is not made again;
    // only a regular file of its own counts, never a link to the file.
    FileIdentity there;
    InputFile previous;
    if (IdentifyFile(newest, there, FinalLink::Keep).ok && there.IsRegular() && previous.Open(newest).ok &&
        previous.identity() != current.identity() && previous.SameContentAs(current)) {
        kept = newest;
        return Status::Ok();
    }
    FileLocation folder;
    if (Status located = LocateFile(newest, folder, FinalLink::Keep); !located) return located;
    AtomicFileWriter copy(newest, faults);
    Status r = copy.OpenForCopyOf(current);
    if (r) r = copy.CopyFrom(current);
    if (r) r = copy.Seal();
    if (!r) return r;
    // The copy is complete on disk; now the older ones make room for it.
    Rotation rotation(folder, older);
    if (Status rotated = rotation.Run(); !rotated) return rotated;
    if (Status published = copy.Publish(); !published) {
        rotation.Undo();
        return published;
    }
    kept = newest;
    return Status::Ok();
}

Status Replace(const std::string& path, const std::function<bool(const InputFile&)>& holdsNew,
               const std::function<Status()>& writeNew, Replacement& out, FileFaults* faults, int older) {
    out = {};
    FileIdentity target;
    if (Status looked = IdentifyFile(path, target); !looked) return looked;
    if (target.exists && target.IsRegular()) {
        InputFile current;
        if (Status opened = current.Open(path); !opened) {
            out.keepingFailed = true;
            return opened;
        }
        if (holdsNew(current)) {
            out.unchanged = true;
            return Status::Ok();
        }
        if (Status kept = Keep(path, current, faults, older, out.kept); !kept) {
            out.keepingFailed = true;
            return kept;
        }
    }
    return writeNew();
}

}  // namespace

std::string GenerationPath(const std::string& path, int n) { return NameOf(path + ".bak", n); }

std::vector<std::string> GenerationPaths(const std::string& path, int older) {
    std::vector<std::string> paths;
    for (int n = 0; n <= older; ++n) paths.push_back(GenerationPath(path, n));
    return paths;
}

std::vector<Generation> ListGenerations(const std::string& path, int older) {
    std::vector<Generation> found;
    FileLocation folder;
    if (!LocateFile(GenerationPath(path, 0), folder, FinalLink::Keep)) return found;
    for (int n = 0; n <= older; ++n) {
        struct stat st {};
        if (::fstatat(folder.folder.get(), NameOf(folder.name, n).c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.push_back({n, GenerationPath(path, n), static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec});
    }
    return found;
}

Status ReplaceKeepingGenerations(const std::string& path, std::span<const std::uint8_t> bytes, Replacement& out,
                                 FileFaults* faults, int older) {
    return Replace(
        path, [&](const InputFile& current) { return current.Holds(bytes.data(), bytes.size()); },
        [&] { return WriteFileAtomically(path, bytes, faults); }, out, faults, older);
}

Status ReplaceKeepingGenerations(const std::string& path, const InputFile& content, Replacement& out,
                                 FileFaults* faults, int older) {
    return Replace(
        path, [&](const InputFile& current) { return current.SameContentAs(content); },
        [&] {
            AtomicFileWriter writer(path, faults);
            Status r = writer.Open();
            if (r) r = writer.CopyFrom(content);
            if (r) r = writer.Commit();
            return r;
        },
        out, faults, older);
}

Status CheckGenerationNames(const std::string& path, int older) {
    FileLocation folder;
    if (Status located = LocateFile(GenerationPath(path, 0), folder, FinalLink::Keep); !located) return located;
    const std::size_t longest = LongestNameIn(folder);
    // PATH.bak, and the number each existing generation would move to.
    const int count = ContiguousGenerations(folder, older);
    for (int n = 0; n <= std::min(count, older); ++n) {
        const std::string name = NameOf(folder.name, n);
        if (name.size() > longest) {
            return Status::Failure("the copy of the previous version would be " + Quoted(GenerationPath(path, n)) +
                                   ", a name of " + std::to_string(name.size()) +
                                   " bytes; the folder takes at most " + std::to_string(longest));
        }
    }
    return Status::Ok();
}

}  // namespace ostravel
