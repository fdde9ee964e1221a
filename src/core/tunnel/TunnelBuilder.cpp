#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export3ds/Write3DS.h"
#include "exportscene/SceneExport.h"
#include "exportscene/SceneStream.h"
#include "fileio/AtomicFile.h"
#include "fileio/BackupGenerations.h"
#include "mesh/MeshBuilder.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/SealedFiles.h"
#include "tunnel/SectionExtrusion.h"
#include "tunnel/SweepPieces.h"
#include "tunnel/TrackModifications.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/detail/SweepPipeline.h"

namespace ostravel {

namespace {

using tunnel_detail::MadeItem;
using tunnel_detail::MakeFor;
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

// A file of another format beside the .3ds, streamed from the build's sweep.
struct OtherStream {
    const OtherFormatFile* file = nullptr;
    std::shared_ptr<ObjStreamWriter> obj;
    std::shared_ptr<GltfStreamWriter> gltf;
    Status status;  // its first failure: it is no longer written

    void Fail(const Status& why) {
        if (!status) return;
        status = why;
        if (obj) obj->Abort();
        if (gltf) gltf->Abort();
    }
    bool Open() const { return status.ok; }
};

// The other formats' files, written from the same sweeps as the .3ds: each
// OBJ in the one pass that writes the .3ds, each glTF in a second pass, as
// its JSON comes before its buffer and says what only the first pass finds.
class OtherFormats {
public:
    OtherFormats(const std::vector<OtherFormatFile>& files, FileFaults* faults) {
        for (const OtherFormatFile& file : files) {
            OtherStream& s = streams_.emplace_back();
            s.file = &file;
            if (file.format == SceneFormat::Obj) {
                s.obj = std::make_shared<ObjStreamWriter>(file.path, faults);
                obj_ = true;
            } else {
                s.gltf = std::make_shared<GltfStreamWriter>(file.path, file.format == SceneFormat::GltfBinary, faults);
                gltf_ = true;
                glb_ |= file.format == SceneFormat::GltfBinary;
                gltfText_ |= file.format == SceneFormat::GltfText;
            }
        }
    }

    // What the pass that writes the .3ds makes for them.
    void AddToFirstPass(MakeFor& what) const {
        what.obj = obj_;
        what.gltfHeads = gltf_;
    }

    void BeginFirstPass() {
        for (OtherStream& s : streams_) {
            if (!CanWriteSceneFormat(s.file->format)) {
                s.Fail(Status::Failure(std::string("this build cannot write ") + SceneFormatName(s.file->format) +
                                       " files"));
            } else if (s.obj) {
                if (Status r = s.obj->Begin(); !r) s.Fail(r);
            }
        }
    }

    void UseFirstPass(const MadeItem& made) {
        for (OtherStream& s : streams_) {
            if (!s.obj || !s.Open()) continue;
            Status r = made.status;
            if (r) r = s.obj->Put(made.objText.Bytes());
            if (!r) s.Fail(r);
        }
        if (gltf_) heads_.insert(heads_.end(), made.gltfHeads.begin(), made.gltfHeads.end());
    }

    // The second pass for the glTF files, when there are any: their JSON
    // from the heads of the first, then their buffers. A cancel heard
    // between objects stops it (cancelled set), every file abandoned.
    void SecondPass(const SweepPlan& plan, const SweepInput& input, const std::vector<MeshMaterial>& materials,
                    const TexturePaths& textures, int threads, BuildFeedback& feedback, bool& cancelled) {
        for (OtherStream& s : streams_) {
            if (s.obj && s.Open()) {
                if (Status r = s.obj->Finish(); !r) s.Fail(r);
            }
        }
        if (!gltf_) return;
        const auto anyOpen = [&] {
            return std::any_of(streams_.begin(), streams_.end(), [](const OtherStream& s) { return s.gltf && s.Open(); });
        };
        for (OtherStream& s : streams_) {
            if (!s.gltf || !s.Open()) continue;
            std::map<std::string, std::string> pictures;
            Status r = GltfPictures(s.file->path, materials, textures, pictures, nullptr);
            if (r) r = s.gltf->Begin(materials, pictures, heads_);
            if (!r) s.Fail(r);
        }
        if (!anyOpen()) return;
        // Where each object's views end in the buffer.
        std::vector<GltfObjectShape> shapes;
        shapes.reserve(heads_.size());
        for (const GltfObjectHead& head : heads_) shapes.push_back(head.shape);
        std::uint64_t bufferBytes = 0;
        std::vector<std::uint64_t> ends = GltfObjectOffsets(shapes, bufferBytes);
        for (std::size_t i = 0; i < ends.size(); ++i) ends[i] += shapes[i].Bytes();
        heads_ = {};
        MakeFor what;
        what.gltfBuffer = true;
        what.gltfKeepBuffer = glb_;
        what.gltfBase64 = gltfText_;
        what.gltfEnds = &ends;
        SweepInOrder(plan, input, materials, what, threads, [&](const WorkItem&, MadeItem& made) {
            if (feedback.CancelRequested()) {
                cancelled = true;
                return false;
            }
            for (OtherStream& s : streams_) {
                if (!s.gltf || !s.Open()) continue;
                Status r = made.status;
                if (r && s.file->format == SceneFormat::GltfBinary) r = s.gltf->PutBinary(made.gltfBuffer.Bytes());
                if (r && s.file->format == SceneFormat::GltfText) r = s.gltf->PutBase64(made.gltfBase64);
                if (!r) s.Fail(r);
            }
            return anyOpen();
        });
        if (cancelled) {
            AbortAll();
            return;
        }
        for (OtherStream& s : streams_) {
            if (s.gltf && s.Open()) {
                if (Status r = s.gltf->Finish(); !r) s.Fail(r);
            }
        }
    }

