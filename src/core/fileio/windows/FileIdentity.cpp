#include "fileio/FileIdentity.h"

#include <map>
#include <vector>

#include "fileio/detail/WindowsFiles.h"

#include <winternl.h>

namespace ostravel {

namespace winfile {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string ErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    if (text != nullptr) ::LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty()) return "error " + std::to_string(error);
    return Narrow(wide);
}

std::wstring LongPath(const std::wstring& full) {
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring FolderPath(HANDLE folder) {
    std::vector<wchar_t> buffer(512);
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(folder, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buffer.size()) return LongPath(std::wstring(buffer.data(), n));
        buffer.resize(n + 1);
    }
}

std::wstring EntryPath(HANDLE folder, const std::string& name) {
    std::wstring path = FolderPath(folder);
    if (name == "." || name.empty()) return path;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + Wide(name);
}

std::uint32_t KindOf(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kLink;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kFolder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kDevice;
    return kRegular;
}

std::int64_t UnixSeconds(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return (static_cast<std::int64_t>(ticks) - 116444736000000000LL) / 10000000LL;
}

HANDLE OpenForLookup(const std::wstring& path, bool keepLink) {
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (keepLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
}

bool AttributesOf(HANDLE file, DWORD& attributes) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
    attributes = basic.FileAttributes;
    return true;
}

bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_FILENAME_EXCED_RANGE;
}

bool IndexOf(HANDLE file, std::uint64_t& index, std::uint32_t& links) {
    IO_STATUS_BLOCK status{};
    FILE_INTERNAL_INFORMATION internal{};
    const NTSTATUS asked = ::NtQueryInformationFile(file, &status, &internal, sizeof internal, FileInternalInformation);
    if (asked < 0) {
        ::SetLastError(::RtlNtStatusToDosError(asked));
        return false;
    }
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) return false;
    index = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    links = standard.NumberOfLinks;
    return true;
}

}  // namespace winfile

using namespace winfile;

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool Missing(DWORD error) { return IsMissingError(error); }

// The absolute form of a path as the system resolves it ('/' or '\\', drive
// letters, "." and ".." taken as Windows takes them).
Status FullPath(const std::string& path, std::wstring& out) {
    const std::wstring wide = Wide(path);
    DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return Status::Failure("it is no path: " + ErrorText(::GetLastError()));
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (n == 0) return Status::Failure("it is no path: " + ErrorText(::GetLastError()));
    full.resize(n);
    out = full;
    return Status::Ok();
}

// Splits a full path at its last '\\' (trailing ones name the folder itself).
void SplitFull(std::wstring full, std::wstring& folder, std::wstring& name) {
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    const std::size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size()) {
        folder = full;
        name = L".";
        return;
    }
    folder = full.substr(0, slash + 1);
    name = full.substr(slash + 1);
    // A root (a drive letter, a colon and a backslash) keeps its backslash; another folder loses it.
    if (folder.size() > 1 && folder[folder.size() - 2] != L':') folder.pop_back();
}

Status OpenFolder(const std::wstring& folder, FileDescriptor& out) {
    const std::string shown = Narrow(folder);
    HANDLE h = OpenForLookup(LongPath(folder), false);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (Missing(err)) return Status::Failure("the folder " + Quoted(shown) + " does not exist");
        return Status::Failure("cannot open the folder " + Quoted(shown) + ": " + ErrorText(err));
    }
    DWORD attributes = 0;
    const bool folderThere = AttributesOf(h, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!folderThere) {
        ::CloseHandle(h);
        return Status::Failure(Quoted(shown) + " is not a folder");
    }
    out.Reset(AsDescriptor(h));
    return Status::Ok();
}

bool IsDevicePath(const std::wstring& full) {
    return full.rfind(L"\\\\.\\", 0) == 0 || full.rfind(L"\\\\?\\GLOBALROOT", 0) == 0;
}

