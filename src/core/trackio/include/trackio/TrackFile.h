#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/BackupGenerations.h"
#include "fileio/FileFaults.h"
#include "fileio/InputFile.h"
#include "fileio/Status.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// Reads the track file at path into model. Path checks (empty, missing, not
// ending in ".kvtrack" in any case) fail before the model is touched; after
// them the model is cleared and filled. A failure says why, for example
// "truncated in BEZR at byte 1234".
Status ReadTrackFile(TrackModel& model, const std::string& path);

// Decodes the track file open as file, reading no more of it than the
// decoder needs: the first tag and the header's size are looked at first,
// and a track followed by padding is read only as far as it goes. For files
// whose names are not a track's (a backup), without the path checks.
Status DecodeTrackFile(TrackModel& model, const InputFile& file);

// Decodes a whole track file held in memory (the part of ReadTrackFile after
// the path checks). Never reads outside bytes.
Status DecodeTrackFile(TrackModel& model, std::span<const std::uint8_t> bytes);

// Sets every size and childCount of the model from its content: the fixed
// chunk tree plus the kept unknown chunks under their parents.
void ComputeChunkSizes(TrackModel& model);

// Whether the model can be written as a valid file: every count matches its
// list (terrain: columns x rows grid values) and no size exceeds int32. On
// failure the reason says what is wrong.
Status CheckTrackModel(const TrackModel& model);

// Builds the complete file image of the model (sets child counts and sizes,
// and orders unknownChunks as they are written). Meant for models that pass
// CheckTrackModel; for others it still writes bytes that agree with the
// computed sizes (missing records as zeros, negative counts as 0).
std::vector<std::uint8_t> EncodeTrackFile(TrackModel& model);

// Writes the model to path (".kvtrack" appended when missing), replacing the
// file atomically; on failure the old file is unchanged. A model that fails
// CheckTrackModel is refused and nothing is written.
Status WriteTrackFile(const std::string& path, TrackModel& model, FileFaults* faults = nullptr);

// Writes the model to path itself (a caller that resolved a link or chose
// the name gives the file as it is: no extension is appended), keeping what
// the file held as its newest backup generation (see
// ReplaceKeepingGenerations); a file that already holds exactly the model's
// bytes is left alone. A model that fails CheckTrackModel is refused and
// nothing is written.
Status ReplaceTrackFile(const std::string& path, TrackModel& model, Replacement& out, FileFaults* faults = nullptr);

// path with ".kvtrack" appended unless it already ends so (any letter case).
std::string TrackPathWithExtension(const std::string& path);

}  // namespace ostravel
