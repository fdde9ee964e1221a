#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "shape/TunnelShape.h"

namespace ostravel {

// Reads a .kvts file. The whole file is decoded first; only when it is valid
// does it replace the shape (and reset zoom and selection). On false the
// shape and the view are exactly as they were; reason says why.
bool ReadShapeFile(TunnelShape& shape, ShapeView& view, const std::string& path, std::string* reason = nullptr);

// Decodes a .kvts image into out (replacing its ring). Never reads outside
// bytes; on false out is unchanged and reason says why. The tag matches in
// any letter case; a zero or negative count is an empty ring; a count the
// bytes cannot hold is refused before anything is allocated. Bytes after the
// last record are ignored.
bool DecodeShapeFile(std::span<const std::uint8_t> bytes, TunnelShape& out, std::string* reason = nullptr);

// The file image: exactly 8 + 24 * node count bytes, floats bit for bit.
// Empty when the ring has more nodes than the 32-bit format can hold.
std::vector<std::uint8_t> EncodeShapeFile(const TunnelShape& shape);

// Writes the shape to path, replacing the file atomically (an empty ring
// gives the 8-byte file).
Status WriteShapeFile(const TunnelShape& shape, const std::string& path, FileFaults* faults = nullptr);

}  // namespace ostravel