// What LocateFile does before it opens the folder: the full path, a final
// link followed where asked, split into the folder and the name there.
Status Resolve(const std::string& path, FinalLink finalLink, std::wstring& folder, std::wstring& name) {
    if (path.empty()) return Status::Failure("no file name was given");
    std::wstring full;
    if (Status made = FullPath(path, full); !made) return made;
    if (IsDevicePath(full)) return Status::Failure("it is a device, not a file");
    if (finalLink == FinalLink::Follow) {
        const DWORD attributes = ::GetFileAttributesW(LongPath(full).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            HANDLE h = OpenForLookup(LongPath(full), false);
            if (h == INVALID_HANDLE_VALUE) {
                const DWORD err = ::GetLastError();
                if (err == ERROR_CANT_RESOLVE_FILENAME) return Status::Failure("it is a loop of symbolic links");
                return Status::Failure("its symbolic link leads nowhere: " + ErrorText(err));
            }
            full = FolderPath(h);
            ::CloseHandle(h);
            if (full.empty()) return Status::Failure("its symbolic link leads nowhere");
        }
    }
    SplitFull(full, folder, name);
    return Status::Ok();
}

// The identity of the entry at the full path entry, called name in a folder
// of the given identity, which it shares when it does not exist and whose
// volume holds it when it does.
Status IdentifyEntry(const std::wstring& entry, const std::string& name, std::uint64_t folderDevice,
                     std::uint64_t folderInode, FileIdentity& out) {
    out = {};
    out.device = folderDevice;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    DWORD err = ERROR_SUCCESS;
    if (::GetFileAttributesExW(entry.c_str(), GetFileExInfoStandard, &data)) {
        HANDLE h = OpenForLookup(entry, true);
        std::uint64_t index = 0;
        std::uint32_t links = 0;
        if (h != INVALID_HANDLE_VALUE && IndexOf(h, index, links)) {
            ::CloseHandle(h);
            out.exists = true;
            out.inode = index;
            out.type = KindOf(data.dwFileAttributes);
            out.links = links;
            return Status::Ok();
        }
        err = ::GetLastError();
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        // Gone between the two looks (renamed away, as a replaced file is
        // for a moment): then it is not there.
    } else {
        err = ::GetLastError();
    }
    if (!Missing(err)) {
        out = {};
        return Status::Failure("cannot look at " + Quoted(name) + ": " + ErrorText(err));
    }
    out.inode = folderInode;
    // Names differ from each other on Windows only beyond their case.
    std::wstring upper = Wide(name);
    if (!upper.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, upper.data(), static_cast<int>(upper.size()),
                        upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    out.name = Narrow(upper);
    return Status::Ok();
}

}  // namespace

void FileDescriptor::Reset(int fd) {
    if (fd_ != -1) ::CloseHandle(AsHandle(fd_));
    fd_ = fd;
}

bool FileIdentity::IsRegular() const { return exists && type == kRegular; }

// A symbolic link or junction at the end of the path is followed by the
// system to the file it leads to; one that leads nowhere (or in a loop) is
// refused rather than written through, since where it points cannot be
// told for certain.
Status LocateFile(const std::string& path, FileLocation& out, FinalLink finalLink) {
    std::wstring folder, name;
    if (Status resolved = Resolve(path, finalLink, folder, name); !resolved) return resolved;
    FileLocation at;
    if (Status opened = OpenFolder(folder, at.folder); !opened) return opened;
    at.name = Narrow(name);
    out = std::move(at);
    return Status::Ok();
}

Status IdentifyAt(const FileLocation& where, FileIdentity& out) {
    out = {};
    const std::wstring path = PathOf(where);
    if (path.empty()) return Status::Failure("cannot look at its folder: " + ErrorText(::GetLastError()));
    // An entry, opened as itself, is on its folder's volume: the volume's
    // serial number is asked of the folder.
    BY_HANDLE_FILE_INFORMATION folder{};
    if (!::GetFileInformationByHandle(AsHandle(where.folder.get()), &folder))
        return Status::Failure("cannot look at its folder: " + ErrorText(::GetLastError()));
    return IdentifyEntry(path, where.name, folder.dwVolumeSerialNumber,
                         (std::uint64_t{folder.nFileIndexHigh} << 32) | folder.nFileIndexLow, out);
}

