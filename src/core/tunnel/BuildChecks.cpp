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
#include "trackio/TrackFile.h"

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

// ---------------------------------------------------------------- the files

// A file of the build as it is on disk.
struct Known {
    std::string path;
    std::string role;  // as the messages name it: "the track", "the tunnel shape", ...
    FileIdentity identity;
};

std::optional<Known> Identified(FileIdentities& identities, const std::string& path, std::string role,
                                FinalLink link = FinalLink::Follow) {
    Known known{path, std::move(role), {}};
    if (path.empty() || !identities.Identify(path, known.identity, link)) return std::nullopt;
    return known;
}

// Whether the file at path can be written: something that is a regular file
// or nothing, behind no loop of links, in a folder that exists, under a
// name the folder takes.
Status Writable(FileIdentities& identities, const std::string& path) {
    std::string name;
    std::size_t longest = 0;
    if (Status located = identities.NameThere(path, name, longest); !located)
        return Status::Failure(Quoted(path) + ": " + located.reason);
    FileIdentity there;
    if (Status looked = identities.Identify(path, there); !looked)
        return Status::Failure(Quoted(path) + ": " + looked.reason);
    if (there.exists && !there.IsRegular()) return Status::Failure(Quoted(path) + " is " + FileKindText(there.type) + ", not a file");
    if (name.size() > longest) {
        return Status::Failure("the name of " + Quoted(path) + " is " + std::to_string(name.size()) +
                               " bytes long, more than its folder takes (" + std::to_string(longest) + ")");
    }
    return Status::Ok();
}

Status Clash(const Known& written, const Known& other) {
    return Status::Failure(Quoted(written.path) + " is " + other.role + " " + Quoted(other.path) +
                           ", which the build must not overwrite");
}

}  // namespace

BuildFiles FilesOfBuild(const AppState& state, const TunnelSettings& settings) {
    BuildFiles files;
    files.mesh = settings.outputPath;
    files.trackRead = state.currentTrackPath;
    files.track = TrackPathWithExtension(settings.trackOutputPath.empty() ? state.currentTrackPath : settings.trackOutputPath);
    files.shape = settings.shapePath;
    files.others = settings.otherOutputPaths;
    return files;
}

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

Status CheckBuildFiles(const BuildFiles& files, BuildCheckOutcome& which, FileIdentities* given) {
    // Each file and folder is looked at once however often it is named.
    FileIdentities own;
    FileIdentities& identities = given ? *given : own;
    which = BuildCheckOutcome::MeshRefused;
    if (Status ok = Writable(identities, files.mesh); !ok) return ok;
    which = BuildCheckOutcome::TrackRefused;
    if (Status ok = Writable(identities, files.track); !ok) return ok;
    FileIdentity target;
    if (identities.Identify(files.track, target) && target.IsRegular()) {
        if (Status ok = CheckGenerationNames(files.track, kOlderGenerations, &identities); !ok) return ok;
    }

    const std::optional<Known> mesh = Identified(identities, files.mesh, "the 3DS file");
    const std::optional<Known> track = Identified(identities, files.track, "the track written");
    const std::optional<Known> read = Identified(identities, files.trackRead, "the track");
    const std::optional<Known> shape = Identified(identities, files.shape, "the tunnel shape");
    // Each backup name as the name itself (which the rotation moves) and as
    // what it leads to.
    std::vector<Known> backups;
    for (const std::string& g : GenerationPaths(files.track)) {
        for (FinalLink link : {FinalLink::Keep, FinalLink::Follow}) {
            if (std::optional<Known> known = Identified(identities, g, "the track's backup", link))
                backups.push_back(*known);
        }
    }

    which = BuildCheckOutcome::MeshRefused;
    if (mesh) {
        for (const std::optional<Known>& other : {read, track, shape}) {
            if (other && other->identity == mesh->identity) return Clash(*mesh, *other);
        }
        for (const Known& backup : backups) {
            if (backup.identity == mesh->identity) return Clash(*mesh, backup);
        }
    }
    which = BuildCheckOutcome::TrackRefused;
    if (track && shape && track->identity == shape->identity) return Clash(*track, *shape);
    for (const Known& backup : backups) {
        // The backups must be copies, never the track itself, the track read
        // or the shape under another name.
        for (const std::optional<Known>& other : {track, read, shape}) {
            if (other && other->identity.exists && backup.identity == other->identity) {
                return Status::Failure("the backup " + Quoted(backup.path) + " is " + other->role + " " +
                                       Quoted(other->path) + " itself, so it cannot keep a copy");
            }
        }
    }

    // The further files: none may be any file above, nor another of them.
    which = BuildCheckOutcome::OtherRefused;
    std::vector<Known> taken;
    for (const std::optional<Known>& known : {mesh, track, read, shape}) {
        if (known) taken.push_back(*known);
    }
    taken.insert(taken.end(), backups.begin(), backups.end());
    for (const std::string& path : files.others) {
        if (Status ok = Writable(identities, path); !ok) return ok;
        const std::optional<Known> other = Identified(identities, path, "another file the build writes");
        if (!other) continue;
        for (const Known& known : taken) {
            if (known.identity == other->identity) return Clash(*other, known);
        }
        taken.push_back(*other);
    }
    which = BuildCheckOutcome::Ready;
    return Status::Ok();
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

Status PlanTextureCopies(const TunnelSettings& settings, const BuildFiles& files, std::vector<TextureCopy>& copies,
                         FileIdentities* given) {
    copies.clear();
    FileIdentities own;
    FileIdentities& identities = given ? *given : own;
    std::vector<std::pair<std::string, FileIdentity>> named;  // the names taken so far, and by which texture
    const std::string folder = FolderOfPath(files.mesh);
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

        const bool here = folder == "." && files.mesh.find('/') == std::string::npos;
        TextureCopy copy{texture, here ? name : folder + "/" + name};
        FileIdentity there;
        if (Status looked = identities.Identify(copy.to, there); !looked) {
            return Status::Failure(what + " cannot be copied to " + Quoted(copy.to) + ": " + looked.reason);
        }
        for (const auto& [path, role] : {std::pair{files.mesh, "the 3DS file"}, std::pair{files.track, "the track"},
                                         std::pair{files.trackRead, "the track"},
                                         std::pair{files.shape, "the tunnel shape"}}) {
            FileIdentity other;
            if (!path.empty() && identities.Identify(path, other) && other == there) {
                return Status::Failure(what + " would be copied to " + Quoted(copy.to) + ", which is " + role +
                                       " of the build; give the texture another name");
            }
        }
        if (there.exists && there == source.identity()) continue;  // already beside the 3DS file
        if (there.exists) {
            if (!there.IsRegular()) {
                return Status::Failure(what + " cannot be copied beside the 3DS file: " + Quoted(copy.to) + " is " +
                                       FileKindText(there.type) + ", not a file");
            }
            InputFile present;
            if (Status opened = present.Open(copy.to); !opened) {
                return Status::Failure(what + " cannot be compared with " + Quoted(copy.to) + ": " + opened.reason);
            }
            if (source.SameContentAs(present)) continue;  // the same texture is there already
            copy.replaces = true;
        }
        if (Status ok = Writable(identities, copy.to); !ok)
            return Status::Failure(what + " cannot be copied: " + ok.reason);
        copies.push_back(std::move(copy));
    }
    return Status::Ok();
}

