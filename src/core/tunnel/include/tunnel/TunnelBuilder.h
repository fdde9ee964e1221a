#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "exportscene/SceneExport.h"
#include "fileio/FileFaults.h"
#include "fileio/FileIdentity.h"
#include "fileio/Status.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/BuildFeedback.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/SealedFiles.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

enum class BuildOutcome {
    NotLoaded,         // no track loaded: nothing happened
    NoTunnels,         // the notice was shown; nothing written
    Untraceable,       // the track could not be traced; an error was shown
    MeshWriteFailed,   // the .3ds could not be written (or was refused before it); the track is untouched
    TrackWriteFailed,  // the track file is unchanged; the .3ds was written unless the track was refused before it
    Built,             // both files written
    Refused,           // the cross-section or the .3ds name cannot be built; an error was shown, nothing written
    NothingToSweep,    // the cross-section has no nodes: a notice was shown, nothing written
    TrackBusy,         // another process held the track's lock for longer than the wait; nothing written
    Cancelled,         // the user stopped the build before its files were put in place; nothing written
};

struct BuildReport {
    BuildOutcome outcome = BuildOutcome::NotLoaded;
    int tunnelledSegments = 0;
    std::string error;  // the reason, for the failures
    // What was built and written (filled as far as the build got).
    int tunnelledRuns = 0;      // runs of consecutive tunnelled segments
    int objects = 0;            // mesh objects in the scene
    std::int64_t faces = 0;     // over all objects
    std::int64_t vertices = 0;  // over all objects
    std::string meshPath;       // the .3ds written
    std::string trackPath;      // the track file written
    std::string backupPath;     // the copy of the track it replaced ("" when there was none)
    bool trackUnchanged = false;  // the track already held what the build wrote: left as it was, no copy made
    // The textures copied beside the .3ds: where from, where to.
    std::vector<std::pair<std::string, std::string>> texturesCopied;
    // Every file written, in the order written, as far as the build got
    // (also when it failed afterwards); the track comes last.
    std::vector<WrittenFile> written;
    // The build failed in writing a file beside the .3ds (one of
    // BuildSteps::otherFormats, written or put in place) and so did not
    // touch the track.
    bool otherFileFailed = false;
    // Hidden temporary files of killed processes that were left in the
    // outputs' folders, removed by the checks.
    std::vector<std::string> removedLeftOvers;
};

// The mesh in another format beside the .3ds.
struct OtherFormatFile {
    std::string path;
    SceneFormat format = SceneFormat::GltfBinary;
};

// What a caller adds to a build (the build request does): approve, after
// every check of the build and before the first write, may refuse it (the
// build then ends Refused with its reason). otherFormats are written from
// the build's own sweep as the .3ds is (OBJ in the same pass, glTF in a
// second one, as its JSON needs what only the first finds), each with the
// files beside it (FilesOfSceneFile; the caller lists them all in the
// settings' otherOutputPaths, so that they are checked with the build's
// own), and put in place after the .3ds and before the track, in their
// order; one that fails, while it is written or before any file is put in
// place, leaves every file as it was (TrackWriteFailed, otherFileFailed, its
// reason as the error).
struct BuildSteps {
    std::function<Status(const BuildCheck& ready)> approve;
    // The looks at files the build's checks share with approve's.
    FileIdentities* identities = nullptr;
    std::vector<OtherFormatFile> otherFormats;
    // The frames of the track's paths, when they are still being turned:
    // each segment is swept once its frames are there, and the build
    // returns with all of them.
    FramesInProgress* frames = nullptr;
};

// What BuildTunnelMesh made.
struct TunnelMeshCounts {
    int tunnelledSegments = 0;
    int tunnelledRuns = 0;
};

// Builds the tunnel's mesh into scene: resets it, adds the wall material, the
// outer skins of the tunnelled segments, a cap at each end of every run of
// tunnelled segments (an entrance at a run's first segment, an exit at the
// first segment after it; a run reaching the last segment has no exit cap),
// then the second material at half the brightness and the inner skins.
// segmentPaths must hold one traced path per segment of model. The sweep runs
// on settings.jobs threads; the objects are the same whatever their number.
// progress, when given, hears on the calling thread, in order, of every
// tunnelled segment swept (stage kStageMesh; the total counts the outer and
// the inner pass over all segments).
TunnelMeshCounts BuildTunnelMesh(MeshScene& scene, const TunnelShape& shape, const TrackModel& model,
                                 const std::vector<SegmentPath>& segmentPaths, const TunnelSettings& settings,
                                 BuildFeedback* progress = nullptr);

// The whole build for the track read: the mesh of shape along it, the
// chosen track modifications, the .3ds and the track file (the replaced
// track kept as NAME.kvtrack.bak, the older copies as NAME.kvtrack.bak.1 and
// up). Nothing is written when the track has no tunnelled segment or cannot
// be traced, or when one of the checks before the first write refuses
// (CheckBuildBeforeWriting: the cross-section, the .3ds name, the mesh size,
// the textures, the files). A track the build would not change is left
// alone. faults, when given, makes chosen steps of the writes fail (for
// tests). The caller holds the track's lock (RunBuildRequest does).
//
// Every file is written in full under a temporary name first: the texture
// copies, the .3ds (while the mesh is swept, on settings.jobs threads: each
// object goes into the file as soon as it is made, so memory does not grow
// with the mesh), the other formats of steps; only then are they put in
// place, in that order, and the track is replaced last. A failure or a
// cancel before that leaves every file as it was; a failure while they are
// put in place leaves those before it written (the report lists them) and
// the track as it was. A mesh the file format cannot hold is refused before
// it is swept when its face counts show it, otherwise as soon as the objects
// made show it.
//
// feedback hears everything on the calling thread: the mesh stage's progress
// as the objects are written, the mesh file stage while the file is
// completed, the track stage while the files are put in place. Its
// CancelRequested is asked before the sweep, between objects, between files
// and once more before the first file is put in place; a build that hears
// yes ends Cancelled without a message, every file as it was.
BuildReport BuildTunnel(TrackForBuild& track, const TunnelShape& shape, const TunnelSettings& settings,
                        BuildFeedback& feedback, FileFaults* faults = nullptr);
BuildReport BuildTunnel(TrackForBuild& track, const TunnelShape& shape, const TunnelSettings& settings,
                        BuildFeedback& feedback, FileFaults* faults, const BuildSteps& steps);

// The name of the copy kept of a track file before it is replaced.
std::string TrackBackupPath(const std::string& trackPath);

}  // namespace ostravel
