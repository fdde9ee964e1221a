// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Make"'s build as the settings dialog runs it, kept apart from the
// dialog's controls: the build under the track's lock with the tunnel flags
// of this build, and the other format beside the .3ds. What the build says
// is held back, so that the dialog can say it in one message of its own
// words together with what was written.

#include <optional>
#include <string>

#include "exportscene/SceneExport.h"
#include "fileio/Status.h"
#include "tunnel/AppState.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSelection.h"
#include "tunnel/TunnelSettings.h"
#include "ui/dialogs/DialogLayer.h"

class QWidget;

namespace ostravel {

struct MakeRequest {
    TunnelSettings settings;                 // with the .3ds chosen and the other format's files
    std::optional<SceneFormat> otherFormat;  // a file of another format beside the .3ds
    std::string otherPath;
    bool flagsChosen = false;                // the preview changed which segments are tunnelled
    SegmentSelection tunnelFlags;
};

struct MakeResult {
    BuildReport report;
    // What the build said (notices and errors), in its own words.
    std::string said;
    bool saidError = false;
    // The other format's file, for a build that was made.
    Status otherWritten;
};

// The build of a Make whose .3ds was chosen. Progress and the build's
// questions go through dialogs over owner as the build runs.
MakeResult RunMake(AppState& state, const MakeRequest& request, DialogLayer& dialogs, QWidget* owner);

// The build of a Make over a track that cannot be traced: it stops at once
// and says why; nothing is changed.
MakeResult RunUntracedMake(AppState& state, const TunnelSettings& settings, DialogLayer& dialogs, QWidget* owner);

}  // namespace ostravel
