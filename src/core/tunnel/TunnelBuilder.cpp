#include <cassert>
#include <cmath>
#include <optional>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "export3ds/Write3DS.h"
#include "fileio/BackupGenerations.h"
#include "mesh/MeshBuilder.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/SectionExtrusion.h"
#include "tunnel/SweepPieces.h"
#include "tunnel/TrackModifications.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/detail/SweepPipeline.h"

namespace ostravel {

namespace {

using tunnel_detail::MadeAs;
using tunnel_detail::MadeItem;
using tunnel_detail::PlannedCall;
using tunnel_detail::PlanSweep;
using tunnel_detail::SweepInOrder;
using tunnel_detail::SweepPlan;
using tunnel_detail::SweepThreads;
using tunnel_detail::WorkItem;

// A reason as the end of a sentence.
std::string Sentence(std::string text) {
    if (text.empty() || text.back() != '.') text += '.';
    return text;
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

// Reports the mesh stage's progress as the objects are done, in the build's
// order: once per tunnelled segment and skin, as the serial build did after
// each skin.
class MeshProgress {
public:
    MeshProgress(const SweepPlan& plan, BuildFeedback* feedback) : plan_(plan), feedback_(feedback) {}
    // Every object before `objects` is done.
    void Done(std::int64_t objects) {
        for (; next_ < plan_.calls.size(); ++next_) {
            const PlannedCall& c = plan_.calls[next_];
            if (c.firstObject + c.objects > objects) return;
            if (feedback_ && c.progressDone >= 0) feedback_->Progress(kStageMesh, c.progressDone, plan_.progressTotal);
        }
    }

private:
    const SweepPlan& plan_;
    BuildFeedback* feedback_;
    std::size_t next_ = 0;
};

// The scene as the serial build leaves it: the name counter past the last
// object, and the open object begun again for the last call that made one.
void EndScene(MeshScene& scene, const SweepPlan& plan, const SweepInput& input) {
    scene.objectNameCounter = static_cast<std::int32_t>(plan.objects);
    for (auto c = plan.calls.rbegin(); c != plan.calls.rend(); ++c) {
        if (!SectionOpensObject(input, c->call)) continue;
        BeginSectionObject(scene, input, c->call.materialIndex);
        break;
    }
}

void ModifyTrack(TrackModel& model, const TunnelSettings& settings) {
    // Dimming runs first, while the tunnel flags that clearing removes are
    // still set.
    if (settings.dimColours) DimTunnelledSegments(model, settings.dimFactor);
    if (settings.removeTunnelFlags) ClearTunnelFlags(model);
    if (settings.placeInTrack) AddTunnelSceneryObject(model, settings.outputPath);
}

// Sweeps the plan's objects and writes each into the .3ds as it is finished.
Status StreamMesh(const SweepPlan& plan, const SweepInput& input, const MeshScene& scene,
                  const TunnelSettings& settings, BuildFeedback& feedback, FileFaults* faults, BuildReport& report) {
    Stream3DSWriter file(settings.outputPath, faults);
    Status r = file.Begin(scene.materials);
    // A mesh that cannot fit in the file is refused before it is swept.
    if (r) r = file.Expect(plan.FileBytesAtLeast());
    if (!r) return r;
    MeshProgress progress(plan, &feedback);
    SweepInOrder(plan, input, scene.materials, MadeAs::FileBytes, SweepThreads(settings.jobs),
                 [&](const WorkItem& item, MadeItem& made) {
                     if (!made.status) {
                         r = Status::Failure("cannot write \"" + settings.outputPath + "\": " + made.status.reason);
                         return false;
                     }
                     r = file.Expect(static_cast<std::int64_t>(made.bytes.Size()) + item.fileBytesAfter);
                     if (r) r = file.Put(made.bytes.Bytes());
                     if (!r) return false;
                     report.objects += static_cast<int>(item.objects);
                     report.faces += made.faces;
                     report.vertices += made.vertices;
                     progress.Done(item.firstObject + item.objects);
                     return true;
                 });
    if (!r) return r;
    progress.Done(plan.objects);
    feedback.Stage(kStageMeshFile);
    return file.Finish();
}

}  // namespace

std::string TrackBackupPath(const std::string& trackPath) { return GenerationPath(trackPath, 0); }

TunnelMeshCounts BuildTunnelMesh(MeshScene& scene, const TunnelShape& shape, const TrackModel& model,
                                 const std::vector<SegmentPath>& segmentPaths, const TunnelSettings& settings,
                                 BuildFeedback* progress) {
    const std::int32_t segmentCount = SegmentsOf(model);
    // The paths are those of this model's trace: one per segment.
    assert(segmentPaths.size() == static_cast<std::size_t>(segmentCount));
    std::int16_t outer = 0, inner = 0;
    StartTunnelScene(scene, settings, outer, inner);
    const std::optional<SectionLooks> looks = SectionLooksFor(settings, shape, segmentPaths, segmentCount);
    const SweepInput input{shape, segmentPaths, segmentCount, settings.detailStep, settings.doubleSided,
                           looks ? &*looks : nullptr};
    const SweepPlan plan = PlanSweep(model, input, scene.materials, outer, inner);

    scene.objects.reserve(static_cast<std::size_t>(plan.objects));
    MeshProgress report(plan, progress);
    SweepInOrder(plan, input, scene.materials, MadeAs::SceneObjects, SweepThreads(settings.jobs),
                 [&](const WorkItem& item, MadeItem& made) {
                     for (MeshObject& o : made.objects) scene.objects.push_back(std::move(o));
                     report.Done(item.firstObject + item.objects);
                     return true;
                 });
    report.Done(plan.objects);
    EndScene(scene, plan, input);
    return {plan.tunnelledSegments, plan.tunnelledRuns};
}

BuildReport BuildTunnel(AppState& state, const TunnelSettings& settings, BuildFeedback& feedback,
                        FileFaults* faults) {
    return BuildTunnel(state, settings, feedback, faults, {});
}

BuildReport BuildTunnel(AppState& state, const TunnelSettings& settings, BuildFeedback& feedback, FileFaults* faults,
                        const BuildSteps& steps) {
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
    const BuildCheck ready = CheckBuildBeforeWriting(
        state, settings, [&feedback](const std::string& text, const std::string& title) {
            return feedback.AskYesNo(text, title);
        });
    if (ready.outcome != BuildCheckOutcome::Ready) return Refuse(report, ready, feedback);
    if (steps.approve) {
        if (Status approved = steps.approve(ready); !approved)
            return Fail(report, BuildOutcome::Refused, "Cannot build the tunnel: " + Sentence(approved.reason),
                        feedback);
    }

    // The mesh is not kept: each object goes into the .3ds as soon as it is
    // made, so the scene ends with the materials alone.
    feedback.Stage(kStageMesh);
    MeshScene& scene = state.meshScene;
    std::int16_t outer = 0, inner = 0;
    StartTunnelScene(scene, settings, outer, inner);
    const std::optional<SectionLooks> looks = SectionLooksFor(settings, state.tunnelShape, state.segmentPaths, segmentCount);
    const SweepInput input{state.tunnelShape, state.segmentPaths, segmentCount, settings.detailStep,
                           settings.doubleSided, looks ? &*looks : nullptr};
    const SweepPlan plan = PlanSweep(model, input, scene.materials, outer, inner);
    report.tunnelledSegments = plan.tunnelledSegments;
    report.tunnelledRuns = plan.tunnelledRuns;

    if (plan.tunnelledSegments == 0) {
        ModifyTrack(model, settings);
        report.outcome = BuildOutcome::NoTunnels;
        feedback.ShowNotice(kNoTunnelsText, kNoticeTitle);
        return report;
    }

    const std::string trackPath = FilesOfBuild(state, settings).track;

    // The textures go beside the .3ds first, so that the file never names
    // one that is not there.
    for (const TextureCopy& copy : ready.textureCopies) {
        if (Status copied = CopyTexture(copy, faults); !copied)
            return Fail(report, BuildOutcome::MeshWriteFailed, "The 3DS file could not be written: " + copied.reason,
                        feedback);
        report.texturesCopied.emplace_back(copy.from, copy.to);
        report.written.push_back({"texture", "image", copy.to});
    }

    const Status written = StreamMesh(plan, input, scene, settings, feedback, faults, report);
    EndScene(scene, plan, input);
    ModifyTrack(model, settings);
    if (!written)
        return Fail(report, BuildOutcome::MeshWriteFailed, "The 3DS file could not be written: " + written.reason,
                    feedback);
    report.meshPath = settings.outputPath;
    report.written.push_back({"mesh", "3ds", settings.outputPath});
    if (steps.beforeTrack) {
        if (Status other = steps.beforeTrack(report); !other) {
            report.otherFileFailed = true;
            return Fail(report, BuildOutcome::TrackWriteFailed, other.reason, feedback);
        }
    }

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
    if (!replaced.kept.empty()) report.written.push_back({"backup", "kvtrack", replaced.kept});
    report.written.push_back({"track", "kvtrack", trackPath, replaced.unchanged});
    report.outcome = BuildOutcome::Built;
    return report;
}

}  // namespace ostravel
