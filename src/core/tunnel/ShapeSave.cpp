// SPDX-License-Identifier: GPL-3.0-or-later
#include "tunnel/ShapeSave.h"

#include "fileio/FileIdentity.h"
#include "fileio/TrackLock.h"
#include "shape/ShapeFile.h"

namespace ostravel {

// Writes a tunnel shape over a file, each step returning its own failure. The path is resolved and
// the shape encoded first, so a bad path or a shape that cannot be encoded ends the save before
// the lock is sought.
Status SaveShapeFile(const std::string& path, const TunnelShape& shape, const std::vector<GuardedInput>& others,
                     std::chrono::milliseconds wait, Replacement& out, FileFaults* faults) {
    out = {};
    std::string real;
    if (Status resolved = RealFilePath(path, real); !resolved) return resolved;
    std::vector<std::uint8_t> bytes;
    if (Status encoded = EncodeShapeFile(bytes, shape); !encoded) return encoded;
    // Taken before the write check, so that check and replacement both run under it.
    TrackLock lock;
    if (Status locked = lock.Acquire(real, wait); !locked) return locked;
    WritePlan plan;
    plan.inputs = others;
    plan.outputs.push_back({real, ShapeOutputKinds(), true, ""});
    if (Status ok = CheckWritePlan(plan); !ok) return ok;
    return ReplaceKeepingGenerations(real, bytes, out, faults, kOlderGenerations, OldestCopy::Pinned);
}

}  // namespace ostravel
