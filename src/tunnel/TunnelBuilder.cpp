#include <cassert>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <vector>

#include "export3ds/Write3DS.h"
#include "fileio/AtomicFile.h"
#include "fileio/FilePath.h"
#include "fileio/WholeFile.h"
#include "mesh/MeshBuilder.h"
#include "trackio/TrackFile.h"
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

// Whether two paths name the same file (also when neither exists yet).
bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec1, ec2;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ec1);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(b, ec2);
    if (ec1 || ec2) return a == b;
    return pa == pb;
}

BuildReport Fail(BuildReport report, BuildOutcome outcome, std::string error, BuildFeedback& feedback) {
    report.outcome = outcome;
    report.error = std::move(error);
    feedback.ShowError(report.error, kErrorTitle);
    return report;
}

}  // namespace

std::string TrackBackupPath(const std::string& trackPath) { return trackPath + ".bak"; }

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

    // The .3ds must not land on the track or its backup: the one would be
    // lost, the other overwritten straight after.
    const std::string trackPath =
        TrackPathWithExtension(settings.trackOutputPath.empty() ? state.currentTrackPath : settings.trackOutputPath);
    const std::string backupPath = TrackBackupPath(trackPath);
    if (SameFile(settings.outputPath, trackPath) || SameFile(settings.outputPath, backupPath) ||
        SameFile(settings.outputPath, state.currentTrackPath))
        return Fail(report, BuildOutcome::MeshWriteFailed,
                    "The 3DS file could not be written: \"" + settings.outputPath + "\" is the track file or its backup",
                    feedback);

    feedback.Stage(kStageMeshFile);
    const auto meshFileProgress = [&feedback](std::int64_t done, std::int64_t total) {
        feedback.Progress(kStageMeshFile, done, total);
    };
    if (Status written = Write3DSFile(settings.outputPath, state.meshScene, meshFileProgress, faults); !written)
        return Fail(report, BuildOutcome::MeshWriteFailed, "The 3DS file could not be written: " + written.reason,
                    feedback);
    report.meshPath = settings.outputPath;

    // Every build rewrites the user's track, so the content it replaces is
    // kept beside it first; without that copy the track is not replaced.
    feedback.Stage(kStageTrackFile);
    const std::string trackError = "The track file could not be written: ";
    if (FileExists(trackPath)) {
        std::vector<std::uint8_t> previous;
        Status kept = ReadWholeFile(previous, trackPath);
        if (kept) kept = WriteFileAtomically(backupPath, previous, faults);
        if (!kept)
            return Fail(report, BuildOutcome::TrackWriteFailed,
                        trackError + "no copy of the old track could be kept: " + kept.reason, feedback);
        report.backupPath = backupPath;
    }
    if (Status written = WriteTrackFile(trackPath, model, faults); !written)
        return Fail(report, BuildOutcome::TrackWriteFailed, trackError + written.reason, feedback);
    report.trackPath = trackPath;
    report.outcome = BuildOutcome::Built;
    return report;
}

}  // namespace ostravel
