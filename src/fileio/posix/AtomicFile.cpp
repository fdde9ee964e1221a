/*
 * Builds the new content of a file in a temporary in the target's folder and gives it the target's
 * name only after fsync, so a failure before that leaves the target as it was. A caller opens with
 * Open or OpenForCopyOf, adds bytes, then calls Seal and Publish, or Commit for both. Small writes
 * gather in buffer_; the other writing calls flush it first, so bytes keep their order. A step
 * that fails goes through Fail, which discards the temporary and makes later calls refuse.
 */
#include "fileio/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fileio/FileCopy.h"
#include "fileio/InputFile.h"

namespace ostravel {

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// The most one low-level write takes, so that a large block goes out in
// pieces like the buffer does.
constexpr std::size_t kMaxWrite = kBufferSize;
// How much is written before the system is asked to start writing it back.
constexpr std::uint64_t kWriteBackBytes = std::uint64_t{8} << 20;

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath, FileFaults* faults)
    : target_(std::move(targetPath)), faults_(faults) {}

// A writer that goes away before Publish succeeded discards its temporary, so callers can simply
// return on an error.
AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) Abort();
}

bool AtomicFileWriter::Faulted(FilePoint point, int writeIndex) const {
    return faults_ != nullptr && faults_->Fails(point, writeIndex, target_);
}

// The caller has built the text, errno included, before Abort runs and its system calls can change
// errno. failed_ stays set, so the writer cannot be used again.
Status AtomicFileWriter::Fail(std::string why) {
    failed_ = true;
    Abort();
    return Status::Failure(std::move(why));
}

Status AtomicFileWriter::Open() { return OpenAt(FinalLink::Follow, nullptr); }

Status AtomicFileWriter::OpenForCopyOf(const InputFile& model) { return OpenAt(FinalLink::Keep, &model); }

