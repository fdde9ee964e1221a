/*
 * Copies one open file into another stretch by stretch: NextData finds the next run of data,
 * copy_file_range moves it, and PlainCopy takes over from the byte reached once the system
 * refuses. Both ways of copying pass explicit offsets, so the seeks NextData makes on the source
 * do not disturb them. Holes are skipped, not written as zeros, so whatever the target already
 * holds there stays; the final ftruncate sets its length.
 */
#include "fileio/FileCopy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ostravel {

namespace {

constexpr std::uint64_t kMaxStep = std::uint64_t{1} << 30;
// Upper bound of PlainCopy's buffer; a shorter stretch gets a buffer of just its own length.
constexpr std::size_t kPlainPiece = std::size_t{1} << 20;

Status Errno(int err) { return Status::Failure(std::strerror(err)); }

// What copy_file_range answers where it cannot copy between these files.
bool CannotCopyHere(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF || err == ETXTBSY;
}

// The data stretch at or after offset: [start, end) within size, or start ==
// size when no data is left. Without SEEK_DATA the whole rest is data.
void NextData(int fd, std::uint64_t offset, std::uint64_t size, std::uint64_t& start, std::uint64_t& end) {
    const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO means no data from offset on; any other error counts the rest as data, which costs
        // the holes but loses no bytes.
        start = errno == ENXIO ? size : offset;
        end = size;
        return;
    }
    start = std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size);
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    // The end of a file counts as a hole, so the last stretch ends there at the latest.
    end = hole < 0 ? size : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
}

Status PlainCopy(int from, int to, std::uint64_t at, std::uint64_t end, const std::function<bool()>& writeFails) {
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kPlainPiece)));
    while (at < end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), end - at));
        const ssize_t got = ::pread(from, piece.data(), want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Errno(errno);
        if (got == 0) return Status::Ok();  // the source shrank
        std::size_t done = 0;
        // pwrite may take less than it was given: if 300000 of 1048576 bytes go out, the next turn
        // writes the other 748576 at at + 300000.
        while (done < static_cast<std::size_t>(got)) {
            if (writeFails && writeFails()) return Errno(ENOSPC);
            const ssize_t n = ::pwrite(to, piece.data() + done, static_cast<std::size_t>(got) - done,
                                       static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Errno(errno);
            done += static_cast<std::size_t>(n);
        }
        at += static_cast<std::uint64_t>(got);
    }
    return Status::Ok();
}

}  // namespace

Status CopyFileData(int from, int to, std::uint64_t size, const std::function<bool()>& writeFails) {
    bool systemCopies = true;
    std::uint64_t at = 0;
    while (at < size) {
        std::uint64_t start = 0, end = 0;
        NextData(from, at, size, start, end);
        if (start >= size) break;
        at = start;
        while (at < end && systemCopies) {
            if (writeFails && writeFails()) return Errno(ENOSPC);
            loff_t in = static_cast<loff_t>(at), out = static_cast<loff_t>(at);
            const ssize_t n =
                ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(std::min(end - at, kMaxStep)), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && CannotCopyHere(errno)) {
                // Stays false for the later stretches too, so the refused call is not tried again
                // for each one.
                systemCopies = false;
                break;
            }
            if (n < 0) return Errno(errno);
            if (n == 0) {  // the source shrank
                end = at;
                size = std::min(size, at);
                break;
            }
            at += static_cast<std::uint64_t>(n);
        }
        if (at < end) {
            if (Status copied = PlainCopy(from, to, at, end, writeFails); !copied) return copied;
            at = end;
        }
    }
    // Also supplies a hole at the end: with size 10 MiB and data only in the first 1 MiB, this
    // extends the target by 9 MiB without writing.
    if (::ftruncate(to, static_cast<off_t>(size)) != 0) return Errno(errno);
    return Status::Ok();
}

}  // namespace ostravel
