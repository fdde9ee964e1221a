/*
 * Converts a tunnel shape's ring of nodes to and from a small binary image: a tag, a count, then
 * one fixed-size record per node. Reading loads the whole file into memory, decodes it into a
 * temporary shape and touches the caller's shape and view only once that has succeeded. Writing
 * encodes the ring into a buffer and hands it to the save routine.
 */
#include "shape/ShapeFile.h"

#include <cstddef>
#include <limits>
#include <utility>

#include "shape/IoBuffer.h"

namespace ostravel {

namespace {

constexpr std::size_t kHeaderBytes = 8;
// Six 4-byte floats: x, y, z of the inside point, then of the outside point.
constexpr std::size_t kNodeBytes = 24;
// The largest ring whose file still fits the 32-bit count and positions.
constexpr std::size_t kMaxNodes =
    (static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - kHeaderBytes) / kNodeBytes;

void SetReason(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
}

bool ReadPoint(std::span<const std::uint8_t> bytes, std::int32_t& position, Vector3D& p) {
    return BufReadFloat(bytes, position, p.x) && BufReadFloat(bytes, position, p.y) &&
           BufReadFloat(bytes, position, p.z);
}

bool WritePoint(IoBuffer& buffer, std::int32_t& position, const Vector3D& p) {
    return BufWriteFloat(buffer, position, p.x) && BufWriteFloat(buffer, position, p.y) &&
           BufWriteFloat(buffer, position, p.z);
}

}  // namespace

bool DecodeShapeFile(std::span<const std::uint8_t> bytes, TunnelShape& out, std::string* reason) {
    if (bytes.size() < kHeaderBytes) {
        SetReason(reason, "file is shorter than 8 bytes");
        return false;
    }
    std::int32_t position = 0;
    std::string tag;
    std::int32_t count = 0;
    if (!BufReadTag(bytes, position, tag) || tag != "KVTS") {
        SetReason(reason, "first tag is not KVTS");
        return false;
    }
    if (!BufReadInt32(bytes, position, count)) {
        SetReason(reason, "file is shorter than 8 bytes");
        return false;
    }
    // A zero or negative count is an empty shape.
    const std::size_t nodes = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. An 80-byte file
    // has room for (80 - 8) / 24 = 3 nodes, so a count of 4, needing 104 bytes, is refused before
    // the resize.
    if (nodes > (bytes.size() - kHeaderBytes) / kNodeBytes) {
        const std::uint64_t need = kHeaderBytes + std::uint64_t{kNodeBytes} * nodes;
        SetReason(reason, "truncated: " + std::to_string(nodes) + " nodes need " + std::to_string(need) +
                              " bytes, the file has " + std::to_string(bytes.size()));
        return false;
    }
    TunnelShape shape;
    shape.nodeRing.resize(nodes);
    for (ShapeNode& node : shape.nodeRing) {
        // The count was checked against the size, so these reads cannot fail.
        if (!ReadPoint(bytes, position, node.insidePoint) || !ReadPoint(bytes, position, node.outsidePoint)) {
            SetReason(reason, "truncated inside a node record");
            return false;
        }
    }
    // Only the ring is handed over, and only here, so each earlier return leaves out as it was.
    out.nodeRing = std::move(shape.nodeRing);
    return true;
}

bool ReadShapeFile(TunnelShape& shape, ShapeView& view, const std::string& path, std::string* reason) {
    IoBuffer buffer;
    const Status loaded = LoadIoBuffer(buffer, path);
    if (!loaded) {
        SetReason(reason, loaded.reason);
        return false;
    }
    TunnelShape decoded;
    if (!DecodeShapeFile(buffer.bytes, decoded, reason)) return false;
    // The reset waits for a successful decode, and the ring is assigned after it so that the reset
    // cannot affect the new nodes.
    ResetShape(shape, view);
    shape.nodeRing = std::move(decoded.nodeRing);
    return true;
}

std::vector<std::uint8_t> EncodeShapeFile(const TunnelShape& shape) {
    if (shape.nodeRing.size() > kMaxNodes) return {};
    IoBuffer buffer;
    buffer.bytes.reserve(kHeaderBytes + kNodeBytes * shape.nodeRing.size());
    std::int32_t position = 0;
    BufWriteTag(buffer, position, "KVTS");
    BufWriteInt32(buffer, position, static_cast<std::int32_t>(shape.nodeRing.size()));
    // The order of the points must match the reads in DecodeShapeFile.
    for (const ShapeNode& node : shape.nodeRing) {
        WritePoint(buffer, position, node.insidePoint);
        WritePoint(buffer, position, node.outsidePoint);
    }
    return std::move(buffer.bytes);
}

Status WriteShapeFile(const TunnelShape& shape, const std::string& path, FileFaults* faults) {
    // Checked here too, because EncodeShapeFile answers an oversized ring with an empty vector,
    // which would otherwise be saved as a file of no bytes.
    if (shape.nodeRing.size() > kMaxNodes) {
        return Status::Failure("the shape has too many nodes for a shape file");
    }
    IoBuffer buffer;
    buffer.bytes = EncodeShapeFile(shape);
    return SaveIoBuffer(buffer, path, faults);
}

}  // namespace ostravel