Status AtomicFileWriter::OpenAt(FinalLink finalLink, const InputFile* model) {
    if (target_.empty()) return Fail("no file name was given");
    const std::string cannot = "cannot write \"" + target_ + "\": ";
    if (Status located = LocateFile(target_, where_, finalLink); !located) return Fail(cannot + located.reason);
    // What is at the target now. Only a regular file is replaced, and the
    // look does not open it, so nothing can block.
    struct stat existing {};
    const bool exists = ::fstatat(where_.folder.get(), where_.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // Only a followed target is checked for its kind; for a copy, whatever stands at the name is
    // left for Publish.
    if (exists && finalLink == FinalLink::Follow && !S_ISREG(existing.st_mode)) {
        const std::string kind = FileKindText(existing.st_mode);
        return Fail(cannot + "it is " + kind + (S_ISDIR(existing.st_mode) ? "" : ", not a file"));
    }
    // Create is not given the target's name, so one that is too long would otherwise show only at
    // Publish, after all the writing.
    if (where_.name.size() > LongestNameIn(where_)) {
        return Fail(cannot + "its name is " + std::to_string(where_.name.size()) +
                    " bytes long, more than the folder takes (" + std::to_string(LongestNameIn(where_)) + ")");
    }
    const std::string folder = FolderOfPath(target_);
    if (Faulted(FilePoint::Create, 0)) {
        return Fail("cannot create a file in \"" + folder + "\": " + ErrnoText(EACCES));
    }
    // A replaced file keeps its permission bits and owner (a copy takes its
    // model's); a new one gets the usual permissions, the umask's.
    const bool keeps = model != nullptr || (exists && S_ISREG(existing.st_mode));
    // With neither a model nor an existing file these three come from the zeroed struct; keeps is
    // false then and they go unused.
    const mode_t mode = model ? model->mode() : existing.st_mode & 07777;
    const uid_t owner = model ? model->owner() : existing.st_uid;
    const gid_t group = model ? model->group() : existing.st_gid;
    // This fault point does not fail the open; it only makes Create go without an unnamed
    // temporary.
    const bool unnamed = !Faulted(FilePoint::UnnamedTemporary, 0);
    // A file that will take over permissions starts as 0600, so no other user can open it before
    // fchmod sets the real bits.
    if (Status made = temp_.Create(where_.folder.get(), keeps ? 0600 : 0666, unnamed); !made) {
        return Fail("cannot create a file in \"" + folder + "\": " + made.reason);
    }
    // temp_ keeps the descriptor and closes it; fd_ is a plain copy, and -1 in it marks the writer
    // as not open.
    fd_ = temp_.fd();
    // The owner is set before the mode because a change of owner can clear the set-user-ID and
    // set-group-ID bits. When the full fchown is refused, the second one passes -1 to leave the
    // owner alone and tries the group only.
    if (keeps) {
        // Not allowed to everyone; then the file is the writing user's.
        if (::fchown(fd_, owner, group) != 0) ::fchown(fd_, static_cast<uid_t>(-1), group);
        ::fchmod(fd_, mode);
    }
    buffer_.reserve(kBufferSize);
    return Status::Ok();
}

// Hands bytes to the system in pieces of at most kMaxWrite: appended with
// write, or, with at >= 0, over bytes already written from offset at on with
// pwrite.
Status AtomicFileWriter::WriteOut(const std::uint8_t* data, std::size_t size, std::int64_t at) {
    while (size > 0) {
        // writeCalls_ runs on across appends, overwrites and copies, so a fault can be aimed at
        // the nth call. An injected append failure reads as a full disk, an overwrite failure as
        // an I/O error.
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
        // The system may take less than asked, so the loop goes on with the rest. A 2.5 MiB block
        // goes out as 1, 1 and 0.5 MiB when each call takes its whole piece.
        data += n;
        size -= static_cast<std::size_t>(n);
        // Only appends make the file longer. pwrite leaves the file offset alone, so the next
        // append still lands at the end.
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
    // Starting from 0, appends pass here without effect until written_ reaches 8 MiB; then bytes 0
    // to 8 MiB are handed over and the next count starts there.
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
    // The subtraction comes after the first test, so it cannot wrap, and no sum of offset and size
    // can overflow. With a Size() of 100, offset 90 allows at most 10 bytes.
    if (offset > Size() || bytes.size() > Size() - offset) {
        return Fail("cannot write \"" + target_ + "\": internal error, a change beyond the end of the file");
    }
    // The range may still lie in the buffer, and pwrite can change it only once it is in the file.
    Status r = FlushBuffer();
    if (!r) return r;
    return WriteOut(bytes.data(), bytes.size(), static_cast<std::int64_t>(offset));
}

Status AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // A full buffer is flushed at once below, so there is room for at least one byte here.
        // With 1,000,000 bytes held, a write of 100,000 puts in 48,576, flushes, and leaves 51,424
        // buffered.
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
    Status r = Seal();
    if (!r) return r;
    return Publish();
}

Status AtomicFileWriter::Seal() {
    if (failed_ || fd_ < 0 || sealed_) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    Status r = FlushBuffer();
    if (!r) return r;
    if (Faulted(FilePoint::Flush, 0)) {
        return Fail("cannot write \"" + target_ + "\" to disk: " + ErrnoText(EIO));
    }
    // This has to come before the rename; otherwise a crash could leave the target's name on
    // content that never reached the disk.
    if (::fsync(fd_) != 0) {
        const int err = errno;
        return Fail("cannot write \"" + target_ + "\" to disk: " + ErrnoText(err));
    }
    sealed_ = true;
    return Status::Ok();
}

Status AtomicFileWriter::Publish() {
    if (failed_ || !sealed_) return Status::Failure("cannot write \"" + target_ + "\": the file is not complete");
    if (Faulted(FilePoint::Rename, 0)) {
        return Fail("cannot replace \"" + target_ + "\": " + ErrnoText(EACCES));
    }
    if (Status published = temp_.Publish(where_.name); !published) {
        return Fail("cannot replace \"" + target_ + "\": " + published.reason);
    }
    // From here on the destructor must not abort, since the temporary has become the target.
    committed_ = true;
    fd_ = -1;
    temp_.Close();
    // Make the rename itself durable; a failure here cannot undo it.
    const int dir = ::openat(where_.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Status::Ok();
}

// Runs in Fail and again in the destructor of a failed writer, so each step here has to stand a
// second call.
void AtomicFileWriter::Abort() {
    fd_ = -1;
    temp_.Discard();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

Status AtomicFileWriter::CopyFrom(const InputFile& source) {
    if (failed_ || fd_ < 0 || sealed_) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    Status r = FlushBuffer();
    if (!r) return r;
    // After the flush the descriptor's offset shows whether anything was written before; a failed
    // lseek gives -1 and is refused too.
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    if (start != 0) return Fail("cannot write \"" + target_ + "\": a copy goes only into an empty file");
    r = CopyFileData(source.fd(), fd_, source.size(), [this] { return Faulted(FilePoint::Write, writeCalls_++); });
    if (!r) return Fail("cannot write \"" + target_ + "\": " + r.reason);
    // Seeking to the end gives the real length and also puts later appends behind the copy.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return Fail("cannot write \"" + target_ + "\": " + ErrnoText(errno));
    // Setting both makes StartWriteBack count only what is appended after the copy.
    written_ = writeBackAt_ = static_cast<std::uint64_t>(end);
    return Status::Ok();
}

Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, FileFaults* faults) {
    AtomicFileWriter writer(path, faults);
    Status r = writer.Open();
    if (!r) return r;
    r = writer.WriteDirect(bytes);
    if (!r) return r;
    return writer.Commit();
}

}  // namespace ostravel
