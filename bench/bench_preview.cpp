// Benchmarks of the 3-D preview, drawn offscreen at 1280 x 720 by whatever
// OpenGL the machine has (Mesa's software renderer, llvmpipe, here):
//
//   Preview/Build/<case>        the build in memory: the mesh swept and
//       welded into a fresh scene (BuildTunnelMesh), what every preview of
//       new settings waits for first.
//   Preview/Make/<case>         the whole build as "Make" does it once the
//       track is open: the mesh, the .3ds, the track and its backup, all
//       written durably into a temporary folder.
//   Preview/FirstFrame/<case>   from that built scene to the first frame
//       drawn: the preview scene made from it, uploaded, drawn (Fit view)
//       and waited for with glFinish. The context, its shaders and their
//       first use are made once beforehand, as the open window has them.
//   Preview/Orbit/<case>/samples:S   frames of the orbit view turning around
//       the track, each finished, with S samples per pixel (the window
//       draws with 4).
//
// Cases: the sample tracks with the Box section at Normal detail (what the
// settings dialog starts with), and generated laps at Extreme detail with a
// round section: 1700 units with 8 nodes (about 100 000 triangles) and 5000
// units with 64 nodes (200 segments, about 2.3 million triangles). A case
// ending in "/looks" is built with smooth walls (30 degrees) and the sample
// bricks as the texture, so that every object is drawn with normals and
// mapping coordinates of its own.
//
//   ostravel-bench-preview --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// It draws in a context made with EGL directly (surfaceless where Mesa offers it).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "preview/PreviewCamera.h"
#include "preview/PreviewDetail.h"
#include "preview/PreviewScene.h"
#include "render/OffscreenPreview.h"
#include "textures/PreviewTextures.h"
#include "support/BuildState.h"
#include "support/TempFolder.h"
#include "support/TrackGenerator.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {
namespace {

constexpr Viewport kSize{1280, 720};       // ostravel-cli preview's default picture
constexpr Viewport kOrbitSize{960, 540};   // the orbit view's window

// A track, its cross-section and the settings it is built with.
struct Input {
    TrackModel model;
    std::vector<SegmentPath> paths;
    TunnelShape shape;
    TunnelSettings settings;
};

Input SampleTrack(const std::string& name) {
    testing::BuildState state;
    LoadPreShape(state.tunnelShape, kPreShapeBox);
    const std::string path = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/" + name;
    if (!OpenTrackForBuild(state, path) || !state.trackTraced) throw std::runtime_error("cannot open " + path);
    return {std::move(state.trackModel), std::move(state.segmentPaths), std::move(state.tunnelShape),
            MakeTunnelSettings(kDefaultTunnelColour, kDefaultDetailPosition, 0, kDefaultDimPercent, true, true, true,
                               false, "")};
}

Input GeneratedLap(int units, int nodes) {
    generated::ClosedTrackOptions options;
    options.segmentCount = units / 25;
    options.totalLength = units;
    Input input;
    input.model = generated::GenerateClosedTrack(options);
    if (!TraceTrack(input.paths, input.model)) throw std::runtime_error("cannot trace the generated lap");
    input.shape = generated::RoundShape(nodes);
    input.settings = MakeTunnelSettings(kDefaultTunnelColour, 0 /* Extreme */, 0, kDefaultDimPercent, true, true,
                                        true, false, "");
    return input;
}

struct Case {
    std::string name;
    Input input;
    MeshScene mesh;  // built once
    std::int64_t triangles = 0;
};

// One case at a time, made when first asked for (the benchmarks are
// registered case after case).
Case& CaseNamed(const std::string& name) {
    static std::unique_ptr<Case> current;
    if (!current || current->name != name) {
        current.reset();
        auto c = std::make_unique<Case>();
        c->name = name;
        const std::string looks = "/looks";
        const bool withLooks = name.size() > looks.size() && name.ends_with(looks);
        const std::string base = withLooks ? name.substr(0, name.size() - looks.size()) : name;
        int units = 0, nodes = 0;
        if (std::sscanf(base.c_str(), "units:%d/nodes:%d", &units, &nodes) == 2)
            c->input = GeneratedLap(units, nodes);
        else
            c->input = SampleTrack(base);
        if (withLooks) {
            c->input.settings.smoothWalls = true;
            c->input.settings.texturePath = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/textures/bricks.png";
        }
        BuildTunnelMesh(c->mesh, c->input.shape, c->input.model, c->input.paths, c->input.settings);
        for (const MeshObject& o : c->mesh.objects) c->triangles += static_cast<std::int64_t>(o.faces.size());
        current = std::move(c);
    }
    return *current;
}

// The offscreen context, kept across benchmarks of the same samples; released
// before the application ends.
struct SharedOffscreen {
    std::unique_ptr<OffscreenPreview> preview;
    int samples = -1;
    Viewport size;
};

SharedOffscreen& Shared() {
    static SharedOffscreen shared;
    return shared;
}

OffscreenPreview* Offscreen(benchmark::State& state, int samples, Viewport size = kSize) {
    std::unique_ptr<OffscreenPreview>& preview = Shared().preview;
    if (!preview || Shared().samples != samples || Shared().size.width != size.width ||
        Shared().size.height != size.height) {
        preview.reset();
        if (const Status made = OffscreenPreview::Create(preview, size, samples); !made) {
            state.SkipWithError(made.reason.c_str());
            return nullptr;
        }
        Shared().samples = samples;
        Shared().size = size;
        // Compile and use every shader once, on a small scene.
        const Case& warm = CaseNamed("oval.kvtrack");
        const PreviewScene scene = MakePreviewScene(warm.mesh, warm.input.paths, warm.input.model);
        preview->Upload(scene);
        preview->Draw(CameraForView(scene, PreviewView{}, size));
        preview->Finish();
    }
    return preview.get();
}

void Describe(benchmark::State& state, const Case& c) {
    state.counters["triangles"] = static_cast<double>(c.triangles);
    state.counters["segments"] = static_cast<double>(c.input.paths.size());
}

void BM_Build(benchmark::State& state, const std::string& name) {
    Case& c = CaseNamed(name);
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = std::make_unique<MeshScene>();
        state.ResumeTiming();
        BuildTunnelMesh(*mesh, c.input.shape, c.input.model, c.input.paths, c.input.settings);
        benchmark::ClobberMemory();
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    Describe(state, c);
}

struct Quiet : BuildFeedback {
    void ShowNotice(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
};

// The case's track written into folder and loaded as the track command
// leaves it, traced; null when the track cannot be written.
std::unique_ptr<testing::BuildState> LoadedTrack(const Case& c, const testing::TempFolder& folder) {
    auto app = std::make_unique<testing::BuildState>();
    app->trackModel = c.input.model;
    app->segmentPaths = c.input.paths;
    app->tunnelShape = c.input.shape;
    app->currentTrackPath = folder.File("track.kvtrack");
    app->trackLoaded = app->trackTraced = true;
    if (!WriteTrackFile(app->currentTrackPath, app->trackModel)) return nullptr;
    return app;
}

void BM_Make(benchmark::State& state, const std::string& name) {
    Case& c = CaseNamed(name);
    const testing::TempFolder folder;
    TunnelSettings settings = c.input.settings;
    settings.outputPath = folder.File("tunnel.3ds");
    Quiet quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = LoadedTrack(c, folder);
        if (!app) {
            state.SkipWithError("cannot write the track");
            break;
        }
        state.ResumeTiming();
        const BuildReport report = BuildTunnel(*app, app->tunnelShape, settings, quiet);
        if (report.outcome != BuildOutcome::Built) {
            state.SkipWithError(report.error.c_str());
            break;
        }
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    Describe(state, c);
}

// The scene of a case as the programs make it: with the far view's levels
// of detail, or (far = false) every object drawn as it is.
PreviewScene SceneOf(MeshScene mesh, const Case& c, bool far) {
    const PreviewSweepSource source{c.input.shape, c.input.settings};
    return MakePreviewScene(std::move(mesh), c.input.paths, c.input.model, {c.input.settings.texturePath},
                            ReadPreviewPicture, far ? &source : nullptr);
}

void BM_FirstFrame(benchmark::State& state, const std::string& name, bool far) {
    Case& c = CaseNamed(name);
    OffscreenPreview* preview = Offscreen(state, 4);
    if (preview == nullptr) return;
    std::optional<PreviewScene> scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset();
        MeshScene mesh = c.mesh;  // the build's scene, handed over
        state.ResumeTiming();
        scene.emplace(SceneOf(std::move(mesh), c, far));
        preview->Upload(*scene);
        preview->Draw(CameraForView(*scene, PreviewView{}, kSize));
        preview->Finish();
    }
    Describe(state, c);
}

// The whole build as "Make" does it, and straight after it in the same
// iteration the first frame of its mesh (from the mesh's arrival: scene,
// upload, draw, glFinish), so that both see the same machine.
void BM_Ratio(benchmark::State& state, const std::string& name) {
    Case& c = CaseNamed(name);
    OffscreenPreview* preview = Offscreen(state, 4);
    if (preview == nullptr) return;
    const testing::TempFolder folder;
    TunnelSettings settings = c.input.settings;
    settings.outputPath = folder.File("tunnel.3ds");
    Quiet quiet;
    double buildSeconds = 0.0, frameSeconds = 0.0;
    for (auto _ : state) {
        auto app = LoadedTrack(c, folder);
        if (!app) {
            state.SkipWithError("cannot write the track");
            break;
        }
        MeshScene mesh = c.mesh;  // the build's scene, handed over
        const auto start = std::chrono::steady_clock::now();
        const BuildReport report = BuildTunnel(*app, app->tunnelShape, settings, quiet);
        const auto built = std::chrono::steady_clock::now();
        if (report.outcome != BuildOutcome::Built) {
            state.SkipWithError(report.error.c_str());
            break;
        }
        {
            const PreviewScene scene = SceneOf(std::move(mesh), c, true);
            preview->Upload(scene);
            preview->Draw(CameraForView(scene, PreviewView{}, kSize));
            preview->Finish();
            const auto drawn = std::chrono::steady_clock::now();
            buildSeconds += std::chrono::duration<double>(built - start).count();
            frameSeconds += std::chrono::duration<double>(drawn - built).count();
            state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
        }
    }
    Describe(state, c);
    const double n = std::max<double>(1.0, static_cast<double>(state.iterations()));
    state.counters["build_ms"] = 1000.0 * buildSeconds / n;
    state.counters["frame_ms"] = 1000.0 * frameSeconds / n;
    state.counters["ratio"] = buildSeconds > 0.0 ? frameSeconds / buildSeconds : 0.0;
}

void BM_Orbit(benchmark::State& state, const std::string& name, int samples, bool far) {
    Case& c = CaseNamed(name);
    OffscreenPreview* preview = Offscreen(state, samples, kOrbitSize);
    if (preview == nullptr) return;
    const PreviewScene scene = SceneOf(c.mesh, c, far);
    preview->Upload(scene);
    OrbitView orbit = FitView(FitPoints(scene), kOrbitSize);
    const PreviewBounds drawn = DrawnBounds(scene);
    for (auto _ : state) {
        orbit.yaw += 0.02;  // a drag of a few pixels per frame
        PreviewCamera camera;
        camera.pose = PoseOf(orbit);
        camera.lens = LensFor(camera.pose, drawn);
        preview->Draw(camera);
        preview->Finish();
    }
    Describe(state, c);
    state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void RegisterAll() {
    const auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    for (const char* name : {"oval.kvtrack", "hills.kvtrack", "twin-tunnels.kvtrack"}) {
        const std::string n = name;
        ms(benchmark::RegisterBenchmark(("Preview/Build/" + n).c_str(), BM_Build, n));
        ms(benchmark::RegisterBenchmark(("Preview/Make/" + n).c_str(), BM_Make, n));
        ms(benchmark::RegisterBenchmark(("Preview/FirstFrame/" + n).c_str(), BM_FirstFrame, n, true));
    }
    for (const char* laps : {"units:1250/nodes:64", "units:5000/nodes:64", "units:20000/nodes:64"}) {
        for (const char* looks : {"", "/looks"}) {
            const std::string n = std::string(laps) + looks;
            benchmark::RegisterBenchmark(("Preview/Ratio/" + n).c_str(), BM_Ratio, n)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
            ms(benchmark::RegisterBenchmark(("Preview/FirstFrame/" + n).c_str(), BM_FirstFrame, n, true));
            ms(benchmark::RegisterBenchmark(("Preview/FirstFrameFull/" + n).c_str(), BM_FirstFrame, n, false));
        }
    }
    for (const char* name : {"units:5000/nodes:64", "units:5000/nodes:64/looks"}) {
        const std::string n = name;
        for (int samples : {4, 0}) {
            ms(benchmark::RegisterBenchmark(("Preview/Orbit/" + n + "/samples:" + std::to_string(samples)).c_str(),
                                            BM_Orbit, n, samples, true));
            ms(benchmark::RegisterBenchmark(
                ("Preview/OrbitFull/" + n + "/samples:" + std::to_string(samples)).c_str(), BM_Orbit, n, samples,
                false));
        }
    }
}

}  // namespace
}  // namespace ostravel

int main(int argc, char** argv) {
    ostravel::RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        std::unique_ptr<ostravel::OffscreenPreview> probe;
        if (ostravel::OffscreenPreview::Create(probe, {16, 16}).ok) std::cerr << probe->Description() << "\n";
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ostravel::Shared().preview.reset();
    return 0;
}
