#include "tunnel/BuildChecks.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "fileio/Ansi.h"
#include "fileio/AtomicFile.h"
#include "fileio/BackupGenerations.h"
#include "fileio/FileIdentity.h"
#include "fileio/FilePath.h"
#include "fileio/InputFile.h"
#include "fileio/FileNames.h"
#include "picture/PictureFile.h"
#include "trackio/TrackFile.h"
#include "tunnel/OutputGuard.h"

namespace ostravel {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Who stores a file name, for the reasons a name is refused.
struct NameStore {
    const char* names;    // "the track names its scenery files"
    const char* holds;    // "the track's scenery file names"
    const char* renamed;  // what the user should rename: "the 3DS file"
};

// A file name as another file stores it: in Windows-1252, and without a
// backslash, which the reader of that file would take for a folder's end.
Status CheckStoredName(const std::string& name, const NameStore& store) {
    if (const std::string lacking = CharactersOutsideWindows1252(name); !lacking.empty()) {
        return Status::Failure(std::string(store.names) + " in Windows-1252, which cannot store " + lacking + " of " +
                               Quoted(name) + "; give " + store.renamed + " a name without them");
    }
    if (name.find('\\') != std::string::npos) {
        return Status::Failure(std::string(store.holds) + " cannot hold a backslash, as " + Quoted(name) +
                               " does; give " + store.renamed + " a name without one");
    }
    return Status::Ok();
}

// ---------------------------------------------------------------- the mesh size

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

std::int64_t Times(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kMost : product;
}

std::int64_t Plus(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kMost : sum;
}

// What the mesh builder and the 3DS writer make of the triangles, at the
// least: the builder cuts an object every 10000 faces; an object takes 106
// bytes plus its name of at least eight characters, three vertices of 12
// bytes for its first face, and 14 bytes for every face.
constexpr std::int64_t kFacesPerObject = 10000;
constexpr std::int64_t kLeastObjectBytes = 8 + 106 + 3 * 12;
constexpr std::int64_t kFaceBytes = 14;
// The file's head, its master scale and the build's two materials.
constexpr std::int64_t kFixedBytes = 32 + 10 + 2 * 168;

std::int64_t LeastBytesOf(std::int64_t triangles) {
    if (triangles <= 0) return 0;
    const std::int64_t objects = triangles / kFacesPerObject + (triangles % kFacesPerObject != 0);
    return Plus(Times(objects, kLeastObjectBytes), Times(triangles, kFaceBytes));
}

// The samples a traced path holds, as the sweep counts them.
std::int64_t SamplesOf(const std::vector<SegmentPath>& paths, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= paths.size()) return 0;
    const SegmentPath& path = paths[static_cast<std::size_t>(index)];
    const std::int64_t held = std::min<std::int64_t>(path.sampleCount, static_cast<std::int64_t>(path.samples.size()));
    return held > 0 ? held : 0;
}

}  // namespace

Status CheckShapeForBuild(const TunnelShape& shape) {
    for (std::size_t i = 0; i < shape.nodeRing.size(); ++i) {
        const ShapeNode& node = shape.nodeRing[i];
        const struct {
            const char* name;
            float value;
        } coordinates[] = {{"inside x", node.insidePoint.x},   {"inside y", node.insidePoint.y},
                           {"inside z", node.insidePoint.z},   {"outside x", node.outsidePoint.x},
                           {"outside y", node.outsidePoint.y}, {"outside z", node.outsidePoint.z}};
        for (const auto& c : coordinates) {
            if (std::isfinite(c.value)) continue;
            return Status::Failure("node " + std::to_string(i) + " of the tunnel shape has an " + c.name + " that is " +
                                   (std::isnan(c.value) ? "not a number" : "infinite") +
                                   "; every point of the shape must be a finite number");
        }
    }
    return Status::Ok();
}

Status CheckSceneryFileName(const std::string& path) {
    return CheckStoredName(LastPathComponent(path),
                           {"the track names its scenery files", "the track's scenery file names", "the 3DS file"});
}

