// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One build asked for once: everything a build needs, from the track to the
// other formats, in one request, carried out under the track's lock from
// its one reading of the track to its last rename.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "exportscene/SceneExport.h"
#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackModel.h"
#include "tunnel/BuildFeedback.h"
#include "tunnel/OutputGuard.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

struct BuildRequest {
    std::string trackPath;        // the track read
    std::string trackOutputPath;  // where the edited track goes ("": back over the track read)
    TunnelShape shape;            // the cross-section swept
    std::string shapePath;        // the file it came from ("" for a built-in one)
    // The .3ds path (outputPath), colours, detail, looks, textures, track
    // modifications, jobs and whether a texture may replace another picture
    // of its name (overwriteTexture, the command line's --force). Its
    // trackOutputPath, shapePath and otherOutputPaths are the request's own.
    TunnelSettings settings;
    std::vector<OtherFormatFile> otherFormats;
    std::chrono::milliseconds lockWait{30000};
};

// What the caller hears of the track as it was read and traced, before the
// build: it may change the model (the tunnels chosen instead of the track's
// flags) or refuse, in which case nothing is written and the build ends
// Refused with its reason (and readRefused set).
using TrackReadHook = std::function<Status(TrackModel& model, const std::vector<SegmentPath>& paths)>;

struct BuildRequestReport {
    BuildReport build;
    std::string trackWritten;     // the track file itself (behind a link) that was to be written
    std::size_t tracedSegments = 0;
    bool trackUnreadable = false;  // the track could not be read: build.error says why
    std::string readFailure;       // the reader's reason then
    bool readRefused = false;      // the hook refused the track read
    std::vector<std::string> removedLeftOvers;  // temporary files of killed processes removed
};

// Carries out the request: takes the lock of the track it writes (the real
// file, behind any link), waiting at most lockWait; reads and traces the
// track once under it and lets heard change or refuse it; checks every file
// the build reads and writes (CheckBuildBeforeWriting, the textures'
// pictures, CheckWritePlan over the track, the shape, the textures, the
// .3ds, the texture copies, every file of the other formats and the track
// with its backups); then writes the textures, the .3ds, the other formats
// and, last, the track. The report lists every file written, in that order,
// also when a later one failed; a failure before the track leaves the track
// and its backups as they were. Every failure is shown through feedback but
// a track that cannot be read and the hook's refusal, which the caller says
// in its own words.
BuildRequestReport RunBuildRequest(const BuildRequest& request, BuildFeedback& feedback,
                                   const TrackReadHook& heard = {}, FileFaults* faults = nullptr);

// Whether every texture of the settings is a picture a build can use: a
// name Windows can hold (it goes into the .3ds and the materials of the
// other formats), and a PNG, JPEG or BMP file that holds together to its
// end and is within the largest size (picture/PictureFile.h). The reason
// names the texture.
Status CheckTexturePictures(const TunnelSettings& settings);

// The checks before a preview picture of the track at trackPath is written
// to picturePath: the textures (CheckTexturePictures), and the picture as
// the one output of a plan whose inputs are the track (with its backups),
// the shape file and the textures: a new file or a PNG of its own.
Status CheckPreviewFiles(const std::string& picturePath, const std::string& trackPath, const std::string& shapePath,
                         const TunnelSettings& settings, GuardReport* report = nullptr);

}  // namespace ostravel
