#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "shape/TunnelShape.h"
#include "trackio/TrackModel.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/BuildRequest.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel::cli {

// Each command: the options its arguments are parsed into, the function
// that declares them (once, with their names, value names, defaults, checks,
// exclusions and one-line descriptions) and the function that runs it. To
// add a command, write a CmdXxx.cpp with the three and add one line to the
// list in the CommandLine constructor; to add an option, add one line to the
// command's Declare function and a field to its options.

struct InfoOptions {
    std::string trackPath;
    bool json = false;
};
void DeclareInfo(Declaration& d, InfoOptions& o);
int RunInfo(const InfoOptions& o, std::ostream& out, std::ostream& err);

// How long a command that replaces a track waits for another Ostravel
// process to finish with it: the --lock-wait option, declared the same way
// on each such command.
inline constexpr int kDefaultLockWaitSeconds = static_cast<int>(kDefaultLockWait.count());
void DeclareLockWait(Declaration& d, int& seconds);

struct RewriteOptions {
    std::string inPath;
    std::string outPath;
    int lockWait = kDefaultLockWaitSeconds;
};
void DeclareRewrite(Declaration& d, RewriteOptions& o);
int RunRewrite(const RewriteOptions& o, std::ostream& out, std::ostream& err);

struct ShapeInfoOptions {
    std::string shapePath;
};
void DeclareShapeInfo(Declaration& d, ShapeInfoOptions& o);
int RunShapeInfo(const ShapeInfoOptions& o, std::ostream& out, std::ostream& err);

// The options that build and preview share: the shape swept, the look of
// the mesh, the segments to tunnel and the track modifications. Both
// commands declare them with DeclareTunnelOptions.
struct TunnelOptions {
    std::string shapePath;
    std::int16_t preShape = kPreShapeBox;
    Colour colour = kDefaultTunnelColour;
    int detailPosition = kDefaultDetailPosition;
    int transparency = 0;
    bool doubleSided = false;
    std::string tunnels;  // the segments to tunnel instead of the track's flags ("" keeps the flags)
    int dimPercent = kDefaultDimPercent;
    bool dimColours = true;
    bool removeFlags = true;
    bool place = true;
    bool smooth = false;          // --smooth given
    double smoothDegrees = 30.0;  // its angle
    std::string texturePath;
    std::string innerTexturePath;
    double textureScaleU = 1.0, textureScaleV = 1.0;
};
void DeclareTunnelOptions(Declaration& d, TunnelOptions& o);
// The settings of the build the options ask for.
TunnelSettings TunnelSettingsOf(const TunnelOptions& o, const std::string& outputPath);
// Loads the shape the options name, reads and traces the track and, with
// --tunnels, sets its tunnel flags to the segments listed. Returns kExitOk,
// or the exit code after saying on err what failed: 1 for an invalid file,
// 2 (a usage error of command) for a list naming a segment the track lacks.
// What build and preview read before they start: the track and the shape.
struct TunnelInputs : TrackForBuild {
    TunnelShape tunnelShape;
};
int OpenTunnelInputs(TunnelInputs& state, const std::string& trackPath, const TunnelOptions& o,
                     std::string_view command, std::ostream& err);
// The first part of it: loads the shape the options name.
int LoadTunnelShape(TunnelShape& shape, const TunnelOptions& o, std::ostream& err);
// What build and preview say they traced, as "traced 12 segments: 3
// tunnelled in 1 run".
std::string TracedLine(std::size_t tracedSegments, int tunnelledSegments, int tunnelledRuns);

struct BuildOptions : TunnelOptions {
    std::string trackPath;
    std::string outputPath;
    std::string trackOutputPath;
    int lockWait = kDefaultLockWaitSeconds;
    int jobs = 0;  // the threads the mesh is swept on; 0: the cores available
    std::vector<std::string> also;  // the mesh in other formats too: FILE.glb, FILE.gltf, FILE.obj
    bool json = false;              // the report as one JSON object on stdout
    bool force = false;  // a texture may replace a different file of its name beside the .3ds
};
void DeclareBuild(Declaration& d, BuildOptions& o);
int RunBuild(const BuildOptions& o, std::ostream& out, std::ostream& err);

