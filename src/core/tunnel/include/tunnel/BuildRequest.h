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

// How long a build waits for another Ostravel process to finish with the
// track: the command-line tool's default, and the desktop program's.
inline constexpr std::chrono::seconds kDefaultLockWait{30};
inline constexpr std::chrono::seconds kDesktopLockWait{10};

inline constexpr const char* kStageWaiting = "Waiting for another Ostravel process to finish with the track";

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
    std::chrono::milliseconds lockWait{kDefaultLockWait};
};

// What the caller hears of the track as it was read and traced, before the
// build: it may change the model (the tunnels chosen instead of the track's
// flags) or refuse, in which case nothing is written and the build ends
// Refused with its reason (and readRefused set). The paths hold each
// segment's samples (their count, t and distance); their frames are turned
// while the build begins, so the hook does not read them.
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
// the build reads and writes (CheckBuildBeforeWriting: the textures'
// pictures, and the guard over the track, the shape, the textures, the
// .3ds, the texture copies, every file of the other formats and the track
// with its backups); then writes the textures, the .3ds and the other
// formats in full under temporary names, puts them in place in that order
// and, last, replaces the track. The report lists every file put in place,
// in that order, also when a later one failed; a failure or a cancel (the
// feedback's CancelRequested) before the first is put in place leaves every
// file as it was, and one after it leaves the track and its backups as they
// were. Every failure is shown through feedback but a track that cannot be
// read and the hook's refusal, which the caller says in its own words; a
// cancelled build says nothing.
BuildRequestReport RunBuildRequest(const BuildRequest& request, BuildFeedback& feedback,
                                   const TrackReadHook& heard = {}, FileFaults* faults = nullptr);

// The checks before a preview picture of the track at trackPath is written
// to picturePath: the textures (CheckTexturePictures), and the picture as
// the one output of a plan whose inputs are the track (with its backups),
// the shape file and the textures: a new file or a PNG of its own.
Status CheckPreviewFiles(const std::string& picturePath, const std::string& trackPath, const std::string& shapePath,
                         const TunnelSettings& settings, GuardReport* report = nullptr);

}  // namespace ostravel
