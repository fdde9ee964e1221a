// A track file the decoder accepts must survive a write and a read: the file
// written from it reads back to the same model, and writing that model again
// gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "trackio/TrackFile.h"

using namespace ostravel;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& reason = {}) {
    std::fprintf(stderr, "round trip failed: %s %s\n", what, reason.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TrackModel first;
    if (!DecodeTrackFile(first, std::span<const std::uint8_t>(data, size))) return 0;
    if (!CheckTrackModel(first)) Fail("a decoded model is not writable");
    const std::vector<std::uint8_t> written = EncodeTrackFile(first);
    if (written.size() != 8 + static_cast<std::size_t>(first.header.size)) Fail("header size disagrees with the bytes");

    TrackModel second;
    if (const Status read = DecodeTrackFile(second, written); !read) Fail("the written file does not read", read.reason);
    // The writer stores version 1.3 whatever was read.
    first.versionBytes = {1, 3, 0, 0};
    if (!SameTrackModel(first, second)) Fail("the model read back differs");
    if (EncodeTrackFile(second) != written) Fail("the second write differs");
    return 0;
}
