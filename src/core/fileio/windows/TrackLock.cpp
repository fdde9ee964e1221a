#include "fileio/TrackLock.h"

#include <cstdio>

#include "fileio/detail/PlatformFile.h"
#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

// The byte locked: far beyond the end of any track, where no read goes.
OVERLAPPED LockedByte() {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    return at;
}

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
    if (!name.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()), name.data(),
                        static_cast<int>(name.size()), nullptr, nullptr, 0);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the name
    for (wchar_t c : name) hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    wchar_t mutexName[128];
    std::swprintf(mutexName, sizeof mutexName / sizeof mutexName[0], L"Local\\ostravel-track-%lx-%lx-%lx-%llx",
                  folder.dwVolumeSerialNumber, folder.nFileIndexHigh, folder.nFileIndexLow,
                  static_cast<unsigned long long>(hash));
    HANDLE h = ::CreateMutexW(nullptr, FALSE, mutexName);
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

// The mutex of the track's place first, then the lock on the file's far
// byte while it is a regular file; only the mutex while there is none.
platform::LockTry platform::TryTrackLock(const std::string& path, const FileLocation& where) {
    LockTry result;
    FileDescriptor place, file;
    DWORD error = 0;
    Taken taken = LockPlace(where, place, error);
    bool onFolder = true;
    if (taken == Taken::Yes) {
        FileIdentity there;
        if (Status looked = IdentifyAt(where, there); !looked) {
            GiveUpPlace(place);
            result.reason = looked.reason;
            return result;
        }
        onFolder = !there.IsRegular();
        if (!onFolder) taken = LockFile(where, file, error);
        if (taken != Taken::Yes) GiveUpPlace(place);
    }
    if (taken == Taken::Failed) {
        result.reason = ErrorText(error);
        return result;
    }
    if (taken == Taken::Yes) {
        if (StillTheTarget(path, file, onFolder)) {
            result.outcome = LockTry::Held;
            result.file = std::move(file);
            result.place = std::move(place);
            result.onFolder = onFolder;
            return result;
        }
        GiveUpFile(file);
        GiveUpPlace(place);
        result.outcome = LockTry::Again;
        return result;
    }
    // Gone: replaced between the look and the open.
    result.outcome = taken == Taken::Gone ? LockTry::Again : LockTry::Busy;
    return result;
}

void platform::GiveUpTrackLock(FileDescriptor& file, FileDescriptor& place) {
    GiveUpFile(file);
    GiveUpPlace(place);
}

}  // namespace ostravel
