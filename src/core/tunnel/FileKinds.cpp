// SPDX-License-Identifier: GPL-3.0-or-later
#include "tunnel/FileKinds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "fileio/FileIdentity.h"
#include "fileio/InputFile.h"
#include "picture/PictureFile.h"

namespace ostravel {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view text) {
    return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

// Only the file's bytes are raised to upper case, so tag must be given in capitals: a 'k' in the
// file matches 'K', while a lower-case letter in tag could never match.
bool SameLetters(const std::vector<std::uint8_t>& bytes, std::string_view tag) {
    if (bytes.size() < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != tag[i]) return false;
    }
    return true;
}

bool Holds(const std::vector<std::uint8_t>& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// How much of a file is looked at: the signatures are at the start; a glTF
// text names its asset within its first part. The start alone is read
// first, as all but a glTF text are known by it.
constexpr std::uint64_t kLookedAt = std::uint64_t{1} << 20;
// 4 << 10 is 4096 bytes, against 1048576 for the longer look.
constexpr std::uint64_t kStartLookedAt = std::uint64_t{4} << 10;

// The first test that fits decides, and Other is what remains when none does. CheckReplaceable
// rests on this answer, so a looser test here widens what an output may overwrite.
FileKind KindOfContent(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return FileKind::Empty;
    if (StartsWith(bytes, "KVRD")) return FileKind::Track;
    if (SameLetters(bytes, "KVTS")) return FileKind::Shape;
    // Two bytes are a short signature, so at least six bytes are asked for; a five-byte file with
    // the same start goes on to the later tests.
    if (bytes.size() >= 6 && bytes[0] == 0x4D && bytes[1] == 0x4D) return FileKind::Mesh3ds;
    if (StartsWith(bytes, "glTF")) return FileKind::Gltf;
    if (const std::optional<PictureFormat> picture = PictureFormatOf(bytes))
        return *picture == PictureFormat::Png ? FileKind::Png : FileKind::Picture;
    // OBJ and material texts are known only by this exact opening, so one from another program
    // comes out as Other. If the writers' first line changes, it must change here too, or their
    // earlier output can no longer be replaced.
    if (StartsWith(bytes, "# Tunnel mesh written by Ostravel")) return FileKind::Obj;
    if (StartsWith(bytes, "# Materials of the tunnel mesh, written by Ostravel")) return FileKind::Mtl;
    std::size_t first = 0;
    while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\n' ||
                                    bytes[first] == '\r'))
        ++first;
    // A glTF text names its asset; with its keys in order (as ours are) the
    // accessors, which can fill more than the part looked at, come first.
    if (first < bytes.size() && bytes[first] == '{') {
        const std::vector<std::uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(first) + 1, bytes.end());
        std::size_t key = 0;
        while (key < rest.size() && (rest[key] == ' ' || rest[key] == '\n' || rest[key] == '\r' || rest[key] == '\t'))
            ++key;
        // key never passes rest.size(), so the subtraction cannot wrap; 11 is the length of the
        // word with both its quotes.
        const bool accessorsFirst = rest.size() - key >= 11 && std::memcmp(rest.data() + key, "\"accessors\"", 11) == 0;
        if (accessorsFirst || Holds(bytes, "\"asset\"")) return FileKind::Gltf;
    }
    return FileKind::Other;
}

}  // namespace

// The identity is looked up first, through the shared identities when given, so that something
// which is not a regular file is never opened.
FileKind KindOfFile(const std::string& path, FileIdentities* identities) {
    FileIdentity identity;
    if (!(identities ? identities->Identify(path, identity) : IdentifyFile(path, identity)))
        return FileKind::Unreadable;
    if (!identity.exists) return FileKind::None;
    if (!identity.IsRegular()) return FileKind::NotAFile;
    InputFile file;
    std::vector<std::uint8_t> start;
    if (!file.Open(path) || !file.ReadStart(start, std::min(kStartLookedAt, kLookedAt))) return FileKind::Unreadable;
    const FileKind kind = KindOfContent(start);
    // Only more of a text can show it to be glTF.
    if (kind != FileKind::Other || start.size() < kStartLookedAt) return kind;
    // Reached only when at least 4096 bytes were read and nothing matched. The longer start is
    // classified again from its first byte, so an opening brace can now be paired with an asset
    // key far behind it.
    if (!file.ReadStart(start, kLookedAt)) return FileKind::Unreadable;
    return KindOfContent(start);
}

std::string FileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::None: return "no file";
        case FileKind::Empty: return "an empty file";
        case FileKind::Track: return "a track file";
        case FileKind::Shape: return "a tunnel shape";
        case FileKind::Mesh3ds: return "a 3DS file";
        case FileKind::Gltf: return "a glTF file";
        case FileKind::Obj: return "an OBJ file";
        case FileKind::Mtl: return "a material library";
        case FileKind::Png: return "a PNG picture";
        case FileKind::Picture: return "a picture";
        case FileKind::NotAFile: return "not a file";
        case FileKind::Unreadable: return "a file that cannot be read";
        case FileKind::Other: return "a file of another kind";
    }
    return "a file";
}

// Any output may replace an empty file or take a free name; otherwise the kind found must be in
// the list. Unreadable and Other are refused unless listed, so an unrecognised file is kept. A
// track found at the preview's path, for example, is reported as "a track file, which the preview
// picture must not replace".
KindCheck CheckReplaceable(const std::string& path, const ReplaceableKinds& replaceable,
                           FileIdentities* identities) {
    KindCheck check;
    if (!RealFilePath(path, check.realPath)) check.realPath = path;
    check.found = KindOfFile(path, identities);
    if (check.found == FileKind::None || check.found == FileKind::Empty) return check;
    if (std::find(replaceable.kinds.begin(), replaceable.kinds.end(), check.found) != replaceable.kinds.end())
        return check;
    check.ok = false;
    const std::string named =
        check.realPath == path ? Quoted(path) : Quoted(path) + " (a link to " + Quoted(check.realPath) + ")";
    check.reason = named + " is " + FileKindName(check.found) + ", which " + replaceable.what +
                   " must not replace; choose another name";
    return check;
}

// An empty answer means there is nothing to ask: the path was refused already, or no content would
// be lost.
std::string ReplaceFileQuestion(const KindCheck& check, const ReplaceableKinds& replaceable) {
    if (!check.ok || check.found == FileKind::None || check.found == FileKind::Empty) return "";
    return Quoted(check.realPath) + " is already there (" + FileKindName(check.found) + "). Replace it with " +
           replaceable.what + "?";
}

}  // namespace ostravel
