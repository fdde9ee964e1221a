#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fileio/Status.h"

namespace ostravel {

// Every file the program writes goes through AtomicFileWriter: the bytes go
// to a temporary file in the target's folder, which is flushed to disk and
// then renamed over the target. A failure at any point removes the temporary
// file and leaves whatever was at the target untouched.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string targetPath);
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

    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
    bool failed_ = false;
    bool committed_ = false;
    int writeCalls_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Writes bytes as the complete new content of path, atomically.
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Points at which tests can make the file layer fail.
enum class FilePoint { Create, Write, Flush, Rename };

// Test hook: when set, called before each step; returning true makes that step
// fail as the system call would (writeIndex counts the low-level writes of one
// AtomicFileWriter from 0; it is 0 for the other points). Process-wide.
using FileFaultHook = std::function<bool(FilePoint point, int writeIndex, const std::string& target)>;
void SetFileFaultHook(FileFaultHook hook);

// Installs a hook for the lifetime of the object (for tests).
class ScopedFileFault {
public:
    explicit ScopedFileFault(FileFaultHook hook) { SetFileFaultHook(std::move(hook)); }
    ~ScopedFileFault() { SetFileFaultHook(nullptr); }
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

}  // namespace ostravel
