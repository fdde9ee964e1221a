/*
 * Builds the new content of a file in a temporary in the target's folder, flushes it to disk and
 * only then gives it the target's name. Opening comes first, then the writing calls, then Seal and
 * Publish, or Commit for both. Appends are placed at written_ and not at a position kept by the
 * system, so written_ has to match the end of the file after each write or copy. A step that fails
 * goes through Fail, which discards the temporary and leaves the writer unusable.
 */
#include "fileio/AtomicFile.h"

#include <utility>

#include "fileio/FileCopy.h"
#include "fileio/InputFile.h"
#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// The most one low-level write takes, so that a large block goes out in
// pieces like the buffer does.
constexpr std::size_t kMaxWrite = kBufferSize;

// The attributes a replaced file (or a copy) takes over from the file it
// stands for. Read-only is not among them: a read-only file could then no
// longer be replaced or dropped by the next build.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Best effort: when the query or the change fails, the file keeps the attributes it was created
// with and the write goes on.
void TakeAttributes(HANDLE file, DWORD attributes) {
    attributes &= kKeptAttributes;
    if (attributes == 0) return;
    // The structure also carries the file's times, so the present ones are read first and go back
    // along with the new attributes.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return;
    basic.FileAttributes = attributes;
    ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath, FileFaults* faults)
    : target_(std::move(targetPath)), faults_(faults) {}

// Covers callers that return early: without a successful Publish the temporary is discarded here.
AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) Abort();
}

bool AtomicFileWriter::Faulted(FilePoint point, int writeIndex) const {
    return faults_ != nullptr && faults_->Fails(point, writeIndex, target_);
}

// The message, with its system error text, is complete before Abort runs, so the cleanup cannot
// change which error is reported.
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
    // look does not open it for reading or writing, so nothing can block.
    FileIdentity existing;
    if (Status looked = IdentifyAt(where_, existing); !looked) return Fail(cannot + looked.reason);
    // A copy skips this check and the read-only one below; what stands at its name is left for
    // Publish.
    if (existing.exists && finalLink == FinalLink::Follow && !existing.IsRegular()) {
        const std::string kind = FileKindText(existing.type);
        return Fail(cannot + "it is " + kind + (existing.type == kFolder ? "" : ", not a file"));
    }
    // A read-only file is the user's word that it stays as it is.
    if (existing.IsRegular() && finalLink == FinalLink::Follow) {
        const DWORD there = ::GetFileAttributesW(PathOf(where_).c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a failed query would
        // pass for read-only.
        if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_READONLY) != 0)
            return Fail(cannot + "it is read-only");
    }
    // Tested before anything is written, because Create does not see the target's name and the
    // rename would be the first step to fail.
    if (where_.name.size() > LongestNameIn(where_)) {
        return Fail(cannot + "its name is " + std::to_string(where_.name.size()) +
                    " bytes long, more than the folder takes (" + std::to_string(LongestNameIn(where_)) + ")");
    }
    const std::string folder = FolderOfPath(target_);
    if (Faulted(FilePoint::Create, 0)) {
        return Fail("cannot create a file in \"" + folder + "\": " + ErrorText(ERROR_ACCESS_DENIED));
    }
    // Stays 0 for a new file or when a query below fails, and TakeAttributes then changes nothing.
    DWORD attributes = 0;
    if (model != nullptr) {
        BY_HANDLE_FILE_INFORMATION info{};
        // Asked through the model's open handle, so the answer belongs to the file being copied
        // even if its path leads elsewhere by now.
        if (::GetFileInformationByHandle(AsHandle(model->fd()), &info)) attributes = info.dwFileAttributes;
    } else if (existing.IsRegular()) {
        const DWORD there = ::GetFileAttributesW(PathOf(where_).c_str());
        if (there != INVALID_FILE_ATTRIBUTES) attributes = there;
    }
    // The false means that no unnamed temporary is asked for here.
    if (Status made = temp_.Create(where_.folder.get(), 0666, false); !made) {
        return Fail("cannot create a file in \"" + folder + "\": " + made.reason);
    }
    // The descriptor still belongs to temp_; fd_ only borrows it and is set to -1 when the writer
    // is done or has failed.
    fd_ = temp_.fd();
    TakeAttributes(AsHandle(fd_), attributes);
    buffer_.reserve(kBufferSize);
    return Status::Ok();
}

