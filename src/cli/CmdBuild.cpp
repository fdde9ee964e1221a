// ostravel-cli build: the desktop tool's tunnel build without a window. It
// reads a track, sweeps a tunnel shape along its tunnelled segments, writes
// the .3ds and writes the edited track back; with --also, the same mesh in
// other formats beside it; with --json, what happened as one JSON object.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "exportscene/SceneExport.h"
#include "tunnel/LockedBuild.h"
#include "tunnel/TunnelSelection.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The stages of one build and how long each took, from the build's own
// stages (BuildFeedback::Stage) and those of the command around it.
class StageClock {
public:
    explicit StageClock(std::string first) : start_(Clock::now()) { Begin(std::move(first)); }
    void Begin(std::string stage) {
        End();
        current_ = std::move(stage);
        since_ = Clock::now();
    }
    void End() {
        if (current_.empty()) return;
        stages_.emplace_back(std::move(current_), Milliseconds(since_, Clock::now()));
        current_.clear();
    }
    const std::vector<std::pair<std::string, double>>& Stages() const { return stages_; }
    double Total() const { return Milliseconds(start_, Clock::now()); }

private:
    static double Milliseconds(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }
    Clock::time_point start_, since_;
    std::string current_;
    std::vector<std::pair<std::string, double>> stages_;
};

inline constexpr const char* kStageReading = "Reading the track";
inline constexpr const char* kStageOtherFormats = "Writing the other formats";

// The dialog's messages go to stderr; of the stages only a wait for the
// track's lock is shown, so that a build that seems to hang says why. With
// --json nothing is printed: the messages are kept for the report.
class CliFeedback : public BuildFeedback {
public:
    CliFeedback(std::ostream& err, bool quiet, StageClock& clock) : err_(err), quiet_(quiet), clock_(clock) {}
    void ShowNotice(const std::string& text, const std::string& /*title*/) override { Say(text); }
    void ShowError(const std::string& text, const std::string& /*title*/) override { Say(text); }
    void Stage(const std::string& stage) override {
        clock_.Begin(stage);
        if (stage == kStageWaiting && !quiet_) err_ << stage << "...\n";
    }
    const std::string& LastMessage() const { return last_; }
    // Nobody to ask: a texture replaces a different file only with --force.
    bool AskYesNo(const std::string& /*text*/, const std::string& /*title*/) override {
        asked_ = true;
        return false;
    }
    bool Asked() const { return asked_; }

private:
    void Say(const std::string& text) {
        last_ = text;
        if (!quiet_) err_ << text << "\n";
    }
    std::ostream& err_;
    bool quiet_;
    StageClock& clock_;
    std::string last_;
    bool asked_ = false;
};

std::string FileSizeText(const std::string& path) {
    const std::optional<std::uintmax_t> bytes = FileSize(path);
    return bytes ? std::to_string(*bytes) + " bytes" : std::string("size unknown");
}

const char* OutcomeName(BuildOutcome outcome) {
    switch (outcome) {
        case BuildOutcome::NotLoaded:
            return "not-loaded";
        case BuildOutcome::NoTunnels:
            return "no-tunnels";
        case BuildOutcome::Untraceable:
            return "untraceable";
        case BuildOutcome::MeshWriteFailed:
            return "mesh-write-failed";
        case BuildOutcome::TrackWriteFailed:
            return "track-write-failed";
        case BuildOutcome::Built:
            return "built";
        case BuildOutcome::Refused:
            return "refused";
        case BuildOutcome::NothingToSweep:
            return "nothing-to-sweep";
        case BuildOutcome::TrackBusy:
            return "track-busy";
    }
    return "failed";
}

// A file the build wrote (or left as it was).
struct WrittenFile {
    std::string role;  // mesh, track, backup, also
    std::string format;
    std::string path;
    bool unchanged = false;
};

// What the report says.
struct BuildSummary {
    std::string outcome;
    std::string error;
    std::string trackRead;
    std::size_t tracedSegments = 0;
    BuildReport report;
    std::vector<WrittenFile> files;
};

