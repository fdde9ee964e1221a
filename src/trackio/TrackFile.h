#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileResult.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// Reads the track file at path into model. Path checks (empty, missing, not
// ending in ".kvtrack" in any case) fail before the model is touched; after
// them the model is cleared and filled. On false, reason (if given) says why,
// for example "truncated in BEZR at byte 1234".
bool ReadTrackFile(TrackModel& model, const std::string& path, std::string* reason = nullptr);

// Decodes a whole track file held in memory (the part of ReadTrackFile after
// the path checks). Never reads outside bytes.
bool DecodeTrackFile(TrackModel& model, std::span<const std::uint8_t> bytes, std::string* reason = nullptr);

// Sets every size and childCount of the model from its content.
void ComputeChunkSizes(TrackModel& model);

// Builds the complete file image of the model (sets child counts and sizes).
std::vector<std::uint8_t> EncodeTrackFile(TrackModel& model);

// Writes the model to path (".kvtrack" appended when missing), replacing the
// file atomically; on failure the old file is unchanged.
FileResult WriteTrackFile(TrackModel& model, const std::string& path);

// path with ".kvtrack" appended unless it already ends so (any letter case).
std::string TrackPathWithExtension(const std::string& path);

}  // namespace ostravel
