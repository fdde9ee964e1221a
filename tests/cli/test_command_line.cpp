// The command line as parsed: which command an argument list runs with which
// options, or which help or usage error it gives; and that the help of every
// command shows each option it declares.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "ostravel/Version.h"
#include "support/TempFolder.h"

namespace ostravel::cli {
namespace {

using ::testing::HasSubstr;

// Text without a newline comes back whole, since find then gives npos and substr takes that as "to
// the end".
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The options a command was given, as "name=value" for every field that is
// not at its default.
std::string Seen(const Command& command) {
    // The text starts with the command's name, and the fields follow in the order of the calls
    // below, not in that of the arguments. So {"build", "-o", "m.3ds", "t.kvtrack"} gives "build
    // track=t.kvtrack output=m.3ds". Moving a field call changes the outcome that the table must
    // expect.
    std::string text;
    // Takes any type that can be compared with == and streamed. It appends to text through the
    // captured reference, so the command's name has to be assigned to text before the first call;
    // an assignment after it would wipe the fields.
    auto field = [&](const char* name, const auto& value, const auto& byDefault) {
        // An option given its default value looks the same as one not given: --colour C0C0C0 and
        // --view fit leave no trace in their rows. A changed default therefore changes outcomes in
        // the table.
        if (value == byDefault) return;
        std::ostringstream s;
        // The stream has its default format, so a bool shows as 1 or 0 and a fraction without
        // trailing zeros: json=1, smoothDegrees=12.5.
        s << " " << name << "=" << value;
        text += s.str();
    };
    // The options build and preview share.
    auto tunnelFields = [&](const TunnelOptions& o) {
        // The defaults come from a fresh TunnelOptions, so they are the ones the struct itself
        // declares. The caller decides where this block stands among its own fields.
        const TunnelOptions d;
        field("shape", o.shapePath, d.shapePath);
        // Shown as a number: rounded is 1.
        field("preshape", o.preShape, d.preShape);
        // The colour is one packed value, so it is split into its channels to make a swapped pair
        // visible: FF8000 must give 255,128,0. The comparison is made on the packed value, before
        // the split.
        if (o.colour != d.colour) {
            std::int32_t r, g, b;
            SplitColour(o.colour, r, g, b);
            text += " colour=" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
        }
        // The position in the list of details, from extreme at 0 and high at 1 to poor at 4.
        // Position 0 still shows, because only the default is left out.
        field("detail", o.detailPosition, d.detailPosition);
        field("transparency", o.transparency, d.transparency);
        // --dim sets this percentage and --no-dim clears dimColours below. They are separate
        // fields, so --dim 0 shows as dim=0 and says nothing of dimColours.
        field("dim", o.dimPercent, d.dimPercent);
        field("dimColours", o.dimColours, d.dimColours);
        // On by default, as is place, and cleared by an option, so these two show as =0 when the
        // option is given. doubleSided is off by default and shows as =1.
        field("removeFlags", o.removeFlags, d.removeFlags);
        field("place", o.place, d.place);
        field("doubleSided", o.doubleSided, d.doubleSided);
        field("tunnels", o.tunnels, d.tunnels);
        // Bare --smooth sets only this field and leaves the angle at its default, while --smooth
        // 45 sets both. An angle given as the default would show just smooth=1.
        field("smooth", o.smooth, d.smooth);
        field("smoothDegrees", o.smoothDegrees, d.smoothDegrees);
        field("texture", o.texturePath, d.texturePath);
        field("innerTexture", o.innerTexturePath, d.innerTexturePath);
        // --texture-scale fills both fields from its two numbers. Each is compared with its own
        // default, so one of them can show without the other.
        field("textureScaleU", o.textureScaleU, d.textureScaleU);
        field("textureScaleV", o.textureScaleV, d.textureScaleV);
    };
    // Parse hands back the command through its base type, and the options struct in the template
    // tells which command it is. A cast to the wrong type gives null, and the chain goes on to the
    // next. Each c hides the one from the branch before it, which is still in scope but null.
    if (auto* c = dynamic_cast<const CommandWith<InfoOptions>*>(&command)) {
        const InfoOptions& o = c->options;
        const InfoOptions d;
        text = "info";
        field("track", o.trackPath, d.trackPath);
        field("json", o.json, d.json);
    } else if (auto* c = dynamic_cast<const CommandWith<RewriteOptions>*>(&command)) {
        const RewriteOptions& o = c->options;
        const RewriteOptions d;
        text = "rewrite";
        field("in", o.inPath, d.inPath);
        field("out", o.outPath, d.outPath);
        field("lockWait", o.lockWait, d.lockWait);
    } else if (auto* c = dynamic_cast<const CommandWith<BackupsOptions>*>(&command)) {
        text = "backups";
        // The temporary holding the defaults lives until the call ends, which is long enough, as
        // field keeps no reference to it.
        field("track", c->options.trackPath, BackupsOptions().trackPath);
    } else if (auto* c = dynamic_cast<const CommandWith<RestoreOptions>*>(&command)) {
        const RestoreOptions& o = c->options;
        const RestoreOptions d;
        text = "restore";
        field("track", o.trackPath, d.trackPath);
        // The N after the track may be left out, and the field then stays at its default and does
        // not show. Given as 10 it shows as generation=10, the highest the table accepts.
        field("generation", o.generation, d.generation);
        field("lockWait", o.lockWait, d.lockWait);
    } else if (auto* c = dynamic_cast<const CommandWith<ShapeInfoOptions>*>(&command)) {
        text = "shape-info";
        field("shape", c->options.shapePath, ShapeInfoOptions().shapePath);
    } else if (auto* c = dynamic_cast<const CommandWith<BuildOptions>*>(&command)) {
        const BuildOptions& o = c->options;
        const BuildOptions d;
        text = "build";
        field("track", o.trackPath, d.trackPath);
        field("output", o.outputPath, d.outputPath);
        // The shared fields stand between the output and the build's own last three, so a row with
        // --texture and --force ends in force=1 wherever --force was typed.
        tunnelFields(o);
        field("trackOut", o.trackOutputPath, d.trackOutputPath);
        field("lockWait", o.lockWait, d.lockWait);
        field("force", o.force, d.force);
    } else if (auto* c = dynamic_cast<const CommandWith<PreviewOptions>*>(&command)) {
        const PreviewOptions& o = c->options;
        const PreviewOptions d;
        text = "preview";
        field("track", o.trackPath, d.trackPath);
        // The preview's -o fills picturePath, where the build's fills outputPath, so the same
        // letter shows under another name.
        field("picture", o.picturePath, d.picturePath);
        // The same helper as for build, so an option both commands take shows alike in the rows of
        // either.
        tunnelFields(o);
        field("size", o.size, d.size);
        field("view", o.view, d.view);
    }
    // A command type with no branch above gives an empty text. No row expects that, so a row for a
    // new command cannot pass until the command has its branch here.
    return text;
}

// One row of the table below. Which fields count depends on the code: hint is used only for usage
// errors, and outcome is compared with a different text in each case.
struct ArgsCase {
    // The words after the program's name, as Parse takes them; the name itself is not among them.
    std::vector<std::string> args;
    // Rows use 0 and 2 only. A command that is ready to run counts as 0, though nothing is run in
    // this test.
    int code;
    // Exit 0: the options seen, or the first line of the help printed.
    // Exit 2: the first line of the error.
    std::string outcome;
    // Exit 2: the command whose help the hint names ("" for the tool's).
    std::string hint = "";
};

// These lines are shared because several ways of asking must lead to the same help: "help build",
// "build --help" and "build t -o --help", where --help is not taken for the value of -o.
constexpr const char* kToolUsage = "Usage: ostravel-cli <command> [options] [arguments]";
constexpr const char* kBuildUsage = "Usage: ostravel-cli build TRACK.kvtrack -o OUT.3ds [options]";
constexpr const char* kInfoUsage = "Usage: ostravel-cli info [--json] TRACK.kvtrack";

// The rows also pin rules that are easy to break. Help wins over errors on the same line, but
// after "--" the word --help is a file name. When an option with a value is repeated, the last one
// counts: --dim 10 --dim 20 gives 20. Numbers are decimal even with a leading zero, so 010 is 10
// and not the octal 8. Errors use the main name of an option, so a bad --color is reported as
// --colour. --smooth takes the next word as its angle unless that word is an option.
const ArgsCase kArgsCases[] = {
    // What runs, and with what.
    {{"info", "t.kvtrack"}, 0, "info track=t.kvtrack"},
    {{"info", "--json", "t.kvtrack"}, 0, "info track=t.kvtrack json=1"},
    {{"info", "t.kvtrack", "--json", "--json"}, 0, "info track=t.kvtrack json=1"},
    {{"info", "--", "-odd.kvtrack"}, 0, "info track=-odd.kvtrack"},
    {{"info", "--", "--help"}, 0, "info track=--help"},
    {{"info", "-"}, 0, "info track=-"},
    {{"info", "build"}, 0, "info track=build"},
    {{"rewrite", "a.kvtrack", "b"}, 0, "rewrite in=a.kvtrack out=b"},
    {{"rewrite", "--", "-a", "-b"}, 0, "rewrite in=-a out=-b"},
    {{"shape-info", "s.kvts"}, 0, "shape-info shape=s.kvts"},
    {{"build", "t.kvtrack", "-o", "m.3ds"}, 0, "build track=t.kvtrack output=m.3ds"},
    {{"build", "-o", "m.3ds", "t.kvtrack"}, 0, "build track=t.kvtrack output=m.3ds"},
    {{"build", "t", "--output", "m.3ds"}, 0, "build track=t output=m.3ds"},
    {{"build", "t", "--output=m.3ds"}, 0, "build track=t output=m.3ds"},
    {{"build", "t", "-om.3ds"}, 0, "build track=t output=m.3ds"},
    {{"build", "t", "-o", "-m.3ds"}, 0, "build track=t output=-m.3ds"},
    {{"build", "t", "-o", "m", "--colour", "FF8000"}, 0, "build track=t output=m colour=255,128,0"},
    {{"build", "t", "-o", "m", "--color", "#0180ff"}, 0, "build track=t output=m colour=1,128,255"},
    {{"build", "t", "-o", "m", "--colour", "C0C0C0"}, 0, "build track=t output=m"},
    {{"build", "t", "-o", "m", "--detail", "extreme"}, 0, "build track=t output=m detail=0"},
    {{"build", "t", "-o", "m", "--detail", "poor"}, 0, "build track=t output=m detail=4"},
    {{"build", "t", "-o", "m", "--detail", "low", "--detail", "high"}, 0, "build track=t output=m detail=1"},
    {{"build", "t", "-o", "m", "--transparency", "35"}, 0, "build track=t output=m transparency=35"},
    {{"build", "t", "-o", "m", "--transparency", "100"}, 0, "build track=t output=m transparency=100"},
    {{"build", "t", "-o", "m", "--transparency", "050"}, 0, "build track=t output=m transparency=50"},
    {{"build", "t", "-o", "m", "--dim", "0"}, 0, "build track=t output=m dim=0"},
    {{"build", "t", "-o", "m", "--dim", "010"}, 0, "build track=t output=m dim=10"},
    {{"build", "t", "-o", "m", "--dim", "10", "--dim", "20"}, 0, "build track=t output=m dim=20"},
    {{"build", "t", "-o", "m", "--no-dim"}, 0, "build track=t output=m dimColours=0"},
    {{"build", "t", "-o", "m", "--keep-tunnel-flags", "--no-place", "--double-sided"}, 0,
     "build track=t output=m removeFlags=0 place=0 doubleSided=1"},
    {{"build", "t", "-o", "m", "--preshape", "rounded"}, 0, "build track=t output=m preshape=1"},
    {{"build", "t", "-o", "m", "--shape", "x.kvts"}, 0, "build track=t output=m shape=x.kvts"},
    {{"build", "t", "-o", "m", "--track-out", "e.kvtrack"}, 0, "build track=t output=m trackOut=e.kvtrack"},
    {{"build", "t", "-o", "m", "--lock-wait", "0"}, 0, "build track=t output=m lockWait=0"},
    {{"rewrite", "a", "b", "--lock-wait=3600"}, 0, "rewrite in=a out=b lockWait=3600"},
    {{"backups", "t.kvtrack"}, 0, "backups track=t.kvtrack"},
    {{"restore", "t.kvtrack"}, 0, "restore track=t.kvtrack"},
    {{"restore", "t.kvtrack", "10", "--lock-wait", "5"}, 0, "restore track=t.kvtrack generation=10 lockWait=5"},

    // Help, wherever it is asked for before "--".
    {{"--help"}, 0, kToolUsage},
    {{"-h"}, 0, kToolUsage},
    // The version, before anything else; after a command it is no option.
    {{"--version"}, 0, "Ostravel " + std::string(kVersion)},
    {{"-V", "info", "t.kvtrack"}, 0, "Ostravel " + std::string(kVersion)},
    {{"info", "t.kvtrack", "--version"}, 2, "ostravel-cli: unknown option '--version'", "info"},
    {{"help"}, 0, kToolUsage},
    {{"help", "help"}, 0, kToolUsage},
    {{"help", "info"}, 0, kInfoUsage},
    {{"info", "--help"}, 0, kInfoUsage},
    {{"info", "--bogus", "-h"}, 0, kInfoUsage},
    {{"rewrite", "-h"}, 0, "Usage: ostravel-cli rewrite [--lock-wait SECONDS] IN.kvtrack OUT.kvtrack"},
    {{"help", "restore"}, 0, "Usage: ostravel-cli restore [--lock-wait SECONDS] TRACK.kvtrack [N]"},
    {{"help", "shape-info"}, 0, "Usage: ostravel-cli shape-info FILE.kvts"},
    {{"help", "build"}, 0, kBuildUsage},
    {{"build", "--help"}, 0, kBuildUsage},
    {{"build", "t", "-o", "--help"}, 0, kBuildUsage},
    {{"build", "t", "-o", "m", "--detail", "ultra", "-h"}, 0, kBuildUsage},

    // Usage errors of the tool.
    {{}, 2, "ostravel-cli: no command given"},
    {{"frobnicate"}, 2, "ostravel-cli: unknown command 'frobnicate'"},
    {{"--frobnicate"}, 2, "ostravel-cli: unknown option '--frobnicate'"},
    {{"--", "info", "t.kvtrack"}, 2, "ostravel-cli: unknown option '--'"},
    {{"--bogus", "info", "t.kvtrack"}, 2, "ostravel-cli: unknown option '--bogus'"},
    {{"help", "frobnicate"}, 2, "ostravel-cli: unknown command 'frobnicate'"},
    {{"help", "info", "build"}, 2, "ostravel-cli: too many arguments: help takes [COMMAND]"},
    {{"help", "--bogus"}, 2, "ostravel-cli: unknown option '--bogus'"},

    // Usage errors of the commands.
    {{"info"}, 2, "ostravel-cli: missing TRACK.kvtrack", "info"},
    {{"info", "--bogus", "t.kvtrack"}, 2, "ostravel-cli: unknown option '--bogus'", "info"},
    {{"info", "-odd.kvtrack"}, 2, "ostravel-cli: unknown option '-odd.kvtrack'", "info"},
    {{"info", "t.kvtrack", "t.kvtrack"}, 2, "ostravel-cli: too many arguments: info takes TRACK.kvtrack", "info"},
    {{"info", "t.kvtrack", "--", "--json"}, 2, "ostravel-cli: too many arguments: info takes TRACK.kvtrack", "info"},
    {{"rewrite"}, 2, "ostravel-cli: missing IN.kvtrack and OUT.kvtrack", "rewrite"},
    {{"rewrite", "a.kvtrack"}, 2, "ostravel-cli: missing OUT.kvtrack", "rewrite"},
    {{"rewrite", "-x", "a", "b"}, 2, "ostravel-cli: unknown option '-x'", "rewrite"},
    {{"rewrite", "a", "b", "c"}, 2, "ostravel-cli: too many arguments: rewrite takes IN.kvtrack and OUT.kvtrack",
     "rewrite"},
    {{"shape-info"}, 2, "ostravel-cli: missing FILE.kvts", "shape-info"},
    {{"shape-info", "--x", "s.kvts"}, 2, "ostravel-cli: unknown option '--x'", "shape-info"},
    {{"shape-info", "a", "b"}, 2, "ostravel-cli: too many arguments: shape-info takes FILE.kvts", "shape-info"},
    {{"build"}, 2, "ostravel-cli: missing TRACK.kvtrack and -o OUT.3ds", "build"},
    {{"build", "t"}, 2, "ostravel-cli: missing -o OUT.3ds", "build"},
    {{"build", "-o", "m.3ds"}, 2, "ostravel-cli: missing TRACK.kvtrack", "build"},
    {{"build", "t", "t", "-o", "m"}, 2, "ostravel-cli: too many arguments: build takes TRACK.kvtrack", "build"},
    {{"build", "t", "-o"}, 2, "ostravel-cli: option '-o' needs a value", "build"},
    {{"build", "t", "--output="}, 2, "ostravel-cli: option '--output=' needs a value", "build"},
    {{"build", "t", "-o", "m", "--dim"}, 2, "ostravel-cli: option '--dim' needs a value", "build"},
    {{"build", "t", "-o", "m", "--bogus"}, 2, "ostravel-cli: unknown option '--bogus'", "build"},
    {{"build", "t", "-o", "m", "--detail", "ultra"}, 2,
     "ostravel-cli: --detail: 'ultra' is not extreme, high, normal, low or poor", "build"},
    {{"build", "t", "-o", "m", "--detail", "Normal"}, 2,
     "ostravel-cli: --detail: 'Normal' is not extreme, high, normal, low or poor", "build"},
    {{"build", "t", "-o", "m", "--transparency", "101"}, 2,
     "ostravel-cli: --transparency: '101' is not a whole number 0-100", "build"},
    {{"build", "t", "-o", "m", "--transparency", "-5"}, 2,
     "ostravel-cli: --transparency: '-5' is not a whole number 0-100", "build"},
    {{"build", "t", "-o", "m", "--transparency", "+5"}, 2,
     "ostravel-cli: --transparency: '+5' is not a whole number 0-100", "build"},
    {{"build", "t", "-o", "m", "--transparency", ""}, 2,
     "ostravel-cli: --transparency: '' is not a whole number 0-100", "build"},
    {{"build", "t", "-o", "m", "--dim", "x"}, 2, "ostravel-cli: --dim: 'x' is not a whole number 0-100", "build"},
    {{"build", "t", "-o", "m", "--dim", "20", "--no-dim"}, 2, "ostravel-cli: --dim and --no-dim exclude each other",
     "build"},
    {{"build", "t", "-o", "m", "--no-dim", "--dim", "20"}, 2, "ostravel-cli: --dim and --no-dim exclude each other",
     "build"},
    {{"build", "t", "-o", "m", "--colour", "GG0000"}, 2,
     "ostravel-cli: --colour: 'GG0000' is not a colour RRGGBB in hexadecimal", "build"},
    {{"build", "t", "-o", "m", "--color", "FFF"}, 2,
     "ostravel-cli: --colour: 'FFF' is not a colour RRGGBB in hexadecimal", "build"},
    {{"build", "t", "-o", "m", "--colour", "#FFFFFFFFFFFFFFFF"}, 2,
     "ostravel-cli: --colour: '#FFFFFFFFFFFFFFFF' is not a colour RRGGBB in hexadecimal", "build"},
    {{"build", "t", "-o", "m", "--preshape", "oval"}, 2, "ostravel-cli: --preshape: 'oval' is not box or rounded",
     "build"},
    {{"build", "t", "-o", "m", "--preshape", "box", "--shape", "x.kvts"}, 2,
     "ostravel-cli: --shape and --preshape exclude each other", "build"},
    {{"build", "t", "-o", "m", "--lock-wait", "3601"}, 2,
     "ostravel-cli: --lock-wait: '3601' is not a whole number 0-3600", "build"},
    {{"backups"}, 2, "ostravel-cli: missing TRACK.kvtrack", "backups"},

    // Smooth shading and textures.
    {{"build", "t", "-o", "m", "--smooth"}, 0, "build track=t output=m smooth=1"},
    {{"build", "t", "--smooth", "-o", "m"}, 0, "build track=t output=m smooth=1"},
    {{"build", "t", "-o", "m", "--smooth", "45"}, 0, "build track=t output=m smooth=1 smoothDegrees=45"},
    {{"build", "t", "-o", "m", "--smooth=12.5"}, 0, "build track=t output=m smooth=1 smoothDegrees=12.5"},
    {{"build", "t", "-o", "m", "--smooth", "180"}, 0, "build track=t output=m smooth=1 smoothDegrees=180"},
    {{"build", "t", "-o", "m", "--texture", "r.png", "--texture-scale", "2", "0.5"}, 0,
     "build track=t output=m texture=r.png textureScaleU=2 textureScaleV=0.5"},
    {{"build", "-o", "m", "--texture", "r.png", "--texture-scale", "2", "3", "t"}, 0,
     "build track=t output=m texture=r.png textureScaleU=2 textureScaleV=3"},
    {{"build", "t", "-o", "m", "--texture", "r.png", "--inner-texture", "b.png", "--force"}, 0,
     "build track=t output=m texture=r.png innerTexture=b.png force=1"},
    {{"build", "t", "-o", "m", "--smooth", "0"}, 2,
     "ostravel-cli: --smooth: '0' is not an angle in degrees above 0 and at most 180", "build"},
    {{"build", "t", "-o", "m", "--smooth", "180.5"}, 2,
     "ostravel-cli: --smooth: '180.5' is not an angle in degrees above 0 and at most 180", "build"},
    {{"build", "t", "-o", "m", "--smooth=-5"}, 2,
     "ostravel-cli: --smooth: '-5' is not an angle in degrees above 0 and at most 180", "build"},
    {{"build", "t", "-o", "m", "--smooth", "1e3"}, 2,
     "ostravel-cli: --smooth: '1e3' is not an angle in degrees above 0 and at most 180", "build"},
    {{"build", "--smooth", "lap.kvtrack", "-o", "m"}, 2,
     "ostravel-cli: --smooth: 'lap.kvtrack' is not an angle in degrees above 0 and at most 180 (the word after "
     "--smooth is taken for its angle: put --smooth after the files, or write --smooth=DEGREES)",
     "build"},
    {{"build", "t", "-o", "m", "--texture", "r", "--texture-scale", "1", "0"}, 2,
     "ostravel-cli: --texture-scale: '0' is not a number above 0", "build"},
    {{"build", "t", "-o", "m", "--texture", "r", "--texture-scale", "x", "1"}, 2,
     "ostravel-cli: --texture-scale: 'x' is not a number above 0", "build"},
    {{"build", "t", "-o", "m", "--texture", "r", "--texture-scale", "2"}, 2,
     "ostravel-cli: --texture-scale: it takes two numbers, U and V", "build"},
    {{"build", "t", "-o", "m", "--texture-scale", "2", "2"}, 2, "ostravel-cli: --texture-scale requires --texture",
     "build"},
    {{"build", "t", "-o", "m", "--inner-texture", "b.png"}, 2, "ostravel-cli: --inner-texture requires --texture",
     "build"},
    {{"build", "t", "-o", "m", "--texture"}, 2, "ostravel-cli: option '--texture' needs a value", "build"},
    {{"restore", "t.kvtrack", "11"}, 2, "ostravel-cli: N: '11' is not a whole number 0-10", "restore"},

    // The segments to tunnel: their form is judged here, whether they exist
    // once the track is read.
    {{"build", "t", "-o", "m", "--tunnels", "3-5,9"}, 0, "build track=t output=m tunnels=3-5,9"},
    {{"build", "t", "-o", "m", "--tunnels", "0"}, 0, "build track=t output=m tunnels=0"},
    {{"build", "t", "-o", "m", "--tunnels", " 3 - 5 , 12\u201314"}, 0,
     "build track=t output=m tunnels= 3 - 5 , 12\u201314"},
    {{"build", "t", "-o", "m", "--tunnels=7", "--tunnels", "8"}, 0, "build track=t output=m tunnels=8"},
    {{"build", "t", "-o", "m", "--tunnels", "99999"}, 0, "build track=t output=m tunnels=99999"},
    {{"build", "t", "-o", "m", "--tunnels"}, 2, "ostravel-cli: option '--tunnels' needs a value", "build"},
    {{"build", "t", "-o", "m", "--tunnels", ""}, 2, "ostravel-cli: --tunnels: no segments given", "build"},
    {{"build", "t", "-o", "m", "--tunnels", "5-3"}, 2, "ostravel-cli: --tunnels: the range 5-3 runs backwards",
     "build"},
    {{"build", "t", "-o", "m", "--tunnels", "1,,2"}, 2,
     "ostravel-cli: --tunnels: empty item in the segment list \"1,,2\"", "build"},
    {{"build", "t", "-o", "m", "--tunnels", "-1"}, 2,
     "ostravel-cli: --tunnels: bad segment list item \"-1\": use segment numbers from 0 and ranges such as 3-5, "
     "separated by commas",
     "build"},
#ifdef OSTRAVEL_CLI_PREVIEW
    // The preview: the build's options, the picture's size and view.
    {{"preview", "t.kvtrack", "-o", "p.png"}, 0, "preview track=t.kvtrack picture=p.png"},
    {{"preview", "-o", "p.png", "t"}, 0, "preview track=t picture=p.png"},
    {{"preview", "t", "-o", "p", "--size", "640x360", "--view", "ride:3:0.5"}, 0,
     "preview track=t picture=p size=640x360 view=ride:3:0.5"},
    {{"preview", "t", "-o", "p", "--view", "ride:12"}, 0, "preview track=t picture=p view=ride:12"},
    {{"preview", "t", "-o", "p", "--view", "fit"}, 0, "preview track=t picture=p"},
    {{"preview", "t", "-o", "p", "--size", "16x8192"}, 0, "preview track=t picture=p size=16x8192"},
    {{"preview", "t", "-o", "p", "--tunnels", "3-5,9", "--colour", "FF0000", "--detail", "high",
      "--transparency", "30", "--double-sided", "--preshape", "rounded"},
     0,
     "preview track=t picture=p preshape=1 colour=255,0,0 detail=1 transparency=30 doubleSided=1 tunnels=3-5,9"},
    {{"preview", "t", "-o", "p", "--no-dim", "--keep-tunnel-flags", "--no-place", "--shape", "s.kvts"}, 0,
     "preview track=t picture=p shape=s.kvts dimColours=0 removeFlags=0 place=0"},
    {{"preview", "t", "-o", "p", "--smooth", "50", "--texture", "r.png", "--texture-scale", "3", "4"}, 0,
     "preview track=t picture=p smooth=1 smoothDegrees=50 texture=r.png textureScaleU=3 textureScaleV=4"},
    {{"preview", "t", "-o", "p", "--texture", "r.png", "--force"}, 2, "ostravel-cli: unknown option '--force'",
     "preview"},
    {{"help", "preview"}, 0, "Usage: ostravel-cli preview TRACK.kvtrack -o PICTURE.png [options]"},
    {{"preview", "-h"}, 0, "Usage: ostravel-cli preview TRACK.kvtrack -o PICTURE.png [options]"},
    {{"preview"}, 2, "ostravel-cli: missing TRACK.kvtrack and -o PICTURE.png", "preview"},
    {{"preview", "t"}, 2, "ostravel-cli: missing -o PICTURE.png", "preview"},
    {{"preview", "t", "-o", "p", "--track-out", "e.kvtrack"}, 2, "ostravel-cli: unknown option '--track-out'",
     "preview"},
    // One number is a square, as a thumbnailer asks for it.
    {{"preview", "t", "-o", "p", "--size", "256"}, 0, "preview track=t picture=p size=256x256"},
    {{"preview", "t", "-o", "p", "--size", "8193"}, 2,
     "ostravel-cli: --size: picture size 8193x8193 out of range: each side from 16 to 8192 pixels", "preview"},
    {{"preview", "t", "-o", "p", "--size", "1280x"}, 2,
     "ostravel-cli: --size: bad picture size \"1280x\": use WIDTHxHEIGHT, such as 1280x720", "preview"},
    {{"preview", "t", "-o", "p", "--size", "15x720"}, 2,
     "ostravel-cli: --size: picture size 15x720 out of range: each side from 16 to 8192 pixels", "preview"},
    {{"preview", "t", "-o", "p", "--size", "1280x-720"}, 2,
     "ostravel-cli: --size: bad picture size \"1280x-720\": use WIDTHxHEIGHT, such as 1280x720", "preview"},
    {{"preview", "t", "-o", "p", "--view", "orbit"}, 2,
     "ostravel-cli: --view: unknown view \"orbit\": use fit, ride:SEGMENT or ride:SEGMENT:T", "preview"},
    {{"preview", "t", "-o", "p", "--view", "ride:x"}, 2,
     "ostravel-cli: --view: bad segment in the view \"ride:x\": a segment number from 0", "preview"},
    {{"preview", "t", "-o", "p", "--view", "ride:2:1.5"}, 2,
     "ostravel-cli: --view: bad position in the view \"ride:2:1.5\": T runs from 0 (the segment's start) to 1 (its "
     "end)",
     "preview"},
    {{"preview", "t", "-o", "p", "--tunnels", "a"}, 2,
     "ostravel-cli: --tunnels: bad segment list item \"a\": use segment numbers from 0 and ranges such as 3-5, "
     "separated by commas",
     "preview"},
#endif
};

TEST(CommandLine, ArgumentListsGiveTheirOutcome) {
    for (const ArgsCase& c : kArgsCases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // A new CommandLine for each row, so no option value set by one parse can reach the next.
        CommandLine line;
        std::ostringstream out, err;
        // Parse writes to the two streams it is given, so help and errors can be read here without
        // starting the program.
        const CommandLine::Parsed parsed = line.Parse(c.args, out, err);
        // Parsed holds either a command to run or an exit code. The exit code is read only when
        // there is no command, that is after help, the version or an error.
        const int code = parsed.command ? kExitOk : parsed.exitCode;
        // The error text goes with a failure, since a wrong code mostly means that Parse refused
        // something the row meant to allow.
        EXPECT_EQ(code, c.code) << err.str();
        if (c.code == kExitUsage) {
            // A usage error must leave standard output empty, so that a caller reading the output
            // never takes an error for a result.
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(FirstLine(err.str()), c.outcome);
            // An error inside a command points to that command's help, any other to the tool's:
            // {"info"} ends in "Try 'ostravel-cli help info' for more information." and
            // {"frobnicate"} in "Try 'ostravel-cli --help' for more information."
            const std::string hint = c.hint.empty() ? "--help" : "help " + c.hint;
            // Here the whole text is compared, so exactly two lines are allowed. The check before
            // it looks at the first line alone and gives the clearer message when only the error's
            // wording differs.
            EXPECT_EQ(err.str(), c.outcome + "\nTry 'ostravel-cli " + hint + "' for more information.\n");
        } else {
            EXPECT_EQ(err.str(), "");
            // Exit 0 covers two cases. With a command its options are compared, without one the
            // first line of what was printed, which is a usage line or the version.
            EXPECT_EQ(parsed.command ? Seen(*parsed.command) : FirstLine(out.str()), c.outcome);
            if (parsed.command) {
                // Parsing a command that is to run prints nothing; whatever the command has to say
                // comes when it is run.
                EXPECT_EQ(out.str(), "");
            }
        }
    }
}

// The help of each command, as the tool prints it, shows every option the
// command declares with all of its names and its value name, and what the
// command takes; the tool's help shows every command.
TEST(CommandLine, HelpShowsEveryDeclaredOption) {
    testing::TempFolder scratch;
    // The declarations come from this object and the printed help from the built program, so the
    // two are compared from outside.
    const CommandLine line;
    const testing::RunResult tool = testing::RunProgram(OSTRAVEL_CLI_PATH, {"--help"}, scratch.path());
    // The tool's help is the base for the checks on every command, so the test ends at once if it
    // could not be printed.
    ASSERT_EQ(tool.code, 0);
    for (const CLI::App* command : line.Commands()) {
        SCOPED_TRACE(command->get_name());
        // The newline and indent before the name and the space after it make this match a line of
        // the command list, not a mention of the name in some other sentence.
        EXPECT_THAT(tool.out, HasSubstr("\n  " + command->get_name() + " "));
        // The newline after the description makes sure that it ends its line and is neither cut
        // short nor wrapped.
        EXPECT_THAT(tool.out, HasSubstr(command->get_description() + "\n"));
        const testing::RunResult help = testing::RunProgram(OSTRAVEL_CLI_PATH, {"help", command->get_name()},
                                                            scratch.path());
        ASSERT_EQ(help.code, 0) << help.err;
        // "help help" prints the tool's help and has no page of its own, so the checks on a
        // command's options do not apply to it.
        if (command->get_name() == "help") {
            EXPECT_EQ(help.out, tool.out);
            continue;
        }
        // Both ways of asking must print the same text, so the checks below need only look at one
        // of them.
        EXPECT_EQ(testing::RunProgram(OSTRAVEL_CLI_PATH, {command->get_name(), "--help"}, scratch.path()).out,
                  help.out);
        // Only the name is looked for, and anywhere in the text, as the usage line can show it in
        // brackets when the argument may be left out.
        for (const CLI::Option* p : line.PositionalsOf(*command)) EXPECT_THAT(help.out, HasSubstr(p->get_name()));
        const std::vector<const CLI::Option*> options = line.OptionsOf(*command);
        // The help option has to be the last one listed. back() needs a list with at least one
        // option in it.
        EXPECT_EQ(options.back(), command->get_help_ptr());
        for (const CLI::Option* o : options) {
            SCOPED_TRACE(o->get_name());
            // One line per option: its names, its value name, its description.
            std::string names;
            // While names is empty the first name goes in without a separator, and later ones get
            // ", " in front. An option with the short name o and the long name output gives "-o,
            // --output".
            for (const std::string& s : o->get_snames()) names += (names.empty() ? "-" : ", -") + s;
            // The same test on names decides here too, so an option with no short name starts
            // straight with "--json".
            for (const std::string& l : o->get_lnames()) names += (names.empty() ? "--" : ", --") + l;
            // CLI11 gives a plain flag a maximum of 0 values. Testing the maximum, not the
            // minimum, also takes in an option whose value may be left out, as with --smooth.
            if (o->get_expected_max() > 0) {
                // An option that takes a value needs a name for it. With an empty one the expected
                // line would have a stray space, and the failure would be harder to read.
                EXPECT_FALSE(line.ValueName(*o).empty());
                names += " " + line.ValueName(*o);
            }
            // The line break with its indent and the two spaces at the end fix both sides of the
            // column, so a name missing from the help or one too many breaks the match.
            EXPECT_THAT(help.out, HasSubstr("\n  " + names + "  "));
            // The description must stand unbroken in the help, so one that is wrapped over two
            // lines would not be found.
            EXPECT_THAT(help.out, HasSubstr(o->get_description()));
        }
    }
}

// The line build and preview both print of what they traced.
TEST(TracedLine, CountsSegmentsAndRuns) {
    // The arguments are all segments, then the tunnelled ones, then the runs. Three different
    // numbers are used, so a swapped pair shows.
    EXPECT_EQ(TracedLine(12, 4, 2), "traced 12 segments: 4 tunnelled in 2 runs");
    // Only a count of exactly 1 gives the singular "run".
    EXPECT_EQ(TracedLine(5, 3, 1), "traced 5 segments: 3 tunnelled in 1 run");
    // Zero takes the plural, and a track without tunnels still gets its full line.
    EXPECT_EQ(TracedLine(5, 0, 0), "traced 5 segments: 0 tunnelled in 0 runs");
}

}  // namespace
}  // namespace ostravel::cli