    // Hands every file, sealed, to sealed, in the order asked for, each
    // with the files beside it first (the OBJ's material library, the
    // glTF's pictures), so that they are put in place after the .3ds and
    // before the track; the first that failed, here or while it was
    // written, fails them all before any is put in place.
    Status Seal(const std::vector<MeshMaterial>& materials, const TexturePaths& textures, FileFaults* faults,
                SealedFiles& sealed) {
        for (OtherStream& s : streams_) {
            const std::string failure = "The " + std::string(SceneFormatName(s.file->format)) +
                                        " file could not be written: ";
            if (Status r = SealOne(s, materials, textures, faults, failure, sealed); !r) {
                AbortAll();
                return Status::Failure(failure + r.reason);
            }
        }
        return Status::Ok();
    }

    void AbortAll() {
        for (OtherStream& s : streams_) s.Fail(Status::Failure("the build was stopped"));
    }

private:
    static Status SealOne(OtherStream& s, const std::vector<MeshMaterial>& materials, const TexturePaths& textures,
                          FileFaults* faults, const std::string& failure, SealedFiles& sealed) {
        if (!s.Open()) return s.status;
        const auto sealBytes = [&](const std::string& path, std::span<const std::uint8_t> bytes, const char* kind) {
            auto file = std::make_shared<AtomicFileWriter>(path, faults);
            Status r = file->Open();
            if (r) r = file->Write(bytes);
            if (r) r = file->Seal();
            if (r) sealed.Add(std::move(file), {"also", kind, path}, failure);
            return r;
        };
        const char* format = SceneFormatName(s.file->format);
        if (s.obj) {
            if (Status r = sealBytes(s.obj->mtlPath(), MtlFile(materials), "mtl"); !r) return r;
            sealed.Add(s.obj, {"also", format, s.file->path}, failure);
        } else {
            // The pictures glTF cannot carry, converted beside it.
            std::map<std::string, std::string> pictures;
            std::vector<SceneFileImage> pngs;
            if (Status r = GltfPictures(s.file->path, materials, textures, pictures, &pngs); !r) return r;
            for (const SceneFileImage& png : pngs) {
                if (Status r = sealBytes(png.path, png.bytes, "png"); !r) return r;
            }
            sealed.Add(s.gltf, {"also", format, s.file->path}, failure);
        }
        return Status::Ok();
    }

