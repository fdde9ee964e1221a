#pragma once

#include <chrono>
#include <functional>

#include "fileio/FileFaults.h"
#include "tunnel/AppState.h"
#include "tunnel/BuildFeedback.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {

// How long a build waits for another Ostravel process to finish with the
// track: the command-line tool's default, and the desktop program's.
inline constexpr std::chrono::seconds kDefaultLockWait{30};
inline constexpr std::chrono::seconds kDesktopLockWait{10};

inline constexpr const char* kStageWaiting = "Waiting for another Ostravel process to finish with the track";

// What the caller changes in the track read afresh before it is built: the
// tunnels chosen for this build instead of the track's own flags.
using PrepareTrack = std::function<void(TrackModel& model)>;

// BuildTunnel under the lock of the track it replaces (the track read, or
// settings.trackOutputPath): takes the lock, waiting at most wait (in the
// stage kStageWaiting) for another process to give it up; reads the track
// afresh from state.currentTrackPath and traces it, so that what another
// process wrote meanwhile is built on rather than lost; lets prepare change
// it; builds; and gives the lock up. A build that fails leaves the model as
// it was read. A wait that runs out ends in TrackBusy, a track that can no
// longer be read in NotLoaded; either shows an error and writes nothing.
BuildReport BuildTunnelLocked(AppState& state, const TunnelSettings& settings, BuildFeedback& feedback,
                              std::chrono::milliseconds wait, const PrepareTrack& prepare = {},
                              FileFaults* faults = nullptr);

}  // namespace ostravel
