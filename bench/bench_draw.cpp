// Drawing the cross-section editor's picture: DrawShape of a 1000-node
// cross-section into a 1920 x 1080 image, as every mouse move of a drag does.
// A frame at 120 Hz lasts 8.3 ms.
//
//   ostravel-bench-draw --benchmark_repetitions=3
//
// Runs without a display (Qt's offscreen platform).

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QGuiApplication>
#include <QImage>

#include "editor/ShapeViewOps.h"
#include "support/TrackGenerator.h"
#include "ui/main/ShapeRaster.h"

namespace ostravel {
namespace {

// Arguments: node count, zoom (pixels per unit).
void BM_DrawShape(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const TunnelShape shape = generated::RoundShape(nodes, 4.0, 0.5, 2.0);
    ShapeView view;
    view.zoom = static_cast<float>(state.range(1));
    view.selectedNode = nodes / 3;
    QImage image(1920, 1080, QImage::Format_RGB32);
    UpdateOrigin(view, image.width(), image.height());
    for (auto _ : state) {
        DrawShape(image, view, shape, true, true);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["nodes"] = nodes;
    state.counters["zoom"] = view.zoom;
    state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawShape)
    ->ArgNames({"nodes", "zoom"})
    ->Args({1000, 10})
    ->Args({1000, 50})
    ->Args({1000, 200})
    ->Args({64, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ostravel

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
