// The options of a tunnel build that the build and preview commands share,
// declared once: the shape, the look of the mesh, the segments to tunnel
// and the track modifications.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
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
    // The validator rewrites its argument: the option then converts the decimal text left here,
    // not the typed digits. An empty return means accepted, any other string is the error message.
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
                // Six digits reach at most FFFFFF, which fits an int32. FF8000 becomes 16744448,
                // and the shifts below split it into 255, 128 and 0.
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
    // Room for six digits and the terminator, as long as each part is at most 255.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", red, green, blue);
    return text;
}

// A number: finite, above 0 and, where highest is given, at most highest.
bool ReadPositive(const std::string& text, double highest, double& value) {
    // from_chars would also take a minus sign, "inf" and "nan", so the first character must be a
    // digit or a point.
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return false;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Comparing stop with end refuses trailing text such as "30deg", and ec refuses a number too
    // large for a double. A refusal can still have changed value: "200" with a highest of 180
    // stores 200 and returns false.
    return ec == std::errc() && stop == end && std::isfinite(value) && value > 0.0 && value <= highest;
}

constexpr double kLargestAngle = 180.0;
constexpr double kDefaultSmoothDegrees = 30.0;

CLI::Validator AngleInDegrees() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (text.empty()) return {};  // --smooth alone: the default angle
            if (ReadPositive(text, kLargestAngle, value)) return {};
            const std::string refused = "'" + text + "' is not an angle in degrees above 0 and at most 180";
            // A word that is no number at all is most likely a file name.
            const char first = text[0];
            // Picks the message only. "200" gets the plain refusal, while "track.3ds" starts with
            // a letter and gets the hint about word order.
            const bool number = (first >= '0' && first <= '9') || first == '.' || first == '-' || first == '+';
            return number ? refused : refused + " (the word after --smooth is taken for its angle: put --smooth after "
                                                "the files, or write --smooth=DEGREES)";
            return {};
        },
        "");
}

CLI::Validator PositiveNumber() {
    // The only upper limit is the largest double, so this amounts to finite and above 0.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (!ReadPositive(text, std::numeric_limits<double>::max(), value))
                return "'" + text + "' is not a number above 0";
            return {};
        },
        "");
}

}  // namespace

// The options write into o during parsing, and the callbacks hold a reference to it, so o must
// outlive the parse. Its fields must hold their defaults before this call, since
// capture_default_str reads them for the help. Order matters too: excludes and needs look an
// option up by name and throw if it is not declared yet, so --shape, --dim and --texture come
// before the options that refer to them.
void DeclareTunnelOptions(Declaration& d, TunnelOptions& o) {
    std::vector<std::pair<std::string, int>> details;
    // Pairs each level's word with its index in kDetailLevels, and that index is what
    // detailPosition receives.
    for (int k = 0; k < kDetailLevelCount; ++k) details.emplace_back(kDetailLevels[k].cliName, k);

    CLI::App& c = d.app;
    d.File("--shape", o.shapePath, "the tunnel shape to sweep")->type_name("FILE.kvts");
    d.Choice<std::int16_t>("--preshape", o.preShape, {{"box", kPreShapeBox}, {"rounded", kPreShapeRounded}},
                           "a built-in shape instead")
        ->excludes("--shape");
    // default_str sets only the text shown in the help; the default value itself is whatever
    // o.colour holds already.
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
    // The {false} makes the flag store false when given, so the field keeps its positive sense and
    // stays at its default otherwise. The next two flags work the same way.
    c.add_flag("--no-dim{false}", o.dimColours, "leave the segment colours as they are")->excludes("--dim");
    c.add_flag("--keep-tunnel-flags{false}", o.removeFlags, "do not clear the segments' tunnel flags");
    c.add_flag("--no-place{false}", o.place, "do not add the object to the track's scenery");
    c.add_option_function<std::string>(
         "--smooth",
         [&o](const std::string& degrees) {
             o.smooth = true;
             // Set first, so that --smooth alone leaves 30 and --smooth 45 replaces it with 45.
             // The result of ReadPositive can be ignored because the check has already accepted
             // the text.
             o.smoothDegrees = kDefaultSmoothDegrees;
             if (!degrees.empty()) ReadPositive(degrees, kLargestAngle, o.smoothDegrees);
         },
         "smooth shading across corners under DEGREES (30 when left out; at most 180)")
        ->expected(0, 1)
        ->type_name("DEGREES")
        ->check(AngleInDegrees());
    // Only a build writes a .3ds to copy the picture beside.
    const bool builds = c.get_name() == "build";
    d.Picture("--texture", o.texturePath,
              builds ? "map this picture on the walls (copied beside the .3ds)" : "map this picture on the walls")
        ->type_name("FILE");
    c.add_option_function<std::vector<std::string>>(
         "--texture-scale",
         [&o](const std::vector<std::string>& scale) {
             // Guards the two index accesses below. The exception is one of the parser's own
             // errors, so it is reported like any other mistake in the arguments.
             if (scale.size() != 2)
                 throw CLI::ValidationError("--texture-scale", "it takes two numbers, U and V");
             // Both texts have passed PositiveNumber, which makes the same call, so neither read
             // can fail here.
             ReadPositive(scale[0], std::numeric_limits<double>::max(), o.textureScaleU);
             ReadPositive(scale[1], std::numeric_limits<double>::max(), o.textureScaleV);
         },
         "metres per texture repeat round the wall and along it (default 1 1)")
        ->expected(2)
        ->allow_extra_args(false)  // two values, then the arguments go on
        ->type_name("U V")
        ->check(PositiveNumber())
        ->needs("--texture");
    d.Picture("--inner-texture", o.innerTexturePath, "a picture of its own for the inner wall (needs --texture)")
        ->type_name("FILE")
        ->needs("--texture");
}

