#include "fileio/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostravel {

Status ReadWholeFile(std::vector<std::uint8_t>& out, const std::string& path, std::uint64_t maxBytes) {
    out.clear();
    // O_NONBLOCK so that a FIFO or device at the path cannot block the open;
    // anything but a regular file is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Status::Failure("cannot open \"" + path + "\": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::Failure("\"" + path + "\" is not a file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return Status::Failure("\"" + path + "\" is too large");
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            out.clear();
            return Status::Failure("cannot read \"" + path + "\": " + std::strerror(err));
        }
        if (n == 0) break;  // the file shrank while it was read
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return Status::Ok();
}

}  // namespace ostravel
