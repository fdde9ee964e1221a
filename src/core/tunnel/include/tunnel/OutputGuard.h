// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one set of checks every file a command writes passes before the first
// byte of any of them is written: each output
//   - has a name Windows and the track can hold (CheckPortableFileName),
//   - is a regular file or nothing, in a folder that exists, under a name
//     the folder takes,
//   - is none of the inputs, none of the other outputs and none of the
//     backup names of a track that is written (compared by device and inode,
//     a name not yet there by its folder and its name as the file system
//     compares names), through symbolic and hard links alike,
//   - replaces only a file of its own kind (FileKinds.h),
// and a track that is written keeps its backups only in a chain of its own
// copies (CheckGenerationChain) and has one name. The desktop program and
// every command of ostravel-cli ask the same.

#include <string>
#include <vector>

#include "fileio/FileIdentity.h"
#include "fileio/Status.h"
#include "tunnel/FileKinds.h"

namespace ostravel {

// A file a command reads.
struct GuardedInput {
    std::string path;
    std::string role;  // as messages name it: "the track", "the tunnel shape", "the texture"
    // A track: the names of its backups are taken too.
    bool keepsGenerations = false;
};

// A file a command writes.
struct GuardedOutput {
    std::string path;
    ReplaceableKinds replaces;  // what it may replace, and its name in messages
    // A track: its backup generations are kept beside it, so their names
    // are taken too, their chain must be the track's own copies, and the
    // track must have one name.
    bool keepsGenerations = false;
    // The input this output may be (a track written back over itself).
    std::string mayBe;
};

struct WritePlan {
    std::vector<GuardedInput> inputs;
    std::vector<GuardedOutput> outputs;
};

// What the checks found besides a refusal.
struct GuardReport {
    // Hidden temporary files of ours that a killed process had left in an
    // output's folder, removed.
    std::vector<std::string> removedLeftOvers;
    // The output refused (its index in the plan's outputs), or -1; the
    // output before it that it would be, or -1; and whether it was refused
    // for its name or for the kind of file it would replace rather than for
    // the file it would write.
    int refusedOutput = -1;
    int clashedWith = -1;
    bool refusedForNameOrKind = false;
};

// Every check above, for every output; the first refusal is returned with
// its reason (naming both files where two are one). With report given, the
// left-over temporary files of killed processes in the outputs' folders are
// removed first and listed there, and a refusal names the output refused.
// identities, when given, are the looks at files shared with the caller's
// other checks made at the same moment.
Status CheckWritePlan(const WritePlan& plan, GuardReport* report = nullptr, FileIdentities* identities = nullptr);

// The kinds of the outputs, as each may replace them.
ReplaceableKinds MeshOutputKinds();         // the .3ds
ReplaceableKinds TrackOutputKinds();        // the track and --track-out
ReplaceableKinds SceneOutputKinds(const std::string& path);  // a .glb, .gltf, .obj, .mtl or a glTF's .png by its extension
ReplaceableKinds PictureOutputKinds();      // the preview picture
ReplaceableKinds TextureCopyKinds();        // a texture copied beside the .3ds
ReplaceableKinds ShapeOutputKinds();        // a saved tunnel shape

// A track's output entry: its kinds, its generations, and (when it is the
// track read) that it may be that input.
GuardedOutput TrackOutput(const std::string& path, const std::string& trackRead = "");

}  // namespace ostravel
