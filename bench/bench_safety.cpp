// What the safety measures cost, and that what hostile inputs cost stays
// bounded:
//
//   Info/objects:N          ostravel-cli info of a track with N scenery objects
//                           of different names (linear in N)
//   Refuse/MillionNodeShape a build with a cross-section of a million nodes at
//                           Extreme detail, refused before it sweeps
//   ReadTrack/Padded2GiB    a small track padded with a 2 GiB hole, read
//   Backup/Padded2GiB       the same track replaced, its content kept as a
//                           (sparse) backup first
//   Replace/Unchanged       a rewrite whose bytes equal the file's: compared,
//                           nothing written
//
//   ostravel-bench-safety --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "fileio/BackupGenerations.h"
#include "support/BuildState.h"
#include "support/TempFolder.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;

// A closed lap of 20 segments over 400 units, 20 units each. Every benchmark here starts from it,
// so the cost measured comes from what each one adds: objects, shape nodes, padding or a rewrite.
TrackModel Lap() {
    generated::ClosedTrackOptions options;
    options.segmentCount = 20;
    options.totalLength = 400;
    return generated::GenerateClosedTrack(options);
}

void BM_InfoOfSceneryObjects(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.File("many.kvtrack");
    TrackModel model = Lap();
    // Each file name carries its index (object0.3ds, object1.3ds and so on), so no two objects
    // share one and work done per distinct name grows with the argument.
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        SceneryObject o;
        o.fileName = "object" + std::to_string(i) + ".3ds";
        o.name = "dummy";
        model.sceneryObjects.push_back(o);
    }
    // The count is a field apart from the vector and has to follow it before the model is written.
    model.sceneryObjectCount = static_cast<std::int32_t>(model.sceneryObjects.size());
    if (!WriteTrackFile(path, model)) throw std::runtime_error("cannot write the track");
    cli::InfoOptions options;
    options.trackPath = path;
    for (auto _ : state) {
        // Fresh streams in each iteration keep the report in memory and stop it from growing from
        // one run to the next.
        std::ostringstream out, err;
        if (cli::RunInfo(options, out, err) != 0) state.SkipWithError("info failed");
        benchmark::DoNotOptimize(out.str().size());
    }
}
// With linear cost the three times stand as 1 : 4 : 10; a quadratic step would show as 1 : 16 :
// 100.
BENCHMARK(BM_InfoOfSceneryObjects)->Name("Info/objects")->Arg(10'000)->Arg(40'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_RefuseMillionNodeShape(benchmark::State& state) {
    TempFolder folder;
    const std::string track = folder.File("lap.kvtrack");
    TrackModel model = Lap();
    if (!WriteTrackFile(track, model)) throw std::runtime_error("cannot write the track");
    // The track is opened once, outside the timed loop, and the same state then serves every
    // iteration, so only the refusal is timed.
    testing::BuildState app;
    app.tunnelShape = generated::RoundShape(1'000'000);
    if (!OpenTrackForBuild(app, track)) throw std::runtime_error("cannot open the track");
    const TunnelSettings settings = MakeTunnelSettings(kDefaultTunnelColour, 0, 0, 50, true, true, true, false,
                                                       folder.File("huge.3ds"));
    // BuildTunnel needs a receiver for its messages; this one drops them, so no printing enters
    // the timing.
    struct Quiet : BuildFeedback {
        void ShowNotice(const std::string&, const std::string&) override {}
        void ShowError(const std::string&, const std::string&) override {}
    } quiet;
    for (auto _ : state) {
        // The refusal has to arrive as MeshWriteFailed. A finished build, or one that stops with
        // another outcome, marks the benchmark as failed.
        if (BuildTunnel(app, app.tunnelShape, settings, quiet).outcome != BuildOutcome::MeshWriteFailed)
            state.SkipWithError("the build was not refused");
    }
}
BENCHMARK(BM_RefuseMillionNodeShape)->Name("Refuse/MillionNodeShape")->Unit(benchmark::kMillisecond);

// A small track followed by a 2 GiB hole.
std::string PaddedTrack(const TempFolder& folder) {
    const std::string path = folder.File("padded.kvtrack");
    TrackModel model = Lap();
    if (!WriteTrackFile(path, model)) throw std::runtime_error("cannot write the track");
    // Truncating to a larger size extends the file to 2 x 2^30 = 2,147,483,648 bytes that read as
    // zeros. The shift is done in off_t because that value does not fit a 32-bit int.
    if (::truncate(path.c_str(), off_t{2} << 30) != 0) throw std::runtime_error("cannot pad the track");
    return path;
}

void BM_ReadPaddedTrack(benchmark::State& state) {
    TempFolder folder;
    const std::string path = PaddedTrack(folder);
    for (auto _ : state) {
        TrackModel model;
        if (!ReadTrackFile(model, path)) state.SkipWithError("cannot read the track");
    }
}
BENCHMARK(BM_ReadPaddedTrack)->Name("ReadTrack/Padded2GiB")->Unit(benchmark::kMillisecond);

void BM_BackupPaddedTrack(benchmark::State& state) {
    TempFolder folder;
    TrackModel model = Lap();
    // The same lap without padding, so it differs from the padded file at least in length and the
    // replacement cannot end as unchanged.
    const std::vector<std::uint8_t> bytes = EncodeTrackFile(model);
    for (auto _ : state) {
        state.PauseTiming();
        // A replacement leaves the short track at this path, so the padded one is made again each
        // time, untimed. Without this the second iteration would find its own bytes there and
        // measure the unchanged case.
        const std::string path = PaddedTrack(folder);
        state.ResumeTiming();
        Replacement done;
        if (!ReplaceKeepingGenerations(path, bytes, done)) state.SkipWithError("cannot replace the track");
        state.PauseTiming();
        // Backups go before the next iteration, so they neither pile up in the folder nor give
        // later iterations older generations to deal with.
        for (const std::string& g : GenerationPaths(path)) fs::remove(g);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupPaddedTrack)->Name("Backup/Padded2GiB")->Unit(benchmark::kMillisecond);

void BM_ReplaceUnchanged(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.File("lap.kvtrack");
    TrackModel model = Lap();
    if (!WriteTrackFile(path, model)) throw std::runtime_error("cannot write the track");
    // These must be the very bytes WriteTrackFile put on disk; done.unchanged confirms it in each
    // iteration.
    const std::vector<std::uint8_t> bytes = EncodeTrackFile(model);
    for (auto _ : state) {
        Replacement done;
        if (!ReplaceKeepingGenerations(path, bytes, done) || !done.unchanged) state.SkipWithError("it was written");
    }
}
BENCHMARK(BM_ReplaceUnchanged)->Name("Replace/Unchanged")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostravel

BENCHMARK_MAIN();
