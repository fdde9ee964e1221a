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
#include "tunnel/BuildRequest.h"
#include "tunnel/BuildRequest.h"
#include "tunnel/TunnelSelection.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The stages of one build and how long each took, from the build's own
// stages (BuildFeedback::Stage) and those of the command around it.
class StageClock {
public:
    // start_ is set once here and Begin does not touch it, so Total covers the clock's whole life.
    // The End inside this first Begin finds no current stage and records nothing.
    explicit StageClock(std::string first) : start_(Clock::now()) { Begin(std::move(first)); }
    void Begin(std::string stage) {
        // Closing the running stage first lets callers name only the beginnings: each stage ends
        // where the next one starts.
        End();
        current_ = std::move(stage);
        since_ = Clock::now();
    }
    void End() {
        // An empty name means that no stage is running, which makes a second End harmless. A stage
        // begun with an empty name would not be recorded for the same reason.
        if (current_.empty()) return;
        stages_.emplace_back(std::move(current_), Milliseconds(since_, Clock::now()));
        // A moved-from string has no promised value, so it is cleared explicitly; otherwise the
        // next End could record the stage twice.
        current_.clear();
    }
    // Holds finished stages only. The running one is missing until End or the next Begin, which is
    // why RunBuild ends the clock before it reports.
    const std::vector<std::pair<std::string, double>>& Stages() const { return stages_; }
    // Measured up to the moment of the call and not summed from the stages, so two calls give
    // different values and the stages need not add up to it.
    double Total() const { return Milliseconds(start_, Clock::now()); }

private:
    static double Milliseconds(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }
    Clock::time_point start_, since_;
    std::string current_;
    std::vector<std::pair<std::string, double>> stages_;
};

// The clock opens with this name, before the build announces any stage of its own. Loading the
// tunnel shape therefore counts towards it too.
inline constexpr const char* kStageReading = "Reading the track";

// The dialog's messages go to stderr; of the stages only a wait for the
// track's lock is shown, so that a build that seems to hang says why. With
// --json nothing is printed: the messages are kept for the report.
class CliFeedback : public BuildFeedback {
public:
    // The stream and the clock are held by reference and must outlive the feedback; RunBuild
    // declares its clock earlier for that.
    CliFeedback(std::ostream& err, bool quiet, StageClock& clock) : err_(err), quiet_(quiet), clock_(clock) {}
    void ShowNotice(const std::string& text, const std::string& /*title*/) override { Say(text); }
    void ShowError(const std::string& text, const std::string& /*title*/) override { Say(text); }
    void Stage(const std::string& stage) override {
        // Timed before the test for quiet, so that the JSON report has the stages although nothing
        // is printed.
        clock_.Begin(stage);
        if (stage == kStageWaiting && !quiet_) err_ << stage << "...\n";
    }
    // The latest notice or error only, as each one replaces the one before. RunBuild falls back on
    // it when the build report has no error text.
    const std::string& LastMessage() const { return last_; }
    // Nobody to ask: a texture replaces a different file only with --force.
    bool AskYesNo(const std::string& /*text*/, const std::string& /*title*/) override {
        // Remembered so that RunBuild can add the hint about --force after a failure; the answer
        // "no" alone would not tell the user what to do.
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

// Asks for the size when the line is printed, so a file that has vanished since it was written
// gives "size unknown" and the report goes on.
std::string FileSizeText(const std::string& path) {
    const std::optional<std::uintmax_t> bytes = FileSize(path);
    return bytes ? std::to_string(*bytes) + " bytes" : std::string("size unknown");
}

// These words are the "outcome" values of the JSON report, so changing one changes what scripts
// read. The switch has no default, which lets compilers warn when an enumerator is added without a
// name; "failed" is for a value outside the list.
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
        case BuildOutcome::Cancelled:
            return "cancelled";
    }
    return "failed";
}

// What the report says.
struct BuildSummary {
    // Usually a word from OutcomeName, but RunBuild also sets "invalid-input" and
    // "also-write-failed", which have no enumerator.
    std::string outcome;
    // When empty, the report has no "error" key at all.
    std::string error;
    std::string trackRead;
    std::size_t tracedSegments = 0;
    // Stays as constructed when the run ends before the build, for example on a bad tunnel shape;
    // the report then still has its "segments" and "mesh" objects.
    BuildReport report;
    // Filled by AddBuildFiles, grouped by role, while report.written keeps the build's own order.
    std::vector<WrittenFile> files;
};

