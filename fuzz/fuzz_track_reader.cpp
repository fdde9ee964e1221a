// Feeds arbitrary bytes to the track file decoder: it must never crash, read
// outside the input, hang or allocate far beyond the input's size, and a
// refused file must always say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "trackio/TrackFile.h"

using namespace ostravel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TrackModel model;
    const Status decoded = DecodeTrackFile(model, std::span<const std::uint8_t>(data, size));
    if (!decoded && decoded.reason.empty()) std::abort();
    return 0;
}