Status CopyTexture(const TextureCopy& copy, FileFaults* faults) {
    InputFile source;
    if (Status opened = source.Open(copy.from); !opened) {
        return Status::Failure("the texture " + Quoted(copy.from) + " cannot be read: " + opened.reason);
    }
    AtomicFileWriter writer(copy.to, faults);
    Status r = writer.Open();
    if (r) r = writer.CopyFrom(source);
    if (r) r = writer.Commit();
    if (!r) return Status::Failure("the texture could not be copied to " + Quoted(copy.to) + ": " + r.reason);
    return r;
}

std::string ReplaceTextureQuestion(const TextureCopy& copy) {
    return "A different file named " + Quoted(TextureFileName(copy.to)) + " is already in the 3DS file's folder (" +
           Quoted(copy.to) + "). Replace it with the texture " + Quoted(copy.from) + "?";
}

BuildCheck CheckBuildBeforeWriting(const AppState& state, const TunnelSettings& settings) {
    return CheckBuildBeforeWriting(state, settings, {});
}

BuildCheck CheckBuildBeforeWriting(const AppState& state, const TunnelSettings& settings,
                                   const std::function<bool(const std::string& text, const std::string& title)>& ask,
                                   FileIdentities* identities) {
    const TrackModel& model = state.trackModel;
    if (!HasTunnelledSegment(model)) return {};

    if (Status ok = CheckShapeForBuild(state.tunnelShape); !ok)
        return Refusal(BuildCheckOutcome::ShapeRefused, ok.reason);
    if (state.tunnelShape.nodeRing.empty())
        return Refusal(BuildCheckOutcome::EmptyShape, "The tunnel shape has no nodes: there is nothing to sweep.");
    if (settings.placeInTrack) {
        if (Status ok = CheckSceneryFileName(settings.outputPath); !ok)
            return Refusal(BuildCheckOutcome::NameRefused, ok.reason);
    }
    BuildCheckOutcome which = BuildCheckOutcome::Ready;
    if (Status ok = CheckBuildFiles(FilesOfBuild(state, settings), which, identities); !ok)
        return Refusal(which, ok.reason);

    const std::int64_t least = LeastMeshFileBytes(model, state.segmentPaths, state.tunnelShape, settings);
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    if (least > kLargest) {
        return Refusal(BuildCheckOutcome::MeshRefused, "cannot write " + Quoted(settings.outputPath) +
                                                    ": the file would be at least " + std::to_string(least) +
                                                    " bytes; a 3DS file holds at most " + std::to_string(kLargest));
    }

    BuildCheck ready;
    if (!BuildMapsTextures(settings)) return ready;
    if (Status ok = PlanTextureCopies(settings, FilesOfBuild(state, settings), ready.textureCopies, identities); !ok)
        return Refusal(BuildCheckOutcome::TextureRefused, ok.reason);
    for (const TextureCopy& copy : ready.textureCopies) {
        if (!copy.replaces || settings.overwriteTexture) continue;
        if (ask && ask(ReplaceTextureQuestion(copy), kReplaceTextureTitle)) continue;
        return Refusal(BuildCheckOutcome::TextureRefused,
                       "a different file named " + Quoted(TextureFileName(copy.to)) +
                           " is already in the 3DS file's folder (" + Quoted(copy.to) + ") and is left as it is");
    }
    return ready;
}

}  // namespace ostravel
