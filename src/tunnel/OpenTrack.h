#pragma once

#include <string>

#include "tunnel/AppState.h"

namespace ostravel {

// The track command's first half: reads the track file at path and traces it.
// A failed read returns false with the reason, leaves currentTrackPath as it
// was and sets trackLoaded false (the model may have been cleared, so the old
// paths are dropped as well). A successful read makes path the
// currentTrackPath, traces the track (trackTraced and traceFailure tell how
// that went; segmentPaths is empty when it failed), sets trackLoaded and
// returns true, also for a track that cannot be traced: the build then says
// why there is nothing to build.
bool OpenTrackForBuild(AppState& state, const std::string& path, std::string* reason = nullptr);

}  // namespace ostravel
