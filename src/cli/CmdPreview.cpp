// ostravel-cli preview: the desktop tool's 3-D preview as a picture. It
// sweeps the tunnel as build does, draws it on its track from the
// view asked for and writes the picture as a PNG file; nothing else is
// written. The drawing is the preview program's (cli/PreviewDrawer.h):
// ostravel-cli hands the whole command over to that program.

#include <climits>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "cli/PreviewDrawer.h"
#include "fileio/AtomicFile.h"
#include "preview/PreviewDetail.h"
#include "preview/PreviewScene.h"
#include "preview/PreviewView.h"
#include "tunnel/BuildRequest.h"

namespace ostravel::cli {

namespace {

// "N" as "NxN"; any other text as it is.
std::string SquareSizeText(const std::string& text) {
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    return digits ? text + "x" + text : text;
}

}  // namespace

void DeclarePreview(Declaration& d, PreviewOptions& o) {
    CLI::App& c = d.app;
    c.description("draw the tunnel on its track into a PNG picture");
    d.Details(
        "Builds the tunnel of a track in memory as build does and draws it on its\n"
        "track as the desktop tool's preview shows it: the whole track (fit) or a\n"
        "rider's view from a point of a segment (ride:SEGMENT, ride:SEGMENT:T with T\n"
        "from 0 at the segment's start to 1 at its end). Only the picture is written.\n"
        "The track modification options are taken so that a build's options can be\n"
        "previewed as they stand; they change the track, not the picture. The\n"
        "picture replaces only a PNG file; the track, its backups, the shape and\n"
        "the textures are never written over.\n"
        "It needs OpenGL: on a display, or without one through Mesa's surfaceless\n"
        "EGL; where neither works, run it under xvfb-run.");
    c.footer("Exit status: 0 written, 1 invalid file, no OpenGL context or failed write,\n2 usage error.");
    d.File("TRACK.kvtrack", o.trackPath)->required();
    d.File("-o,--output", o.picturePath, "the picture to write")->type_name("PICTURE.png")->required();
    DeclareTunnelOptions(d, o);
    c.add_option("--size", o.size,
                 "the picture's width and height in pixels, each 16 to 8192 (N alone for a square, as thumbnails ask)")
        ->type_name("WIDTHxHEIGHT")
        ->transform(CLI::Validator(
            [](std::string& text) -> std::string {
                text = SquareSizeText(text);
                int width = 0, height = 0;
                const Status parsed = ParsePictureSize(width, height, text);
                return parsed ? std::string() : parsed.reason;
            },
            ""))
        ->capture_default_str();
    CLI::Option* view = c.add_option("--view", o.view, "fit, or ride:SEGMENT[:T] for a rider's view")
                            ->type_name("VIEW")
                            ->check(StatusCheck([](const std::string& text) {
                                PreviewView view;
                                // The segment is checked against the track later.
                                return ParsePreviewView(view, text, INT_MAX);
                            }))
                            ->capture_default_str();
    d.Offer(view, {"fit", "ride:"});
}

int RunPreview(const PreviewOptions& o, std::ostream& out, std::ostream& err) {
    if (o.drawer == nullptr) return StartPreviewProgram(o.arguments, err);
    const PreviewDrawer& drawer = *o.drawer;
    // The drawing's start takes longer than reading most tracks: it runs
    // while the track is read and swept (the size is checked again below).
    if (Viewport early; ParsePictureSize(early.width, early.height, o.size))
        drawer.Prepare(early, LooksOf(TunnelSettingsOf(o, "")));

    TunnelInputs state;
    if (const int failed = OpenTunnelInputs(state, o.trackPath, o, "preview", err); failed != kExitOk) return failed;
    if (!state.trackTraced) {
        err << kProgramName << ": cannot draw the track: "
            << (state.traceFailure.empty() ? "it cannot be traced" : state.traceFailure) << "\n";
        return kExitFailure;
    }
    PreviewView view;
    if (Status parsed = ParsePreviewView(view, o.view, SegmentsOf(state.trackModel)); !parsed)
        return UsageError(err, "preview", "--view: " + parsed.reason);
    Viewport size;
    if (Status parsed = ParsePictureSize(size.width, size.height, o.size); !parsed)
        return UsageError(err, "preview", "--size: " + parsed.reason);

    const TunnelSettings settings = TunnelSettingsOf(o, "");
    GuardReport guard;
    if (Status ok = CheckPreviewFiles(o.picturePath, o.trackPath, o.shapePath, settings, &guard); !ok) {
        err << kProgramName << ": cannot write " << EscapeControls(o.picturePath) << ": " << ok.reason << "\n";
        return kExitFailure;
    }
    SayRemovedLeftOvers(err, guard.removedLeftOvers);

    // The tunnel as build sweeps it, each piece swept as the picture needs
    // it: coarser where its rings and nodes fall within a pixel, as the
    // build makes it close up. The textures are read from where the options
    // name them.
    const PreviewSweepSource source{state.tunnelShape, settings};
    const PreviewScene scene =
        MakeSweptPreviewScene(source, state.trackModel, state.segmentPaths,
                              {settings.texturePath, settings.innerTexturePath},
                              [&drawer](const std::string& path) { return drawer.ReadPicture(path); });
    const int tunnelled = scene.farDetail ? scene.farDetail->tunnelledSegments : 0;
    const int runs = scene.farDetail ? scene.farDetail->tunnelledRuns : 0;

    std::vector<std::uint8_t> png;
    if (Status drawn = drawer.DrawPng(scene, view, size, png); !drawn) {
        err << kProgramName << ": " << drawn.reason << "\n";
        return kExitFailure;
    }
    if (Status written = WriteFileAtomically(o.picturePath, png); !written) {
        err << kProgramName << ": cannot write " << EscapeControls(o.picturePath) << ": " << written.reason << "\n";
        return kExitFailure;
    }

    out << TracedLine(state.segmentPaths.size(), tunnelled, runs) << "\n";
    out << "wrote " << EscapeControls(o.picturePath) << " (" << size.width << "x" << size.height << ", "
        << png.size() << " bytes)\n";
    return kExitOk;
}

}  // namespace ostravel::cli