void WriteJsonReport(std::ostream& out, const BuildSummary& s, const StageClock& clock) {
    JsonWriter w(out);
    w.BeginObject();
    w.Key("outcome");
    w.Text(s.outcome);
    if (!s.error.empty()) {
        w.Key("error");
        w.Text(s.error);
    }
    w.Key("track");
    w.Text(s.trackRead);
    w.Key("files");
    w.BeginArray();
    for (const WrittenFile& f : s.files) {
        w.BeginObject();
        w.Key("role");
        w.Text(f.role);
        w.Key("format");
        w.Text(f.format);
        w.Key("path");
        w.Text(f.path);
        w.Key("bytes");
        if (const std::optional<std::uintmax_t> bytes = FileSize(f.path)) {
            w.Int(static_cast<std::int64_t>(*bytes));
        } else {
            w.Null();  // gone again, or not to be asked
        }
        if (f.role == "track") {
            w.Key("unchanged");
            w.Bool(f.unchanged);
        }
        w.EndObject();
    }
    w.EndArray();
    w.Key("segments");
    w.BeginObject();
    w.Key("traced");
    w.Int(static_cast<std::int64_t>(s.tracedSegments));
    w.Key("tunnelled");
    w.Int(s.report.tunnelledSegments);
    w.Key("runs");
    w.Int(s.report.tunnelledRuns);
    w.EndObject();
    w.Key("mesh");
    w.BeginObject();
    w.Key("objects");
    w.Int(s.report.objects);
    w.Key("faces");
    w.Int(s.report.faces);
    w.Key("vertices");
    w.Int(s.report.vertices);
    w.EndObject();
    w.Key("stages");
    w.BeginArray();
    for (const auto& [stage, ms] : clock.Stages()) {
        w.BeginObject();
        w.Key("stage");
        w.Text(stage);
        w.Key("ms");
        w.Fixed(ms, 3);
        w.EndObject();
    }
    w.EndArray();
    w.Key("totalMs");
    w.Fixed(clock.Total(), 3);
    w.EndObject();
}

// The files of the report as far as the build got.
void AddBuildFiles(BuildSummary& s) {
    const BuildReport& r = s.report;
    if (!r.meshPath.empty()) s.files.push_back({"mesh", "3ds", r.meshPath});
    if (!r.trackPath.empty()) s.files.push_back({"track", "kvtrack", r.trackPath, r.trackUnchanged});
    if (!r.backupPath.empty()) s.files.push_back({"backup", "kvtrack", r.backupPath});
    for (const auto& copied : r.texturesCopied) s.files.push_back({"texture", "image", copied.second});
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The value of --also: a name whose extension says the format.
Status CheckAlsoPath(const std::string& path) {
    const std::optional<SceneFormat> format = SceneFormatOf(path);
    if (!format) {
        return Status::Failure("the format is taken from the extension: give FILE.glb, FILE.gltf or FILE.obj, not \"" +
                               path + "\"");
    }
    if (!CanWriteSceneFormat(*format)) {
        return Status::Failure("this ostravel-cli was built without glTF; it writes FILE.obj only, not \"" + path +
                               "\"");
    }
    return Status::Ok();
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
        "flags, and the track is written with those flags (unless they are cleared).\n"
        "With --also the same mesh is written in another format too (glTF binary,\n"
        "glTF or Wavefront OBJ with its .mtl), in the track's units with y up; the\n"
        "track still names the .3ds. With --json the report is one JSON object on\n"
        "stdout and nothing else is printed but usage errors.");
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
    d.Files("--also", o.also, "also write the mesh as FILE.glb, FILE.gltf or FILE.obj (again for more)")
        ->type_name("FILE")
        ->check(StatusCheck(CheckAlsoPath));
    d.app.add_flag("--json", o.json, "print the report as one JSON object instead");
}

