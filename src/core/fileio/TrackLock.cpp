/*
 * Takes a track's lock by trying repeatedly until it is held, a try fails or the wait runs out.
 * Each round locates the path afresh, since the file may be replaced between tries. A successful
 * try moves its handles into the object, where they stay until Release.
 */
#include "fileio/TrackLock.h"

#include <thread>
#include <utility>

#include "fileio/detail/PlatformFile.h"

// The wait for the lock and what it says; one try at the lock is the
// system's part, in posix/ and windows/.

namespace ostravel {

namespace {

constexpr std::chrono::milliseconds kRetry{20};

}  // namespace

Status TrackLock::Acquire(const std::string& path, std::chrono::milliseconds wait,
                          const std::function<void()>& waiting) {
    // A lock held from an earlier call is given up first, even if this call then fails.
    Release();
    busy_ = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    for (;;) {
        FileLocation where;
        if (Status located = LocateFile(path, where); !located) return located;
        platform::LockTry got = platform::TryTrackLock(path, where);
        if (got.outcome == platform::LockTry::Failed)
            return Status::Failure("cannot lock \"" + path + "\": " + got.reason);
        if (got.outcome == platform::LockTry::Held) {
            fd_ = std::move(got.file);
            place_ = std::move(got.place);
            onFolder_ = got.onFolder;
            return Status::Ok();
        }
        // Replaced (or created) meanwhile: lock what is there now.
        if (got.outcome == platform::LockTry::Again) continue;
        // Checked only after a try, so a wait of zero still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) {
            busy_ = true;
            return Status::Failure(TrackBusyText(path, wait));
        }
        // The callback runs at most once per call, before the first sleep.
        if (!told && waiting) waiting();
        told = true;
        std::this_thread::sleep_for(kRetry);
    }
}

void TrackLock::Release() {
    platform::GiveUpTrackLock(fd_, place_);
    onFolder_ = false;
}

bool TrackLock::held() const { return fd_.valid() || place_.valid(); }

std::string TrackBusyText(const std::string& path, std::chrono::milliseconds waited) {
    // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2.
    const long long seconds = (waited.count() + 999) / 1000;
    return "another Ostravel process is changing the track \"" + path + "\"; it was not done after " +
           std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace ostravel
