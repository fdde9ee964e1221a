#include "fileio/TrackLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace ostravel {

namespace {

constexpr std::chrono::milliseconds kRetry{20};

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

Status TrackLock::Acquire(const std::string& path, std::chrono::milliseconds wait,
                          const std::function<void()>& waiting) {
    Release();
    busy_ = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    for (;;) {
        FileLocation where;
        if (Status located = LocateFile(path, where); !located) return located;
        LockTarget target;
        if (Status opened = OpenLockTarget(where, target); !opened)
            return Status::Failure("cannot lock \"" + path + "\": " + opened.reason);
        if (::flock(target.fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (StillTheTarget(path, target)) {
                fd_ = std::move(target.fd);
                return Status::Ok();
            }
            continue;  // replaced (or created) meanwhile: lock what is there now
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Status::Failure("cannot lock \"" + path + "\": " + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline) {
            busy_ = true;
            return Status::Failure(TrackBusyText(path, wait));
        }
        if (!told && waiting) waiting();
        told = true;
        std::this_thread::sleep_for(kRetry);
    }
}

bool TrackLock::held() const { return fd_.valid(); }

void TrackLock::Release() {
    fd_.Reset();
    onFolder_ = false;
}

std::string TrackBusyText(const std::string& path, std::chrono::milliseconds waited) {
    const long long seconds = (waited.count() + 999) / 1000;
    return "another Ostravel process is changing the track \"" + path + "\"; it was not done after " +
           std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace ostravel
