#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/Status.h"

namespace ostravel {

// Reads the whole file at path into out. Files larger than maxBytes are
// refused, so a reader never holds more than it is prepared to decode.
Status ReadWholeFile(std::vector<std::uint8_t>& out, const std::string& path,
                     std::uint64_t maxBytes = std::uint64_t{1} << 31);

}  // namespace ostravel
