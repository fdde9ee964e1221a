#pragma once

#include <string>

#include "fileio/Status.h"
#include "tunnel/AppState.h"

namespace ostravel {

// The track command's first half: reads the track file at path and traces it.
// A failed read fails with the reader's reason, leaves currentTrackPath as it
// was and sets trackLoaded false (the model may have been cleared, so the old
// paths are dropped as well). A successful read makes path the
// currentTrackPath, traces the track (trackTraced and traceFailure tell how
// that went; segmentPaths is empty when it failed), sets trackLoaded and
// succeeds, also for a track that cannot be traced: the build then says why
// there is nothing to build.
Status OpenTrackForBuild(AppState& state, const std::string& path);

}  // namespace ostravel
