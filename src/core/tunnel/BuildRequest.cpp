// SPDX-License-Identifier: GPL-3.0-or-later
#include "tunnel/BuildRequest.h"

#include <utility>

#include "fileio/FileIdentity.h"
#include "fileio/FileNames.h"
#include "fileio/AtomicFile.h"
#include "fileio/TrackLock.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/OutputGuard.h"
#include "tunnel/detail/SweepPipeline.h"

namespace ostravel {

// Refuses unusable texture pictures first, then puts what the preview reads into a write plan with
// the picture as its one output, so that CheckWritePlan turns down a picture path that would land
// on the track, its backups, the shape or a texture. Passing a report also makes that call clear
// leftover temporaries from the picture's folder.
Status CheckPreviewFiles(const std::string& picturePath, const std::string& trackPath, const std::string& shapePath,
                         const TunnelSettings& settings, GuardReport* report) {
    if (Status pictures = CheckTexturePictures(settings); !pictures) return pictures;
    WritePlan plan;
    plan.inputs.push_back({trackPath, "the track", true});
    std::string real;
    // Where the track path is a link, the file it leads to is listed too, so that file's backup
    // names are guarded as well as those made from the link's own name.
    if (RealFilePath(trackPath, real).ok && real != trackPath) plan.inputs.push_back({real, "the track", true});
    if (!shapePath.empty()) plan.inputs.push_back({shapePath, "the tunnel shape", false});
    for (const std::string& texture : {OuterTexturePath(settings), InnerTexturePath(settings)}) {
        if (!texture.empty()) plan.inputs.push_back({texture, "the texture", false});
    }
    plan.outputs.push_back({picturePath, PictureOutputKinds(), false, ""});
    return CheckWritePlan(plan, report);
}

// Runs one build under the lock of the track being written: resolve the path, lock, read, let
// heard refuse, then build. The lock lives until the function returns, so another holder of the
// same lock cannot write between the read here and the build's own write.
BuildRequestReport RunBuildRequest(const BuildRequest& request, BuildFeedback& feedback, const TrackReadHook& heard,
                                   FileFaults* faults) {
    BuildRequestReport result;
    BuildReport& report = result.build;
    const auto fail = [&](BuildOutcome outcome, std::string error, bool shown = true) {
        report.outcome = outcome;
        report.error = std::move(error);
        // Read failures and refusals pass false for shown, so their message is left in the result
        // for the caller to report.
        if (shown) feedback.ShowError(report.error, kErrorTitle);
        return result;
    };

    // The track written is the file itself: a link is written through, and
    // its backups and lock are those of the file it leads to.
    const std::string asked =
        TrackPathWithExtension(request.trackOutputPath.empty() ? request.trackPath : request.trackOutputPath);
    if (Status resolved = RealFilePath(asked, result.trackWritten); !resolved)
        return fail(BuildOutcome::TrackWriteFailed, "The track file could not be written: " + resolved.reason);

    TrackLock lock;
    if (Status locked = lock.Acquire(result.trackWritten, request.lockWait, [&feedback] { feedback.Stage(kStageWaiting); });
        !locked) {
        // Even without the lock the track is read, into a throwaway model, so that a track which
        // cannot be read at all is reported as that and not as a failed write.
        TrackModel scratch;
        if (Status read = ReadTrackFile(scratch, request.trackPath); !read) {
            result.trackUnreadable = true;
            result.readFailure = read.reason;
            return fail(BuildOutcome::NotLoaded, "The track file could not be read: " + read.reason, false);
        }
        return fail(lock.busy() ? BuildOutcome::TrackBusy : BuildOutcome::TrackWriteFailed,
                    "The track file could not be written: " + locked.reason);
    }

    TrackForBuild track;
    PendingFrames pending;
    const int threads = tunnel_detail::SweepThreads(request.settings.jobs);
    if (Status read = OpenTrackForBuild(track, request.trackPath, pending, threads); !read) {
        result.trackUnreadable = true;
        result.readFailure = read.reason;
        return fail(BuildOutcome::NotLoaded, "The track file could not be read: " + read.reason, false);
    }
    result.tracedSegments = track.segmentPaths.size();
    if (heard) {
        if (Status ok = heard(track.trackModel, track.segmentPaths); !ok) {
            result.readRefused = true;
            return fail(BuildOutcome::Refused, ok.reason, false);
        }
    }
    // The frames are turned while the files are checked and the first
    // segments swept; the build waits for all of them before it returns.
    FramesInProgress frames;
    // The thread started here works on track.segmentPaths by reference. As frames is declared
    // after track, it is destroyed first and joins that thread while the paths still exist.
    if (track.trackTraced) frames.Begin(track.segmentPaths, std::move(pending));

    TunnelSettings settings = request.settings;
    settings.trackOutputPath = result.trackWritten;
    settings.shapePath = request.shapePath;
    // The list is rebuilt from the request alone, so paths already in the copied settings do not
    // stay behind.
    settings.otherOutputPaths.clear();
    const TexturePaths textures = {settings.texturePath, settings.innerTexturePath};
    for (const OtherFormatFile& other : request.otherFormats) {
        for (const std::string& file : FilesOfSceneFile(other.path, other.format, textures))
            settings.otherOutputPaths.push_back(file);
    }

    // The build's checks look at the files once between them.
    FileIdentities identities;
    BuildSteps steps;
    steps.identities = &identities;
    steps.approve = [&](const BuildCheck&) { return CheckTexturePictures(settings); };
    steps.otherFormats = request.otherFormats;
    steps.frames = &frames;
    report = BuildTunnel(track, request.shape, settings, feedback, faults, steps);
    result.removedLeftOvers = report.removedLeftOvers;
    return result;
}

}  // namespace ostravel
