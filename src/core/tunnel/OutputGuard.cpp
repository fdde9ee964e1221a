// SPDX-License-Identifier: GPL-3.0-or-later
#include "tunnel/OutputGuard.h"

#include <algorithm>
#include <optional>

#include "fileio/BackupGenerations.h"
#include "fileio/FileIdentity.h"
#include "fileio/FileNames.h"
#include "fileio/FilePath.h"
#include "fileio/TemporaryFile.h"

namespace ostravel {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A file the plan names, as it is on disk.
struct Named {
    // path is kept as the plan gives it, for the messages; clashes are judged by identity, so a
    // link and the file it leads to can be found to be one.
    std::string path;
    std::string role;
    FileIdentity identity;
    bool input = false;  // an input itself, not a backup name
    int output = -1;     // an output: its index in the plan
};

// An empty path, or one that cannot be looked at, gives nothing, and the caller leaves it out of
// the comparison. link chooses between the name itself and what it leads to.
std::optional<Named> Identified(FileIdentities& identities, const std::string& path, const std::string& role,
                                FinalLink link) {
    Named named{path, role, {}, false};
    if (path.empty() || !identities.Identify(path, named.identity, link)) return std::nullopt;
    return named;
}

// Whether path can be written at all: something that is a regular file or
// nothing, behind no loop of links, in a folder that exists, under a name
// the folder takes.
Status Writable(FileIdentities& identities, const std::string& path, const std::string& what) {
    std::string there;
    std::size_t longest = 0;
    if (Status located = identities.NameThere(path, there, longest); !located)
        return Status::Failure(Quoted(path) + ": " + located.reason);
    FileIdentity identity;
    if (Status looked = identities.Identify(path, identity); !looked)
        return Status::Failure(Quoted(path) + ": " + looked.reason);
    if (identity.exists && !identity.IsRegular())
        return Status::Failure("cannot write " + what + " " + Quoted(path) + ": it is " + FileKindText(identity.type) +
                               ", not a file");
    // Both sizes are in bytes, and a name exactly as long as the limit passes.
    if (there.size() > longest) {
        return Status::Failure("the name of " + Quoted(path) + " is " + std::to_string(there.size()) +
                               " bytes long, more than its folder takes (" + std::to_string(longest) + ")");
    }
    return Status::Ok();
}

Status Clash(const std::string& path, const std::string& what, const Named& other) {
    return Status::Failure(Quoted(path) + " is " + other.role + " " + Quoted(other.path) + ", which " + what +
                           " must not replace; a command never writes over it");
}

}  // namespace

ReplaceableKinds MeshOutputKinds() { return {{FileKind::Mesh3ds}, "the 3DS file"}; }
ReplaceableKinds TrackOutputKinds() { return {{FileKind::Track}, "the track"}; }
ReplaceableKinds PictureOutputKinds() { return {{FileKind::Png}, "the preview picture"}; }
// A texture's copy may replace a picture of either kind, while the preview may replace only a PNG.
ReplaceableKinds TextureCopyKinds() { return {{FileKind::Png, FileKind::Picture}, "the texture's copy"}; }
ReplaceableKinds ShapeOutputKinds() { return {{FileKind::Shape}, "the tunnel shape"}; }

