// The options of a tunnel build that the build and preview commands share,
// declared once: the shape, the look of the mesh, the segments to tunnel
// and the track modifications.

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "shape/ShapeFile.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelSelection.h"

namespace ostravel::cli {

namespace {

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

}  // namespace

void DeclareTunnelOptions(Declaration& d, TunnelOptions& o) {
    std::vector<std::pair<std::string, int>> details;
    for (int k = 0; k < kDetailLevelCount; ++k) details.emplace_back(kDetailLevels[k].cliName, k);

    CLI::App& c = d.app;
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
    c.add_option("--tunnels", o.tunnels, "the segments to tunnel instead of the flagged ones, as 3-5,9 (from 0)")
        ->type_name("LIST")
        ->check(StatusCheck(CheckSegmentList));  // whether its segments exist is known once the track is read
    c.add_option("--dim", o.dimPercent, "darken the tunnelled segments by PERCENT")
        ->type_name("PERCENT")
        ->transform(WholeNumberIn(0, 100))
        ->capture_default_str();
    c.add_flag("--no-dim{false}", o.dimColours, "leave the segment colours as they are")->excludes("--dim");
    c.add_flag("--keep-tunnel-flags{false}", o.removeFlags, "do not clear the segments' tunnel flags");
    c.add_flag("--no-place{false}", o.place, "do not add the object to the track's scenery");
}

TunnelSettings TunnelSettingsOf(const TunnelOptions& o, const std::string& outputPath) {
    return MakeTunnelSettings(o.colour, o.detailPosition, o.transparency, o.dimPercent, o.dimColours, o.removeFlags,
                              o.place, o.doubleSided, outputPath);
}

int OpenTunnelInputs(AppState& state, const std::string& trackPath, const TunnelOptions& o, std::string_view command,
                     std::ostream& err) {
    ResetShape(state.tunnelShape, state.shapeView);
    LoadPreShape(state.tunnelShape, state.shapeView, o.preShape);
    if (!o.shapePath.empty()) {
        if (Status read = ReadShapeFile(state.tunnelShape, state.shapeView, o.shapePath); !read)
            return FileError(err, kInvalidShapeMessage, read.reason);
    }
    if (Status read = OpenTrackForBuild(state, trackPath); !read)
        return FileError(err, kInvalidTrackMessage, read.reason);
    if (!o.tunnels.empty()) {
        // The list was typed for this track: naming a segment it lacks is a
        // mistake in the arguments, not in the file.
        SegmentSelection selection;
        if (Status parsed = ParseSegmentList(selection, o.tunnels, SegmentsOf(state.trackModel)); !parsed)
            return UsageError(err, command, "--tunnels: " + parsed.reason);
        ApplyTunnelSelection(state.trackModel, selection);
    }
    return kExitOk;
}

}  // namespace ostravel::cli
