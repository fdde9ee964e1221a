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
// Without a display it draws through the headless path (surfaceless EGL).

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "render/OffscreenPreview.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"
#include "render/PreviewTextures.h"
#include "shape/ShapeView.h"
#include "support/TempFolder.h"
#include "support/TrackGenerator.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"
#include "tunnel/AppState.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {
namespace {

constexpr Viewport kSize{1280, 720};

// A track, its cross-section and the settings it is built with.
struct Input {
    TrackModel model;
    std::vector<SegmentPath> paths;
    TunnelShape shape;
    TunnelSettings settings;
};

Input SampleTrack(const std::string& name) {
    AppState state;
    LoadPreShape(state.tunnelShape, state.shapeView, kPreShapeBox);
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
        if (base == "units:1700/nodes:8")
            c->input = GeneratedLap(1700, 8);
        else if (base == "units:5000/nodes:64")
            c->input = GeneratedLap(5000, 64);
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
};

SharedOffscreen& Shared() {
    static SharedOffscreen shared;
    return shared;
}

OffscreenPreview* Offscreen(benchmark::State& state, int samples) {
    std::unique_ptr<OffscreenPreview>& preview = Shared().preview;
    if (!preview || Shared().samples != samples) {
        preview.reset();
        if (const Status made = OffscreenPreview::Create(preview, kSize, samples); !made) {
            state.SkipWithError(made.reason.c_str());
            return nullptr;
        }
        Shared().samples = samples;
        // Compile and use every shader once, on a small scene.
        const Case& warm = CaseNamed("oval.kvtrack");
        const PreviewScene scene = MakePreviewScene(warm.mesh, warm.input.paths, warm.input.model);
        preview->Upload(scene);
        preview->Draw(CameraForView(scene, PreviewView{}, kSize));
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

void BM_Make(benchmark::State& state, const std::string& name) {
    Case& c = CaseNamed(name);
    const testing::TempFolder folder;
    TunnelSettings settings = c.input.settings;
    settings.outputPath = folder.File("tunnel.3ds");
    Quiet quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<AppState>();
        app->trackModel = c.input.model;
        app->segmentPaths = c.input.paths;
        app->tunnelShape = c.input.shape;
        app->currentTrackPath = folder.File("track.kvtrack");
        app->trackLoaded = app->trackTraced = true;
        if (!WriteTrackFile(app->currentTrackPath, app->trackModel)) {
            state.SkipWithError("cannot write the track");
            break;
        }
        state.ResumeTiming();
        const BuildReport report = BuildTunnel(*app, settings, quiet);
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

void BM_FirstFrame(benchmark::State& state, const std::string& name) {
    Case& c = CaseNamed(name);
    OffscreenPreview* preview = Offscreen(state, 4);
    if (preview == nullptr) return;
    std::optional<PreviewScene> scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset();
        MeshScene mesh = c.mesh;  // the build's scene, handed over
        state.ResumeTiming();
        scene.emplace(MakePreviewScene(std::move(mesh), c.input.paths, c.input.model, {c.input.settings.texturePath}, ReadPreviewPicture));
        preview->Upload(*scene);
        preview->Draw(CameraForView(*scene, PreviewView{}, kSize));
        preview->Finish();
    }
    Describe(state, c);
}

void BM_Orbit(benchmark::State& state, const std::string& name, int samples) {
    Case& c = CaseNamed(name);
    OffscreenPreview* preview = Offscreen(state, samples);
    if (preview == nullptr) return;
    const PreviewScene scene = MakePreviewScene(c.mesh, c.input.paths, c.input.model, {c.input.settings.texturePath}, ReadPreviewPicture);
    preview->Upload(scene);
    OrbitView orbit = FitView(FitPoints(scene), kSize);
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
    const char* const cases[] = {"oval.kvtrack", "hills.kvtrack", "twin-tunnels.kvtrack", "units:1700/nodes:8",
                                 "units:5000/nodes:64"};
    for (const char* name : cases) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("Preview/Build/" + n).c_str(), BM_Build, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Preview/Make/" + n).c_str(), BM_Make, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Preview/FirstFrame/" + n).c_str(), BM_FirstFrame, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const char* name : {"units:1700/nodes:8/looks", "units:5000/nodes:64/looks"}) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("Preview/FirstFrame/" + n).c_str(), BM_FirstFrame, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const char* name :
         {"units:1700/nodes:8", "units:5000/nodes:64", "units:1700/nodes:8/looks", "units:5000/nodes:64/looks"}) {
        const std::string n = name;
        for (int samples : {4, 0})
            benchmark::RegisterBenchmark(("Preview/Orbit/" + n + "/samples:" + std::to_string(samples)).c_str(),
                                         BM_Orbit, n, samples)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
}

}  // namespace
}  // namespace ostravel

int main(int argc, char** argv) {
    const std::unique_ptr<QGuiApplication> app = ostravel::CreatePreviewApplication(argc, argv);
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