std::int64_t LeastMeshFileBytes(const TrackModel& model, const std::vector<SegmentPath>& segmentPaths,
                                const TunnelShape& shape, const TunnelSettings& settings) {
    const std::int64_t nodes = static_cast<std::int64_t>(shape.nodeRing.size());
    const std::int64_t facings = settings.doubleSided ? 2 : 1;
    const std::int64_t step = settings.detailStep > 1 ? settings.detailStep : 1;
    const std::int64_t ring = Times(Times(nodes, 2), facings);  // the triangles of one band or cap
    const std::int32_t count = SegmentsOf(model);
    const auto tunnelled = [&](std::int32_t i) { return model.segments[static_cast<std::size_t>(i)].tunnel; };
    std::int64_t total = kFixedBytes;
    bool inTunnel = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t samples = SamplesOf(segmentPaths, i);
        if (tunnelled(i)) {
            // The outer and the inner skin: a band for every step through the
            // samples, and one to the next segment's first ring.
            const std::int32_t next = i + 1 >= count ? 0 : i + 1;
            if (samples > 0 && SamplesOf(segmentPaths, next) > 0)
                total = Plus(total, Times(2, LeastBytesOf(Times((samples - 1) / step + 1, ring))));
            if (!inTunnel && samples > 0) total = Plus(total, LeastBytesOf(ring));  // entrance cap
        } else if (inTunnel && samples > 0) {
            total = Plus(total, LeastBytesOf(ring));  // exit cap
        }
        inTunnel = tunnelled(i);
    }
    return total;
}

bool HasTunnelledSegment(const TrackModel& model) {
    for (std::int32_t i = 0; i < SegmentsOf(model); ++i) {
        if (model.segments[static_cast<std::size_t>(i)].tunnel) return true;
    }
    return false;
}

namespace {

BuildCheck Refusal(BuildCheckOutcome outcome, std::string reason) {
    BuildCheck check;
    check.outcome = outcome;
    check.reason = std::move(reason);
    return check;
}

}  // namespace

std::string OuterTexturePath(const TunnelSettings& settings) { return settings.texturePath; }

std::string InnerTexturePath(const TunnelSettings& settings) {
    return settings.innerTexturePath.empty() ? settings.texturePath : settings.innerTexturePath;
}

bool BuildMapsTextures(const TunnelSettings& settings) {
    return !settings.texturePath.empty() || !settings.innerTexturePath.empty();
}

std::string TextureFileName(const std::string& texturePath) { return LastPathComponent(texturePath); }

Status PlanTextureCopies(const TunnelSettings& settings, const std::string& meshPath, std::vector<TextureCopy>& copies,
                         FileIdentities* given) {
    copies.clear();
    FileIdentities own;
    FileIdentities& identities = given ? *given : own;
    std::vector<std::pair<std::string, FileIdentity>> named;  // the names taken so far, and by which texture
    const std::string folder = FolderOfPath(meshPath);
    for (const std::string& texture : {OuterTexturePath(settings), InnerTexturePath(settings)}) {
        if (texture.empty()) continue;
        const std::string what = "the texture " + Quoted(texture);
        InputFile source;
        if (Status opened = source.Open(texture); !opened) {
            return Status::Failure(what + " cannot be read: " + opened.reason);
        }
        const std::string name = TextureFileName(texture);
        if (name.empty() || name == "." || name == "..") return Status::Failure(what + " does not name a file");
        if (Status stored = CheckStoredName(
                name, {"the 3DS file names its textures", "a texture's name in the 3DS file", "the texture"});
            !stored) {
            return stored;
        }
        bool seen = false;
        for (const auto& [taken, by] : named) {
            if (taken != name) continue;
            if (!(by == source.identity())) {
                return Status::Failure("the outer and the inner texture are different files of the same name " +
                                       Quoted(name) + ", which cannot both lie beside the 3DS file");
            }
            seen = true;
        }
        if (seen) continue;
        named.emplace_back(name, source.identity());

        const bool here = folder == "." && meshPath.find('/') == std::string::npos;
        TextureCopy copy{texture, here ? name : folder + "/" + name};
        // What cannot be looked at, or is no file, is the guard's to refuse.
        FileIdentity there;
        if (identities.Identify(copy.to, there).ok && there.exists && there.IsRegular()) {
            if (there == source.identity()) continue;  // already beside the 3DS file
            InputFile present;
            if (Status opened = present.Open(copy.to); !opened) {
                return Status::Failure(what + " cannot be compared with " + Quoted(copy.to) + ": " + opened.reason);
            }
            if (source.SameContentAs(present)) continue;  // the same texture is there already
            copy.replaces = true;
        }
        copies.push_back(std::move(copy));
    }
    return Status::Ok();
}

