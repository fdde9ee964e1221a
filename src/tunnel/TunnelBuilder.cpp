#include <cassert>
#include <cstddef>
#include <vector>

#include "export3ds/Write3DS.h"
#include "fileio/BackupGenerations.h"
#include "mesh/MeshBuilder.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/SectionExtrusion.h"
#include "tunnel/TrackModifications.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {

namespace {

Color24 Halved(Color24 c) {
    return {ScaleComponent(c.red, 0.5), ScaleComponent(c.green, 0.5), ScaleComponent(c.blue, 0.5)};
}

// A reason as the end of a sentence.
std::string Sentence(std::string text) {
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

void CountScene(const MeshScene& scene, BuildReport& report) {
    report.objects = static_cast<int>(scene.objects.size());
    report.faces = 0;
    report.vertices = 0;
    for (const MeshObject& object : scene.objects) {
        report.faces += static_cast<std::int64_t>(object.faces.size());
        report.vertices += static_cast<std::int64_t>(object.vertices.size());
    }
}

BuildReport Fail(BuildReport report, BuildOutcome outcome, std::string error, BuildFeedback& feedback) {
    report.outcome = outcome;
    report.error = std::move(error);
    feedback.ShowError(report.error, kErrorTitle);
    return report;
}

// A build the checks before its first write refused, as the user hears of it.
BuildReport Refuse(BuildReport report, const BuildCheck& check, BuildFeedback& feedback) {
    switch (check.outcome) {
        case BuildCheckOutcome::MeshRefused:
            return Fail(report, BuildOutcome::MeshWriteFailed, "The 3DS file could not be written: " + check.reason,
                        feedback);
        case BuildCheckOutcome::TrackRefused:
            return Fail(report, BuildOutcome::TrackWriteFailed, "The track file could not be written: " + check.reason,
                        feedback);
        case BuildCheckOutcome::EmptyShape:
            report.outcome = BuildOutcome::NothingToSweep;
            feedback.ShowNotice(check.reason, kNoticeTitle);
            return report;
        default:
            return Fail(report, BuildOutcome::Refused, "Cannot build the tunnel: " + Sentence(check.reason), feedback);
    }
}

}  // namespace

std::string TrackBackupPath(const std::string& trackPath) { return GenerationPath(trackPath, 0); }

TunnelMeshCounts BuildTunnelMesh(MeshScene& scene, const TunnelShape& shape, const TrackModel& model,
                                 const std::vector<SegmentPath>& segmentPaths, const TunnelSettings& settings,
                                 BuildFeedback* progress) {
    TunnelMeshCounts counts;
    const std::int32_t segmentCount = SegmentsOf(model);
    // The paths are those of this model's trace: one per segment.
    assert(segmentPaths.size() == static_cast<std::size_t>(segmentCount));
    const std::int64_t steps = 2 * static_cast<std::int64_t>(segmentCount);
    const auto report = [&](std::int64_t done) {
        if (progress) progress->Progress(kStageMesh, done, steps);
    };
    const auto tunnelled = [&](std::int32_t i) { return model.segments[static_cast<std::size_t>(i)].tunnel; };

    scene.objectNameCounter = 0;
    ResetScene(scene);

    // The outer wall and the caps.
    const std::int16_t outerMaterial = AddMaterial(scene, settings.darkColour, settings.baseColour,
                                                   settings.brightColour, 25, 5, settings.transparency);
    for (std::int32_t i = 0; i < segmentCount; ++i) {
        if (!tunnelled(i)) continue;
        BuildOuterSkin(scene, shape, segmentPaths, segmentCount, i, outerMaterial, settings.detailStep,
                       settings.doubleSided);
        ++counts.tunnelledSegments;
        report(i + 1);
    }

    // A cap where each run of tunnelled segments begins, and one at the start
    // of the first segment after it, which is where the run ends. The pass
    // does not wrap around the circuit.
    bool inTunnel = false;
    for (std::int32_t i = 0; i < segmentCount; ++i) {
        if (tunnelled(i)) {
            if (!inTunnel) {
                BuildEntranceCap(scene, shape, segmentPaths, i, outerMaterial, settings.doubleSided);
                ++counts.tunnelledRuns;
            }
            inTunnel = true;
        } else {
            if (inTunnel) BuildExitCap(scene, shape, segmentPaths, i, outerMaterial, settings.doubleSided);
            inTunnel = false;
        }
    }

    // The inner wall, seen from the track, at half the brightness.
    const std::int16_t innerMaterial =
        AddMaterial(scene, Halved(settings.darkColour), Halved(settings.baseColour), Halved(settings.brightColour),
                    25, 5, settings.transparency);
    for (std::int32_t i = 0; i < segmentCount; ++i) {
        if (!tunnelled(i)) continue;
        BuildInnerSkin(scene, shape, segmentPaths, segmentCount, i, innerMaterial, settings.detailStep,
                       settings.doubleSided);
        report(segmentCount + i + 1);
    }
    return counts;
}

BuildReport BuildTunnel(AppState& state, const TunnelSettings& settings, BuildFeedback& feedback,
                        FileFaults* faults) {
    BuildReport report;
    if (!state.trackLoaded) return report;

    TrackModel& model = state.trackModel;
    const std::int32_t segmentCount = SegmentsOf(model);
    if (segmentCount < 2) {
        // Such a track cannot be traced and so has nothing to sweep.
        report.outcome = BuildOutcome::NoTunnels;
        feedback.ShowNotice(kNoTunnelsText, kNoticeTitle);
        return report;
    }
    // Never sweep paths that belong to another track.
    if (!state.trackTraced || state.segmentPaths.size() != static_cast<std::size_t>(segmentCount)) {
        const std::string why = state.traceFailure.empty() ? "the track has not been traced" : state.traceFailure;
        return Fail(report, BuildOutcome::Untraceable, "Cannot build the tunnel: " + Sentence(why), feedback);
    }
    // Whether every file can be written is decided before the first is.
    if (const BuildCheck ready = CheckBuildBeforeWriting(state, settings); ready.outcome != BuildCheckOutcome::Ready)
        return Refuse(report, ready, feedback);

    feedback.Stage(kStageMesh);
    const TunnelMeshCounts counts =
        BuildTunnelMesh(state.meshScene, state.tunnelShape, model, state.segmentPaths, settings, &feedback);
    report.tunnelledSegments = counts.tunnelledSegments;
    report.tunnelledRuns = counts.tunnelledRuns;
    CountScene(state.meshScene, report);

    // Dimming runs first, while the tunnel flags that clearing removes are
    // still set.
    if (settings.dimColours) DimTunnelledSegments(model, settings.dimFactor);
    if (settings.removeTunnelFlags) ClearTunnelFlags(model);
    if (settings.placeInTrack) AddTunnelSceneryObject(model, settings.outputPath);

    if (counts.tunnelledSegments == 0) {
        report.outcome = BuildOutcome::NoTunnels;
        feedback.ShowNotice(kNoTunnelsText, kNoticeTitle);
        return report;
    }

    const std::string trackPath = FilesOfBuild(state, settings).track;

    feedback.Stage(kStageMeshFile);
    const auto meshFileProgress = [&feedback](std::int64_t done, std::int64_t total) {
        feedback.Progress(kStageMeshFile, done, total);
    };
    if (Status written = Write3DSFile(settings.outputPath, state.meshScene, meshFileProgress, faults); !written)
        return Fail(report, BuildOutcome::MeshWriteFailed, "The 3DS file could not be written: " + written.reason,
                    feedback);
    report.meshPath = settings.outputPath;

    // The content the track had is kept beside it as its newest backup
    // before it is replaced; without that copy the track is not replaced.
    feedback.Stage(kStageTrackFile);
    const std::string trackError = "The track file could not be written: ";
    Replacement replaced;
    if (Status written = ReplaceTrackFile(trackPath, model, replaced, faults); !written) {
        const std::string step = replaced.keepingFailed ? "no copy of the old track could be kept: " : "";
        return Fail(report, BuildOutcome::TrackWriteFailed, trackError + step + written.reason, feedback);
    }
    report.backupPath = replaced.kept;
    report.trackUnchanged = replaced.unchanged;
    report.trackPath = trackPath;
    report.outcome = BuildOutcome::Built;
    return report;
}

}  // namespace ostravel
