/*
 * Reads the start of an open file and compares its content with bytes in memory or with another
 * file. Both comparisons check the sizes first and then go through SamePieces, which walks this
 * file piece by piece and asks a callback for the other side's bytes. A failed read on either side
 * counts as a difference, so false does not prove that the contents differ.
 */
#include "fileio/InputFile.h"

#include <algorithm>
#include <cstring>

#include "fileio/detail/PlatformFile.h"

// Reading and comparing an open file; opening it is the system's part, in
// posix/ and windows/.

namespace ostravel {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether all n bytes at offset could be read.
bool ReadAll(int fd, std::uint8_t* into, std::size_t n, std::uint64_t at) {
    std::size_t got = 0;
    return platform::ReadAt(fd, into, n, at, got) && got == n;
}

}  // namespace

Status InputFile::ReadStart(std::vector<std::uint8_t>& out, std::uint64_t length) const {
    out.clear();
    if (length > size_) length = size_;
    out.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    if (Status read = platform::ReadAt(fd_.get(), out.data(), out.size(), 0, got); !read) {
        out.clear();
        return Status::Failure("cannot read " + Quoted(path_) + ": " + read.reason);
    }
    // Fewer bytes than asked for is no failure; the vector shrinks to what was read.
    out.resize(got);
    return Status::Ok();
}

bool InputFile::Holds(const std::uint8_t* bytes, std::uint64_t size) const {
    return size == size_ && SamePieces([bytes](std::uint64_t at, std::size_t) { return bytes + at; });
}

bool InputFile::SameContentAs(const InputFile& other) const {
    if (size_ != other.size_) return false;
    // One buffer serves every piece, so the pointer returned below holds good only until the next
    // call.
    std::vector<std::uint8_t> theirs(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kPiece)));
    return SamePieces([&](std::uint64_t at, std::size_t n) -> const std::uint8_t* {
        return ReadAll(other.fd_.get(), theirs.data(), n, at) ? theirs.data() : nullptr;
    });
}

bool InputFile::SamePieces(const std::function<const std::uint8_t*(std::uint64_t at, std::size_t n)>& other) const {
    std::vector<std::uint8_t> mine(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kPiece)));
    for (std::uint64_t at = 0; at < size_; at += mine.size()) {
        // The last piece may be short: 2.5 MiB is compared as 1 MiB, 1 MiB and 512 KiB. An empty
        // file never enters the loop.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(mine.size(), size_ - at));
        if (!ReadAll(fd_.get(), mine.data(), n, at)) return false;
        const std::uint8_t* theirs = other(at, n);
        if (theirs == nullptr || std::memcmp(mine.data(), theirs, n) != 0) return false;
    }
    return true;
}

}  // namespace ostravel