    std::vector<OtherStream> streams_;
    bool obj_ = false, gltf_ = false, glb_ = false, gltfText_ = false;
    std::vector<GltfObjectHead> heads_;
};

// Sweeps the plan's objects and writes each into the .3ds, and into the
// other formats' files that are written in the same pass, as it is
// finished; then seals the .3ds. A cancel heard between objects stops the
// sweep (cancelled set); the files are then abandoned with their writers.
Status StreamMesh(const SweepPlan& plan, const SweepInput& input, const MeshScene& scene,
                  const TunnelSettings& settings, OtherFormats& others, BuildFeedback& feedback, Stream3DSWriter& file,
                  const FramesInProgress* frames, BuildReport& report, bool& cancelled) {
    Status r = file.Begin(scene.materials);
    // A mesh that cannot fit in the file is refused before it is swept.
    if (r) r = file.Expect(plan.FileBytesAtLeast());
    if (!r) return r;
    others.BeginFirstPass();
    MeshProgress progress(plan, &feedback);
    MakeFor what;
    what.file3ds = true;
    what.frames = frames;
    others.AddToFirstPass(what);
    SweepInOrder(plan, input, scene.materials, what, SweepThreads(settings.jobs),
                 [&](const WorkItem& item, MadeItem& made) {
                     if (feedback.CancelRequested()) {
                         cancelled = true;
                         return false;
                     }
                     if (!made.status) {
                         r = Status::Failure("cannot write \"" + settings.outputPath + "\": " + made.status.reason);
                         return false;
                     }
                     r = file.Expect(static_cast<std::int64_t>(made.bytes.Size()) + item.fileBytesAfter);
                     if (r) r = file.Put(made.bytes.Bytes());
                     if (!r) return false;
                     others.UseFirstPass(made);
                     report.objects += static_cast<int>(item.objects);
                     report.faces += made.faces;
                     report.vertices += made.vertices;
                     progress.Done(item.firstObject + item.objects);
                     return true;
                 });
    if (!r || cancelled) return r;
    progress.Done(plan.objects);
    feedback.Stage(kStageMeshFile);
    return file.Seal();
}

// The end of a build the user stopped: nothing was put in place.
BuildReport Cancelled(BuildReport report) {
    report.outcome = BuildOutcome::Cancelled;
    report.written.clear();
    return report;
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
    MakeFor what;
    what.sceneObjects = true;
    SweepInOrder(plan, input, scene.materials, what, SweepThreads(settings.jobs),
                 [&](const WorkItem& item, MadeItem& made) {
                     for (MeshObject& o : made.objects) scene.objects.push_back(std::move(o));
                     report.Done(item.firstObject + item.objects);
                     return true;
                 });
    report.Done(plan.objects);
    EndScene(scene, plan, input);
    return {plan.tunnelledSegments, plan.tunnelledRuns};
}

BuildReport BuildTunnel(TrackForBuild& track, const TunnelShape& shape, const TunnelSettings& settings,
                        BuildFeedback& feedback, FileFaults* faults) {
    return BuildTunnel(track, shape, settings, feedback, faults, {});
}

BuildReport BuildTunnel(TrackForBuild& track, const TunnelShape& shape, const TunnelSettings& settings,
                        BuildFeedback& feedback, FileFaults* faults, const BuildSteps& steps) {
    BuildReport report;
    // However the build ends, the track's paths are whole again.
    struct FinishFrames {
        FramesInProgress* frames;
        ~FinishFrames() {
            if (frames) frames->Finish();
        }
    } finishFrames{steps.frames};
    if (!track.trackLoaded) return report;

    TrackModel& model = track.trackModel;
    const std::int32_t segmentCount = SegmentsOf(model);
    if (segmentCount < 2) {
        // Such a track cannot be traced and so has nothing to sweep.
        report.outcome = BuildOutcome::NoTunnels;
        feedback.ShowNotice(kNoTunnelsText, kNoticeTitle);
        return report;
    }
    // Never sweep paths that belong to another track.
    if (!track.trackTraced || track.segmentPaths.size() != static_cast<std::size_t>(segmentCount)) {
        const std::string why = track.traceFailure.empty() ? "the track has not been traced" : track.traceFailure;
        return Fail(report, BuildOutcome::Untraceable, "Cannot build the tunnel: " + Sentence(why), feedback);
    }
    // Whether every file can be written is decided before the first is.
    BuildCheck ready = CheckBuildBeforeWriting(
        track, shape, settings,
        [&feedback](const std::string& text, const std::string& title) { return feedback.AskYesNo(text, title); },
        steps.identities);
    report.removedLeftOvers = std::move(ready.removedLeftOvers);
    if (ready.outcome != BuildCheckOutcome::Ready) return Refuse(report, ready, feedback);
    if (steps.approve) {
        if (Status approved = steps.approve(ready); !approved)
            return Fail(report, BuildOutcome::Refused, "Cannot build the tunnel: " + Sentence(approved.reason),
                        feedback);
    }

    // The mesh is not kept: each object goes into the .3ds as soon as it is
    // made, so the scene holds the materials alone.
    if (feedback.CancelRequested()) return Cancelled(report);
    feedback.Stage(kStageMesh);
    MeshScene scene;
    std::int16_t outer = 0, inner = 0;
    StartTunnelScene(scene, settings, outer, inner);
    // The looks of the walls are made from every frame.
    if (steps.frames && NeedsSectionLooks(settings) && !steps.frames->Finish())
        return Fail(report, BuildOutcome::Untraceable, "Cannot build the tunnel: the track could not be traced.",
                    feedback);
    const std::optional<SectionLooks> looks = SectionLooksFor(settings, shape, track.segmentPaths, segmentCount);
    const SweepInput input{shape, track.segmentPaths, segmentCount, settings.detailStep, settings.doubleSided,
                           looks ? &*looks : nullptr};
    const SweepPlan plan = PlanSweep(model, input, scene.materials, outer, inner);
    report.tunnelledSegments = plan.tunnelledSegments;
    report.tunnelledRuns = plan.tunnelledRuns;

    if (plan.tunnelledSegments == 0) {
        ModifyTrack(model, settings);
        report.outcome = BuildOutcome::NoTunnels;
        feedback.ShowNotice(kNoTunnelsText, kNoticeTitle);
        return report;
    }

    const std::string trackPath = TrackWrittenBy(track, settings);
    SealedFiles sealed;
    const std::string meshError = "The 3DS file could not be written: ";

    // The textures go in place before the .3ds, so that the file never
    // names one that is not there.
    for (const TextureCopy& copy : ready.textureCopies) {
        auto writer = std::make_shared<AtomicFileWriter>(copy.to, faults);
        if (Status copied = CopyTexture(copy, *writer); !copied)
            return Fail(report, BuildOutcome::MeshWriteFailed, meshError + copied.reason, feedback);
        sealed.Add(std::move(writer), {"texture", "image", copy.to},
                   meshError + "the texture could not be copied to \"" + copy.to + "\": ");
    }

    // The other formats are streamed from the same sweep, and from a second
    // one for glTF; the plan and the input are not changed by the track's
    // modifications.
    OtherFormats others(steps.otherFormats, faults);
    auto mesh = std::make_shared<Stream3DSWriter>(settings.outputPath, faults);
    bool cancelled = false;
    const Status written =
        StreamMesh(plan, input, scene, settings, others, feedback, *mesh, steps.frames, report, cancelled);
    if (steps.frames) steps.frames->Finish();
    if (cancelled) {
        others.AbortAll();
        return Cancelled(report);
    }
    EndScene(scene, plan, input);
    ModifyTrack(model, settings);
    if (!written) {
        others.AbortAll();
        return Fail(report, BuildOutcome::MeshWriteFailed, meshError + written.reason, feedback);
    }
    sealed.Add(std::move(mesh), {"mesh", "3ds", settings.outputPath}, meshError);
    if (!steps.otherFormats.empty()) {
        feedback.Stage(kStageOtherFormats);
        const TexturePaths textures = {settings.texturePath, settings.innerTexturePath};
        others.SecondPass(plan, input, scene.materials, textures, SweepThreads(settings.jobs), feedback, cancelled);
        if (cancelled) return Cancelled(report);
        if (Status other = others.Seal(scene.materials, textures, faults, sealed); !other) {
            report.otherFileFailed = true;
            return Fail(report, BuildOutcome::TrackWriteFailed, other.reason, feedback);
        }
    }

    feedback.Stage(kStageTrackFile);
    const std::string trackError = "The track file could not be written: ";
    if (Status valid = CheckTrackModel(model); !valid)
        return Fail(report, BuildOutcome::TrackWriteFailed, trackError + valid.reason, feedback);
    if (feedback.CancelRequested()) return Cancelled(report);

    // From here on the files go in place, the track last; a cancel is no
    // longer heard.
    WrittenFile failedAt;
    const Status published = sealed.PublishAll(report.written, failedAt);
    for (const WrittenFile& file : report.written) {
        if (file.role == "mesh") report.meshPath = file.path;
        if (file.role != "texture") continue;
        for (const TextureCopy& copy : ready.textureCopies) {
            if (copy.to == file.path) report.texturesCopied.emplace_back(copy.from, copy.to);
        }
    }
    if (!published) {
        if (failedAt.role == "also") {
            report.otherFileFailed = true;
            return Fail(report, BuildOutcome::TrackWriteFailed, published.reason, feedback);
        }
        return Fail(report, BuildOutcome::MeshWriteFailed, published.reason, feedback);
    }

    // The content the track had is kept beside it as its newest backup
    // before it is replaced; without that copy the track is not replaced.
    Replacement replaced;
    if (Status rewritten = ReplaceTrackFile(trackPath, model, replaced, faults); !rewritten) {
        const std::string step = replaced.keepingFailed ? "no copy of the old track could be kept: " : "";
        return Fail(report, BuildOutcome::TrackWriteFailed, trackError + step + rewritten.reason, feedback);
    }
    report.backupPath = replaced.kept;
    report.trackUnchanged = replaced.unchanged;
    report.trackPath = trackPath;
    if (!replaced.kept.empty()) report.written.push_back({"backup", "kvtrack", replaced.kept});
    report.written.push_back({"track", "kvtrack", trackPath, replaced.unchanged});
    report.outcome = BuildOutcome::Built;
    return report;
}

Status SealedFiles::PublishAll(std::vector<WrittenFile>& written, WrittenFile& failedAt) {
    for (Sealed& file : files_) {
        if (Status r = file.publish(); !r) {
            failedAt = file.entry;
            return Status::Failure(file.failure + r.reason);
        }
        written.push_back(file.entry);
    }
    return Status::Ok();
}

}  // namespace ostravel
