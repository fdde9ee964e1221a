/*
 * Opens a regular file for reading, records its size, mode and last write time, and reads from it
 * at given offsets. Open checks the path first and then the opened handle, and stores the
 * descriptor only once both have passed. The file's identity is left out of Open and fetched on
 * the first call of identity(), then kept until the next Open.
 */
#include "fileio/InputFile.h"

#include <algorithm>

#include "fileio/detail/PlatformFile.h"
#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

// The most one ReadFile asks for.
constexpr std::size_t kMaxRead = std::size_t{1} << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Ok with got below size means the file ended early; a failure keeps in got what earlier rounds
// had read. Each round asks for at most kMaxRead, so 2.5 MiB takes reads of 1, 1 and 0.5 MiB, and
// the cast to DWORD cannot cut the size short.
Status platform::ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + got;
        // The offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, kMaxRead));
        DWORD n = 0;
        if (!::ReadFile(AsHandle(fd), into + got, want, &n, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            return Status::Failure(ErrorText(error));
        }
        if (n == 0) break;
        got += n;
    }
    return Status::Ok();
}

// The old file is closed before anything is checked, so after a failure no file is open, not even
// the previous one.
Status InputFile::Open(const std::string& path) {
    path_ = path;
    fd_.Reset();
    identity_ = {};
    identified_ = false;
    if (path.empty()) return Status::Failure("no file name was given");
    // Only a regular file is opened, so a device or a pipe is never touched.
    FileLocation where;
    if (Status located = LocateFile(path, where); !located)
        return Status::Failure("cannot open " + Quoted(path) + ": " + located.reason);
    const std::wstring full = PathOf(where);
    if (full.empty()) return Status::Failure("cannot open " + Quoted(path) + ": " + ErrorText(::GetLastError()));
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Status::Failure("cannot open " + Quoted(path) + ": " + ErrorText(::GetLastError()));
    if (KindOf(attributes) != kRegular) return Status::Failure(Quoted(path) + " is not a file");
    // Shared for deleting too, so that the file can be replaced while it is open.
    HANDLE h = ::CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Status::Failure("cannot open " + Quoted(path) + ": " + ErrorText(::GetLastError()));
    FileDescriptor file(AsDescriptor(h));
    // Asked of the file alone (not GetFileInformationByHandle, which looks
    // up its volume as well).
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    // Asked again of the handle, because the path may have come to lead elsewhere since its
    // attributes were read.
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) || standard.Directory ||
        (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Status::Failure(Quoted(path) + " is not a file");
    size_ = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    mode_ = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    owner_ = 0;
    group_ = 0;
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
    written.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart) >> 32);
    modified_ = UnixSeconds(written);
    // Comes last, so that fd_ is valid only when size, mode and time belong to the same file.
    fd_ = std::move(file);
    return Status::Ok();
}

// A failed query leaves identified_ false, so the next call asks again.
const FileIdentity& InputFile::identity() const {
    if (identified_ || !fd_.valid()) return identity_;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(AsHandle(fd_.get()), &info)) {
        identity_.exists = true;
        identity_.device = info.dwVolumeSerialNumber;
        identity_.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        identity_.type = kRegular;
        identified_ = true;
    }
    return identity_;
}

}  // namespace ostravel