std::string FileKindText(std::uint32_t type) {
    switch (type) {
        case kRegular: return "a file";
        case kFolder: return "a folder";
        case kDevice: return "a device";
        case kLink: return "a symbolic link";
        default: return "not a file";
    }
}

std::size_t LongestNameIn(const FileLocation& where) {
    DWORD longest = 0;
    if (::GetVolumeInformationByHandleW(AsHandle(where.folder.get()), nullptr, 0, nullptr, &longest, nullptr, nullptr,
                                        0) &&
        longest > 0)
        return longest;
    return 255;
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}


Status RealFilePath(const std::string& path, std::string& out) {
    out = path;
    FileLocation at;
    if (Status located = LocateFile(path, at, FinalLink::Keep); !located) return located;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(PathOf(at).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return Status::Ok();  // no file of that name yet
    ::FindClose(search);
    const std::string onDisk = Narrow(found.cFileName);
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Only a difference in case is taken from the folder: a short (8.3)
    // spelling stays as it was given.
    if (onDisk.size() == at.name.size()) out = folder + onDisk;
    return Status::Ok();
}

// A folder looked at once for all the names in it: its path as the system
// resolves it and its identity, which every name there shares: an entry,
// opened as itself (a link not followed), is on the volume that holds its
// folder.
struct FileIdentities::Folders {
    struct Folder {
        Status status;
        std::wstring path;  // the folder's full path, as the system takes it at any length
        std::uint64_t device = 0, inode = 0;
        FileDescriptor handle;
        std::size_t longest = 0;  // 0: not asked yet
    };
    std::map<std::wstring, Folder> byPath;

    Folder& Of(const std::wstring& folder) {
        const auto known = byPath.find(folder);
        if (known != byPath.end()) return known->second;
        Folder& f = byPath[folder];
        f.status = OpenFolder(folder, f.handle);
        if (!f.status) return f;
        f.path = LongPath(folder);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(AsHandle(f.handle.get()), &info)) {
            f.status = Status::Failure("cannot look at its folder: " + ErrorText(::GetLastError()));
            return f;
        }
        f.device = info.dwVolumeSerialNumber;
        f.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        return f;
    }
};

FileIdentities::FileIdentities() : folders_(std::make_unique<Folders>()) {}
FileIdentities::~FileIdentities() = default;

Status FileIdentities::NameThere(const std::string& path, std::string& name, std::size_t& longest,
                                 FinalLink finalLink) {
    std::wstring folderPath, wideName;
    if (Status resolved = Resolve(path, finalLink, folderPath, wideName); !resolved) return resolved;
    Folders::Folder& folder = folders_->Of(folderPath);
    if (!folder.handle.valid()) return folder.status;
    if (folder.longest == 0) {
        FileLocation where;
        where.folder.Reset(AsDescriptor(AsHandle(folder.handle.get())));
        folder.longest = LongestNameIn(where);
        where.folder.Release();
    }
    name = Narrow(wideName);
    longest = folder.longest;
    return Status::Ok();
}

// LocateFile and IdentifyAt in one, with the folder's look kept: an entry,
// opened as itself (a link not followed), is on the volume that holds its
// folder.
Status FileIdentities::Look(const std::string& path, FileIdentity& out, FinalLink finalLink) {
    out = {};
    std::wstring folderPath, wideName;
    if (Status resolved = Resolve(path, finalLink, folderPath, wideName); !resolved) return resolved;
    const Folders::Folder& folder = folders_->Of(folderPath);
    if (!folder.status) return folder.status;
    const std::string name = Narrow(wideName);
    std::wstring entry = folder.path;
    if (name != "." && !name.empty()) {
        if (!entry.empty() && entry.back() != L'\\') entry += L'\\';
        entry += wideName;
    }
    return IdentifyEntry(entry, name, folder.device, folder.inode, out);
}

}  // namespace ostravel
