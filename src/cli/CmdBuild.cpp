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

#include "cli/Commands.h"
#include "tunnel/LockedBuild.h"
#include "tunnel/TunnelSelection.h"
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
    // Nobody to ask: a texture replaces a different file only with --force.
    bool AskYesNo(const std::string& /*text*/, const std::string& /*title*/) override {
        asked_ = true;
        return false;
    }
    bool Asked() const { return asked_; }

private:
    std::ostream& err_;
    bool asked_ = false;
};

std::string FileSizeText(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    return ec ? std::string("size unknown") : std::to_string(bytes) + " bytes";
}

}  // namespace

void DeclareBuild(Declaration& d, BuildOptions& o) {
    CLI::App& c = d.app;
    c.description("build the tunnel of a track: the .3ds and the edited track");
    d.Details(
        "Builds the tunnel of a track as the desktop tool's \"Make\" does: sweeps the\n"
        "tunnel shape along every tunnelled segment, writes the mesh as a 3D Studio\n"
        "file and writes the edited track back in place. The replaced track is kept\n"
        "beside it as NAME.kvtrack.bak, the older copies as NAME.kvtrack.bak.1 up to\n"
        "NAME.kvtrack.bak.10; a track the build does not change is left alone.\n"
        "Another Ostravel process changing the same track is waited for. With\n"
        "--tunnels the listed segments are tunnelled instead of those the track\n"
        "flags, and the track is written with those flags (unless they are cleared).");
    c.footer("Exit status: 0 built, 1 invalid file, nothing to build or failed write,\n2 usage error.");
    d.File("TRACK.kvtrack", o.trackPath)->required();
    d.File("-o,--output", o.outputPath, "the mesh file to write")->type_name("OUT.3ds")->required();
    DeclareTunnelOptions(d, o);
    d.File("--track-out", o.trackOutputPath, "write the edited track there; TRACK is not touched")
        ->type_name("PATH");
    d.app.add_flag("--force", o.force, "let the texture replace another file of its name beside the .3ds");
    d.app.add_option("--jobs", o.jobs, "sweep on N threads (default 0: the cores available)")
        ->type_name("N")
        ->transform(WholeNumberIn(0, 1024));
    DeclareLockWait(d, o.lockWait);
}

int RunBuild(const BuildOptions& o, std::ostream& out, std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    AppState state;
    if (const int failed = OpenTunnelInputs(state, o.trackPath, o, "build", err); failed != kExitOk) return failed;

    TunnelSettings settings = TunnelSettingsOf(o, o.outputPath);
    settings.trackOutputPath = o.trackOutputPath;
    settings.shapePath = o.shapePath;
    settings.jobs = o.jobs;
    settings.overwriteTexture = o.force;
    // The track is read again under its lock; the segments chosen with
    // --tunnels are chosen in that reading too.
    const SegmentSelection chosen = TunnelFlagsOf(state.trackModel);
    const auto prepare = [&](TrackModel& model) {
        if (!o.tunnels.empty()) ApplyTunnelSelection(model, chosen);
    };
    CliFeedback feedback(err);
    const BuildReport report =
        BuildTunnelLocked(state, settings, feedback, std::chrono::seconds(o.lockWait), prepare);
    if (report.outcome != BuildOutcome::Built) {
        if (feedback.Asked()) err << "Give --force to replace it.\n";
        return kExitFailure;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    out << "traced " << state.segmentPaths.size() << " segments: " << report.tunnelledSegments
        << " tunnelled in " << report.tunnelledRuns << (report.tunnelledRuns == 1 ? " run\n" : " runs\n");
    out << "mesh: " << report.objects << " objects, " << report.faces << " faces, " << report.vertices
        << " vertices\n";
    for (const auto& [from, to] : report.texturesCopied)
        out << "copied the texture " << EscapeControls(from) << " to " << EscapeControls(to) << "\n";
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