Status CheckTexturePictures(const TunnelSettings& settings) {
    for (const std::string& texture : {OuterTexturePath(settings), InnerTexturePath(settings)}) {
        if (texture.empty()) continue;
        // The name goes into the .3ds and the other formats' materials.
        if (Status portable = CheckPortableFileName(TextureFileName(texture)); !portable)
            return Status::Failure("the texture " + Quoted(texture) + " cannot be used: " + portable.reason);
        PictureInfo info;
        if (Status looked = InspectPictureFile(texture, info); !looked)
            return Status::Failure("the texture cannot be used: " + looked.reason);
    }
    return Status::Ok();
}

Status CopyTexture(const TextureCopy& copy, AtomicFileWriter& into) {
    InputFile source;
    if (Status opened = source.Open(copy.from); !opened) {
        return Status::Failure("the texture " + Quoted(copy.from) + " cannot be read: " + opened.reason);
    }
    Status r = into.Open();
    if (r) r = into.CopyFrom(source);
    if (r) r = into.Seal();
    if (!r) return Status::Failure("the texture could not be copied to " + Quoted(copy.to) + ": " + r.reason);
    return r;
}

std::string ReplaceTextureQuestion(const TextureCopy& copy) {
    return "A different file named " + Quoted(TextureFileName(copy.to)) + " is already in the 3DS file's folder (" +
           Quoted(copy.to) + "). Replace it with the texture " + Quoted(copy.from) + "?";
}

std::string TrackWrittenBy(const TrackForBuild& track, const TunnelSettings& settings) {
    // A track output given is the file itself (the request resolved it from
    // a name with the extension): the file the guard looks at is the one
    // written.
    return settings.trackOutputPath.empty() ? TrackPathWithExtension(track.currentTrackPath) : settings.trackOutputPath;
}

namespace {

// Every file of the build for the guard.
WritePlan PlanOf(const TrackForBuild& track, const TunnelSettings& settings, const std::vector<TextureCopy>& copies) {
    WritePlan plan;
    const std::string& read = track.currentTrackPath;
    plan.inputs.push_back({read, "the track", true});
    // The track read behind a link, with the backups beside it.
    if (std::string real; RealFilePath(read, real).ok && real != read) plan.inputs.push_back({real, "the track", true});
    if (!settings.shapePath.empty()) plan.inputs.push_back({settings.shapePath, "the tunnel shape", false});
    for (const std::string& texture : {OuterTexturePath(settings), InnerTexturePath(settings)}) {
        if (!texture.empty()) plan.inputs.push_back({texture, "the texture", false});
    }
    plan.outputs.push_back({settings.outputPath, MeshOutputKinds(), false, ""});
    for (const TextureCopy& copy : copies) plan.outputs.push_back({copy.to, TextureCopyKinds(), false, ""});
    for (const std::string& file : settings.otherOutputPaths)
        plan.outputs.push_back({file, SceneOutputKinds(file), false, ""});
    plan.outputs.push_back(TrackOutput(TrackWrittenBy(track, settings), read));
    return plan;
}

// Which check a refusal of the guard is: a name or a kind of file refused
// is the build's refusal; a file that cannot be written is its output's (in
// the order of PlanOf), a track that would be the .3ds the .3ds's.
BuildCheckOutcome RefusedOutput(const WritePlan& plan, const GuardReport& guard, std::size_t copies) {
    if (guard.refusedForNameOrKind) return BuildCheckOutcome::OtherRefused;
    const int refused = guard.refusedOutput;
    if (refused == 0) return BuildCheckOutcome::MeshRefused;
    if (refused == static_cast<int>(plan.outputs.size()) - 1)
        return guard.clashedWith == 0 ? BuildCheckOutcome::MeshRefused : BuildCheckOutcome::TrackRefused;
    if (refused > 0 && static_cast<std::size_t>(refused) <= copies) return BuildCheckOutcome::TextureRefused;
    return BuildCheckOutcome::OtherRefused;
}

}  // namespace

