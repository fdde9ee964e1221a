/*
 * Opens regular files for reading and reads them at given offsets. Open takes size, identity,
 * permissions, owner and time from the open descriptor, not from the path, so they describe the
 * very file that is read later.
 */
#include "fileio/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileio/detail/PlatformFile.h"

namespace ostravel {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// pread may return less than asked, so it is repeated: for 100 bytes at offset 1000, a first read
// of 60 is followed by one of 40 at 1060. Reaching the end is no failure; the caller sees it by
// got being less than size.
Status platform::ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::Failure(std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return Status::Ok();
}

Status InputFile::Open(const std::string& path) {
    path_ = path;
    fd_.Reset();
    if (path.empty()) return Status::Failure("no file name was given");
    // O_NONBLOCK so that a FIFO or device at the path cannot block the open;
    // anything but a regular file is refused right after.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), flags);
    // LocateFile can walk a path too long for one call, after which only the last name is opened.
    if (fd < 0 && errno == ENAMETOOLONG) {
        FileLocation where;
        if (Status located = LocateFile(path, where); !located)
            return Status::Failure("cannot open " + Quoted(path) + ": " + located.reason);
        fd = ::openat(where.folder.get(), where.name.c_str(), flags);
    }
    if (fd < 0) return Status::Failure("cannot open " + Quoted(path) + ": " + std::strerror(errno));
    // From here on the descriptor has an owner, so the early return below closes it.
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
    // Handed over last, so a failed Open leaves no file open here.
    fd_ = std::move(file);
    return Status::Ok();
}

const FileIdentity& InputFile::identity() const { return identity_; }

}  // namespace ostravel
