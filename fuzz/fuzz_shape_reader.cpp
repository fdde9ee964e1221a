// Feeds arbitrary bytes to the tunnel-shape decoder. A file it accepts must
// encode back to its own records bit for bit, and the editing operations must
// keep working on whatever ring came out of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"

using namespace ostravel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    TunnelShape shape;
    AppendNode(shape, {1, 2, 3});
    if (const Status decoded = DecodeShapeFile(shape, bytes); !decoded) {
        // A refused file leaves the output alone and always says why.
        if (shape.nodeRing.size() != 1 || decoded.reason.empty()) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> image;
    if (!EncodeShapeFile(image, shape)) std::abort();
    const std::size_t records = image.size() - 8;
    if (image.size() != 8 + 24 * shape.nodeRing.size() || records > size - 8 ||
        std::memcmp(image.data(), "KVTS", 4) != 0 || std::memcmp(image.data() + 8, data + 8, records) != 0) {
        std::abort();
    }
    TunnelShape again;
    std::vector<std::uint8_t> second;
    if (!DecodeShapeFile(again, image) || !EncodeShapeFile(second, again) || second != image) std::abort();

    // Drive a few edits at a node picked by the last byte (-1 and one past the end included).
    const std::int32_t n = static_cast<std::int32_t>(shape.nodeRing.size());
    const std::int32_t pick = size > 8 ? static_cast<std::int32_t>(data[size - 1]) % (n + 2) - 1 : -1;
    InsertMidpointAfter(shape, pick);
    InsertNodeAfter(shape, pick, {0.5f, -0.5f, 0});
    DeleteNode(shape, pick);
    MirrorShape(shape);
    FlipShape(shape);
    MirrorShape(shape);
    FlipShape(shape);
    return 0;
}
