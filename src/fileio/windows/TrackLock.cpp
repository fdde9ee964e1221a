/*
 * Keeps two processes from changing the same track at once. Acquire first takes a named mutex for
 * the place, then, if a regular file is there, locks one byte of that file, and finally looks
 * whether the path still leads to what it locked; if not, it gives both up and starts again. With
 * no regular file there, the mutex alone is the lock. Release gives them up in the reverse order
 * and has to run on the thread that called Acquire, because a Windows mutex belongs to the thread
 * that took it.
 */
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
    // The two halves make 0x7FFFFFFFFFFFFFFE. Unlocking must name exactly the range that was
    // locked, so both sides take it from here.
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    return at;
}

// Acquire tries again after a pause on Busy and at once on Gone; Failed ends it with the error.
enum class Taken { Yes, Busy, Gone, Failed };

bool Vanished(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Takes the mutex of the place where: its folder's identity and its name
// in any case. A file replaced there, whose name is free for a moment, is
// still under it; the system gives it up when the process ends.
Taken LockPlace(const FileLocation& where, FileDescriptor& out, DWORD& error) {
    BY_HANDLE_FILE_INFORMATION folder{};
    if (!::GetFileInformationByHandle(AsHandle(where.folder.get()), &folder)) {
        error = ::GetLastError();
        return Taken::Failed;
    }
    std::wstring name = Wide(where.name);
    // Upper-casing keeps the length, so the name is converted in place; two spellings that differ
    // only in case then share a mutex.
    if (!name.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()), name.data(),
                        static_cast<int>(name.size()), nullptr, nullptr, 0);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the name
    for (wchar_t c : name) hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    // Room to spare: 21 characters of prefix, four hex numbers of at most 8, 8, 8 and 16 digits
    // and three dashes make 64.
    wchar_t mutexName[128];
    std::swprintf(mutexName, sizeof mutexName / sizeof mutexName[0], L"Local\\ostravel-track-%lx-%lx-%lx-%llx",
                  folder.dwVolumeSerialNumber, folder.nFileIndexHigh, folder.nFileIndexLow,
                  static_cast<unsigned long long>(hash));
    // Not owned on creation, so it makes no difference whether the mutex existed already; the wait
    // below takes it.
    HANDLE h = ::CreateMutexW(nullptr, FALSE, mutexName);
    if (h == nullptr) {
        error = ::GetLastError();
        return Taken::Failed;
    }
    FileDescriptor mutex(AsDescriptor(h));
    const DWORD waited = ::WaitForSingleObject(h, 0);
    if (waited == WAIT_TIMEOUT) return Taken::Busy;
    // WAIT_ABANDONED also hands over the mutex: its last owner ended without releasing it.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        error = ::GetLastError();
        return Taken::Failed;
    }
    out = std::move(mutex);
    return Taken::Yes;
}

// Takes the lock on the regular file at where.
Taken LockFile(const FileLocation& where, FileDescriptor& out, DWORD& error) {
    HANDLE h = ::CreateFileW(PathOf(where).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return Vanished(error) ? Taken::Gone : Taken::Failed;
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

void GiveUpPlace(FileDescriptor& place) {
    // Closing the handle alone would leave the mutex owned by this thread.
    if (place.valid()) ::ReleaseMutex(AsHandle(place.get()));
    place.Reset();
}

void GiveUpFile(FileDescriptor& file) {
    if (file.valid()) {
        OVERLAPPED at = LockedByte();
        ::UnlockFileEx(AsHandle(file.get()), 0, 1, 0, &at);
    }
    file.Reset();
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

// A lock already held is given up first. A wait of zero still makes one attempt, as the deadline
// is looked at only after an attempt found the track busy; waiting is called at most once, before
// the first pause.
Status TrackLock::Acquire(const std::string& path, std::chrono::milliseconds wait,
                          const std::function<void()>& waiting) {
    Release();
    busy_ = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    for (;;) {
        FileLocation where;
        if (Status located = LocateFile(path, where); !located) return located;
        FileDescriptor place, file;
        DWORD error = 0;
        Taken taken = LockPlace(where, place, error);
        bool onFolder = true;
        if (taken == Taken::Yes) {
            FileIdentity there;
            if (Status looked = IdentifyAt(where, there); !looked) {
                GiveUpPlace(place);
                return Status::Failure("cannot lock \"" + path + "\": " + looked.reason);
            }
            onFolder = !there.IsRegular();
            if (!onFolder) taken = LockFile(where, file, error);
            // Not kept through the pause, so that another process can take the place meanwhile.
            if (taken != Taken::Yes) GiveUpPlace(place);
        }
        if (taken == Taken::Failed) return Status::Failure("cannot lock \"" + path + "\": " + ErrorText(error));
        if (taken == Taken::Yes) {
            if (StillTheTarget(path, file, onFolder)) {
                fd_ = std::move(file);
                place_ = std::move(place);
                onFolder_ = onFolder;
                return Status::Ok();
            }
            GiveUpFile(file);
            GiveUpPlace(place);
            continue;  // replaced (or created) meanwhile: lock what is there now
        }
        if (taken == Taken::Gone) continue;  // replaced between the look and the open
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
    GiveUpFile(fd_);
    GiveUpPlace(place_);
    onFolder_ = false;
}

// A lock on a place without a regular file has only place_.
bool TrackLock::held() const { return fd_.valid() || place_.valid(); }

std::string TrackBusyText(const std::string& path, std::chrono::milliseconds waited) {
    // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 1 ms gives 1.
    const long long seconds = (waited.count() + 999) / 1000;
    return "another Ostravel process is changing the track \"" + path + "\"; it was not done after " +
           std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace ostravel
