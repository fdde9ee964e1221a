#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "shape/TunnelShape.h"

namespace ostravel {

// Reads the .kvts file at path whole and decodes it (DecodeShapeFile). A
// failure's kind tells a missing file, one that cannot be read, one that is no
// shape and one that ends early apart.
Status ReadShapeFile(TunnelShape& shape, const std::string& path);

// Decodes a .kvts image. The whole image is decoded first; only when it is
// valid does it replace the shape's ring. On failure the shape is exactly as
// it was. Reading touches no view: an editor that opens a shape resets its
// own zoom and selection. Never reads outside bytes. The tag matches in any letter case;
// a zero or negative count is an empty ring; a count the bytes cannot hold is
// refused before anything is allocated. Bytes after the last record are
// ignored.
Status DecodeShapeFile(TunnelShape& shape, std::span<const std::uint8_t> bytes);

// The file image: exactly 8 + 24 * node count bytes, floats bit for bit.
// Fails, leaving out empty, when the ring has more nodes than the 32-bit
// format can hold.
Status EncodeShapeFile(std::vector<std::uint8_t>& out, const TunnelShape& shape);

// Writes the shape to path, replacing the file atomically (an empty ring
// gives the 8-byte file).
Status WriteShapeFile(const std::string& path, const TunnelShape& shape, FileFaults* faults = nullptr);

}  // namespace ostravel
