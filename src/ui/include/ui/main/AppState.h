// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ShapeView.h"
#include "shape/TunnelShape.h"
#include "tunnel/OpenTrack.h"

namespace ostravel {

// The desktop program's single instances, owned by one application object
// and passed by reference to the windows that work on them: the track the
// track command opened (as a build takes it), the shape in the editor and
// the editor's view of it.
struct AppState : TrackForBuild {
    TunnelShape tunnelShape;
    ShapeView shapeView;
};

}  // namespace ostravel
