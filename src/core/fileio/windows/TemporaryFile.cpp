#include "fileio/TemporaryFile.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>
#include <random>

#include "fileio/detail/PlatformFile.h"
#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

// Six random letters and digits.
std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    std::mt19937 random(device() ^ (::GetCurrentProcessId() * 2654435761u) ^ counter++);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

// ---------------------------------------------------------------------------
// The temporary files of this process, for the console's Ctrl+C, Ctrl+Break
// and close events: the handler runs on a thread of its own, deletes them
// (they are open with sharing for deleting, so they go when the process
// ends) and lets the event end the process as it would have.

std::mutex gMutex;
std::map<int, std::wstring> gFiles;
int gNextSlot = 0;

BOOL WINAPI RemoveOnConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        const std::lock_guard<std::mutex> hold(gMutex);
        for (const auto& [slot, path] : gFiles) ::DeleteFileW(path.c_str());
    }
    return FALSE;
}

int Register(const std::wstring& path) {
    static std::once_flag once;
    std::call_once(once, [] { ::SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE); });
    const std::lock_guard<std::mutex> hold(gMutex);
    gFiles[gNextSlot] = path;
    return gNextSlot++;
}

void Unregister(int& slot) {
    if (slot >= 0) {
        const std::lock_guard<std::mutex> hold(gMutex);
        gFiles.erase(slot);
    }
    slot = -1;
}

}  // namespace

// Windows has no unnamed files: the temporary file always has the short
// hidden name, and is removed when the write is given up or the console's
// Ctrl+C, Ctrl+Break or close ends the process. The name holds the process
// id, so that the file of a process that was killed is known as such
// (RemoveLeftOverTemporaries).
Status TemporaryFile::Create(int folder, std::uint32_t mode, bool) {
    Discard();
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), AsHandle(folder), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return Status::Failure(ErrorText(::GetLastError()));
    folder_.Reset(AsDescriptor(copy));
    return CreateNamed(mode);
}

Status TemporaryFile::CreateNamed(std::uint32_t) {
    const std::wstring folder = FolderPath(AsHandle(folder_.get()));
    if (folder.empty()) return Status::Failure(ErrorText(::GetLastError()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = platform::HiddenName(::GetCurrentProcessId(), RandomSuffix());
        const std::wstring path = EntryPath(AsHandle(folder_.get()), name);
        // Listed before it exists, so that no moment is left in which Ctrl+C
        // would leave it behind.
        slot_ = Register(path);
        // Shared for deleting, so that it can be renamed while it is open.
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            fd_.Reset(AsDescriptor(h));
            name_ = name;
            return Status::Ok();
        }
        const DWORD err = ::GetLastError();
        Unregister(slot_);
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return Status::Failure(ErrorText(err));
    }
    return Status::Failure("no unused temporary name was found");
}

int TemporaryFile::LinkAs(const std::string&) { return -1; }

namespace {

// Renames the open file over target in one step even while target is open
// elsewhere (POSIX semantics, where the filesystem has them).
bool RenameOpenFileOver(HANDLE file, const std::wstring& target) {
    // The call underneath takes the NT form of a long path: backslash, two
    // question marks, backslash, where the long form has two backslashes.
    std::wstring name = target;
    if (name.rfind(L"\\\\?\\", 0) != 0) return false;
    name[1] = L'?';
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<std::uint8_t> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    const DWORD flags = 0x1 | 0x2;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS
    std::memcpy(buffer.data(), &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), name.size() * sizeof(wchar_t));
    constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
    return ::SetFileInformationByHandle(file, kRenameInfoEx, info, static_cast<DWORD>(bytes)) != 0;
}

}  // namespace

// Replaces the file called name with this one. Where the filesystem can,
// in one step over whatever is there, even a file that is open (as a track
// is, under its lock); else with MoveFileExW. A target that is open
// elsewhere cannot be renamed over in the classic way: it is then renamed
// aside to a hidden name first, this file takes its name, and the old one
// is deleted (it goes when its last handle closes). Should the second step
// fail, the old file gets its name back.
Status TemporaryFile::Publish(const std::string& name) {
    if (!fd_.valid() || !named()) return Status::Failure("the file is not open");
    const HANDLE folder = AsHandle(folder_.get());
    const std::wstring from = EntryPath(folder, name_), to = EntryPath(folder, name);
    // A read-only file is the user's word that it stays as it is.
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return Status::Failure("it is read-only");
    if (RenameOpenFileOver(AsHandle(fd_.get()), to) ||
        ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        name_.clear();
        Unregister(slot_);
        return Status::Ok();
    }
    DWORD err = ::GetLastError();
    if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) return Status::Failure(ErrorText(err));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring aside = EntryPath(folder, ".ostravel-" + RandomSuffix());
        if (!::MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD why = ::GetLastError();
            if (why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS) continue;
            return Status::Failure(ErrorText(err));
        }
        if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
            err = ::GetLastError();
            ::MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
            return Status::Failure(ErrorText(err));
        }
        ::DeleteFileW(aside.c_str());
        name_.clear();
        Unregister(slot_);
        return Status::Ok();
    }
    return Status::Failure("no unused temporary name was found");
}

void TemporaryFile::Discard() {
    fd_.Reset();
    if (named()) ::DeleteFileW(EntryPath(AsHandle(folder_.get()), name_).c_str());
    name_.clear();
    Unregister(slot_);
    folder_.Reset();
}

namespace {

// Whether no process has the id pid any longer (one that has ended but
// whose handle is still held counts as gone).
bool ProcessIsGone(DWORD pid) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

}  // namespace

std::vector<std::string> RemoveLeftOverTemporaries(const std::string& path) {
    std::vector<std::string> removed;
    FileLocation where;
    if (!LocateFile(path, where, FinalLink::Follow)) return removed;
    const HANDLE folder = AsHandle(where.folder.get());
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(EntryPath(folder, std::string(platform::kHiddenPrefix) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return removed;
    do {
        const std::string name = Narrow(found.cFileName);
        const DWORD pid = platform::ProcessOfHiddenName(name);
        if (pid == 0 || pid == ::GetCurrentProcessId() || !ProcessIsGone(pid)) continue;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
        // Opened without sharing: refused while anyone else has it open.
        const HANDLE file = ::CreateFileW(EntryPath(folder, name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        if (::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose)) removed.push_back(name);
        ::CloseHandle(file);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return removed;
}

}  // namespace ostravel
