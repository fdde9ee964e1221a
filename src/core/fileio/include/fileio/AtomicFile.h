#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/FileIdentity.h"
#include "fileio/Status.h"
#include "fileio/TemporaryFile.h"

namespace ostravel {

class InputFile;

// Every file the program writes goes through AtomicFileWriter: the bytes go
// to a temporary file in the target's folder, which is flushed to disk and
// then renamed over the target. A failure at any point removes the temporary
// file and leaves whatever was at the target untouched. faults, when given,
// makes chosen steps fail (for tests).
//
// Only a regular file is ever replaced: a target that is (or whose symbolic
// link leads to) a folder, a device, a FIFO or a socket is refused without
// being opened. A symbolic link is written through (a dangling one creates
// the file it names). The replaced file keeps its permission bits and, where
// the process may set them, its owner and group; a new file gets the usual
// permissions.
//
// The system is asked to start writing a large file to disk while it is
// still being written, every few megabytes, so that the final flush has
// little left to wait for. Every low-level write (the system's write or
// pwrite, at most 1 MiB each) counts as one FilePoint::Write.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string targetPath, FileFaults* faults = nullptr);
    ~AtomicFileWriter();  // abandons the write unless Commit succeeded
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file. Must be called first.
    Status Open();
    // Instead of Open, for a copy of model under the target's own name: a
    // symbolic link there is replaced, not followed, and the copy gets
    // model's permission bits and (where the process may) its owner.
    Status OpenForCopyOf(const InputFile& model);
    // Appends bytes (buffered). After a failure every later call fails too.
    Status Write(const void* data, std::size_t size);
    Status Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
    // Appends the whole of source, sparse where source is (see CopyFileData).
    Status CopyFrom(const InputFile& source);
    // Appends bytes straight from where they are, without copying them into
    // the buffer first (what is buffered goes out before them): for large
    // blocks the caller has already put together.
    Status WriteDirect(std::span<const std::uint8_t> bytes);
    // Overwrites bytes already appended, at offset from the start of the file
    // (what is buffered goes out first): for lengths known only at the end.
    Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Bytes appended so far.
    std::uint64_t Size() const { return written_ + buffer_.size(); }
    // Flushes, syncs and renames the temporary file over the target.
    Status Commit();
    // Commit in two steps, for a caller that has to move other files in
    // between: Seal flushes and syncs, Publish renames.
    Status Seal();
    Status Publish();
    // Closes and removes the temporary file; the target stays as it was.
    void Abort();

    const std::string& targetPath() const { return target_; }

private:
    // What Write gathers before handing it to the system in one piece.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    // The system's side of Open and OpenForCopyOf: looks at the target and
    // creates the temporary file.
    Status OpenAt(FinalLink finalLink, const InputFile* model);
    Status Fail(std::string why);
    Status FlushBuffer();
    Status WriteOut(const std::uint8_t* data, std::size_t size, std::int64_t at = -1);
    void StartWriteBack();
    bool Faulted(FilePoint point, int writeIndex) const;

    std::string target_;
    FileFaults* faults_;
    FileLocation where_;   // the target's folder and name
    TemporaryFile temp_;
    int fd_ = -1;          // temp_'s, while it is open for writing
    bool sealed_ = false;
    bool failed_ = false;
    bool committed_ = false;
    int writeCalls_ = 0;
    std::uint64_t written_ = 0;      // bytes handed to the system
    std::uint64_t writeBackAt_ = 0;  // where the write-back started last ends
    std::vector<std::uint8_t> buffer_;
};

// Writes bytes as the complete new content of path, atomically.
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           FileFaults* faults = nullptr);

}  // namespace ostravel
