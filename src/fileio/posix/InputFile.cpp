/*
 * Opens a regular file for reading and takes its size, identity, permissions, owner and time from
 * the open descriptor, so they describe the file that is read even if the path later leads to
 * another. Reads go through ReadAt with explicit offsets and so do not depend on a file position.
 * Both content comparisons run through SamePieces, where a failed or short read counts as a
 * difference.
 */
#include "fileio/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace ostravel {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Reads up to size bytes at offset; fewer only at the end of the file.
ssize_t ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // The end came early; callers see it from the smaller count.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

Status InputFile::Open(const std::string& path) {
    path_ = path;
    // Dropped first, so that a failed Open does not leave the previous file open under the new
    // path.
    fd_.Reset();
    if (path.empty()) return Status::Failure("no file name was given");
    // O_NONBLOCK so that a FIFO or device at the path cannot block the open;
    // anything but a regular file is refused right after.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), flags);
    // A path over the system's length limit is opened through its folder and last name instead.
    if (fd < 0 && errno == ENAMETOOLONG) {
        FileLocation where;
        if (Status located = LocateFile(path, where); !located)
            return Status::Failure("cannot open " + Quoted(path) + ": " + located.reason);
        fd = ::openat(where.folder.get(), where.name.c_str(), flags);
    }
    if (fd < 0) return Status::Failure("cannot open " + Quoted(path) + ": " + std::strerror(errno));
    // Closes fd on an early return; fd_ takes it over only when all fields are set.
    FileDescriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Status::Failure(Quoted(path) + " is not a file");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(st.st_size);
    identity_ = {};
    identity_.exists = true;
    identity_.device = st.st_dev;
    identity_.inode = st.st_ino;
    identity_.type = st.st_mode & S_IFMT;
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    modified_ = st.st_mtim.tv_sec;
    fd_ = std::move(file);
    return Status::Ok();
}

Status InputFile::ReadStart(std::vector<std::uint8_t>& out, std::uint64_t length) const {
    out.clear();
    // Limits the allocation to the size seen at Open, however much is asked for.
    if (length > size_) length = size_;
    out.resize(static_cast<std::size_t>(length));
    const ssize_t got = ReadAt(fd_.get(), out.data(), out.size(), 0);
    if (got < 0) {
        const int err = errno;
        out.clear();
        return Status::Failure("cannot read " + Quoted(path_) + ": " + std::strerror(err));
    }
    // Shorter than asked when the file shrank after Open.
    out.resize(static_cast<std::size_t>(got));
    return Status::Ok();
}

bool InputFile::Holds(const std::uint8_t* bytes, std::uint64_t size) const {
    // With size 0 on both sides the callback is not called, so bytes is not read.
    return size == size_ && SamePieces([bytes](std::uint64_t at, std::size_t) { return bytes + at; });
}

bool InputFile::SameContentAs(const InputFile& other) const {
    if (size_ != other.size_) return false;
    std::vector<std::uint8_t> theirs(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kPiece)));
    return SamePieces([&](std::uint64_t at, std::size_t n) -> const std::uint8_t* {
        return ReadAt(other.fd_.get(), theirs.data(), n, at) == static_cast<ssize_t>(n) ? theirs.data() : nullptr;
    });
}

bool InputFile::SamePieces(const std::function<const std::uint8_t*(std::uint64_t at, std::size_t n)>& other) const {
    std::vector<std::uint8_t> mine(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kPiece)));
    // A file of 2.5 MiB is compared in steps of 1, 1 and 0.5 MiB. For an empty file the buffer,
    // and so the step, is 0, but the loop is not entered and the result is true.
    for (std::uint64_t at = 0; at < size_; at += mine.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(mine.size(), size_ - at));
        if (ReadAt(fd_.get(), mine.data(), n, at) != static_cast<ssize_t>(n)) return false;
        const std::uint8_t* theirs = other(at, n);
        if (theirs == nullptr || std::memcmp(mine.data(), theirs, n) != 0) return false;
    }
    return true;
}

}  // namespace ostravel
