#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "mesh/MeshScene.h"

namespace ostravel {

// Total size of the .3ds file of the scene. 64-bit so that a scene too large
// for the format's 32-bit lengths can be recognised.
std::int64_t Compute3DSFileSize(const MeshScene& scene);

// Bytes written so far and the file's size, reported every few megabytes.
using Write3DSProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Writes the scene as a .3ds file, replacing path atomically. Refuses (with a
// reason) a scene whose sizes or counts the format cannot hold.
Status Write3DSFile(const std::string& path, const MeshScene& scene, const Write3DSProgress& progress = {},
                    FileFaults* faults = nullptr);

// The same file image in memory (for tests and fuzzing).
Status Encode3DSFile(std::vector<std::uint8_t>& out, const MeshScene& scene);

}  // namespace ostravel
