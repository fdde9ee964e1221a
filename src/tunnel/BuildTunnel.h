#pragma once

#include <string>

#include "tunnel/AppState.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

// How a build talks to the user: the desktop program shows message boxes,
// the command-line tool prints, tests record what was said.
class BuildFeedback {
public:
    virtual ~BuildFeedback() = default;
    virtual void ShowNotice(const std::string& text, const std::string& title) = 0;
    virtual void ShowError(const std::string& text, const std::string& title) = 0;
    // The build has reached a new stage ("Tracing", "Building the mesh", ...).
    virtual void Stage(const std::string& /*stage*/) {}
};

enum class BuildOutcome {
    NotLoaded,         // no track loaded: nothing happened
    NoTunnels,         // the notice was shown; nothing written
    Untraceable,       // the track could not be traced; an error was shown
    MeshWriteFailed,   // the .3ds could not be written; the track is untouched
    TrackWriteFailed,  // the .3ds was written, the track file is unchanged
    Built,             // both files written
};

struct BuildReport {
    BuildOutcome outcome = BuildOutcome::NotLoaded;
    int tunnelledSegments = 0;
    std::string error;  // the reason, for the failures
};

BuildReport BuildTunnel(AppState& state, const TunnelSettings& settings, BuildFeedback& feedback);

}  // namespace ostravel
