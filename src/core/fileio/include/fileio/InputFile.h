#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fileio/FileIdentity.h"
#include "fileio/Status.h"

namespace ostravel {

// A regular file opened for reading. Opening never blocks: a FIFO, a device
// or a folder at the path is refused, not opened for reading. A path too
// long for the system to take in one piece is opened through its folders.
class InputFile {
public:
    Status Open(const std::string& path);

    bool isOpen() const { return fd_.valid(); }
    const std::string& path() const { return path_; }
    int fd() const { return fd_.get(); }
    std::uint64_t size() const { return size_; }
    // Its identity, as IdentifyFile gives it (on Windows asked for when it
    // is first wanted, as its volume costs a look of its own there).
    const FileIdentity& identity() const;
    // The permission bits (on Windows 0444 for a read-only file, else 0666).
    std::uint32_t mode() const { return mode_; }
    std::uint32_t owner() const { return owner_; }
    std::uint32_t group() const { return group_; }
    std::int64_t modifiedSeconds() const { return modified_; }  // since the epoch

    // Reads the first length bytes into out (all of the file when it is
    // shorter, also when it has shrunk since it was opened).
    Status ReadStart(std::vector<std::uint8_t>& out, std::uint64_t length) const;

    // Whether the file holds exactly bytes, read in pieces (a file of another
    // size is not read at all).
    bool Holds(const std::uint8_t* bytes, std::uint64_t size) const;
    // Whether both files hold the same bytes.
    bool SameContentAs(const InputFile& other) const;

private:
    // Whether every stretch of the file equals the n bytes other(at, n) gives
    // for it (null: cannot be compared).
    bool SamePieces(const std::function<const std::uint8_t*(std::uint64_t at, std::size_t n)>& other) const;

    std::string path_;
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
    mutable FileIdentity identity_;
    mutable bool identified_ = false;
    std::uint32_t mode_ = 0;
    std::uint32_t owner_ = 0;
    std::uint32_t group_ = 0;
    std::int64_t modified_ = 0;
};

}  // namespace ostravel