// Gathers what the build itself needs. The shape choice and the segment list are not carried over:
// LoadTunnelShape and OpenTunnelInputs apply those to the inputs instead.
TunnelSettings TunnelSettingsOf(const TunnelOptions& o, const std::string& outputPath) {
    TunnelSettings settings = MakeTunnelSettings(o.colour, o.detailPosition, o.transparency, o.dimPercent,
                                                 o.dimColours, o.removeFlags, o.place, o.doubleSided, outputPath);
    settings.smoothWalls = o.smooth;
    settings.smoothAngleDegrees = o.smoothDegrees;
    settings.texturePath = o.texturePath;
    settings.innerTexturePath = o.innerTexturePath;
    settings.textureScaleU = o.textureScaleU;
    settings.textureScaleV = o.textureScaleV;
    return settings;
}

// Returns kExitOk, or the exit code from FileError once the reason has been written to err.
int LoadTunnelShape(TunnelShape& shape, const TunnelOptions& o, std::ostream& err) {
    ResetShape(shape);
    // Loaded even when a file is given, as preShape then still holds its default. The file has to
    // be read after it, or the built-in shape would be loaded over the file's.
    LoadPreShape(shape, o.preShape);
    if (!o.shapePath.empty()) {
        if (Status read = ReadShapeFile(shape, o.shapePath); !read)
            return FileError(err, kInvalidShapeMessage, read.reason);
    }
    return kExitOk;
}

// Fills state in a fixed order: shape, track, then selection. The first failure is reported and
// ends the call, so with a bad shape file the track is not opened at all.
int OpenTunnelInputs(TunnelInputs& state, const std::string& trackPath, const TunnelOptions& o,
                     std::string_view command, std::ostream& err) {
    if (const int failed = LoadTunnelShape(state.tunnelShape, o, err); failed != kExitOk) return failed;
    if (Status read = OpenTrackForBuild(state, trackPath); !read)
        return FileError(err, kInvalidTrackMessage, read.reason);
    // Without --tunnels the track keeps the segments it came with. The list's form was checked
    // during parsing, but a list such as 3-5,9 can only be matched against real segments now that
    // the track is loaded.
    if (!o.tunnels.empty()) {
        // The list was typed for this track: naming a segment it lacks is a
        // mistake in the arguments, not in the file.
        SegmentSelection selection;
        if (Status parsed = ParseSegmentList(selection, o.tunnels, SegmentsOf(state.trackModel)); !parsed)
            return UsageError(err, command, "--tunnels: " + parsed.reason);
        // Reached only when the whole list was accepted, so a refused one changes nothing in the
        // track.
        ApplyTunnelSelection(state.trackModel, selection);
    }
    return kExitOk;
}

// Builds, for example, "traced 120 segments: 12 tunnelled in 1 run"; any other count, 0 included,
// takes "runs".
std::string TracedLine(std::size_t tracedSegments, int tunnelledSegments, int tunnelledRuns) {
    return "traced " + std::to_string(tracedSegments) + " segments: " + std::to_string(tunnelledSegments) +
           " tunnelled in " + std::to_string(tunnelledRuns) + (tunnelledRuns == 1 ? " run" : " runs");
}

}  // namespace ostravel::cli