BuildCheck CheckBuildBeforeWriting(const TrackForBuild& track, const TunnelShape& shape,
                                   const TunnelSettings& settings) {
    return CheckBuildBeforeWriting(track, shape, settings, {});
}

BuildCheck CheckBuildBeforeWriting(const TrackForBuild& track, const TunnelShape& shape, const TunnelSettings& settings,
                                   const std::function<bool(const std::string& text, const std::string& title)>& ask,
                                   FileIdentities* given) {
    // Each file and folder is looked at once however often it is named.
    FileIdentities own;
    FileIdentities& identities = given ? *given : own;
    const TrackModel& model = track.trackModel;
    // Without a tunnelled segment the build says so itself once it knows
    // that it could write where it is asked to: the files are still looked
    // at, and any refusal is the build's.
    if (!HasTunnelledSegment(model)) {
        BuildCheck ready;
        GuardReport guard;
        if (Status ok = CheckWritePlan(PlanOf(track, settings, {}), &guard, &identities); !ok)
            ready = Refusal(BuildCheckOutcome::OtherRefused, ok.reason);
        ready.removedLeftOvers = std::move(guard.removedLeftOvers);
        return ready;
    }

    if (Status ok = CheckShapeForBuild(shape); !ok) return Refusal(BuildCheckOutcome::ShapeRefused, ok.reason);
    if (shape.nodeRing.empty())
        return Refusal(BuildCheckOutcome::EmptyShape, "The tunnel shape has no nodes: there is nothing to sweep.");
    if (settings.placeInTrack) {
        if (Status ok = CheckSceneryFileName(settings.outputPath); !ok)
            return Refusal(BuildCheckOutcome::NameRefused, ok.reason);
    }

    const std::int64_t least = LeastMeshFileBytes(model, track.segmentPaths, shape, settings);
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    if (least > kLargest) {
        return Refusal(BuildCheckOutcome::MeshRefused, "cannot write " + Quoted(settings.outputPath) +
                                                    ": the file would be at least " + std::to_string(least) +
                                                    " bytes; a 3DS file holds at most " + std::to_string(kLargest));
    }

    BuildCheck ready;
    if (BuildMapsTextures(settings)) {
        if (Status ok = PlanTextureCopies(settings, settings.outputPath, ready.textureCopies, &identities); !ok)
            return Refusal(BuildCheckOutcome::TextureRefused, ok.reason);
    }

    // Every file the build writes, against every other and every input.
    const WritePlan plan = PlanOf(track, settings, ready.textureCopies);
    GuardReport guard;
    if (Status ok = CheckWritePlan(plan, &guard, &identities); !ok) {
        BuildCheck refused = Refusal(RefusedOutput(plan, guard, ready.textureCopies.size()), ok.reason);
        refused.removedLeftOvers = std::move(guard.removedLeftOvers);
        return refused;
    }
    ready.removedLeftOvers = std::move(guard.removedLeftOvers);

    for (const TextureCopy& copy : ready.textureCopies) {
        if (!copy.replaces || settings.overwriteTexture) continue;
        if (ask && ask(ReplaceTextureQuestion(copy), kReplaceTextureTitle)) continue;
        BuildCheck refused = Refusal(BuildCheckOutcome::TextureRefused,
                                     "a different file named " + Quoted(TextureFileName(copy.to)) +
                                         " is already in the 3DS file's folder (" + Quoted(copy.to) +
                                         ") and is left as it is");
        refused.removedLeftOvers = std::move(ready.removedLeftOvers);
        return refused;
    }
    return ready;
}

}  // namespace ostravel
