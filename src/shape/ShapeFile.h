#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileResult.h"
#include "shape/TunnelShape.h"

namespace ostravel {

// Reads a .kvts file. The whole file is decoded first; only when it is valid
// does it replace the shape (and reset zoom and selection). On false the
// shape and the view are exactly as they were; reason says why.
bool ReadShapeFile(TunnelShape& shape, ShapeView& view, const std::string& path, std::string* reason = nullptr);

// Decodes a .kvts image into out (replacing its ring). Never reads outside bytes.
bool DecodeShapeFile(std::span<const std::uint8_t> bytes, TunnelShape& out, std::string* reason = nullptr);

std::vector<std::uint8_t> EncodeShapeFile(const TunnelShape& shape);

// Writes the shape to path, replacing the file atomically.
FileResult WriteShapeFile(const TunnelShape& shape, const std::string& path);

}  // namespace ostravel
