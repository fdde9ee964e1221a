// The stages of a big tunnel build: a closed track of 200 segments and about
// 5000 units, tunnelled from end to end, swept with a 64-node cross-section
// at the finest detail (about 2.5 million triangles).
//
//   ostravel-bench                      all stages
//   ostravel-bench --benchmark_filter=Weld
//
// The weld benchmarks feed the same 10000 triangles (one full mesh object of
// the sweep) to the indexed AddTriangle and to the plain linear scan.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TrackGenerator.h"
#include "export3ds/Write3DS.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildTunnel.h"
#include "tunnel/WeldReference.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;

// The big input, made once.
struct BigBuild {
    TrackModel model;
    TunnelShape shape;
    std::vector<SegmentPath> paths;
    TunnelSettings settings;

    BigBuild() {
        generated::ClosedTrackOptions options;
        options.segmentCount = 200;
        options.totalLength = 5000.0;
        model = generated::GenerateClosedTrack(options);
        shape = generated::RoundShape(64);
        std::string why;
        if (!TraceTrack(model, paths, &why)) throw std::runtime_error("cannot trace the generated track: " + why);
        settings = MakeTunnelSettings(kDefaultTunnelColour, 0 /* Extreme */, 0, kDefaultDimPercent, true, true, true,
                                      false, "tunnel.3ds");
    }
};

const BigBuild& Big() {
    static const BigBuild big;
    return big;
}

// A folder that removes itself.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "ostravel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void SceneCounters(benchmark::State& state, const MeshScene& scene) {
    std::int64_t faces = 0, vertices = 0;
    for (const MeshObject& o : scene.objects) {
        faces += static_cast<std::int64_t>(o.faces.size());
        vertices += static_cast<std::int64_t>(o.vertices.size());
    }
    state.counters["objects"] = static_cast<double>(scene.objects.size());
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Trace(benchmark::State& state) {
    const BigBuild& big = Big();
    std::vector<SegmentPath> paths;
    for (auto _ : state) {
        const bool traced = TraceTrack(big.model, paths);
        benchmark::DoNotOptimize(traced);
    }
    std::int64_t samples = 0;
    for (const SegmentPath& p : paths) samples += p.sampleCount;
    state.counters["segments"] = static_cast<double>(paths.size());
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_Trace)->Unit(benchmark::kMillisecond);

void BM_SweepAndWeld(benchmark::State& state) {
    const BigBuild& big = Big();
    MeshScene scene;
    for (auto _ : state) {
        BuildTunnelMesh(scene, big.shape, big.model, big.paths, big.settings);
        benchmark::ClobberMemory();
    }
    SceneCounters(state, scene);
}
BENCHMARK(BM_SweepAndWeld)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Write3DS(benchmark::State& state) {
    const BigBuild& big = Big();
    MeshScene scene;
    BuildTunnelMesh(scene, big.shape, big.model, big.paths, big.settings);
    const TempFolder folder;
    const std::string path = (folder.path / "tunnel.3ds").string();
    for (auto _ : state) {
        const FileResult written = Write3DSFile(scene, path);
        if (!written) {
            state.SkipWithError(written.reason.c_str());
            break;
        }
    }
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    state.counters["bytes"] = static_cast<double>(ec ? 0 : bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(ec ? 0 : bytes));
}
BENCHMARK(BM_Write3DS)->Unit(benchmark::kMillisecond)->Iterations(5);

