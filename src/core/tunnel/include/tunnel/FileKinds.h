// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kind of file is at a path, judged by its content (after following
// symbolic links to the file itself), so that an output replaces only a
// file that already is what it writes, and a refusal or a question can say
// what the file is.

#include <string>

#include "fileio/FileIdentity.h"
#include <vector>

namespace ostravel {

enum class FileKind {
    None,       // no file there
    Empty,      // a file of no bytes
    Track,      // a track (.kvtrack)
    Shape,      // a tunnel shape (.kvts)
    Mesh3ds,    // a 3D Studio file
    Gltf,       // glTF, binary or text
    Obj,        // a Wavefront OBJ that Ostravel wrote
    Mtl,        // a material library that Ostravel wrote
    Png,        // a PNG picture
    Picture,    // a JPEG or BMP picture
    NotAFile,   // a folder, a device, a FIFO, a socket
    Unreadable, // a file that cannot be read
    Other,      // any other content
};

// The kind of the file at path (through links).
FileKind KindOfFile(const std::string& path, FileIdentities* identities = nullptr);

// How messages name the kind: "a track file", "a tunnel shape", "a picture",
// "a file of another kind", ...
std::string FileKindName(FileKind kind);

// The kinds an output may replace besides nothing and an empty file.
struct ReplaceableKinds {
    std::vector<FileKind> kinds;
    std::string what;  // the output as messages name it: "the 3DS file"
};

// Whether the file at path is one that an output of the kinds given may
// replace: nothing, an empty file, or a file of one of those kinds. The
// reason names the real file (behind a link) and what it is, for example
// "\"view.png\" (a link to \"lap.kvtrack\") is a track file, which the
// preview picture must not replace".
struct KindCheck {
    bool ok = true;
    FileKind found = FileKind::None;
    std::string realPath;  // the file itself, behind any links
    std::string reason;
};
KindCheck CheckReplaceable(const std::string& path, const ReplaceableKinds& replaceable,
                           FileIdentities* identities = nullptr);

// The question a program asks before an output replaces an existing file of
// its own kind, naming the real file and its kind; an empty text when there
// is nothing to ask (no file there, or an empty one).
std::string ReplaceFileQuestion(const KindCheck& check, const ReplaceableKinds& replaceable);

}  // namespace ostravel
