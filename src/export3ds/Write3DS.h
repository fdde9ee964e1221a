#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/FileResult.h"
#include "tunnel/MeshScene.h"

namespace ostravel {

// Total size of the .3ds file of the scene. 64-bit so that a scene too large
// for the format's 32-bit lengths can be recognised.
std::int64_t Compute3DSFileSize(const MeshScene& scene);

// Writes the scene as a .3ds file, replacing path atomically. Refuses (with a
// reason) a scene whose sizes or counts the format cannot hold.
FileResult Write3DSFile(const MeshScene& scene, const std::string& path);

// The same file image in memory (for tests and fuzzing).
FileResult Encode3DSFile(const MeshScene& scene, std::vector<std::uint8_t>& out);

}  // namespace ostravel
