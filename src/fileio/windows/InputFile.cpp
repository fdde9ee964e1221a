/*
 * Reads a regular file and compares it with memory or with another file. Open checks the path,
 * opens it and records size, identity, mode and time; the other methods work from that size and
 * from fd_, so Open must have succeeded before them. ReadStart copies out the beginning, while
 * Holds and SameContentAs compare sizes and then leave the bytes to SamePieces, which fetches the
 * other side through a callback. Every read names its own offset, so none depends on where an
 * earlier one ended.
 */
#include "fileio/InputFile.h"

#include <algorithm>
#include <cstring>

#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

// 1 MiB, the most asked of one ReadFile call and the largest buffer a comparison holds.
constexpr std::size_t kPiece = std::size_t{1} << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on
// an error (GetLastError says which).
std::int64_t ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < size) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + got;
        // The 64-bit offset goes in as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, kPiece));
        DWORD n = 0;
        if (!::ReadFile(AsHandle(fd), into + got, want, &n, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        // Without this, a successful read of no bytes would repeat forever.
        if (n == 0) break;
        got += n;
    }
    return static_cast<std::int64_t>(got);
}

}  // namespace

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
    // Asked again of the open handle, as the path may have come to lead elsewhere since
    // IdentifyAt.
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
    // Handed over last: a failure above leaves fd_ empty, even where an earlier Open had
    // succeeded.
    fd_ = std::move(file);
    return Status::Ok();
}

Status InputFile::ReadStart(std::vector<std::uint8_t>& out, std::uint64_t length) const {
    out.clear();
    if (length > size_) length = size_;
    out.resize(static_cast<std::size_t>(length));
    const std::int64_t got = ReadAt(fd_.get(), out.data(), out.size(), 0);
    if (got < 0) {
        // Fetched first, since building the message could change the thread's last error.
        const DWORD err = ::GetLastError();
        out.clear();
        return Status::Failure("cannot read " + Quoted(path_) + ": " + ErrorText(err));
    }
    // Shorter than asked if the file has shrunk since Open.
    out.resize(static_cast<std::size_t>(got));
    return Status::Ok();
}

// The size test comes first, so that SamePieces never asks for a piece beyond the end of bytes.
bool InputFile::Holds(const std::uint8_t* bytes, std::uint64_t size) const {
    return size == size_ && SamePieces([bytes](std::uint64_t at, std::size_t) { return bytes + at; });
}

bool InputFile::SameContentAs(const InputFile& other) const {
    if (size_ != other.size_) return false;
    std::vector<std::uint8_t> theirs(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kPiece)));
    return SamePieces([&](std::uint64_t at, std::size_t n) -> const std::uint8_t* {
        return ReadAt(other.fd_.get(), theirs.data(), n, at) == static_cast<std::int64_t>(n) ? theirs.data() : nullptr;
    });
}

// Goes through the file piece by piece: 2.5 MiB is compared as 1, 1 and 0.5 MiB. A failed or short
// read on either side counts as a difference, and an empty file gives true without calling other.
bool InputFile::SamePieces(const std::function<const std::uint8_t*(std::uint64_t at, std::size_t n)>& other) const {
    std::vector<std::uint8_t> mine(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kPiece)));
    for (std::uint64_t at = 0; at < size_; at += mine.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(mine.size(), size_ - at));
        if (ReadAt(fd_.get(), mine.data(), n, at) != static_cast<std::int64_t>(n)) return false;
        const std::uint8_t* theirs = other(at, n);
        if (theirs == nullptr || std::memcmp(mine.data(), theirs, n) != 0) return false;
    }
    return true;
}

}  // namespace ostravel
