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
    // Flushes, syncs and renames the temporary file over the target.
    Status Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Abort();

    const std::string& targetPath() const { return target_; }

private:
    Status Fail(std::string why);
    Status FlushBuffer();
    bool Faulted(FilePoint point, int writeIndex) const;

    std::string target_;
    FileFaults* faults_;
    std::string tempPath_;
    int fd_ = -1;
    bool failed_ = false;
    bool committed_ = false;
    int writeCalls_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Writes bytes as the complete new content of path, atomically.
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           FileFaults* faults = nullptr);

}  // namespace ostravel
