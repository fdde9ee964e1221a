#pragma once

// Replacing a file without losing what it held: the previous versions are
// kept beside it as generations. PATH.bak is the newest previous version;
// the older ones are PATH.bak.1, PATH.bak.2, ... up to a bound, beyond which
// the oldest is dropped. Each is a byte-for-byte copy of what the file held,
// with the file's permission bits and owner.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/InputFile.h"
#include "fileio/Status.h"

namespace ostravel {

// The older generations kept besides PATH.bak.
inline constexpr int kOlderGenerations = 10;

// What a rotation that finds every number taken gives up: the oldest
// generation, or (for a file whose first version must outlive any run of
// replacements, a track) the one before it, so that the oldest stays the
// version from before the whole run, pinned until the user removes it.
enum class OldestCopy { Dropped, Pinned };

// Generation n of the file at path: "PATH.bak" for 0, "PATH.bak.N" for N.
std::string GenerationPath(const std::string& path, int n);

struct Generation {
    int number = 0;
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;  // since the epoch
};

// The generations of path that exist (regular files), newest first.
std::vector<Generation> ListGenerations(const std::string& path, int older = kOlderGenerations);

// The names of every generation of path up to the bound, newest first.
std::vector<std::string> GenerationPaths(const std::string& path, int older = kOlderGenerations);

// What a replacement did.
struct Replacement {
    bool unchanged = false;  // the file already held the new content: nothing was written
    std::string kept;        // the generation holding what the file held before ("" when it did not exist)
    bool keepingFailed = false;  // on failure: no copy of the old content could be kept, so it was not replaced
};

// Replaces the file at path (through a symbolic link there) with bytes,
// atomically, after keeping what it held as the newest generation: the
// existing generations move one number up, from PATH.bak on to the first
// number that is free (the one beyond the bound is dropped), and the copy
// becomes PATH.bak. A file that already holds exactly bytes is left alone,
// and no generation is made for it; when PATH.bak already holds what the
// file holds, it is not copied again. On failure the file is as it was, and
// so are the generations.
//
// Only regular files and symbolic links are moved: a folder, FIFO, device or
// socket at a generation's name makes the replacement fail before anything
// is written.
Status ReplaceKeepingGenerations(const std::string& path, std::span<const std::uint8_t> bytes, Replacement& out,
                                 FileFaults* faults = nullptr, int older = kOlderGenerations,
                                 OldestCopy oldest = OldestCopy::Dropped);

// The same with the whole content of another file (copied sparse).
Status ReplaceKeepingGenerations(const std::string& path, const InputFile& content, Replacement& out,
                                 FileFaults* faults = nullptr, int older = kOlderGenerations,
                                 OldestCopy oldest = OldestCopy::Dropped);

// Puts generation n of path back as the file, keeping what the file held as
// the newest generation without losing or doubling a version:
//   - a version the file holds that a generation already holds is not copied
//     again; that generation becomes the newest (the others keep their order);
//   - while some number is free the chosen generation is copied into place
//     and stays in the list; when every number is taken it is moved into
//     place (its number is what makes room, so no generation is dropped).
// The numbers are closed up where a gap opened. A file that already holds
// what generation n holds is left alone (out.unchanged). The caller checks
// that generation n is what it wants to put back and holds the file's lock.
Status RestoreGeneration(const std::string& path, int n, Replacement& out, FileFaults* faults = nullptr,
                         int older = kOlderGenerations);

// Whether every name of the generation chain of path that exists is a copy
// of the file's own that a rotation may move: a regular file with no other
// name (no symbolic link, no hard link, no folder or other kind of file).
// The reason names the first that is not. identities, when given, are the
// looks of the check this is part of.
Status CheckGenerationChain(const std::string& path, int older = kOlderGenerations,
                            FileIdentities* identities = nullptr);

// Whether the generations a replacement of path would make have names that
// fit their folder (which of them are made depends on which exist); the
// reason names the first that does not. identities, when given,
// are the looks of the check this is part of.
Status CheckGenerationNames(const std::string& path, int older = kOlderGenerations,
                            FileIdentities* identities = nullptr);

}  // namespace ostravel
