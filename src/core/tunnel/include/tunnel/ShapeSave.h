// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Saving a tunnel shape as every other file is written: through the guard
// and keeping what it replaces.

#include <chrono>
#include <string>
#include <vector>

#include "fileio/BackupGenerations.h"
#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "shape/TunnelShape.h"
#include "tunnel/OutputGuard.h"

namespace ostravel {

// Saves shape as the .kvts at path (the file behind a link there): refused
// before anything is written when the guard refuses it (a name Windows
// cannot hold, something that is not a file, a file that is no tunnel
// shape, or one of others, such as the open track, its backups and the
// textures); otherwise under the file's lock (waiting at most wait for
// another process of ours), the shape it replaces kept as PATH.bak with the
// older ones behind it, as a track's are (the oldest pinned). A file that
// already holds the shape is left alone.
Status SaveShapeFile(const std::string& path, const TunnelShape& shape, const std::vector<GuardedInput>& others,
                     std::chrono::milliseconds wait, Replacement& out, FileFaults* faults = nullptr);

}  // namespace ostravel