// Chooses by the ending of the last path component with A to Z folded, so Tunnel.MTL counts as a
// material library. An ending not listed here is taken as glTF.
ReplaceableKinds SceneOutputKinds(const std::string& path) {
    std::string name = LastPathComponent(path);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto ends = [&](const std::string& end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (ends(".mtl")) return {{FileKind::Mtl}, "the material library"};
    if (ends(".png")) return {{FileKind::Png}, "the glTF file's picture"};
    if (ends(".obj")) return {{FileKind::Obj}, "the OBJ file"};
    return {{FileKind::Gltf}, "the glTF file"};
}

// The track may be written over the file it was read from, which is passed as mayBe; that file's
// backups stay guarded.
GuardedOutput TrackOutput(const std::string& path, const std::string& trackRead) {
    GuardedOutput out{path, TrackOutputKinds(), true, trackRead};
    return out;
}

// Outputs are checked in the plan's order and the first refusal ends the check. A report is also
// the leave to delete: when it is null, no leftover temporaries are removed.
Status CheckWritePlan(const WritePlan& plan, GuardReport* report, FileIdentities* given) {
    if (report != nullptr) {
        // Each folder once: the outputs mostly share one.
        std::vector<std::string> cleaned;
        for (const GuardedOutput& out : plan.outputs) {
            const std::string folder = FolderOfPath(out.path);
            if (std::find(cleaned.begin(), cleaned.end(), folder) != cleaned.end()) continue;
            cleaned.push_back(folder);
            for (std::string& name : RemoveLeftOverTemporaries(out.path))
                report->removedLeftOvers.push_back(folder + "/" + name);
        }
    }
    // Every file the outputs must not be: the inputs, and each track's
    // backup names, as the names themselves and as what they lead to. Each
    // is looked at once however often the plan names it.
    FileIdentities own;
    FileIdentities& identities = given ? *given : own;
    std::vector<Named> taken;
    const auto takeGenerations = [&](const std::string& track, const std::string& role) {
        for (const std::string& g : GenerationPaths(track)) {
            // A backup name may itself be a link, so both the name and the file behind it are
            // taken.
            for (FinalLink link : {FinalLink::Keep, FinalLink::Follow}) {
                if (std::optional<Named> known = Identified(identities, g, role + "'s backup", link))
                    taken.push_back(*known);
            }
        }
    };
    for (const GuardedInput& in : plan.inputs) {
        if (std::optional<Named> known = Identified(identities, in.path, in.role, FinalLink::Follow)) {
            known->input = true;
            taken.push_back(*known);
        }
        if (in.keepsGenerations) takeGenerations(in.path, in.role);
    }
    // Done for all outputs before the first is checked, so that an output early in the plan cannot
    // land on the backup of a later one.
    for (const GuardedOutput& out : plan.outputs) {
        if (out.keepsGenerations) takeGenerations(out.path, out.replaces.what);
    }
    std::vector<Named> written;
    for (std::size_t index = 0; index < plan.outputs.size(); ++index) {
        const GuardedOutput& out = plan.outputs[index];
        // nameOrKind is true for a name that is not portable or a file of the wrong kind, and
        // stays false for the other refusals.
        const auto refuse = [&](Status refusal, bool nameOrKind = false) {
            if (report != nullptr) {
                report->refusedOutput = static_cast<int>(index);
                report->refusedForNameOrKind = nameOrKind;
            }
            return refusal;
        };
        const std::string& what = out.replaces.what;
        if (Status portable = CheckPortableFileName(LastPathComponent(out.path)); !portable)
            return refuse(Status::Failure("cannot write " + what + " " + Quoted(out.path) + ": " + portable.reason),
                          true);
        // Must come before Identified, which gives no reason when it returns nothing.
        if (Status ok = Writable(identities, out.path, what); !ok) return refuse(ok);
        std::optional<Named> self = Identified(identities, out.path, what, FinalLink::Follow);
        if (!self) continue;  // Writable has said why it cannot be looked at
        FileIdentity allowed;
        const bool mayBe = !out.mayBe.empty() && identities.Identify(out.mayBe, allowed).ok;
        for (const Named& other : taken) {
            // mayBe lets off an input itself and nothing else. Saving a track over the one it was
            // read from passes here, while saving it over that track's backup is refused on the
            // next line, as backup entries have input false.
            if (mayBe && other.input && other.identity == allowed) continue;
            if (other.identity == self->identity) return refuse(Clash(out.path, what, other));
        }
        // Two outputs leading to one file would overwrite each other, so the later is refused. If
        // outputs 0 and 2 share a file, refusedOutput is 2 and clashedWith is 0.
        for (const Named& other : written) {
            if (other.identity != self->identity) continue;
            if (report != nullptr) report->clashedWith = other.output;
            return refuse(Clash(out.path, what, other));
        }
        if (const KindCheck kind = CheckReplaceable(out.path, out.replaces, &identities); !kind.ok)
            return refuse(Status::Failure(kind.reason), true);
        if (out.keepsGenerations) {
            // A file with a single name has links 1 and passes; from 2 on it is refused.
            if (self->identity.exists && self->identity.links > 1) {
                return refuse(Status::Failure(Quoted(out.path) + " has " + std::to_string(self->identity.links) +
                                              " names (hard links); replacing it would part them, the other names "
                                              "keeping the old content. Copy it to a file of its own and use that"));
            }
            // The generation names are checked only where a track already stands, the chain in
            // either case.
            if (self->identity.IsRegular()) {
                if (Status ok = CheckGenerationNames(out.path, kOlderGenerations, &identities); !ok) return refuse(ok);
            }
            if (Status ok = CheckGenerationChain(out.path, kOlderGenerations, &identities); !ok) return refuse(ok);
        }
        // Recorded only once its own checks have passed, with a role worded for the message a
        // later clashing output gets.
        self->output = static_cast<int>(index);
        self->role = "another file the build writes";
        written.push_back(*self);
    }
    return Status::Ok();
}

}  // namespace ostravel
