#include "fileio/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileio/InputFile.h"
#include "fileio/detail/PlatformFile.h"

namespace ostravel {

namespace platform {

std::string FaultText(FaultError error) {
    switch (error) {
        case FaultError::Denied: return std::strerror(EACCES);
        case FaultError::NoRoom: return std::strerror(ENOSPC);
        case FaultError::DeviceError: break;
    }
    return std::strerror(EIO);
}

// Appends with write, or writes over bytes already written with pwrite. An
// interrupted call writes nothing and is not an error: the caller tries
// again.
Status WriteSome(int fd, const std::uint8_t* data, std::size_t size, std::int64_t at, std::uint64_t /*end*/,
                 std::size_t& done) {
    done = 0;
    const ssize_t n = at < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, static_cast<off_t>(at));
    if (n < 0) {
        const int err = errno;
        if (err == EINTR) return Status::Ok();
        return Status::Failure(std::strerror(err));
    }
    done = static_cast<std::size_t>(n);
    return Status::Ok();
}

void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t length) {
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

Status SyncFile(int fd) {
    if (::fsync(fd) != 0) return Status::Failure(std::strerror(errno));
    return Status::Ok();
}

// A rename is durable once its folder is synced.
void SyncFolder(const FileLocation& where) {
    const int dir = ::openat(where.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Also puts the file's offset there, where the next appended write goes.
Status FileEnd(int fd, std::uint64_t& end) {
    const off_t at = ::lseek(fd, 0, SEEK_END);
    if (at < 0) return Status::Failure(std::strerror(errno));
    end = static_cast<std::uint64_t>(at);
    return Status::Ok();
}

}  // namespace platform

Status AtomicFileWriter::OpenAt(FinalLink finalLink, const InputFile* model) {
    if (target_.empty()) return Fail("no file name was given");
    const std::string cannot = "cannot write \"" + target_ + "\": ";
    if (Status located = LocateFile(target_, where_, finalLink); !located) return Fail(cannot + located.reason);
    // What is at the target now. Only a regular file is replaced, and the
    // look does not open it, so nothing can block.
    struct stat existing {};
    const bool exists = ::fstatat(where_.folder.get(), where_.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && finalLink == FinalLink::Follow && !S_ISREG(existing.st_mode)) {
        const std::string kind = FileKindText(existing.st_mode);
        return Fail(cannot + "it is " + kind + (S_ISDIR(existing.st_mode) ? "" : ", not a file"));
    }
    if (where_.name.size() > LongestNameIn(where_)) {
        return Fail(cannot + "its name is " + std::to_string(where_.name.size()) +
                    " bytes long, more than the folder takes (" + std::to_string(LongestNameIn(where_)) + ")");
    }
    const std::string folder = FolderOfPath(target_);
    if (Faulted(FilePoint::Create, 0)) {
        return Fail("cannot create a file in \"" + folder + "\": " + platform::FaultText(platform::FaultError::Denied));
    }
    // A replaced file keeps its permission bits and owner (a copy takes its
    // model's); a new one gets the usual permissions, the umask's.
    const bool keeps = model != nullptr || (exists && S_ISREG(existing.st_mode));
    const mode_t mode = model ? model->mode() : existing.st_mode & 07777;
    const uid_t owner = model ? model->owner() : existing.st_uid;
    const gid_t group = model ? model->group() : existing.st_gid;
    const bool unnamed = !Faulted(FilePoint::UnnamedTemporary, 0);
    if (Status made = temp_.Create(where_.folder.get(), keeps ? 0600 : 0666, unnamed); !made) {
        return Fail("cannot create a file in \"" + folder + "\": " + made.reason);
    }
    fd_ = temp_.fd();
    if (keeps) {
        // Not allowed to everyone; then the file keeps at least the group,
        // or else it is the writing user's.
        if (::fchown(fd_, owner, group) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), group) != 0) {
        }
        ::fchmod(fd_, mode);
    }
    buffer_.reserve(kBufferSize);
    return Status::Ok();
}

}  // namespace ostravel