// Writes the keys in a fixed order straight to the stream, each Key followed at once by its value
// and each Begin matched by its End. Apart from "error", the top-level keys appear on failure as
// well as on success, so a reader can count on them. The clock must have been ended first, or the
// last stage is missing.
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
        // Only the track can be left as it was, so only its entry has this key; a reader must not
        // expect it on the others.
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

// The files of the report as far as the build got: the mesh, the track and
// its backup, the textures, the other formats (each group in the order
// written).
void AddBuildFiles(BuildSummary& s) {
    // One pass over the written files for each role keeps their order within a group. Files
    // written as texture, mesh, also, track come out as mesh, track, texture, also. A role not
    // named here would be left out of the report.
    for (const char* role : {"mesh", "track", "backup", "texture", "also"}) {
        for (const WrittenFile& f : s.report.written) {
            if (f.role == role) s.files.push_back(f);
        }
    }
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Takes off line ends and spaces at the end only: "bad shape\n" becomes "bad shape", and line
    // breaks inside the text stay.
    return text;
}

// The value of --also: a name whose extension says the format.
Status CheckAlsoPath(const std::string& path) {
    const std::optional<SceneFormat> format = SceneFormatOf(path);
    if (!format) {
        return Status::Failure("the format is taken from the extension: give FILE.glb, FILE.gltf or FILE.obj, not \"" +
                               path + "\"");
    }
    // A known format can still be one this program was built without, so it gets its own message
    // instead of the one about extensions.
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
        "stdout and nothing else is printed but usage errors.\n"
        "Every file is checked before the first is written: none may be an input,\n"
        "another output or a backup of the track, every name must be one Windows\n"
        "can hold, an output replaces only a file of its own kind, and a texture\n"
        "must be a sound PNG, JPEG or BMP picture. The track is written last; a\n"
        "track with a second name (a hard link) is refused, and a track given as a\n"
        "symbolic link keeps its backups beside the file it leads to.");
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
    // May be given more than once. The check runs on each value while the command line is parsed,
    // and RunBuild relies on it when it takes the format without testing it.
    d.Files("--also", o.also, "also write the mesh as FILE.glb, FILE.gltf or FILE.obj (again for more)")
        ->type_name("FILE")
        ->check(StatusCheck(CheckAlsoPath));
    d.app.add_flag("--json", o.json, "print the report as one JSON object instead");
}