struct BackupsOptions {
    std::string trackPath;
};
void DeclareBackups(Declaration& d, BackupsOptions& o);
int RunBackups(const BackupsOptions& o, std::ostream& out, std::ostream& err);

struct RestoreOptions {
    std::string trackPath;
    int generation = 0;
    int lockWait = kDefaultLockWaitSeconds;
};
void DeclareRestore(Declaration& d, RestoreOptions& o);
int RunRestore(const RestoreOptions& o, std::ostream& out, std::ostream& err);

// The preview command exists where the preview module is built
// (OSTRAVEL_CLI_PREVIEW). Its drawing loads Qt and OpenGL, so it is done in
// a program of its own, the preview program, which runs the same command
// line with a drawer (cli/PreviewDrawer.h); ostravel-cli itself has none and
// starts that program with its arguments.
class PreviewDrawer;
inline constexpr const char* kDefaultPictureSize = "1280x720";
struct PreviewOptions : TunnelOptions {
    std::string trackPath;
    std::string picturePath;
    std::string size = kDefaultPictureSize;
    std::string view = "fit";
    std::vector<std::string> arguments;  // the command line after the program's name, as parsed
    const PreviewDrawer* drawer = nullptr;  // null: the preview program draws
};
void DeclarePreview(Declaration& d, PreviewOptions& o);
int RunPreview(const PreviewOptions& o, std::ostream& out, std::ostream& err);

// The preview program and where ostravel-cli looks for it: beside itself (a
// build folder), then in ../libexec/ostravel/ from its own folder (as
// installed); never through PATH. toolFolder is the folder of the running
// ostravel-cli.
inline constexpr const char* kPreviewProgramName = "ostravel-cli-preview";
std::vector<std::string> PreviewProgramCandidates(const std::string& toolFolder);
// Replaces this process by the preview program run with arguments (the
// command line after the program's name). Returns only when it cannot be
// started: kExitFailure, after saying why on err.
int StartPreviewProgram(const std::vector<std::string>& arguments, std::ostream& err);
// The folder of the running program, from the kernel's own record of it
// (not argv[0], which the caller chooses); empty where it cannot be told.
// POSIX only.
std::string RunningProgramFolder();

// Prints "ostravel-cli: <message>" and a one-line hint to err and returns
// kExitUsage. command names the command whose help the hint points to (empty
// for the tool's own help).
int UsageError(std::ostream& err, std::string_view command, std::string_view message);

// Prints the program's message for an invalid input file, for example
// "Error - Invalid Track File! (truncated in BEZR at byte 1234)", to err and
// returns kExitFailure.
inline constexpr std::string_view kInvalidTrackMessage = "Error - Invalid Track File!";
inline constexpr std::string_view kInvalidShapeMessage = "Error - Invalid Tunnel Shape File!";
int FileError(std::ostream& err, std::string_view message, std::string_view reason);

// Tells on err of the temporary files that killed processes had left and
// the checks before writing removed.
void SayRemovedLeftOvers(std::ostream& err, const std::vector<std::string>& removed);

// The size of the file at path, nothing when it cannot be opened. Through
// the file layer, which takes the path as the UTF-8 it is on every system.
std::optional<std::uintmax_t> FileSize(const std::string& path);

// A float in its shortest form that reads back as the same float; "NaN",
// "Infinity" and "-Infinity" for the values that have no digits.
std::string FormatFloat(float value);

// A path or another value for a line of terminal output: the control
// characters escaped as \xNN (line feed and tab among them), the C1 controls
// as \u00NN and bytes that are no UTF-8 as \xNN; every other byte kept, the
// backslash and the double quote among them (TerminalSafeValue). For paths
// given on the command line, which are already in the terminal's encoding.
std::string EscapeControls(std::string_view text);

// Bytes read from a file, shown as text: Windows-1252 converted to UTF-8,
// then escaped as EscapeControls does.
std::string DisplayText(std::string_view bytes);

// What info says of a track, in one line: "12 nodes, 12 segments, tunnels:
// 3–4, scenery objects: Tunnel.3ds".
std::string TrackSummaryLine(const TrackModel& model);

// The whole model as a JSON document (ends with a newline).
void WriteTrackJson(std::ostream& out, const TrackModel& model);

}  // namespace ostravel::cli
