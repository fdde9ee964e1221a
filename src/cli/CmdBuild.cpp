// ostravel-cli build: the desktop tool's tunnel build without a window. It
// reads a track, sweeps a tunnel shape along its tunnelled segments, writes
// the .3ds and writes the edited track back.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel::cli {

namespace {

// "extreme, high, normal, low or poor": the detail names, in list order.
std::string DetailNamesText() {
    std::string text;
    for (int k = 0; k < kDetailLevelCount; ++k) {
        if (k > 0) text += k + 1 == kDetailLevelCount ? " or " : ", ";
        text += kDetailLevels[k].cliName;
    }
    return text;
}

// The dialog's messages go to stderr; the stages are not shown.
class CliFeedback : public BuildFeedback {
public:
    explicit CliFeedback(std::ostream& err) : err_(err) {}
    void ShowNotice(const std::string& text, const std::string& /*title*/) override { err_ << text << "\n"; }
    void ShowError(const std::string& text, const std::string& /*title*/) override { err_ << text << "\n"; }

private:
    std::ostream& err_;
};

struct BuildOptions {
    std::string trackPath;
    std::string outputPath;
    std::string shapePath;
    std::optional<std::int16_t> preShape;
    Colour colour = kDefaultTunnelColour;
    int detailPosition = kDefaultDetailPosition;
    int transparency = 0;
    int dimPercent = kDefaultDimPercent;
    bool dimGiven = false;
    bool dimColours = true;
    bool removeFlags = true;
    bool place = true;
    bool doubleSided = false;
    std::string trackOutputPath;
    int jobs = 0;  // the threads the mesh is swept on; 0: the cores available
};

// A whole decimal number from 0 to highest, in at most as many digits as
// highest has.
bool ParseWhole(const std::string& text, int highest, int& value) {
    if (text.empty() || text.size() > std::to_string(highest).size()) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > highest) return false;
    value = v;
    return true;
}

bool ParsePercent(const std::string& text, int& value) { return ParseWhole(text, 100, value); }

// RRGGBB in hexadecimal (a leading '#' allowed) as a colour with red in the
// low byte.
bool ParseColour(std::string text, Colour& colour) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() != 6) return false;
    std::int32_t rgb = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        rgb = rgb * 16 + digit;
    }
    colour = JoinColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return true;
}

// Fills options from the arguments; a usage error fails with its message.
Status ParseBuildArgs(std::span<const std::string> args, BuildOptions& o) {
    bool noDim = false;
    bool optionsEnded = false;
    std::vector<std::string> positionals;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || !IsOption(a)) {
            positionals.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Options without a value.
        if (a == "--double-sided") { o.doubleSided = true; continue; }
        if (a == "--no-dim") { noDim = true; continue; }
        if (a == "--keep-tunnel-flags") { o.removeFlags = false; continue; }
        if (a == "--no-place") { o.place = false; continue; }

        const bool takesValue = a == "-o" || a == "--output" || a == "--shape" || a == "--preshape" ||
                                a == "--colour" || a == "--color" || a == "--detail" || a == "--transparency" ||
                                a == "--dim" || a == "--track-out" || a == "--jobs";
        if (!takesValue) return Status::Failure("unknown option '" + a + "'");
        if (i + 1 >= args.size()) return Status::Failure("option '" + a + "' needs a value");
        const std::string& v = args[++i];

        if (a == "-o" || a == "--output") {
            o.outputPath = v;
        } else if (a == "--shape") {
            o.shapePath = v;
        } else if (a == "--preshape") {
            if (v == "box") o.preShape = kPreShapeBox;
            else if (v == "rounded") o.preShape = kPreShapeRounded;
            else return Status::Failure("--preshape takes box or rounded, not '" + v + "'");
        } else if (a == "--colour" || a == "--color") {
            if (!ParseColour(v, o.colour))
                return Status::Failure("--colour takes RRGGBB in hexadecimal, not '" + v + "'");
        } else if (a == "--detail") {
            int found = -1;
            for (int k = 0; k < kDetailLevelCount; ++k)
                if (v == kDetailLevels[k].cliName) found = k;
            if (found < 0) return Status::Failure("--detail takes " + DetailNamesText() + ", not '" + v + "'");
            o.detailPosition = found;
        } else if (a == "--transparency") {
            if (!ParsePercent(v, o.transparency))
                return Status::Failure("--transparency takes a whole number 0-100, not '" + v + "'");
        } else if (a == "--dim") {
            if (!ParsePercent(v, o.dimPercent))
                return Status::Failure("--dim takes a whole number 0-100, not '" + v + "'");
            o.dimGiven = true;
        } else if (a == "--track-out") {
            o.trackOutputPath = v;
        } else if (a == "--jobs") {
            if (!ParseWhole(v, 1024, o.jobs))
                return Status::Failure("--jobs takes a whole number 0-1024, not '" + v + "'");
        }
    }
    if (noDim && o.dimGiven) return Status::Failure("--dim and --no-dim exclude each other");
    o.dimColours = !noDim;
    if (!o.shapePath.empty() && o.preShape) return Status::Failure("--shape and --preshape exclude each other");
    if (positionals.empty()) return Status::Failure("missing TRACK.kvtrack");
    if (positionals.size() > 1) return Status::Failure("too many arguments");
    if (o.outputPath.empty()) return Status::Failure("missing -o OUT.3ds");
    o.trackPath = positionals[0];
    return Status::Ok();
}

