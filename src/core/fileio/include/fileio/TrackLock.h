#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "fileio/FileIdentity.h"
#include "fileio/Status.h"

namespace ostravel {

// The lock every process of ours holds on a track from the moment it reads
// the track to replace it until its last rename, so that two builds (or a
// build and a rewrite) never work from the same version and lose each
// other's edits. It is an advisory lock (flock) on the track file itself:
// the system gives it up when the process ends, however it ends, so a lock
// is never left over. A replaced track is a new file, so whoever gets the
// lock checks that the path still names the file it locked, and otherwise
// takes the lock again on the new one. Where no file exists yet the lock is
// on its folder until one does. On Windows a named mutex of the track's
// place (its folder's identity and its name) is taken first, which also
// covers the moment in which a replaced track's name is briefly free, and
// then LockFileEx's lock on a byte far beyond any track's end (so that
// reading the track is not locked); the system gives both up with the
// process.
class TrackLock {
public:
    TrackLock() = default;
    ~TrackLock() { Release(); }
    TrackLock(const TrackLock&) = delete;
    TrackLock& operator=(const TrackLock&) = delete;

    // Takes the lock of the track at path, waiting at most wait for another
    // process to give it up; waiting, when given, is called once when the
    // wait begins. Fails when the wait is over, saying that another Ostravel
    // process is changing the track, or when the path cannot be looked at.
    Status Acquire(const std::string& path, std::chrono::milliseconds wait,
                   const std::function<void()>& waiting = {});
    void Release();
    bool held() const;
    // Whether the last Acquire failed because another process held the lock
    // for the whole wait.
    bool busy() const { return busy_; }

private:
    FileDescriptor fd_;
    FileDescriptor place_;   // on Windows, the mutex of the track's place
    bool onFolder_ = false;  // held on the folder, for a track that does not exist yet
    bool busy_ = false;
};

// What a wait for the lock of the track at path that ran out says.
std::string TrackBusyText(const std::string& path, std::chrono::milliseconds waited);

}  // namespace ostravel