// Loads the shape, fills the request, lets RunBuildRequest do the reading and writing, then
// reports in one of two forms. With --json each end goes through finish and prints one object,
// except a usage error, which prints none. Without it, messages go to err and the result to out.
int RunBuild(const BuildOptions& o, std::ostream& out, std::ostream& err) {
    StageClock clock(kStageReading);
    BuildSummary summary;
    summary.trackRead = o.trackPath;
    // Captures by reference, so it reports the summary as it stands when called; outcome and error
    // must be set before. The exit code passes through unchanged, which lets each end be a single
    // return.
    const auto finish = [&](int exitCode) {
        clock.End();
        if (o.json) WriteJsonReport(out, summary, clock);
        return exitCode;
    };

    // With --json what would go to stderr is kept for the report, except a
    // usage error, which is said as every other usage error is.
    std::ostringstream held;
    std::ostream& said = o.json ? held : err;
    TunnelShape shape;
    if (const int failed = LoadTunnelShape(shape, o, said); failed != kExitOk) {
        summary.outcome = "invalid-input";
        // Without --json the message went to err and held is empty, so the error is empty too; no
        // report is written then, and nothing is lost.
        summary.error = Trimmed(held.str());
        return finish(failed);
    }

    BuildRequest request;
    request.trackPath = o.trackPath;
    request.trackOutputPath = o.trackOutputPath;
    request.shape = shape;
    request.shapePath = o.shapePath;
    request.settings = TunnelSettingsOf(o, o.outputPath);
    request.settings.jobs = o.jobs;
    request.settings.overwriteTexture = o.force;
    request.lockWait = std::chrono::seconds(o.lockWait);
    // Each --also value was checked as the command line was read
    // (CheckAlsoPath): its format is known and can be written.
    for (const std::string& path : o.also) request.otherFormats.push_back({path, SceneFormatOf(path).value()});

    // The segments chosen with --tunnels are chosen in the one reading of
    // the track, under its lock.
    std::string usage;
    const auto heard = [&](TrackModel& model, const std::vector<SegmentPath>&) -> Status {
        // Without --tunnels the flags read from the track stand as they are.
        if (o.tunnels.empty()) return Status::Ok();
        SegmentSelection selection;
        if (Status parsed = ParseSegmentList(selection, o.tunnels, SegmentsOf(model)); !parsed) {
            // Kept outside the callback, because the result only says that the reading was
            // refused. A filled usage tells the code below that the segment list was at fault,
            // which makes it a usage error instead of a failed build.
            usage = "--tunnels: " + parsed.reason;
            return parsed;
        }
        ApplyTunnelSelection(model, selection);
        return Status::Ok();
    };
    CliFeedback feedback(err, o.json, clock);
    const BuildRequestReport result = RunBuildRequest(request, feedback, heard);
    summary.report = result.build;
    summary.tracedSegments = result.tracedSegments;
    // Left out with --json, where stderr stays empty but for usage errors.
    if (!o.json) SayRemovedLeftOvers(err, result.removedLeftOvers);
    if (result.readRefused && !usage.empty()) {
        // Whatever was held back while loading the shape is released now, since no report will
        // carry it.
        if (o.json) err << held.str();
        return UsageError(err, "build", usage);
    }
    if (result.trackUnreadable) {
        // Goes to said, so with --json the same wording ends up in held and from there in the
        // report's error. The returned status is not needed, as finish is given its own.
        FileError(said, kInvalidTrackMessage, result.readFailure);
        summary.outcome = "invalid-input";
        summary.error = Trimmed(held.str());
        return finish(kExitFailure);
    }
    // Before the outcome is looked at, so that a failed build lists the files it had already
    // written.
    AddBuildFiles(summary);
    if (summary.report.outcome != BuildOutcome::Built) {
        // A failed --also file is tested first: it has a name of its own in the report, whatever
        // the build's outcome says.
        summary.outcome = summary.report.otherFileFailed ? "also-write-failed" : OutcomeName(summary.report.outcome);
        // The build's own reason comes first; the last message shown stands in when there is none.
        summary.error = summary.report.error.empty() ? feedback.LastMessage() : summary.report.error;
        // True when the build asked a question and was told no. The hint is appended to the JSON
        // error, hence its leading space, and printed as a line of its own otherwise.
        if (feedback.Asked()) {
            summary.error += " Give --force to replace it.";
            if (!o.json) err << "Give --force to replace it.\n";
        }
        // What was written before the failure, so that nothing is a surprise.
        if (!o.json) {
            for (const WrittenFile& f : summary.report.written)
                err << "already written: " << EscapeControls(f.path) << " (" << FileSizeText(f.path) << ")\n";
            // Said only after a list of written files, where the user might wonder about the
            // track; with nothing written there is no doubt to clear up.
            if (!summary.report.written.empty()) err << "the track was not changed\n";
        }
        return finish(kExitFailure);
    }

    summary.outcome = OutcomeName(BuildOutcome::Built);
    // The JSON form of success ends here, so everything below is text for a person on stdout.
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
        // Without a backup path the line just ends after the size.
        if (!report.backupPath.empty()) out << ", the previous track kept as " << EscapeControls(report.backupPath);
        out << "\n";
    }
    // The mesh and the track have had their lines and the textures theirs, so only the other
    // formats are left to name.
    for (const WrittenFile& f : summary.files) {
        if (f.role == "also") out << "wrote " << EscapeControls(f.path) << " (" << FileSizeText(f.path) << ")\n";
    }
    char took[32];
    // Milliseconds to seconds with two decimals: 1234.5 becomes "1.23". snprintf is bounded by the
    // buffer, so a long time could be cut but not overrun it.
    std::snprintf(took, sizeof took, "%.2f", clock.Total() / 1000.0);
    out << "took " << took << " s\n";
    return kExitOk;
}

}  // namespace ostravel::cli
