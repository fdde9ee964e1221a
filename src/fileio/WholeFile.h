#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/Status.h"

namespace ostravel {

bool FileExists(const std::string& path);  // a regular file (or a link to one)

// Reads the whole file at path into out. Files larger than maxBytes are
// refused, so a reader never holds more than it is prepared to decode.
Status ReadWholeFile(std::vector<std::uint8_t>& out, const std::string& path,
                     std::uint64_t maxBytes = std::uint64_t{1} << 31);

// The part of a path after its last '/' or '\\' (the whole path when it has
// neither).
std::string FileNameOfPath(const std::string& path);

}  // namespace ostravel
