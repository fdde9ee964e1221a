// The lock of a track, between real processes: a second one waits for it,
// gives up after its wait with a message, and never ends up with a lock on a
// file the path no longer names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "fileio/AtomicFile.h"
#include "fileio/TrackLock.h"
#include "support/TempFolder.h"

namespace ostravel {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::TempFolder;
using testing::WriteBytes;
using ::testing::HasSubstr;

#ifdef _WIN32
// On Windows the holder is a thread of this process with a lock of its own
// (a handle of its own, or for a folder a mutex the thread owns), which
// keeps everyone else out as a lock of another process does.
class Holder {
public:
    Holder(const std::string& path, std::function<void()> then) {
        std::future<bool> got = got_.get_future();
        thread_ = std::thread([this, path, then] {
            TrackLock lock;
            const bool ok = lock.Acquire(path, 5s).ok;
            got_.set_value(ok);
            if (ok) then();
        });
        EXPECT_TRUE(got.get()) << "the holder did not get the lock";
    }
    ~Holder() { Wait(); }
    void Wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::promise<bool> got_;
    std::thread thread_;
};

// Whether someone holds the lock of the file at path.
bool LockedElsewhere(const std::string& path) {
    TrackLock probe;
    return !probe.Acquire(path, 0ms).ok && probe.busy();
}
#else
// A child process that takes the lock of path, says so through a pipe, then
// runs then() and exits, which gives the lock up.
class Holder {
public:
    Holder(const std::string& path, std::function<void()> then) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            TrackLock lock;
            const bool got = lock.Acquire(path, 5s).ok;
            const char said = got ? 'y' : 'n';
            if (::write(fds[1], &said, 1) != 1) ::_exit(2);
            if (got) then();
            ::_exit(got ? 0 : 1);
        }
        ::close(fds[1]);
        char said = 0;
        EXPECT_EQ(::read(fds[0], &said, 1), 1);
        EXPECT_EQ(said, 'y') << "the holder did not get the lock";
        ::close(fds[0]);
    }
    ~Holder() { Wait(); }
    void Wait() {
        if (pid_ <= 0) return;
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Whether someone holds the lock of the file at path.
bool LockedElsewhere(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}
#endif

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(TrackLock, ASecondProcessWaitsThenGivesUpWithAMessage) {
    TempFolder folder;
    const std::string track = folder.File("x.kvtrack");
    WriteBytes(track, Bytes("track"));
    Holder holder(track, [] { std::this_thread::sleep_for(1500ms); });
    TrackLock lock;
    int waited = 0;
    const auto start = std::chrono::steady_clock::now();
    const Status r = lock.Acquire(track, 300ms, [&] { ++waited; });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.busy());
    EXPECT_THAT(r.reason, HasSubstr("another Ostravel process is changing the track \"" + track + "\""));
    EXPECT_EQ(waited, 1);
    EXPECT_GE(Since(start), 300ms);
}

TEST(TrackLock, TheLockPassesOnWhenTheHolderEnds) {
    TempFolder folder;
    const std::string track = folder.File("x.kvtrack");
    WriteBytes(track, Bytes("track"));
    Holder holder(track, [] { std::this_thread::sleep_for(300ms); });
    TrackLock lock;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(lock.Acquire(track, 10s).ok);
    EXPECT_GE(Since(start), 200ms) << "the lock was not held";
    EXPECT_TRUE(lock.held());
}

// The holder replaces the track by rename and then ends: the waiter that
// got the old file's lock notices and takes the new file's instead, which
// then keeps a third process out.
TEST(TrackLock, AReplacedTrackIsLockedAgain) {
    TempFolder folder;
    const std::string track = folder.File("x.kvtrack");
    WriteBytes(track, Bytes("version 0"));
    Holder holder(track, [&] {
        std::this_thread::sleep_for(200ms);
        (void)WriteFileAtomically(track, Bytes("version 1"));
        std::this_thread::sleep_for(200ms);
    });
    TrackLock lock;
    ASSERT_TRUE(lock.Acquire(track, 10s).ok);
    holder.Wait();
    EXPECT_TRUE(LockedElsewhere(track)) << "the lock is not on the file the path names";
}

// A track that does not exist yet: the lock is on its folder until it does.
TEST(TrackLock, ATrackNotYetWrittenIsLockedByItsFolder) {
    TempFolder folder;
    const std::string track = folder.File("new.kvtrack");
    Holder holder(track, [&] {
        std::this_thread::sleep_for(300ms);
        (void)WriteFileAtomically(track, Bytes("made"));
    });
    TrackLock lock;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(lock.Acquire(track, 10s).ok);
    EXPECT_GE(Since(start), 200ms);
    holder.Wait();
    EXPECT_TRUE(LockedElsewhere(track)) << "the made file is not locked";
    EXPECT_EQ(folder.Names(), std::set<std::string>{"new.kvtrack"}) << "a lock leaves no file";
}

#ifdef _WIN32
// Names on Windows differ only beyond their case: another spelling of a
// track, there or not yet written, is the same lock.
TEST(TrackLock, AnotherCaseOfTheNameIsTheSameTrack) {
    TempFolder folder;
    const std::string track = folder.File("x.kvtrack");
    WriteBytes(track, Bytes("track"));
    for (const auto& [held, tried] : {std::pair{track, folder.File("X.KVTRACK")},
                                      std::pair{folder.File("new.kvtrack"), folder.File("New.KVTrack")}}) {
        SCOPED_TRACE(tried);
        Holder holder(held, [] { std::this_thread::sleep_for(300ms); });
        TrackLock lock;
        const Status r = lock.Acquire(tried, 0ms);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(lock.busy()) << r.reason;
    }
}
#endif

}  // namespace
}  // namespace ostravel
