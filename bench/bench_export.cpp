// What the other formats beside the .3ds cost: the mesh of a generated lap
// (one segment per 25 units, tunnelled from end to end, Extreme detail, a
// round cross-section of N nodes) encoded in memory as each format, against
// the .3ds of the same scene.
//
//   Export/<format>/units:U/nodes:N   format: 3ds, glb, gltf, obj
//
//   ostravel-bench-export --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export3ds/Write3DS.h"
#include "exportscene/SceneExport.h"
#include "support/TrackGenerator.h"
#include "trace/TraceTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

// The scene of a lap, made once per size.
const MeshScene& SceneOf(int units, int nodes) {
    // The library may call a benchmark function several times to settle its iteration count, and
    // all four formats ask for the same sizes, so each lap is swept once and kept until the
    // program ends. The returned reference therefore stays valid across calls.
    static std::map<std::pair<int, int>, std::unique_ptr<MeshScene>> made;
    std::unique_ptr<MeshScene>& scene = made[{units, nodes}];
    if (!scene) {
        generated::ClosedTrackOptions options;
        // Integer division gives one segment per 25 units: 1000 units make 40 segments, 5000 make
        // 200. Below 50 units the minimum of 2 takes over.
        options.segmentCount = std::max(2, units / 25);
        options.totalLength = units;
        const TrackModel model = generated::GenerateClosedTrack(options);
        std::vector<SegmentPath> paths;
        // A failed trace stores an empty scene in the same slot, so later calls for this size
        // return it without trying again, and the triangles counter reads 0.
        if (!TraceTrack(paths, model)) return *(made[{units, nodes}] = std::make_unique<MeshScene>());
        const TunnelSettings settings = MakeTunnelSettings(kDefaultTunnelColour, 0, 0, kDefaultDimPercent, true, true,
                                                           true, false, "bench.3ds");
        scene = std::make_unique<MeshScene>();
        BuildTunnelMesh(*scene, generated::RoundShape(nodes), model, paths, settings);
    }
    return *scene;
}

// Call this after the timing loop, when state.iterations() is the finished count. bytes is the
// size of one encoding: 10 iterations of 2 MB are reported as 20 MB processed, from which the
// library derives the rate.
void Count(benchmark::State& state, const MeshScene& scene, std::int64_t bytes) {
    std::int64_t faces = 0;
    for (const MeshObject& o : scene.objects) faces += static_cast<std::int64_t>(o.faces.size());
    state.counters["triangles"] = static_cast<double>(faces);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void Export3ds(benchmark::State& state) {
    // Fetched before the loop, so building the lap stays out of the measured time.
    const MeshScene& scene = SceneOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (!Encode3DSFile(bytes, scene)) state.SkipWithError("the .3ds was refused");
        benchmark::DoNotOptimize(bytes.data());
    }
    Count(state, scene, static_cast<std::int64_t>(bytes.size()));
}

void ExportFormat(benchmark::State& state, SceneFormat format, const char* name) {
    const MeshScene& scene = SceneOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Declared outside the loop so that the last encoding is still there to be measured
    // afterwards.
    std::vector<std::vector<std::uint8_t>> files;
    for (auto _ : state) {
        if (!EncodeSceneFile(name, format, scene, files)) state.SkipWithError("the format cannot be written");
        benchmark::DoNotOptimize(files.data());
    }
    // One encoding can yield several buffers, so the reported size is their sum.
    std::int64_t bytes = 0;
    for (const auto& f : files) bytes += static_cast<std::int64_t>(f.size());
    Count(state, scene, bytes);
}

void ExportGlb(benchmark::State& state) { ExportFormat(state, SceneFormat::GltfBinary, "bench.glb"); }
void ExportGltf(benchmark::State& state) { ExportFormat(state, SceneFormat::GltfText, "bench.gltf"); }
void ExportObj(benchmark::State& state) { ExportFormat(state, SceneFormat::Obj, "bench.obj"); }

// The order of the arguments matters: units are read as range(0) and nodes as range(1).
void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"units", "nodes"})->Args({1000, 16})->Args({5000, 64})->Unit(benchmark::kMillisecond);
}

BENCHMARK(Export3ds)->Name("Export/3ds")->Apply(Sizes);
BENCHMARK(ExportGlb)->Name("Export/glb")->Apply(Sizes);
BENCHMARK(ExportGltf)->Name("Export/gltf")->Apply(Sizes);
BENCHMARK(ExportObj)->Name("Export/obj")->Apply(Sizes);

}  // namespace
}  // namespace ostravel

BENCHMARK_MAIN();
