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

// Whether the entry may be moved up the chain: a regular file or a link.
// kind is what it is otherwise.
bool MovableIn(const FileLocation& folder, const std::string& name, std::string& kind) {
    const DWORD attributes = ::GetFileAttributesW(winfile::EntryPath(winfile::AsHandle(folder.folder.get()), name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    const std::uint32_t type = winfile::KindOf(attributes);
    if (type == winfile::kRegular || type == winfile::kLink) return true;
    kind = FileKindText(type);
    return false;
}

// Swaps two entries of one folder; spare is a free name to pass through.
Status ExchangeIn(const FileLocation& folder, const std::string& a, const std::string& b, const std::string& spare) {
    if (Status moved = RenameFree(folder, a, spare); !moved) return moved;
    if (Status moved = RenameFree(folder, b, a); !moved) {
        (void)RenameFree(folder, spare, a);
        return moved;
    }
    return RenameFree(folder, spare, b);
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

// Whether the entry may be moved up the chain: a regular file or a link.
// kind is what it is otherwise.
bool MovableIn(const FileLocation& folder, const std::string& name, std::string& kind) {
    struct stat st {};
    if (::fstatat(folder.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
    kind = FileKindText(st.st_mode);
    return false;
}

// Swaps two entries of one folder in one step (where the filesystem cannot,
// through spare, a free name).
Status ExchangeIn(const FileLocation& folder, const std::string& a, const std::string& b, const std::string& spare) {
    const int in = folder.folder.get();
    if (::renameat2(in, a.c_str(), in, b.c_str(), RENAME_EXCHANGE) == 0) return Status::Ok();
    if (errno != EINVAL && errno != ENOSYS) return Status::Failure(std::strerror(errno));
    if (Status moved = RenameFree(folder, a, spare); !moved) return moved;
    if (Status moved = RenameFree(folder, b, a); !moved) {
        (void)RenameFree(folder, spare, a);
        return moved;
    }
    return RenameFree(folder, spare, b);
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
    Rotation(FileLocation& folder, int older, OldestCopy oldest)
        : folder_(folder), older_(older), oldest_(oldest) {}

    // Only the run of generations from PATH.bak on moves; the first free
    // number ends it. When every number is taken the oldest is dropped (or,
    // pinned, the one before it).
    Status Run() {
        int count = ContiguousGenerations(folder_, older_);
        for (int n = 0; n < count; ++n) {
            std::string kind;
            if (!MovableIn(folder_, NameOf(folder_.name, n), kind))
                return Status::Failure(Quoted(NameOf(folder_.name, n)) + " is " + kind +
                                       ", not a copy of the file; move it away first");
        }
        if (count > older_) {
            const int dropped = oldest_ == OldestCopy::Pinned && older_ > 0 ? older_ - 1 : older_;
            const std::string oldest = NameOf(folder_.name, dropped);
            if (Status removed = RemoveIn(folder_, oldest); !removed)
                return Status::Failure("cannot drop the oldest copy " + Quoted(oldest) + ": " + removed.reason);
            count = dropped;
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
    OldestCopy oldest_;
    std::vector<std::pair<std::string, std::string>> moves_;  // from, to; in the order made
};

// Keeps what current holds as generation 0 of path (see
// ReplaceKeepingGenerations).
Status Keep(const std::string& path, const InputFile& current, FileFaults* faults, int older, OldestCopy oldestCopy,
            std::string& kept) {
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
    Rotation rotation(folder, older, oldestCopy);
    if (Status rotated = rotation.Run(); !rotated) return rotated;
    if (Status published = copy.Publish(); !published) {
        rotation.Undo();
        return published;
    }
    kept = newest;
    return Status::Ok();
}

Status Replace(const std::string& path, const std::function<bool(const InputFile&)>& holdsNew,
               const std::function<Status()>& writeNew, Replacement& out, FileFaults* faults, int older,
               OldestCopy oldest) {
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
        if (Status kept = Keep(path, current, faults, older, oldest, out.kept); !kept) {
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
                                 FileFaults* faults, int older, OldestCopy oldest) {
    return Replace(
        path, [&](const InputFile& current) { return current.Holds(bytes.data(), bytes.size()); },
        [&] { return WriteFileAtomically(path, bytes, faults); }, out, faults, older, oldest);
}

namespace {

// Writes the whole of content as the new content of path.
Status CopyOver(const std::string& path, const InputFile& content, FileFaults* faults) {
    AtomicFileWriter writer(path, faults);
    Status r = writer.Open();
    if (r) r = writer.CopyFrom(content);
    if (r) r = writer.Commit();
    return r;
}

// Makes generation `from` the newest and closes the numbers up behind it:
// the others keep their order and take 1, 2, ... The moves go through the
// free number beyond the bound and never replace anything.
Status MoveToFront(const FileLocation& folder, int from, int older) {
    std::vector<int> others;
    for (int n = 0; n <= older; ++n) {
        if (n != from && ExistsIn(folder, NameOf(folder.name, n))) others.push_back(n);
    }
    const std::string spare = NameOf(folder.name, older + 1);
    if (Status moved = RenameFree(folder, NameOf(folder.name, from), spare); !moved) return moved;
    const auto move = [&](std::size_t i) -> Status {
        const int to = static_cast<int>(i) + 1;
        if (others[i] == to) return Status::Ok();
        return RenameFree(folder, NameOf(folder.name, others[i]), NameOf(folder.name, to));
    };
    // Those that move down go first, from the front; then those that move
    // up, from the back: each finds its new number free.
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (others[i] > static_cast<int>(i) + 1) {
            if (Status moved = move(i); !moved) return moved;
        }
    }
    for (std::size_t i = others.size(); i-- > 0;) {
        if (others[i] < static_cast<int>(i) + 1) {
            if (Status moved = move(i); !moved) return moved;
        }
    }
    return RenameFree(folder, spare, NameOf(folder.name, 0));
}

}  // namespace

Status RestoreGeneration(const std::string& path, int n, Replacement& out, FileFaults* faults, int older) {
    out = {};
    const std::string chosenPath = GenerationPath(path, n);
    FileLocation folder, track;
    if (Status located = LocateFile(GenerationPath(path, 0), folder, FinalLink::Keep); !located) return located;
    if (Status located = LocateFile(path, track, FinalLink::Keep); !located) return located;
    InputFile chosen, current;
    if (Status opened = chosen.Open(chosenPath); !opened) return opened;
    if (Status opened = current.Open(path); !opened) {
        out.keepingFailed = true;
        return opened;
    }
    if (current.SameContentAs(chosen)) {
        out.unchanged = true;
        return Status::Ok();
    }
    // A generation that already holds the version replaced.
    int holding = -1;
    for (int m = 0; m <= older && holding < 0; ++m) {
        InputFile g;
        if (m != n && g.Open(GenerationPath(path, m)).ok && g.identity() != current.identity() &&
            g.SameContentAs(current))
            holding = m;
    }
    const std::string cannot = "cannot put " + Quoted(chosenPath) + " back: ";
    out.kept = GenerationPath(path, 0);
    if (ContiguousGenerations(folder, older) <= older) {
        // A number is free: the chosen copy stays where it is.
        if (holding < 0) {
            Status r = ReplaceKeepingGenerations(path, chosen, out, faults, older);
            return r;
        }
        if (Status copied = CopyOver(path, chosen, faults); !copied) return copied;
        if (Status moved = MoveToFront(folder, holding, older); !moved) return Status::Failure(cannot + moved.reason);
        return Status::Ok();
    }
    // Every number is taken: the chosen copy itself goes into place, and its
    // number holds the version replaced until the numbers are closed up.
    for (int m = 0; m <= older; ++m) {
        std::string kind;
        if (!MovableIn(folder, NameOf(folder.name, m), kind))
            return Status::Failure(cannot + Quoted(GenerationPath(path, m)) + " is " + kind + ", not a copy");
    }
    if (faults != nullptr && faults->Fails(FilePoint::Rename, 0, path))
        return Status::Failure(cannot + "the system refused to rename it");
    if (Status swapped = ExchangeIn(folder, NameOf(folder.name, n), track.name, NameOf(folder.name, older + 2));
        !swapped)
        return Status::Failure(cannot + swapped.reason);
    if (holding >= 0) {
        if (Status removed = RemoveIn(folder, NameOf(folder.name, n)); !removed)
            return Status::Failure(cannot + removed.reason);
    }
    if (Status moved = MoveToFront(folder, holding >= 0 ? holding : n, older); !moved)
        return Status::Failure(cannot + moved.reason);
    return Status::Ok();
}

Status CheckGenerationChain(const std::string& path, int older, FileIdentities* identities) {
    for (int n = 0; n <= older; ++n) {
        const std::string name = GenerationPath(path, n);
        FileIdentity kept;
        const Status looked = identities ? identities->Identify(name, kept, FinalLink::Keep)
                                         : IdentifyFile(name, kept, FinalLink::Keep);
        if (!looked) return looked;
        if (!kept.exists) continue;
        const std::string refused = "the backup " + Quoted(name) + " is ";
        if (!kept.IsRegular()) {
            return Status::Failure(refused + FileKindText(kept.type) +
                                   ", not a copy of the file's own; move it away first");
        }
        if (kept.links > 1) {
            return Status::Failure(refused + "a file with " + std::to_string(kept.links) +
                                   " names (hard links), not a copy of the file's own; move it away first");
        }
    }
    return Status::Ok();
}

Status ReplaceKeepingGenerations(const std::string& path, const InputFile& content, Replacement& out,
                                 FileFaults* faults, int older, OldestCopy oldest) {
    return Replace(
        path, [&](const InputFile& current) { return current.SameContentAs(content); },
        [&] {
            AtomicFileWriter writer(path, faults);
            Status r = writer.Open();
            if (r) r = writer.CopyFrom(content);
            if (r) r = writer.Commit();
            return r;
        },
        out, faults, older, oldest);
}

Status CheckGenerationNames(const std::string& path, int older, FileIdentities* identities) {
    FileLocation folder;
    if (Status located = LocateFile(GenerationPath(path, 0), folder, FinalLink::Keep); !located) return located;
    std::size_t longest = 0;
    std::string newest;
    if (!identities || !identities->NameThere(GenerationPath(path, 0), newest, longest, FinalLink::Keep))
        longest = LongestNameIn(folder);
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
