#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "fileio/FileIdentity.h"
#include "fileio/Status.h"

namespace ostravel {

// The new content of a file while it is written: a file in the target's
// folder that is not the target yet. Where the filesystem can, it has no
// name at all until it is published (O_TMPFILE), so a process that dies
// leaves nothing behind. Elsewhere, and for the moment between giving an
// unnamed file a name and renaming it over the file it replaces, it has a
// short hidden name (".ostravel-PID-XXXXXX", short enough beside any name),
// which is removed if the process is ended by SIGINT, SIGTERM or SIGHUP
// while the program leaves those signals to their default action. On POSIX
// systems the file is locked (flock) by its process for as long as it
// exists, so that one that a killed process left is known by its free lock
// and its process being gone (RemoveLeftOverTemporaries); other processes'
// files are never touched.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { Discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates it in folder (a descriptor of the caller's, duplicated) with
    // the permission bits mode, less the umask. unnamedAllowed false makes it
    // a named one, as on a filesystem without unnamed files.
    Status Create(int folder, std::uint32_t mode, bool unnamedAllowed);

    int fd() const { return fd_.get(); }
    bool named() const { return !name_.empty(); }
    // The hidden name of a named one ("" for an unnamed one).
    const std::string& name() const { return name_; }

    // Makes it the file called name in its folder, replacing whatever file
    // is there. Its descriptor stays open until Close.
    Status Publish(const std::string& name);
    // Closes its descriptor; afterwards only Discard makes sense.
    void Close() { fd_.Reset(); }
    // Closes it and, unless it was published, removes it.
    void Discard();

private:
    int LinkAs(const std::string& name);  // 0 or the error number
    Status CreateNamed(std::uint32_t mode);

    FileDescriptor folder_;
    FileDescriptor fd_;
    std::string name_;  // the hidden name while it has one
    int slot_ = -1;     // its entry in the list the signal handler removes
};

// Removes the hidden temporary files in the folder of the file at path that
// a process of ours left when it was killed at the moment it had one: a file
// named ".ostravel-PID-XXXXXX" whose process PID is gone and that nobody
// holds locked. Returns their names (nothing on Windows, where a temporary
// file does not outlive its process).
std::vector<std::string> RemoveLeftOverTemporaries(const std::string& path);

}  // namespace ostravel
