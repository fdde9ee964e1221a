#include "fileio/AtomicFile.h"

#include <utility>

#include "fileio/FileCopy.h"
#include "fileio/InputFile.h"
#include "fileio/detail/PlatformFile.h"

// The writer's steps and their order, the failures it latches and what they
// say; the system calls below them are in posix/ and windows/.

namespace ostravel {

using platform::FaultError;
using platform::FaultText;

namespace {

// The most one low-level write takes, so that a large block goes out in
// pieces like the buffer does.
constexpr std::size_t kMaxWrite = std::size_t{1} << 20;
// How much is written before the system is asked to start writing it back.
constexpr std::uint64_t kWriteBackBytes = std::uint64_t{8} << 20;

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath, FileFaults* faults)
    : target_(std::move(targetPath)), faults_(faults) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) Abort();
}

bool AtomicFileWriter::Faulted(FilePoint point, int writeIndex) const {
    return faults_ != nullptr && faults_->Fails(point, writeIndex, target_);
}

Status AtomicFileWriter::Fail(std::string why) {
    failed_ = true;
    Abort();
    return Status::Failure(std::move(why));
}

Status AtomicFileWriter::Open() { return OpenAt(FinalLink::Follow, nullptr); }

Status AtomicFileWriter::OpenForCopyOf(const InputFile& model) { return OpenAt(FinalLink::Keep, &model); }

// Hands bytes to the system in pieces of at most kMaxWrite: appended, or,
// with at >= 0, over bytes already written from offset at on. Every try at
// a piece is one FilePoint::Write, an interrupted one too.
Status AtomicFileWriter::WriteOut(const std::uint8_t* data, std::size_t size, std::int64_t at) {
    while (size > 0) {
        if (Faulted(FilePoint::Write, writeCalls_++)) {
            return Fail("cannot write \"" + target_ + "\": " +
                        FaultText(at < 0 ? FaultError::NoRoom : FaultError::DeviceError));
        }
        const std::size_t piece = size < kMaxWrite ? size : kMaxWrite;
        std::size_t n = 0;
        if (Status wrote = platform::WriteSome(fd_, data, piece, at, written_, n); !wrote) {
            return Fail("cannot write \"" + target_ + "\": " + wrote.reason);
        }
        data += n;
        size -= n;
        if (at < 0) {
            written_ += n;
        } else {
            at += static_cast<std::int64_t>(n);
        }
    }
    if (at < 0) StartWriteBack();
    return Status::Ok();
}

// Asks the system to start writing what has piled up since the last time,
// without waiting for it. Only a hint: the final flush reports any error.
void AtomicFileWriter::StartWriteBack() {
    if (written_ - writeBackAt_ < kWriteBackBytes) return;
    platform::StartWriteBack(fd_, writeBackAt_, written_ - writeBackAt_);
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
    Status r = Seal();
    if (!r) return r;
    return Publish();
}

Status AtomicFileWriter::Seal() {
    if (failed_ || fd_ < 0 || sealed_) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    Status r = FlushBuffer();
    if (!r) return r;
    if (Faulted(FilePoint::Flush, 0)) {
        return Fail("cannot write \"" + target_ + "\" to disk: " + FaultText(FaultError::DeviceError));
    }
    if (Status synced = platform::SyncFile(fd_); !synced) {
        return Fail("cannot write \"" + target_ + "\" to disk: " + synced.reason);
    }
    sealed_ = true;
    return Status::Ok();
}

Status AtomicFileWriter::Publish() {
    if (failed_ || !sealed_) return Status::Failure("cannot write \"" + target_ + "\": the file is not complete");
    if (Faulted(FilePoint::Rename, 0)) {
        return Fail("cannot replace \"" + target_ + "\": " + FaultText(FaultError::Denied));
    }
    if (Status published = temp_.Publish(where_.name); !published) {
        return Fail("cannot replace \"" + target_ + "\": " + published.reason);
    }
    committed_ = true;
    fd_ = -1;
    temp_.Close();
    platform::SyncFolder(where_);
    return Status::Ok();
}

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
    if (written_ != 0) return Fail("cannot write \"" + target_ + "\": a copy goes only into an empty file");
    r = CopyFileData(source.fd(), fd_, source.size(), [this] { return Faulted(FilePoint::Write, writeCalls_++); });
    if (!r) return Fail("cannot write \"" + target_ + "\": " + r.reason);
    std::uint64_t end = 0;
    if (Status measured = platform::FileEnd(fd_, end); !measured) {
        return Fail("cannot write \"" + target_ + "\": " + measured.reason);
    }
    written_ = writeBackAt_ = end;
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
