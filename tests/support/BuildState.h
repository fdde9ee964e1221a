// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a test, a benchmark or a fuzz target builds from: a track read and
// traced, a tunnel shape, and a scene to make the mesh in memory.

#include "mesh/MeshScene.h"
#include "shape/TunnelShape.h"
#include "tunnel/OpenTrack.h"

namespace ostravel::testing {

struct BuildState : TrackForBuild {
    TunnelShape tunnelShape;
    MeshScene meshScene;
};

}  // namespace ostravel::testing
