#pragma once

#include <string>

#include "trackio/TrackModel.h"

namespace ostravel {

// Edits a build makes to the track in memory before it is written back.

// Every tunnelled segment gets its own copies of its current colours (its own
// ones, or the track's colours 0-2 when it has none), each component
// multiplied by dimFactor (0-1) and rounded to the nearest integer, halves to
// even. Other segments are left as they are.
void DimTunnelledSegments(TrackModel& model, float dimFactor);

// Clears the tunnel flag of every segment.
void ClearTunnelFlags(TrackModel& model);

// Appends a scenery object for the written .3ds file: its file name (the part
// of outputPath after the last '/' or '\'), the name "dummy", placed with the
// identity matrix and no offset, since the mesh is already in track
// coordinates. A track that already lists an object of exactly that file
// name keeps that entry and gets no second one.
void AddTunnelSceneryObject(TrackModel& model, const std::string& outputPath);

}  // namespace ostravel