std::string FileSizeText(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    return ec ? std::string("size unknown") : std::to_string(bytes) + " bytes";
}

}  // namespace

void PrintBuildHelp(std::ostream& out) {
    out << "Usage: " << kProgramName << " build TRACK.kvtrack -o OUT.3ds [options]\n"
        << "\n"
        << "Builds the tunnel of a track as the desktop tool's \"Make\" does: sweeps the\n"
        << "tunnel shape along every tunnelled segment, writes the mesh as a 3D Studio\n"
        << "file and writes the edited track back in place. The replaced track is kept\n"
        << "beside it as NAME.kvtrack.bak.\n"
        << "\n"
        << "Options:\n"
        << "  -o, --output OUT.3ds      the mesh file to write (required)\n"
        << "  --shape FILE.kvts         the tunnel shape to sweep\n"
        << "  --preshape box|rounded    a built-in shape instead (default box)\n"
        << "  --colour RRGGBB           tunnel colour in hexadecimal (default C0C0C0)\n"
        << "  --detail LEVEL            " << DetailNamesText() << " (default "
        << kDetailLevels[kDefaultDetailPosition].cliName << ")\n"
        << "  --transparency 0-100      material transparency in percent (default 0)\n"
        << "  --double-sided            give every face both facings\n"
        << "  --dim PERCENT             darken the tunnelled segments by PERCENT (default 50)\n"
        << "  --no-dim                  leave the segment colours as they are\n"
        << "  --keep-tunnel-flags       do not clear the segments' tunnel flags\n"
        << "  --no-place                do not add the object to the track's scenery\n"
        << "  --track-out PATH          write the edited track there; TRACK is not touched\n"
        << "  --jobs N                  sweep on N threads (default 0: the cores available)\n"
        << "  -h, --help                show this help\n"
        << "\n"
        << "Exit status: 0 built, 1 invalid file, nothing to build or failed write,\n"
        << "2 usage error.\n";
}

int RunBuild(const CommandContext& ctx) {
    BuildOptions o;
    if (Status parsed = ParseBuildArgs(ctx.args, o); !parsed) return UsageError(ctx.err, "build", parsed.reason);

    const auto start = std::chrono::steady_clock::now();
    AppState state;
    ResetShape(state.tunnelShape, state.shapeView);
    LoadPreShape(state.tunnelShape, state.shapeView, o.preShape.value_or(kPreShapeBox));
    if (!o.shapePath.empty()) {
        if (Status read = ReadShapeFile(state.tunnelShape, state.shapeView, o.shapePath); !read)
            return FileError(ctx.err, kInvalidShapeMessage, read.reason);
    }
    if (Status read = OpenTrackForBuild(state, o.trackPath); !read)
        return FileError(ctx.err, kInvalidTrackMessage, read.reason);

    TunnelSettings settings =
        MakeTunnelSettings(o.colour, o.detailPosition, o.transparency, o.dimPercent, o.dimColours, o.removeFlags,
                           o.place, o.doubleSided, o.outputPath);
    settings.trackOutputPath = o.trackOutputPath;
    settings.jobs = o.jobs;
    CliFeedback feedback(ctx.err);
    const BuildReport report = BuildTunnel(state, settings, feedback);
    if (report.outcome != BuildOutcome::Built) return kExitFailure;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ctx.out << "traced " << state.segmentPaths.size() << " segments: " << report.tunnelledSegments
            << " tunnelled in " << report.tunnelledRuns << (report.tunnelledRuns == 1 ? " run\n" : " runs\n");
    ctx.out << "mesh: " << report.objects << " objects, " << report.faces << " faces, " << report.vertices
            << " vertices\n";
    ctx.out << "wrote " << EscapeControls(report.meshPath) << " (" << FileSizeText(report.meshPath) << ")\n";
    ctx.out << "wrote " << EscapeControls(report.trackPath) << " (" << FileSizeText(report.trackPath) << ")";
    if (!report.backupPath.empty()) ctx.out << ", the previous track kept as " << EscapeControls(report.backupPath);
    ctx.out << "\n";
    char took[32];
    std::snprintf(took, sizeof took, "%.2f", seconds);
    ctx.out << "took " << took << " s\n";
    return kExitOk;
}

}  // namespace ostravel::cli
