#pragma once

// What a build decides before it writes anything: that the cross-section can
// be swept, that the mesh fits the file format, that the track can name the
// .3ds, that the textures can be copied beside the .3ds, and that
// every file it writes passes the guard of every write (OutputGuard.h): none
// of them one of the others, nor one of the files it reads or the track's
// backups, each a name Windows can hold replacing only a file of its own
// kind. Files are compared by what they are on disk, not by how their paths
// are spelled.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fileio/FileFaults.h"
#include "fileio/FileIdentity.h"
#include "fileio/Status.h"
#include "shape/TunnelShape.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

class AtomicFileWriter;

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
    // Hidden temporary files of killed processes that were left in the
    // outputs' folders, removed by the checks.
    std::vector<std::string> removedLeftOvers;
};

// Every check, in the order above from the cross-section on, the files
// last. A track without a tunnelled segment has its files looked at alone
// and is Ready when they pass: the build says so itself. A texture copy that would replace a different file is refused
// unless settings.overwriteTexture is set or ask (when given) says yes. The
// files are those of the track read (track.currentTrackPath, with the file
// behind a link), the track written (settings.trackOutputPath, or the track
// read), the shape file (settings.shapePath), the textures, the .3ds, the
// texture copies and settings.otherOutputPaths; a refusal of the .3ds is
// MeshRefused, of the track TrackRefused, of a texture copy TextureRefused
// and of another file OtherRefused.
BuildCheck CheckBuildBeforeWriting(const TrackForBuild& track, const TunnelShape& shape, const TunnelSettings& settings);
// identities, when given, are the looks at files the caller's own checks
// share with these.
BuildCheck CheckBuildBeforeWriting(const TrackForBuild& track, const TunnelShape& shape, const TunnelSettings& settings,
                                   const std::function<bool(const std::string& text, const std::string& title)>& ask,
                                   FileIdentities* identities = nullptr);

// The track file a build writes: settings.trackOutputPath as it is, or the
// track read with its extension.
std::string TrackWrittenBy(const TrackForBuild& track, const TunnelSettings& settings);

// The textures of a build: the outer material's (also the caps') is
// texturePath, the inner one's innerTexturePath where that is set and
// texturePath otherwise. Mapping coordinates are made when either is set.
std::string OuterTexturePath(const TunnelSettings& settings);
std::string InnerTexturePath(const TunnelSettings& settings);
bool BuildMapsTextures(const TunnelSettings& settings);
// The name the .3ds gives a texture: its file name, the part after the
// last '/' (or, on Windows, the last '/' or '\').
std::string TextureFileName(const std::string& texturePath);

// The copies that put the build's textures beside the .3ds at meshPath: none
// for a texture already there (the same file, or one of the same name and
// content). Fails, saying why, for a texture that is not a readable regular
// file, whose name the .3ds cannot store, or two different textures of one
// name. Whether a copy may be written where it goes is the guard's to say.
Status PlanTextureCopies(const TunnelSettings& settings, const std::string& meshPath, std::vector<TextureCopy>& copies,
                         FileIdentities* identities = nullptr);

// Whether every texture of the settings is a picture a build can use: a
// name Windows can hold (it goes into the .3ds and the materials of the
// other formats), and a PNG, JPEG or BMP file that holds together to its
// end and is within the largest size (picture/PictureFile.h). The reason
// names the texture.
Status CheckTexturePictures(const TunnelSettings& settings);

// Copies the texture into into, a writer of copy.to, and seals it: the
// copy is complete on disk, and the file there is replaced once the caller
// publishes it.
Status CopyTexture(const TextureCopy& copy, AtomicFileWriter& into);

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

// The fewest bytes the .3ds of a build can take, from the counts alone (the
// shape's nodes, the samples of the tunnelled segments, the detail step and
// the facing), before anything is swept. Saturates instead of overflowing.
std::int64_t LeastMeshFileBytes(const TrackModel& model, const std::vector<SegmentPath>& segmentPaths,
                                const TunnelShape& shape, const TunnelSettings& settings);

}  // namespace ostravel
