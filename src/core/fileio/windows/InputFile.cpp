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

Status platform::ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + got;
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

Status InputFile::Open(const std::string& path) {
    path_ = path;
    fd_.Reset();
    if (path.empty()) return Status::Failure("no file name was given");
    // Only a regular file is opened, so a device or a pipe is never touched.
    FileLocation where;
    FileIdentity there;
    Status looked = LocateFile(path, where);
    if (looked) looked = IdentifyAt(where, there);
    if (!looked) return Status::Failure("cannot open " + Quoted(path) + ": " + looked.reason);
    if (!there.exists) return Status::Failure("cannot open " + Quoted(path) + ": " + ErrorText(ERROR_FILE_NOT_FOUND));
    if (!there.IsRegular()) return Status::Failure(Quoted(path) + " is not a file");
    // Shared for deleting too, so that the file can be replaced while it is open.
    HANDLE h = ::CreateFileW(PathOf(where).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Status::Failure("cannot open " + Quoted(path) + ": " + ErrorText(::GetLastError()));
    FileDescriptor file(AsDescriptor(h));
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Status::Failure(Quoted(path) + " is not a file");
    size_ = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    identity_ = {};
    identity_.exists = true;
    identity_.device = info.dwVolumeSerialNumber;
    identity_.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity_.type = kRegular;
    mode_ = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    owner_ = 0;
    group_ = 0;
    modified_ = UnixSeconds(info.ftLastWriteTime);
    fd_ = std::move(file);
    return Status::Ok();
}

}  // namespace ostravel
