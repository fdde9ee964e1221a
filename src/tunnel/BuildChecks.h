#pragma once

// What a build decides before it writes anything: that the cross-section can
// be swept, that the mesh fits the file format, that the track can name the
// .3ds, and that every file it writes (the .3ds, the track, the track's
// backup generations) can be written and is none of the others, nor one of
// the files it reads. Files are compared by what they are on disk, not by
// how their paths are spelled.

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/Status.h"
#include "tunnel/AppState.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

// The files of one build.
struct BuildFiles {
    std::string mesh;       // the .3ds written
    std::string track;      // the track written (with its extension)
    std::string trackRead;  // the track read
    std::string shape;      // the shape file swept ("" when the shape is not from a file)
    std::vector<std::string> others;  // further files written beside the .3ds
};

BuildFiles FilesOfBuild(const AppState& state, const TunnelSettings& settings);

// How the checks end. Each refusal says why; nothing has been written.
enum class BuildCheckOutcome {
    Ready,
    MeshRefused,   // the .3ds cannot be written where asked
    TrackRefused,  // the track (or a backup of it) cannot be written where asked
    ShapeRefused,  // the cross-section cannot be swept
    NameRefused,   // the track cannot name the .3ds
    EmptyShape,    // the cross-section has no nodes: nothing to sweep
    OtherRefused,  // one of the further files cannot be written where asked
};

struct BuildCheck {
    BuildCheckOutcome outcome = BuildCheckOutcome::Ready;
    std::string reason;
};

// Every check, in the order above from the cross-section on. A track
// without a tunnelled segment is Ready: the build says so itself.
BuildCheck CheckBuildBeforeWriting(const AppState& state, const TunnelSettings& settings);

// Whether any segment of the model has its tunnel flag set.
bool HasTunnelledSegment(const TrackModel& model);

// A cross-section whose points are all finite.
Status CheckShapeForBuild(const TunnelShape& shape);

// The file name the track is to list for the .3ds at path, which must be
// storable in Windows-1252 (and hold no backslash, which ends a folder name
// where the simulator runs).
Status CheckSceneryFileName(const std::string& path);

// The files: each writable (a regular file or none, its name short enough)
// and none of them the same as another; the further files are checked last.
Status CheckBuildFiles(const BuildFiles& files, BuildCheckOutcome& which);

// The fewest bytes the .3ds of a build can take, from the counts alone (the
// shape's nodes, the samples of the tunnelled segments, the detail step and
// the facing), before anything is swept. Saturates instead of overflowing.
std::int64_t LeastMeshFileBytes(const TrackModel& model, const std::vector<SegmentPath>& segmentPaths,
                                const TunnelShape& shape, const TunnelSettings& settings);

}  // namespace ostravel
