/*
 * Gives the chunk writers a block of memory to fill and steps in when it runs out. One sink then
 * grows its vector, the other hands the block to the file writer and reuses it. Finish must come
 * last in both, to trim the vector or write out the rest.
 */
#include "export3ds/detail/Chunk3DS.h"

#include <algorithm>

namespace ostravel {

namespace {
constexpr std::size_t kSinkBlock = std::size_t{1} << 18;
}

MemorySink::MemorySink(std::vector<std::uint8_t>& out, std::size_t expectedSize) : out_(out) {
    out_.clear();
    out_.resize(std::max<std::size_t>(expectedSize, 64));
    SetWindow(out_.data(), out_.data() + out_.size(), 0);
}

void MemorySink::Overflow(const std::uint8_t* data, std::size_t size) {
    const auto used = static_cast<std::size_t>(BytesPut());
    out_.resize(std::max(out_.size() * 2, used + size));
    std::memcpy(out_.data() + used, data, size);
    // The resize may have moved the vector, so the window is set anew.
    SetWindow(out_.data() + used + size, out_.data() + out_.size(), used + size);
}

void MemorySink::Finish() { out_.resize(static_cast<std::size_t>(BytesPut())); }

FileWriterSink::FileWriterSink(AtomicFileWriter& writer) : writer_(writer), buffer_(kSinkBlock) {
    SetWindow(buffer_.data(), buffer_.data() + buffer_.size(), 0);
}

void FileWriterSink::Drain() {
    const auto used = static_cast<std::size_t>(WindowPos() - WindowBegin());
    const std::uint64_t done = BytesPut();
    // After a failed write the rest is dropped but still counted, and Finish reports the first
    // error.
    if (result_ && used > 0) result_ = writer_.Write(buffer_.data(), used);
    SetWindow(buffer_.data(), buffer_.data() + buffer_.size(), done);
}

void FileWriterSink::Overflow(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        Drain();
        const std::size_t take = std::min(size, buffer_.size());
        Put(data, take);
        data += take;
        size -= take;
    }
}

Status FileWriterSink::Finish() {
    Drain();
    return result_;
}

}  // namespace ostravel
