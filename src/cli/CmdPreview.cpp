// ostravel-cli preview: the desktop tool's 3-D preview as a picture. It
// builds the tunnel in memory as build does, draws it on its track from the
// view asked for and writes the picture as a PNG file; nothing else is
// written.

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <climits>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <utility>

#include "cli/Commands.h"
#include "fileio/AtomicFile.h"
#include "mesh/MeshScene.h"
#include "preview/OffscreenPreview.h"
#include "preview/PreviewScene.h"
#include "preview/PreviewView.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel::cli {

namespace {

// The picture as PNG bytes, encoded in memory.
bool EncodePng(const QImage& image, QByteArray& bytes, std::string& why) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (writer.write(image)) return true;
    why = writer.errorString().toStdString();
    return false;
}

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
        "previewed as they stand; they change the track, not the picture.\n"
        "It needs OpenGL: on a display, or without one through Mesa's surfaceless\n"
        "EGL; where neither works, run it under xvfb-run.");
    c.footer("Exit status: 0 written, 1 invalid file, no OpenGL context or failed write,\n2 usage error.");
    d.File("TRACK.kvtrack", o.trackPath)->required();
    d.File("-o,--output", o.picturePath, "the picture to write")->type_name("PICTURE.png")->required();
    DeclareTunnelOptions(d, o);
    c.add_option("--size", o.size, "the picture's width and height in pixels (N alone for a square, as thumbnails ask)")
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
    AppState state;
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

    MeshScene mesh;
    const TunnelSettings settings = TunnelSettingsOf(o, "");
    const TunnelMeshCounts built =
        BuildTunnelMesh(mesh, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    // The textures are read from where the options name them.
    const PreviewScene scene = MakePreviewScene(std::move(mesh), state.segmentPaths, state.trackModel,
                                                {settings.texturePath, settings.innerTexturePath});

    int argc = 1;
    char name[] = "ostravel-cli";
    char* argv[] = {name, nullptr};
    const std::unique_ptr<QGuiApplication> application = CreatePreviewApplication(argc, argv);
    QImage picture;
    if (Status drawn = RenderPreviewImage(picture, scene, view, size); !drawn) {
        err << kProgramName << ": " << drawn.reason << "\n";
        return kExitFailure;
    }

    QByteArray png;
    std::string why;
    if (!EncodePng(picture.convertToFormat(QImage::Format_RGB888), png, why)) {
        err << kProgramName << ": cannot encode the picture as PNG: " << why << "\n";
        return kExitFailure;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                              static_cast<std::size_t>(png.size()));
    if (Status written = WriteFileAtomically(o.picturePath, bytes); !written) {
        err << kProgramName << ": cannot write " << EscapeControls(o.picturePath) << ": " << written.reason << "\n";
        return kExitFailure;
    }

    out << TracedLine(state.segmentPaths.size(), built.tunnelledSegments, built.tunnelledRuns) << "\n";
    out << "wrote " << EscapeControls(o.picturePath) << " (" << size.width << "x" << size.height << ", "
        << bytes.size() << " bytes)\n";
    return kExitOk;
}

}  // namespace ostravel::cli
