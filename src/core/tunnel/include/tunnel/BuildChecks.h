#pragma once

// What a build decides before it writes anything: that the cross-section can
// be swept, that the mesh fits the file format, that the track can name the
// .3ds, and that every file it writes (the .3ds, the track, the track's
// backup generations) can be written and is none of the others, nor one of
// the files it reads. Files are compared by what they are on disk, not by
// how their paths are spelled.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/FileIdentity.h"
#include "fileio/Status.h"
#include "tunnel/AppState.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

// The files of one build.
struct BuildFiles {
    std::string mesh;       // the .3ds written
    std::string track;      // the track written (with its extension)
    std::string trackRead;  // the track read
    std::string shape;      // the shape file swept ("" when the shape is not from a file)
    std::vector<std::string> others;  // further files written beside the .3ds
};

BuildFiles FilesOfBuild(const AppState& state, const TunnelSettings& settings);

// How the checks end. Each refusal says why; nothing has been written.
enum class BuildCheckOutcome {
    Ready,
    MeshRefused,   // the .3ds cannot be written where asked
    TrackRefused,  // the track (or a backup of it) cannot be written where asked
    ShapeRefused,  // the cross-section cannot be swept
    NameRefused,   // the track cannot name the .3ds
    EmptyShape,    // the cross-section has no nodes: nothing to sweep
    OtherRefused,  // one of the further files cannot be written where asked
    TextureRefused,  // a texture cannot be used or copied beside the .3ds
};

// A texture the build copies beside the .3ds.
struct TextureCopy {
    std::string from;       // the texture as the settings name it
    std::string to;         // the file of the same name in the .3ds's folder
    bool replaces = false;  // a different file of that name is there
};

struct BuildCheck {
    BuildCheckOutcome outcome = BuildCheckOutcome::Ready;
    std::string reason;
    // When Ready: the textures to copy beside the .3ds before it is written.
    // One that replaces a different file is listed only when the settings
    // allow it or the user said yes to the question it raised.
    std::vector<TextureCopy> textureCopies;
};

// Every check, in the order above from the cross-section on, the textures
// last. A track without a tunnelled segment is Ready: the build says so
// itself. A texture copy that would replace a different file is refused
// unless settings.overwriteTexture is set or ask (when given) says yes.
BuildCheck CheckBuildBeforeWriting(const AppState& state, const TunnelSettings& settings);
// identities, when given, are the looks at files the caller's own checks
// share with these.
BuildCheck CheckBuildBeforeWriting(const AppState& state, const TunnelSettings& settings,
                                   const std::function<bool(const std::string& text, const std::string& title)>& ask,
                                   FileIdentities* identities = nullptr);

// The textures of a build: the outer material's (also the caps') is
// texturePath, the inner one's innerTexturePath where that is set and
// texturePath otherwise. Mapping coordinates are made when either is set.
std::string OuterTexturePath(const TunnelSettings& settings);
std::string InnerTexturePath(const TunnelSettings& settings);
bool BuildMapsTextures(const TunnelSettings& settings);
// The name the .3ds gives a texture: its file name, the part after the
// last '/' (or, on Windows, the last '/' or '\').
std::string TextureFileName(const std::string& texturePath);

// The copies that put the build's textures beside the .3ds: none for a
// texture already there (the same file, or one of the same name and
// content). Fails, saying why, for a texture that is not a readable regular
// file, whose name the .3ds cannot store, two different textures of one
// name, or a name that is taken by something other than a file, or by one
// of the build's own files.
Status PlanTextureCopies(const TunnelSettings& settings, const BuildFiles& files, std::vector<TextureCopy>& copies,
                         FileIdentities* identities = nullptr);

// Copies the texture into place atomically: the file there is replaced
// only once the whole copy is on disk.
Status CopyTexture(const TextureCopy& copy, FileFaults* faults = nullptr);

// The question asked before a texture copy replaces a different file.
std::string ReplaceTextureQuestion(const TextureCopy& copy);
inline constexpr const char* kReplaceTextureTitle = "Replace Texture?";

// Whether any segment of the model has its tunnel flag set.
bool HasTunnelledSegment(const TrackModel& model);

// A cross-section whose points are all finite.
Status CheckShapeForBuild(const TunnelShape& shape);

// The file name the track is to list for the .3ds at path, which must be
// storable in Windows-1252 (and hold no backslash, which ends a folder name
// where the simulator runs).
Status CheckSceneryFileName(const std::string& path);

// The files: each writable (a regular file or none, its name short enough)
// and none of them the same as another; the further files are checked last.
Status CheckBuildFiles(const BuildFiles& files, BuildCheckOutcome& which, FileIdentities* identities = nullptr);

// The fewest bytes the .3ds of a build can take, from the counts alone (the
// shape's nodes, the samples of the tunnelled segments, the detail step and
// the facing), before anything is swept. Saturates instead of overflowing.
std::int64_t LeastMeshFileBytes(const TrackModel& model, const std::vector<SegmentPath>& segmentPaths,
                                const TunnelShape& shape, const TunnelSettings& settings);

}  // namespace ostravel
