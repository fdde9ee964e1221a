/*
 * Converts a tunnel shape to and from its file image: a KVTS tag, a 32-bit node count, then one
 * record of six floats per node, inside point first. Reading a file looks at the header to decide
 * how many bytes to load, then leaves all decoding to DecodeShapeFile. Writing encodes the
 * complete image in memory before anything is saved.
 */
#include "shape/ShapeFile.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "fileio/FilePath.h"
#include "fileio/InputFile.h"
#include "shape/IoBuffer.h"

namespace ostravel {

namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kNodeBytes = 24;
// The most a shape file can hold that the reader takes, as for every file.
constexpr std::uint64_t kMaxShapeFileBytes = std::uint64_t{1} << 31;
// The largest ring whose file still fits the 32-bit count and positions.
constexpr std::size_t kMaxNodes =
    (static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - kHeaderBytes) / kNodeBytes;

bool ReadPoint(std::span<const std::uint8_t> bytes, std::int32_t& position, Vector3D& p) {
    return BufReadFloat(bytes, position, p.x) && BufReadFloat(bytes, position, p.y) &&
           BufReadFloat(bytes, position, p.z);
}

bool WritePoint(IoBuffer& buffer, std::int32_t& position, const Vector3D& p) {
    return BufWriteFloat(buffer, position, p.x) && BufWriteFloat(buffer, position, p.y) &&
           BufWriteFloat(buffer, position, p.z);
}

Status NotAShape() { return Status::Failure("first tag is not KVTS", FailureKind::WrongKind); }
Status TooShort() { return Status::Failure("file is shorter than 8 bytes", FailureKind::EndsEarly); }

}  // namespace

Status DecodeShapeFile(TunnelShape& shape, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderBytes) return TooShort();
    std::int32_t position = 0;
    std::string tag;
    std::int32_t count = 0;
    if (!BufReadTag(bytes, position, tag) || tag != "KVTS") return NotAShape();
    if (!BufReadInt32(bytes, position, count)) return TooShort();
    // A zero or negative count is an empty shape.
    const std::size_t nodes = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Dividing the bytes at hand avoids a product that could overflow. A 56-byte image has room
    // for (56 - 8) / 24 = 2 nodes; a count of 3 needs 80 and is refused.
    if (nodes > (bytes.size() - kHeaderBytes) / kNodeBytes) {
        const std::uint64_t need = kHeaderBytes + std::uint64_t{kNodeBytes} * nodes;
        return Status::Failure("truncated: " + std::to_string(nodes) + " nodes need " + std::to_string(need) +
                                   " bytes, the file has " + std::to_string(bytes.size()),
                               FailureKind::EndsEarly);
    }
    std::vector<ShapeNode> ring(nodes);
    for (ShapeNode& node : ring) {
        // The count was checked against the size, so these reads cannot fail.
        if (!ReadPoint(bytes, position, node.insidePoint) || !ReadPoint(bytes, position, node.outsidePoint))
            return Status::Failure("truncated inside a node record", FailureKind::EndsEarly);
    }
    // The ring is handed over only after the last record is read, which is what keeps the old
    // shape intact on every failure above.
    shape.nodeRing = std::move(ring);
    return Status::Ok();
}

Status ReadShapeFile(TunnelShape& shape, const std::string& path) {
    if (path.empty()) return Status::Failure("no file name was given", FailureKind::NoFile);
    InputFile file;
    if (Status opened = file.Open(path); !opened)
        return opened.As(FileExists(path) ? FailureKind::Unreadable : FailureKind::NoFile);
    // The tag and the node count come first: a file that is no shape is
    // refused from them, and of a shape only its records are read, never
    // what may follow them.
    IoBuffer buffer;
    if (Status read = file.ReadStart(buffer.bytes, kHeaderBytes); !read) return read.As(FailureKind::Unreadable);
    std::int32_t position = 0, count = 0;
    std::string tag;
    // With fewer than four bytes the tag read fails and this test is passed over, so that
    // DecodeShapeFile reports the short file instead.
    if (BufReadTag(buffer.bytes, position, tag) && tag != "KVTS") return NotAShape();
    std::uint64_t length = file.size();
    // The smaller of the file's size and what the count calls for, worked out in 64 bits. A count
    // of 2 in a 60-byte file gives 56; in a 40-byte file it gives 40, and the decoder then reports
    // the truncation.
    if (BufReadInt32(buffer.bytes, position, count))
        length = std::min<std::uint64_t>(length, kHeaderBytes + std::uint64_t{kNodeBytes} * (count > 0 ? count : 0));
    // Tested on the length to be read, not the file's size, so a small shape with a long run of
    // bytes after it is still accepted.
    if (length > kMaxShapeFileBytes) return Status::Failure("\"" + path + "\" is too large", FailureKind::TooLarge);
    // Starts again from the header, because DecodeShapeFile expects the tag and count at the
    // front.
    if (Status read = file.ReadStart(buffer.bytes, length); !read) return read.As(FailureKind::Unreadable);
    return DecodeShapeFile(shape, buffer.bytes);
}

Status EncodeShapeFile(std::vector<std::uint8_t>& out, const TunnelShape& shape) {
    out.clear();
    // This limit is why the results of the writes below can go unchecked: 89478484 nodes end at
    // byte 2147483624, within the range of a 32-bit position.
    if (shape.nodeRing.size() > kMaxNodes) return Status::Failure("the shape has too many nodes for a shape file");
    IoBuffer buffer;
    // Each write lengthens the buffer by just 4 bytes, so the full size is set aside once.
    buffer.bytes.reserve(kHeaderBytes + kNodeBytes * shape.nodeRing.size());
    std::int32_t position = 0;
    BufWriteTag(buffer, position, "KVTS");
    BufWriteInt32(buffer, position, static_cast<std::int32_t>(shape.nodeRing.size()));
    for (const ShapeNode& node : shape.nodeRing) {
        WritePoint(buffer, position, node.insidePoint);
        WritePoint(buffer, position, node.outsidePoint);
    }
    out = std::move(buffer.bytes);
    return Status::Ok();
}

Status WriteShapeFile(const std::string& path, const TunnelShape& shape, FileFaults* faults) {
    IoBuffer buffer;
    // A shape that cannot be encoded returns here, before the file at path is touched.
    if (Status encoded = EncodeShapeFile(buffer.bytes, shape); !encoded) return encoded;
    return SaveIoBuffer(path, buffer, faults);
}

}  // namespace ostravel
