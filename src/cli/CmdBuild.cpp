// ostravel-cli build: the desktop tool's tunnel build without a window. It
// reads a track, sweeps a tunnel shape along its tunnelled segments, writes
// the .3ds and writes the edited track back.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"
#include "tunnel/LockedBuild.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel::cli {

namespace {

// The dialog's messages go to stderr; of the stages only a wait for the
// track's lock is shown, so that a build that seems to hang says why.
class CliFeedback : public BuildFeedback {
public:
    explicit CliFeedback(std::ostream& err) : err_(err) {}
    void ShowNotice(const std::string& text, const std::string& /*title*/) override { err_ << text << "\n"; }
    void ShowError(const std::string& text, const std::string& /*title*/) override { err_ << text << "\n"; }
    void Stage(const std::string& stage) override {
        if (stage == kStageWaiting) err_ << stage << "...\n";
    }

private:
    std::ostream& err_;
};

// RRGGBB in hexadecimal (a leading '#' allowed), passed on as the colour
// with red in the low byte.
CLI::Validator HexColour() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::string refused = "'" + text + "' is not a colour RRGGBB in hexadecimal";
            const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
            if (digits.size() != 6) return refused;
            std::int32_t rgb = 0;
            for (char c : digits) {
                int digit;
                if (c >= '0' && c <= '9') digit = c - '0';
                else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                else return refused;
                rgb = rgb * 16 + digit;
            }
            text = std::to_string(JoinColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
            return {};
        },
        "");
}

// The colour as RRGGBB.
std::string HexText(Colour colour) {
    std::int32_t red, green, blue;
    SplitColour(colour, red, green, blue);
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", red, green, blue);
    return text;
}

std::string FileSizeText(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    return ec ? std::string("size unknown") : std::to_string(bytes) + " bytes";
}

}  // namespace

void DeclareBuild(Declaration& d, BuildOptions& o) {
    std::vector<std::pair<std::string, int>> details;
    for (int k = 0; k < kDetailLevelCount; ++k) details.emplace_back(kDetailLevels[k].cliName, k);

    CLI::App& c = d.app;
    c.description("build the tunnel of a track: the .3ds and the edited track");
    d.Details(
        "Builds the tunnel of a track as the desktop tool's \"Make\" does: sweeps the\n"
        "tunnel shape along every tunnelled segment, writes the mesh as a 3D Studio\n"
        "file and writes the edited track back in place. The replaced track is kept\n"
        "beside it as NAME.kvtrack.bak, the older copies as NAME.kvtrack.bak.1 up to\n"
        "NAME.kvtrack.bak.10; a track the build does not change is left alone.\n"
        "Another Ostravel process changing the same track is waited for.");
    c.footer("Exit status: 0 built, 1 invalid file, nothing to build or failed write,\n2 usage error.");
    d.File("TRACK.kvtrack", o.trackPath)->required();
    d.File("-o,--output", o.outputPath, "the mesh file to write")->type_name("OUT.3ds")->required();
    d.File("--shape", o.shapePath, "the tunnel shape to sweep")->type_name("FILE.kvts");
    d.Choice<std::int16_t>("--preshape", o.preShape, {{"box", kPreShapeBox}, {"rounded", kPreShapeRounded}},
                           "a built-in shape instead")
        ->excludes("--shape");
    c.add_option("--colour,--color", o.colour, "tunnel colour in hexadecimal")
        ->type_name("RRGGBB")
        ->transform(HexColour())
        ->default_str(HexText(kDefaultTunnelColour));
    d.Choice("--detail", o.detailPosition, details, "")->type_name("LEVEL");  // the words say it
    c.add_option("--transparency", o.transparency, "material transparency in percent")
        ->type_name("0-100")
        ->transform(WholeNumberIn(0, 100))
        ->capture_default_str();
    c.add_flag("--double-sided", o.doubleSided, "give every face both facings");
    c.add_option("--dim", o.dimPercent, "darken the tunnelled segments by PERCENT")
        ->type_name("PERCENT")
        ->transform(WholeNumberIn(0, 100))
        ->capture_default_str();
    c.add_flag("--no-dim{false}", o.dimColours, "leave the segment colours as they are")->excludes("--dim");
    c.add_flag("--keep-tunnel-flags{false}", o.removeFlags, "do not clear the segments' tunnel flags");
    c.add_flag("--no-place{false}", o.place, "do not add the object to the track's scenery");
    d.File("--track-out", o.trackOutputPath, "write the edited track there; TRACK is not touched")
        ->type_name("PATH");
    DeclareLockWait(d, o.lockWait);
}

int RunBuild(const BuildOptions& o, std::ostream& out, std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    AppState state;
    ResetShape(state.tunnelShape, state.shapeView);
    LoadPreShape(state.tunnelShape, state.shapeView, o.preShape);
    if (!o.shapePath.empty()) {
        if (Status read = ReadShapeFile(state.tunnelShape, state.shapeView, o.shapePath); !read)
            return FileError(err, kInvalidShapeMessage, read.reason);
    }
    if (Status read = OpenTrackForBuild(state, o.trackPath); !read)
        return FileError(err, kInvalidTrackMessage, read.reason);

    TunnelSettings settings =
        MakeTunnelSettings(o.colour, o.detailPosition, o.transparency, o.dimPercent, o.dimColours, o.removeFlags,
                           o.place, o.doubleSided, o.outputPath);
    settings.trackOutputPath = o.trackOutputPath;
    settings.shapePath = o.shapePath;
    CliFeedback feedback(err);
    const BuildReport report = BuildTunnelLocked(state, settings, feedback, std::chrono::seconds(o.lockWait));
    if (report.outcome != BuildOutcome::Built) return kExitFailure;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    out << "traced " << state.segmentPaths.size() << " segments: " << report.tunnelledSegments
        << " tunnelled in " << report.tunnelledRuns << (report.tunnelledRuns == 1 ? " run\n" : " runs\n");
    out << "mesh: " << report.objects << " objects, " << report.faces << " faces, " << report.vertices
        << " vertices\n";
    out << "wrote " << EscapeControls(report.meshPath) << " (" << FileSizeText(report.meshPath) << ")\n";
    if (report.trackUnchanged) {
        out << "left " << EscapeControls(report.trackPath) << " as it was (" << FileSizeText(report.trackPath)
            << "): the build did not change it\n";
    } else {
        out << "wrote " << EscapeControls(report.trackPath) << " (" << FileSizeText(report.trackPath) << ")";
        if (!report.backupPath.empty()) out << ", the previous track kept as " << EscapeControls(report.backupPath);
        out << "\n";
    }
    char took[32];
    std::snprintf(took, sizeof took, "%.2f", seconds);
    out << "took " << took << " s\n";
    return kExitOk;
}

}  // namespace ostravel::cli