int RunBuild(const BuildOptions& o, std::ostream& out, std::ostream& err) {
    StageClock clock(kStageReading);
    BuildSummary summary;
    summary.trackRead = o.trackPath;
    const auto finish = [&](int exitCode) {
        clock.End();
        if (o.json) WriteJsonReport(out, summary, clock);
        return exitCode;
    };

    // With --json what would go to stderr is kept for the report, except a
    // usage error, which is said as every other usage error is.
    std::ostringstream held;
    std::ostream& said = o.json ? held : err;
    AppState state;
    if (const int failed = OpenTunnelInputs(state, o.trackPath, o, "build", said); failed != kExitOk) {
        if (failed == kExitUsage) {
            if (o.json) err << held.str();
            return failed;
        }
        summary.outcome = "invalid-input";
        summary.error = Trimmed(held.str());
        return finish(failed);
    }

    TunnelSettings settings = TunnelSettingsOf(o, o.outputPath);
    settings.trackOutputPath = o.trackOutputPath;
    settings.shapePath = o.shapePath;
    settings.jobs = o.jobs;
    // Each --also value was checked as the command line was read
    // (CheckAlsoPath): its format is known and can be written.
    struct AlsoFile {
        std::string path;
        SceneFormat format;
        std::vector<std::string> files;  // what writing it writes
    };
    std::vector<AlsoFile> also;
    const TexturePaths textures = {settings.texturePath, settings.innerTexturePath};
    for (const std::string& path : o.also) {
        const SceneFormat format = SceneFormatOf(path).value();
        also.push_back({path, format, FilesOfSceneFile(path, format, textures)});
        settings.otherOutputPaths.insert(settings.otherOutputPaths.end(), also.back().files.begin(),
                                         also.back().files.end());
    }
    settings.overwriteTexture = o.force;
    // The track is read again under its lock; the segments chosen with
    // --tunnels are chosen in that reading too. The other formats are made
    // from the track as it was built.
    const SegmentSelection chosen = TunnelFlagsOf(state.trackModel);
    TrackModel built;
    const auto prepare = [&](TrackModel& model) {
        if (!o.tunnels.empty()) ApplyTunnelSelection(model, chosen);
        if (!also.empty()) built = model;
    };
    CliFeedback feedback(err, o.json, clock);
    summary.report = BuildTunnelLocked(state, settings, feedback, std::chrono::seconds(o.lockWait), prepare);
    summary.tracedSegments = state.segmentPaths.size();
    AddBuildFiles(summary);
    if (summary.report.outcome != BuildOutcome::Built) {
        summary.outcome = OutcomeName(summary.report.outcome);
        summary.error = summary.report.error.empty() ? feedback.LastMessage() : summary.report.error;
        if (feedback.Asked()) {
            summary.error += " Give --force to replace it.";
            if (!o.json) err << "Give --force to replace it.\n";
        }
        return finish(kExitFailure);
    }

    if (!also.empty()) {
        // The streamed build kept no mesh: the same objects are made again
        // in memory, only for these files.
        clock.Begin(kStageOtherFormats);
        MeshScene scene;
        BuildTunnelMesh(scene, state.tunnelShape, built, state.segmentPaths, settings);
        for (const AlsoFile& a : also) {
            if (Status written = WriteSceneFile(a.path, a.format, scene, textures); !written) {
                summary.outcome = "also-write-failed";
                summary.error = "The " + std::string(SceneFormatName(a.format)) + " file could not be written: " +
                                written.reason;
                if (!o.json) err << summary.error << "\n";
                return finish(kExitFailure);
            }
            for (const std::string& file : a.files) {
                // Beside the file itself: the OBJ's material library, the glTF's pictures.
                const char* kind = file == a.path                     ? SceneFormatName(a.format)
                                   : a.format == SceneFormat::Obj ? "mtl"
                                                                  : "png";
                summary.files.push_back({"also", kind, file});
            }
        }
    }
    summary.outcome = OutcomeName(BuildOutcome::Built);
    if (o.json) return finish(kExitOk);

    clock.End();
    const BuildReport& report = summary.report;
    out << TracedLine(summary.tracedSegments, report.tunnelledSegments, report.tunnelledRuns) << "\n";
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
    for (const WrittenFile& f : summary.files) {
        if (f.role == "also") out << "wrote " << EscapeControls(f.path) << " (" << FileSizeText(f.path) << ")\n";
    }
    char took[32];
    std::snprintf(took, sizeof took, "%.2f", clock.Total() / 1000.0);
    out << "took " << took << " s\n";
    return kExitOk;
}

}  // namespace ostravel::cli