// Hands bytes to the system in pieces of at most kMaxWrite: appended, or,
// with at >= 0, over bytes already written from offset at on.
Status AtomicFileWriter::WriteOut(const std::uint8_t* data, std::size_t size, std::int64_t at) {
    while (size > 0) {
        // The count goes up for each piece of an append, overwrite or copy, so a fault can pick
        // the nth one. An injected append failure reads as a full disk, an overwrite failure as a
        // write fault.
        if (Faulted(FilePoint::Write, writeCalls_++)) {
            return Fail("cannot write \"" + target_ + "\": " + ErrorText(at < 0 ? ERROR_DISK_FULL : ERROR_WRITE_FAULT));
        }
        const std::size_t piece = size < kMaxWrite ? size : kMaxWrite;
        // Each write names its own offset, so an overwrite leaves no moved position behind that
        // the next append would have to restore.
        const std::uint64_t offset = at < 0 ? written_ : static_cast<std::uint64_t>(at);
        // OVERLAPPED takes the offset as two 32-bit halves: 5 GiB, 0x140000000, becomes OffsetHigh
        // 1 and Offset 0x40000000.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(offset);
        where.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD n = 0;
        // A piece is at most 1 MiB, so the cast to DWORD loses nothing.
        if (!::WriteFile(AsHandle(fd_), data, static_cast<DWORD>(piece), &n, &where)) {
            return Fail("cannot write \"" + target_ + "\": " + ErrorText(::GetLastError()));
        }
        data += n;
        size -= n;
        // An overwrite stays within bytes already there, as WriteAt has checked, so only an append
        // moves the end.
        if (at < 0) {
            written_ += n;
        } else {
            at += n;
        }
    }
    return Status::Ok();
}

// Windows starts writing back on its own; nothing to ask for.
void AtomicFileWriter::StartWriteBack() {}

Status AtomicFileWriter::FlushBuffer() {
    Status r = WriteOut(buffer_.data(), buffer_.size());
    // Emptied only when all of it went out; after a failure Abort has already emptied it.
    if (r) buffer_.clear();
    return r;
}

Status AtomicFileWriter::WriteDirect(std::span<const std::uint8_t> bytes) {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    // Bytes still in the buffer come before these in the file, so they have to go out first.
    Status r = FlushBuffer();
    if (!r) return r;
    return WriteOut(bytes.data(), bytes.size());
}

Status AtomicFileWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    // Comparing with the remaining length avoids a sum that could overflow: with a Size() of 100,
    // offset 90 and 11 bytes are refused because only 10 remain.
    if (offset > Size() || bytes.size() > Size() - offset) {
        return Fail("cannot write \"" + target_ + "\": internal error, a change beyond the end of the file");
    }
    // Puts the whole range into the file, since part of it may so far exist only in the buffer.
    Status r = FlushBuffer();
    if (!r) return r;
    return WriteOut(bytes.data(), bytes.size(), static_cast<std::int64_t>(offset));
}

Status AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (failed_ || fd_ < 0) return Status::Failure("cannot write \"" + target_ + "\": the file is not open");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // Never 0, because a buffer that fills up is flushed before the loop goes on. With
        // 1,048,000 bytes held, a write of 1,000 puts in 576, flushes, and leaves 424 buffered.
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
        return Fail("cannot write \"" + target_ + "\" to disk: " + ErrorText(ERROR_WRITE_FAULT));
    }
    // Must succeed before the rename, or the target's name could end up on data that a crash then
    // loses.
    if (!::FlushFileBuffers(AsHandle(fd_))) {
        return Fail("cannot write \"" + target_ + "\" to disk: " + ErrorText(::GetLastError()));
    }
    // Publish requires this flag, while a second Seal or a later CopyFrom is refused because of
    // it.
    sealed_ = true;
    return Status::Ok();
}

// The rename is made durable by MOVEFILE_WRITE_THROUGH.
Status AtomicFileWriter::Publish() {
    if (failed_ || !sealed_) return Status::Failure("cannot write \"" + target_ + "\": the file is not complete");
    if (Faulted(FilePoint::Rename, 0)) {
        return Fail("cannot replace \"" + target_ + "\": " + ErrorText(ERROR_ACCESS_DENIED));
    }
    if (Status published = temp_.Publish(where_.name); !published) {
        return Fail("cannot replace \"" + target_ + "\": " + published.reason);
    }
    // Set only after the rename succeeded; it keeps the destructor from discarding what is now the
    // target.
    committed_ = true;
    fd_ = -1;
    temp_.Close();
    return Status::Ok();
}

// A failed writer comes through here twice, from Fail and from the destructor, so the steps must
// bear repeating.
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
    // The flush above has moved buffered bytes into written_, so earlier Write calls are caught
    // here as well.
    if (written_ != 0) return Fail("cannot write \"" + target_ + "\": a copy goes only into an empty file");
    r = CopyFileData(source.fd(), fd_, source.size(), [this] { return Faulted(FilePoint::Write, writeCalls_++); });
    if (!r) return Fail("cannot write \"" + target_ + "\": " + r.reason);
    LARGE_INTEGER end{};
    if (!::GetFileSizeEx(AsHandle(fd_), &end)) return Fail("cannot write \"" + target_ + "\": " + ErrorText(::GetLastError()));
    // CopyFileData does not go through WriteOut, so written_ is still 0; without this the next
    // append would overwrite the start of the copy.
    written_ = writeBackAt_ = static_cast<std::uint64_t>(end.QuadPart);
    return Status::Ok();
}

Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, FileFaults* faults) {
    AtomicFileWriter writer(path, faults);
    Status r = writer.Open();
    // Returning here or below destroys the writer, which discards the unfinished temporary.
    if (!r) return r;
    r = writer.WriteDirect(bytes);
    if (!r) return r;
    return writer.Commit();
}

}  // namespace ostravel
