#include "fileio/BackupGenerations.h"

#ifdef _WIN32
#include "fileio/detail/WindowsFiles.h"
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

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

// The few calls on the entries of one folder that a rotation makes.
#ifdef _WIN32

bool ExistsIn(const FileLocation& folder, const std::string& name) {
    return ::GetFileAttributesW(winfile::EntryPath(winfile::AsHandle(folder.folder.get()), name).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

// Renames within one folder without replacing anything that is there.
Status RenameFree(const FileLocation& folder, const std::string& from, const std::string& to) {
    const HANDLE in = winfile::AsHandle(folder.folder.get());
    if (::MoveFileExW(winfile::EntryPath(in, from).c_str(), winfile::EntryPath(in, to).c_str(), MOVEFILE_WRITE_THROUGH))
        return Status::Ok();
    return Status::Failure(winfile::ErrorText(::GetLastError()));
}

Status RemoveIn(const FileLocation& folder, const std::string& name) {
    if (::DeleteFileW(winfile::EntryPath(winfile::AsHandle(folder.folder.get()), name).c_str())) return Status::Ok();
    return Status::Failure(winfile::ErrorText(::GetLastError()));
}

// Whether the entry is a regular file, with its size and time.
bool RegularIn(const FileLocation& folder, const std::string& name, std::uint64_t& size, std::int64_t& modified) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(winfile::EntryPath(winfile::AsHandle(folder.folder.get()), name).c_str(),
                                GetFileExInfoStandard, &data) ||
        winfile::KindOf(data.dwFileAttributes) != winfile::kRegular)
        return false;
    size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    modified = winfile::UnixSeconds(data.ftLastWriteTime);
    return true;
}

#else

bool ExistsIn(const FileLocation& folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames within one folder without replacing anything that is there.
Status RenameFree(const FileLocation& folder, const std::string& from, const std::string& to) {
    const int in = folder.folder.get();
    if (::renameat2(in, from.c_str(), in, to.c_str(), RENAME_NOREPLACE) == 0) return Status::Ok();
    // A filesystem without the flag: the caller has seen that `to` is free.
    if ((errno == EINVAL || errno == ENOSYS) && ::renameat(in, from.c_str(), in, to.c_str()) == 0) return Status::Ok();
    return Status::Failure(std::strerror(errno));
}

Status RemoveIn(const FileLocation& folder, const std::string& name) {
    if (::unlinkat(folder.folder.get(), name.c_str(), 0) == 0) return Status::Ok();
    return Status::Failure(std::strerror(errno));
}

// Whether the entry is (or its link leads to) a regular file, with its size
// and time.
bool RegularIn(const FileLocation& folder, const std::string& name, std::uint64_t& size, std::int64_t& modified) {
    struct stat st {};
    if (::fstatat(folder.folder.get(), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    modified = st.st_mtim.tv_sec;
    return true;
}

#endif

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
            if (Status removed = RemoveIn(folder_, oldest); !removed)
                return Status::Failure("cannot drop the oldest copy " + Quoted(oldest) + ": " + removed.reason);
            count = older_;
        }
        for (int n = count - 1; n >= 0; --n) {
            const std::string from = NameOf(folder_.name, n), to = NameOf(folder_.name, n + 1);
            if (Status moved = RenameFree(folder_, from, to); !moved) {
                Undo();
                return Status::Failure("cannot move " + Quoted(from) + " to " + Quoted(to) + ": " + moved.reason);
            }
            moves_.emplace_back(from, to);
        }
        return Status::Ok();
    }

    // Puts every moved generation back where it was.
    void Undo() {
        for (auto move = moves_.rbegin(); move != moves_.rend(); ++move)
            (void)RenameFree(folder_, move->second, move->first);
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
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        if (!RegularIn(folder, NameOf(folder.name, n), size, modified)) continue;
        found.push_back({n, GenerationPath(path, n), size, modified});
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
