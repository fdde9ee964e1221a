/*
 * Writes a file so that its old content stays in place until the new one is complete. Bytes
 * collect in a buffer, go to a temporary file beside the target, and take the target's name by a
 * rename once they are synced to disk. Open comes first, then appends and overwrites, then Commit.
 * A failing step marks the writer as failed and removes the temporary file, so callers may simply
 * return the error; a writer dropped without Commit cleans up the same way.
 */
#include "fileio/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ostravel {

namespace {

// Gives "." for a bare name and "/" for a file in the root, so that the result can be opened as a
// folder in Commit; "/a/b" gives "/a".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ErrnoText(int err) { return std::strerror(err); }

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// The most one low-level write takes, so that a large block goes out in
// pieces like the buffer does.
constexpr std::size_t kMaxWrite = kBufferSize;
// How much is written before the system is asked to start writing it back.
constexpr std::uint64_t kWriteBackBytes = std::uint64_t{8} << 20;

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath, FileFaults* faults)
    : target_(std::move(targetPath)), faults_(faults) {
    // A symbolic link is written through: the file it points to is replaced,
    // in that file's folder, and the link stays a link.
    struct stat st {};
    if (!target_.empty() && ::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(target_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) Abort();
}

bool AtomicFileWriter::Faulted(FilePoint point, int writeIndex) const {
    return faults_ != nullptr && faults_->Fails(point, writeIndex, target_);
}

// The message is built by the caller before Abort runs, and failed_ makes later writes and Commit
// return an error at once.
Status AtomicFileWriter::Fail(std::string why) {
    failed_ = true;
    Abort();
    return Status::Failure(std::move(why));
}

Status AtomicFileWriter::Open() {
    if (target_.empty()) return Fail("no file name was given");
    struct stat existing {};
    // Checked now because renaming over a folder would fail only in Commit, after all the bytes
    // had been written.
    if (::stat(target_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return Fail("cannot write \"" + target_ + "\": it is a folder");
    }
    const std::size_t slash = target_.find_last_of('/');
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // A name in the target's own folder keeps the rename within one file system. mkostemp replaces
    // the six X in place, so /a/b.3ds may give /a/.b.3ds.tmp-k3Zq9T.
    std::string pattern = FolderOf(target_) + "/." + name + ".tmp-XXXXXX";
    if (Faulted(FilePoint::Create, 0)) {
        return Fail("cannot create a file in \"" + FolderOf(target_) + "\": " + ErrnoText(EACCES));
    }
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return Fail("cannot create a file in \"" + FolderOf(target_) + "\": " + ErrnoText(err));
    }
    fd_ = fd;
    // Set only once the file exists, so Abort cannot unlink a name this writer did not create.
    tempPath_ = pattern;
    // New files get the usual permissions; a replaced file keeps its own.
    mode_t mode;
    if (::stat(target_.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back straight away. With a mask of
        // 022 the mode becomes 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    buffer_.reserve(kBufferSize);
    return Status::Ok();
}

// Hands bytes to the system in pieces of at most kMaxWrite: appended with
// write, or, with at >= 0, over bytes already written from offset at on with
// pwrite.
Status AtomicFileWriter::WriteOut(const std::uint8_t* data, std::size_t size, std::int64_t at) {
    while (size > 0) {
        if (Faulted(FilePoint::Write, writeCalls_++)) {
            return Fail("cannot write \"" + target_ + "\": " + ErrnoText(at < 0 ? ENOSPC : EIO));
        }
        const std::size_t piece = size < kMaxWrite ? size : kMaxWrite;
        const ssize_t n = at < 0 ? ::write(fd_, data, piece) : ::pwrite(fd_, data, piece, static_cast<off_t>(at));
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            return Fail("cannot write \"" + target_ + "\": " + ErrnoText(err));
        }
        // The system may take fewer bytes than asked; the loop goes on with the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
        // pwrite does not move the file position, so later appends still land at the end and
        // written_ stays as it is.
        if (at < 0) {
            written_ += static_cast<std::uint64_t>(n);
        } else {
            at += n;
        }
    }
    if (at < 0) StartWriteBack();
    return Status::Ok();
}

// Asks the system to start writing what has piled up since the last time,
// without waiting for it. Only a hint: the final fsync reports any error.
void AtomicFileWriter::StartWriteBack() {
    // With appends of 1 MiB the first hint goes out after the eighth and covers the bytes from 0
    // to 8 MiB.
    if (written_ - writeBackAt_ < kWriteBackBytes) return;
    ::sync_file_range(fd_, static_cast<off_t>(writeBackAt_), static_cast<off_t>(written_ - writeBackAt_),
                      SYNC_FILE_RANGE_WRITE);
    writeBackAt_ = written_;
}

Status AtomicFileWriter::FlushBuffer() {
    Status r = WriteOut(buffer_.data(), buffer_.size());
    if (r) buffer_.clear();
    return r;
}

Status AtomicFileWriter::WriteDirect(std::span<const std::uint8_t> bytes) {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    Status r = FlushBuffer();
    if (!r) return r;
    return WriteOut(bytes.data(), bytes.size());
}

Status AtomicFileWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    // Compared in two steps so that offset plus size cannot overflow. With 100 bytes appended, 10
    // bytes at offset 90 pass and 11 do not.
    if (offset > Size() || bytes.size() > Size() - offset) {
        return Fail("cannot write \"" + target_ + "\": internal error, a change beyond the end of the file");
    }
    Status r = FlushBuffer();
    if (!r) return r;
    return WriteOut(bytes.data(), bytes.size(), static_cast<std::int64_t>(offset));
}

Status AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t room = kBufferSize - buffer_.size();
        const std::size_t take = size < room ? size : room;
        buffer_.insert(buffer_.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (buffer_.size() == kBufferSize) {
            Status r = FlushBuffer();
            if (!r) return r;
        }
    }
    return Status::Ok();
}

Status AtomicFileWriter::Commit() {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    Status r = FlushBuffer();
    if (!r) return r;
    if (Faulted(FilePoint::Flush, 0)) {
        return Fail("cannot write \"" + target_ + "\" to disk: " + ErrnoText(EIO));
    }
    // Synced before the rename, so that after a crash the target's name does not stand for content
    // that had not reached the disk.
    if (::fsync(fd_) != 0) {
        const int err = errno;
        return Fail("cannot write \"" + target_ + "\" to disk: " + ErrnoText(err));
    }
    const int fd = fd_;
    // Cleared before close, so that Abort does not close the same descriptor again if close
    // reports an error.
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        return Fail("cannot write \"" + target_ + "\": " + ErrnoText(err));
    }
    if (Faulted(FilePoint::Rename, 0)) {
        return Fail("cannot replace \"" + target_ + "\": " + ErrnoText(EACCES));
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        return Fail("cannot replace \"" + target_ + "\": " + ErrnoText(err));
    }
    committed_ = true;
    tempPath_.clear();
    // Make the rename itself durable; a failure here cannot undo it.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Status::Ok();
}

// May be called repeatedly: what is already closed or removed is skipped. Shrinking gives back the
// memory of the 1 MiB buffer.
void AtomicFileWriter::Abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    buffer_.clear();
    buffer_.shrink_to_fit();
}

// The early returns need no cleanup, because the writer's destructor removes the temporary file.
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, FileFaults* faults) {
    AtomicFileWriter writer(path, faults);
    Status r = writer.Open();
    if (!r) return r;
    r = writer.WriteDirect(bytes);
    if (!r) return r;
    return writer.Commit();
}

}  // namespace ostravel
