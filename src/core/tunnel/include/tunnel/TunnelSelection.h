#pragma once

// Which segments one build tunnels, when they are chosen for that build
// instead of taken from the track's own flags: from a list such as "3-5,9"
// on the command line, or from segments clicked in the preview.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/Status.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// One flag per segment, indexed as TrackModel.segments (from 0).
using SegmentSelection = std::vector<bool>;

// Parses a list of segments into one flag per segment of a track with
// segmentCount segments: single numbers and ranges ("3-5", or "3–5" as
// `ostravel-cli info` prints runs) separated by commas, spaces allowed around
// each item; items may overlap. Fails, with selection untouched, for an empty
// list or item, anything but digits in a number, a range that runs backwards
// and a number that names no segment of the track.
Status ParseSegmentList(SegmentSelection& selection, std::string_view text, std::int32_t segmentCount);

// The checks of ParseSegmentList that need no track: the list's form alone,
// for a list given before the track is read.
Status CheckSegmentList(std::string_view text);

// The selected segments as a list ParseSegmentList reads back: "3-5,9",
// every run of consecutive segments as one range; "" when none is selected.
std::string SegmentListText(const SegmentSelection& selection);

// The tunnel flags the model holds, one per segment.
SegmentSelection TunnelFlagsOf(const TrackModel& model);

// Sets every segment's tunnel flag from the selection; segments beyond its
// end are not tunnelled.
void ApplyTunnelSelection(TrackModel& model, const SegmentSelection& selection);

// The tunnelled segments and their runs of consecutive segments, counted as
// the build caps them: a run does not wrap from the last segment to segment 0.
struct TunnelRuns {
    int segments = 0;
    int runs = 0;
};
TunnelRuns CountTunnelRuns(const SegmentSelection& selection);

// The same for the track's own flags, as the build will find them: a track of
// fewer than two segments cannot be traced and so has none to build.
TunnelRuns CountTunnelledSegments(const TrackModel& model);
// And for the flags chosen for a build of the model.
TunnelRuns CountTunnelledSegments(const TrackModel& model, const SegmentSelection& selection);

}  // namespace ostravel
