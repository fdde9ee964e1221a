#pragma once

#include <cstdint>
#include <functional>

#include "fileio/Status.h"

namespace ostravel {

// Copies the first size bytes of the file open as from into the file open as
// to, at the same offsets, and makes to exactly size bytes long. Only the
// stretches that hold data are copied: the holes of a sparse file stay holes.
// The system copies them itself (copy_file_range), so a filesystem that can
// shares the blocks instead of copying them; where it cannot, they are read
// and written. writeFails is asked before every low-level copy or write (for
// tests: true makes that step fail as a full disk would). A failure's reason
// is the system's.
Status CopyFileData(int from, int to, std::uint64_t size, const std::function<bool()>& writeFails = {});

}  // namespace ostravel
