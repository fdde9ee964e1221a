// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of whole ostravel-cli processes, started as a user starts them
// (posix_spawn, output to /dev/null), each pair side by side in every
// iteration so that both see the same machine:
//
//   Start/Ratio            `ostravel-cli help` against a bare C++ program
//       (ostravel-bench-bare: it loads the C++ runtime, writes a line and
//       ends) and against /bin/true: the cost of starting the tool.
//   Process/Ratio/units:U/nodes:N   `ostravel-cli preview` of a generated
//       lap (U units, an N-node round section, Extreme detail) against
//       `ostravel-cli build` of the same track; with the preview's peak
//       resident memory against the .3ds the build writes.
//
//   ostravel-bench-start --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// The preview draws through whatever OpenGL the machine has (without a
// display through surfaceless EGL).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shape/ShapeFile.h"
#include "support/TempFolder.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"

extern char** environ;

namespace ostravel {
namespace {

struct Run {
    double seconds = 0.0;
    double peakMiB = 0.0;
    bool ok = false;
};

// Starts the program with its arguments, output to /dev/null, and waits.
Run Spawn(const std::vector<std::string>& words) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_StartRatio(benchmark::State& state) {
    double tool = 0.0, bare = 0.0, truth = 0.0;
    for (auto _ : state) {
        const Run help = Spawn({OSTRAVEL_CLI_PATH, "help"});
        const Run none = Spawn({OSTRAVEL_BARE_PATH});
        const Run really = Spawn({"/bin/true"});
        if (!help.ok || !none.ok || !really.ok) {
            state.SkipWithError("a process failed");
            break;
        }
        tool += help.seconds;
        bare += none.seconds;
        truth += really.seconds;
        state.SetIterationTime(help.seconds + none.seconds + really.seconds);
    }
    const double n = std::max<double>(1.0, static_cast<double>(state.iterations()));
    state.counters["help_ms"] = 1000.0 * tool / n;
    state.counters["bare_ms"] = 1000.0 * bare / n;
    state.counters["true_ms"] = 1000.0 * truth / n;
    state.counters["ratio"] = bare > 0.0 ? tool / bare : 0.0;
    state.counters["ratio_true"] = truth > 0.0 ? tool / truth : 0.0;
}

void BM_ProcessRatio(benchmark::State& state, int units, int nodes) {
    const testing::TempFolder folder;
    generated::ClosedTrackOptions options;
    options.segmentCount = units / 25;
    options.totalLength = units;
    const std::string track = folder.File("lap.kvtrack"), shape = folder.File("lap.kvts");
    TrackModel model = generated::GenerateClosedTrack(options);
    if (!WriteTrackFile(track, model) ||
        !WriteShapeFile(shape, generated::RoundShape(nodes))) {
        state.SkipWithError("cannot write the inputs");
        return;
    }
    const std::string mesh = folder.File("lap.3ds"), picture = folder.File("lap.png");
    // The track keeps its flags and objects, so that every build is the same.
    const std::vector<std::string> build = {OSTRAVEL_CLI_PATH, "build", track, "-o", mesh, "--shape", shape,
                                            "--detail", "extreme", "--keep-tunnel-flags", "--no-place", "--no-dim"};
    const std::vector<std::string> preview = {OSTRAVEL_CLI_PATH, "preview", track, "-o", picture, "--shape", shape,
                                              "--detail", "extreme"};
    double built = 0.0, previewed = 0.0, peak = 0.0;
    for (auto _ : state) {
        const Run b = Spawn(build);
        const Run p = Spawn(preview);
        if (!b.ok || !p.ok) {
            state.SkipWithError(b.ok ? "the preview failed" : "the build failed");
            break;
        }
        built += b.seconds;
        previewed += p.seconds;
        peak = std::max(peak, p.peakMiB);
        state.SetIterationTime(b.seconds + p.seconds);
    }
    const double n = std::max<double>(1.0, static_cast<double>(state.iterations()));
    std::error_code error;
    const double meshMiB = static_cast<double>(std::filesystem::file_size(mesh, error)) / 1048576.0;
    state.counters["build_ms"] = 1000.0 * built / n;
    state.counters["preview_ms"] = 1000.0 * previewed / n;
    state.counters["ratio"] = built > 0.0 ? previewed / built : 0.0;
    state.counters["preview_peak_MiB"] = peak;
    state.counters["mesh_MiB"] = error ? 0.0 : meshMiB;
    state.counters["peak_per_mesh"] = error || meshMiB <= 0.0 ? 0.0 : peak / meshMiB;
}

void RegisterAll() {
    benchmark::RegisterBenchmark("Start/Ratio", BM_StartRatio)->Unit(benchmark::kMillisecond)->UseManualTime();
    for (const int units : {1250, 5000, 20000})
        benchmark::RegisterBenchmark(("Process/Ratio/units:" + std::to_string(units) + "/nodes:64").c_str(),
                                     BM_ProcessRatio, units, 64)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
}

}  // namespace
}  // namespace ostravel

int main(int argc, char** argv) {
    ostravel::RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
