#include "fileio/TrackLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileio/detail/PlatformFile.h"

namespace ostravel {

namespace {

// What the lock is taken on: the file when it is a regular one, otherwise
// (none yet, or something the writer will refuse) its folder. Nothing else
// is ever opened, so a device is not touched.
struct LockTarget {
    FileDescriptor fd;
    bool onFolder = false;
};

Status OpenLockTarget(const FileLocation& where, LockTarget& out) {
    struct stat st {};
    const bool regular =
        ::fstatat(where.folder.get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    const int fd = regular ? ::openat(where.folder.get(), where.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                           : ::openat(where.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::Failure(std::strerror(errno));
    out.fd.Reset(fd);
    out.onFolder = !regular;
    return Status::Ok();
}

// Whether the path still leads to what was locked: the same file, or, for a
// lock on the folder, still no regular file.
bool StillTheTarget(const std::string& path, const LockTarget& locked) {
    FileLocation where;
    if (!LocateFile(path, where)) return false;
    struct stat now {};
    const bool exists = ::fstatat(where.folder.get(), where.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (locked.onFolder) return !exists || !S_ISREG(now.st_mode);
    struct stat held {};
    return exists && ::fstat(locked.fd.get(), &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

}  // namespace

// An advisory lock on the file, or on its folder while there is none.
platform::LockTry platform::TryTrackLock(const std::string& path, const FileLocation& where) {
    LockTry result;
    LockTarget target;
    if (Status opened = OpenLockTarget(where, target); !opened) {
        result.reason = opened.reason;
        return result;
    }
    if (::flock(target.fd.get(), LOCK_EX | LOCK_NB) == 0) {
        if (!StillTheTarget(path, target)) {
            result.outcome = LockTry::Again;
            return result;
        }
        result.outcome = LockTry::Held;
        result.file = std::move(target.fd);
        result.onFolder = target.onFolder;
        return result;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
        result.reason = std::strerror(errno);
        return result;
    }
    result.outcome = LockTry::Busy;
    return result;
}

// Closing the file gives up its lock.
void platform::GiveUpTrackLock(FileDescriptor& file, FileDescriptor& place) {
    file.Reset();
    place.Reset();
}

}  // namespace ostravel
