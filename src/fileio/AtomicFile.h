#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/Status.h"

namespace ostravel {

// Every file the program writes goes through AtomicFileWriter: the bytes go
// to a temporary file in the target's folder, which is flushed to disk and
// then renamed over the target. A failure at any point removes the temporary
// file and leaves whatever was at the target untouched. faults, when given,
// makes chosen steps fail (for tests).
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
    // Appends bytes (buffered). After a failure every later call fails too.
    Status Write(const void* data, std::size_t size);
    Status Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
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
    // Closes and removes the temporary file; the target stays as it was.
    void Abort();

    const std::string& targetPath() const { return target_; }

private:
    Status Fail(std::string why);
    Status FlushBuffer();
    Status WriteOut(const std::uint8_t* data, std::size_t size, std::int64_t at = -1);
    void StartWriteBack();
    bool Faulted(FilePoint point, int writeIndex) const;

    std::string target_;
    FileFaults* faults_;
    std::string tempPath_;
    int fd_ = -1;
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