// Everything the "Make" button does: sweep, modifications, the .3ds and the
// track with its backup.
void BM_WholeBuild(benchmark::State& state) {
    const BigBuild& big = Big();
    const TempFolder folder;
    AppState app;
    app.tunnelShape = big.shape;
    TunnelSettings settings = big.settings;
    settings.outputPath = (folder.path / "tunnel.3ds").string();
    const std::string track = (folder.path / "big.kvtrack").string();
    TrackModel model = big.model;
    if (!WriteTrackFile(model, track)) {
        state.SkipWithError("cannot write the track");
        return;
    }
    struct Quiet : BuildFeedback {
        void ShowNotice(const std::string&, const std::string&) override {}
        void ShowError(const std::string&, const std::string&) override {}
    } quiet;
    for (auto _ : state) {
        state.PauseTiming();
        WriteTrackFile(model, track);
        state.ResumeTiming();
        if (!OpenTrackForBuild(app, track)) {
            state.SkipWithError("cannot read the track");
            break;
        }
        const BuildReport report = BuildTunnel(app, settings, quiet);
        if (report.outcome != BuildOutcome::Built) {
            state.SkipWithError(report.error.c_str());
            break;
        }
    }
    SceneCounters(state, app.meshScene);
}
BENCHMARK(BM_WholeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------
// Welding one full object: the indexed search against the linear scan.

struct Corners {
    Vector3D p[3];
};

// The first 10000 triangles the sweep emits (the outer skins of its first
// segments), enough to fill one mesh object.
const std::vector<Corners>& FirstObjectTriangles() {
    static const std::vector<Corners> triangles = [] {
        const BigBuild& big = Big();
        MeshScene scene;
        BuildTunnelMesh(scene, big.shape, big.model, big.paths, big.settings);
        std::vector<Corners> out;
        for (const MeshObject& o : scene.objects) {
            for (const MeshFace& f : o.faces) {
                if (out.size() == static_cast<std::size_t>(kMaxFacesPerObject)) return out;
                out.push_back({{o.vertices[static_cast<std::size_t>(f.a)], o.vertices[static_cast<std::size_t>(f.b)],
                                o.vertices[static_cast<std::size_t>(f.c)]}});
            }
        }
        return out;
    }();
    return triangles;
}

template <bool kIndexed>
void WeldInto(MeshScene& scene, const std::vector<Corners>& triangles) {
    const MapCoord none{};
    ResetScene(scene);
    scene.objectNameCounter = 0;
    BeginMeshObject(scene, "SEGT", 0, false, true);
    for (const Corners& t : triangles) {
        if constexpr (kIndexed) {
            AddTriangle(scene, t.p[0], t.p[1], t.p[2], none, none, none);
        } else {
            ReferenceAddTriangle(scene, t.p[0], t.p[1], t.p[2], none, none, none);
        }
    }
    FlushMeshObject(scene);
}

// Both ways must give the same object, or the timings compare nothing.
bool SameObjects(const MeshScene& a, const MeshScene& b) {
    if (a.objects.size() != b.objects.size()) return false;
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        const MeshObject &x = a.objects[i], &y = b.objects[i];
        if (x.vertices.size() != y.vertices.size() || x.faces.size() != y.faces.size()) return false;
        for (std::size_t v = 0; v < x.vertices.size(); ++v)
            if (!(x.vertices[v].x == y.vertices[v].x && x.vertices[v].y == y.vertices[v].y &&
                  x.vertices[v].z == y.vertices[v].z))
                return false;
        for (std::size_t f = 0; f < x.faces.size(); ++f)
            if (x.faces[f].a != y.faces[f].a || x.faces[f].b != y.faces[f].b || x.faces[f].c != y.faces[f].c)
                return false;
    }
    return true;
}

template <bool kIndexed>
void WeldObject(benchmark::State& state) {
    const std::vector<Corners>& triangles = FirstObjectTriangles();
    MeshScene indexed, linear;
    WeldInto<true>(indexed, triangles);
    WeldInto<false>(linear, triangles);
    if (!SameObjects(indexed, linear)) {
        state.SkipWithError("the indexed weld differs from the linear scan");
        return;
    }
    MeshScene scene;
    for (auto _ : state) {
        WeldInto<kIndexed>(scene, triangles);
        benchmark::ClobberMemory();
    }
    SceneCounters(state, scene);
}

void BM_WeldIndexed(benchmark::State& state) { WeldObject<true>(state); }
void BM_WeldLinearScan(benchmark::State& state) { WeldObject<false>(state); }
BENCHMARK(BM_WeldIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldLinearScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostravel

BENCHMARK_MAIN();
