#include "fileio/TrackLock.h"

#include <cstdio>
#include <thread>

#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

constexpr std::chrono::milliseconds kRetry{20};

// The byte locked: far beyond the end of any track, where no read goes.
OVERLAPPED LockedByte() {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    return at;
}

enum class Taken { Yes, Busy, Failed };

// Takes the lock on the regular file at where.
Taken LockFile(const FileLocation& where, FileDescriptor& out, DWORD& error) {
    HANDLE h = ::CreateFileW(PathOf(where).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return Taken::Failed;
    }
    FileDescriptor file(AsDescriptor(h));
    OVERLAPPED at = LockedByte();
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        error = ::GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Taken::Busy : Taken::Failed;
    }
    out = std::move(file);
    return Taken::Yes;
}

// Takes the lock on the folder of a track that does not exist: a mutex named
// after the folder's identity, which the system gives up with the process.
Taken LockFolder(const FileIdentity& folder, FileDescriptor& out, DWORD& error) {
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\ostravel-track-folder-%llx-%llx",
                  static_cast<unsigned long long>(folder.device), static_cast<unsigned long long>(folder.inode));
    HANDLE h = ::CreateMutexW(nullptr, FALSE, name);
    if (h == nullptr) {
        error = ::GetLastError();
        return Taken::Failed;
    }
    FileDescriptor mutex(AsDescriptor(h));
    const DWORD waited = ::WaitForSingleObject(h, 0);
    if (waited == WAIT_TIMEOUT) return Taken::Busy;
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        error = ::GetLastError();
        return Taken::Failed;
    }
    out = std::move(mutex);
    return Taken::Yes;
}

// Whether the path still leads to what was locked: the same file, or, for a
// lock on the folder, still no regular file.
bool StillTheTarget(const std::string& path, const FileDescriptor& locked, bool onFolder) {
    FileIdentity now;
    if (!IdentifyFile(path, now)) return false;
    if (onFolder) return !now.IsRegular();
    BY_HANDLE_FILE_INFORMATION held{};
    if (!now.IsRegular() || !::GetFileInformationByHandle(AsHandle(locked.get()), &held)) return false;
    return now.device == held.dwVolumeSerialNumber &&
           now.inode == ((std::uint64_t{held.nFileIndexHigh} << 32) | held.nFileIndexLow);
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
        FileIdentity there;
        if (Status looked = IdentifyAt(where, there); !looked)
            return Status::Failure("cannot lock \"" + path + "\": " + looked.reason);
        FileDescriptor held;
        DWORD error = 0;
        const bool onFolder = !there.IsRegular();
        const Taken taken = onFolder ? LockFolder(there, held, error) : LockFile(where, held, error);
        if (taken == Taken::Failed) return Status::Failure("cannot lock \"" + path + "\": " + ErrorText(error));
        if (taken == Taken::Yes) {
            if (StillTheTarget(path, held, onFolder)) {
                fd_ = std::move(held);
                onFolder_ = onFolder;
                return Status::Ok();
            }
            if (onFolder) ::ReleaseMutex(AsHandle(held.get()));
            continue;  // replaced (or created) meanwhile: lock what is there now
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            busy_ = true;
            return Status::Failure(TrackBusyText(path, wait));
        }
        if (!told && waiting) waiting();
        told = true;
        std::this_thread::sleep_for(kRetry);
    }
}

void TrackLock::Release() {
    if (fd_.valid()) {
        if (onFolder_) {
            ::ReleaseMutex(AsHandle(fd_.get()));
        } else {
            OVERLAPPED at = LockedByte();
            ::UnlockFileEx(AsHandle(fd_.get()), 0, 1, 0, &at);
        }
    }
    fd_.Reset();
    onFolder_ = false;
}

std::string TrackBusyText(const std::string& path, std::chrono::milliseconds waited) {
    const long long seconds = (waited.count() + 999) / 1000;
    return "another Ostravel process is changing the track \"" + path + "\"; it was not done after " +
           std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace ostravel
