// Benchmarks of the tunnel build on generated inputs whose size is a
// parameter, and of the file I/O it is bounded by.
//
//   Build/<stage>/units:U/nodes:N   a closed track of U units (one segment per
//       25 units), tunnelled from end to end, swept at Extreme detail with a
//       round cross-section of N nodes. Stages: ReadTrack, Trace,
//       SweepAndWeld, Write3DS, WriteTrack, EndToEnd (what "Make" does after
//       the track was opened: read and trace included) and IoLimit (the .3ds
//       size of bytes written through the atomic writer into the same folder:
//       temporary file, write, fsync, rename).
//   Ratio/units:U/nodes:N/threads:T the whole build as EndToEnd (on T threads,
//       the .3ds written while it is swept) and, straight after it in every
//       iteration, the same number of bytes of every file it wrote (the
//       .3ds, the backup and the track) written from memory through the
//       atomic writer; the time is the build's, the counters give both means
//       and their ratio.
//   Sweep/units:U/nodes:N/threads:T sweep and weld into a mesh in memory on T
//       threads (the speed-up against the thread count).
//   Weld/Indexed, Weld/LinearScan   the whole triangle stream of a build,
//       welded by the index and by the plain scan (the scan at small sizes).
//   Looks/Plain, Looks/SmoothTextured   the sweep on one thread without and
//       with smoothing groups and mapping coordinates.
//   TrackIO/...                     a track of 10000 nodes and segments with a
//       1000 x 1000 terrain grid, read and written, against reading and
//       writing the same bytes undecoded.
//
//   ostravel-bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//   Also/units:U/nodes:N/format:F/threads:T the build as ostravel-cli build
//       --also does it (F: glb, gltf, obj or all three beside the .3ds) and,
//       side by side in every iteration, the same number of bytes of every
//       file it wrote, written from memory through the atomic writer.
//
//   ostravel-bench --make-track UNITS NODES TRACK.kvtrack SHAPE.kvts
//       writes the generated track and cross-section (for timing ostravel-cli)
//       and prints "traced BYTES", the memory its traced paths take.
//   ostravel-bench --write-like FILE...
//       writes as many bytes as each FILE holds beside it (FILE.same-size),
//       each through the atomic writer: the process a whole ostravel-cli
//       build is timed against.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "export3ds/Write3DS.h"
#include "fileio/AtomicFile.h"
#include "fileio/WholeFile.h"
#include "mesh/MeshBuilder.h"
#include "shape/ShapeFile.h"
#include "support/BuildState.h"
#include "support/TrackGenerator.h"
#include "support/WeldReference.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"
#include "exportscene/SceneExport.h"
#include "tunnel/BuildRequest.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;

constexpr double kUnitsPerSegment = 25.0;

// A folder that removes itself.
struct TempFolder {
    fs::path path;
    TempFolder() {
        const char* base = std::getenv("OSTRAVEL_BENCH_DIR");
        std::string pattern =
            ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "ostravel-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

TrackModel MakeTrack(int units) {
    generated::ClosedTrackOptions options;
    options.segmentCount = std::max(2, static_cast<int>(units / kUnitsPerSegment));
    options.totalLength = units;
    return generated::GenerateClosedTrack(options);
}

TunnelSettings ExtremeSettings(const std::string& outputPath) {
    return MakeTunnelSettings(kDefaultTunnelColour, 0 /* Extreme */, 0, kDefaultDimPercent, true, true, true, false,
                              outputPath);
}

// One input size, made once and kept while its benchmarks run (they are
// registered one size after another, so only one size is held at a time).
struct Case {
    int units = 0, nodes = 0;
    TempFolder folder;
    std::string trackPath, meshPath;
    TrackModel model;
    TunnelShape shape;
    std::vector<SegmentPath> paths;
    TunnelSettings settings;
    MeshScene scene;
    std::int64_t faces = 0, vertices = 0, meshBytes = 0, trackBytes = 0;

    Case(int u, int n) : units(u), nodes(n) {
        trackPath = (folder.path / "track.kvtrack").string();
        meshPath = (folder.path / "tunnel.3ds").string();
        model = MakeTrack(units);
        shape = generated::RoundShape(nodes);
        if (!WriteTrackFile(trackPath, model)) throw std::runtime_error("cannot write the generated track");
        trackBytes = static_cast<std::int64_t>(fs::file_size(trackPath));
        if (Status traced = TraceTrack(paths, model); !traced)
            throw std::runtime_error("cannot trace the generated track: " + traced.reason);
        settings = ExtremeSettings(meshPath);
        BuildTunnelMesh(scene, shape, model, paths, settings);
        for (const MeshObject& o : scene.objects) {
            faces += static_cast<std::int64_t>(o.faces.size());
            vertices += static_cast<std::int64_t>(o.vertices.size());
        }
        meshBytes = Compute3DSFileSize(scene);
    }
};

Case& CaseFor(int units, int nodes) {
    static std::unique_ptr<Case> current;
    if (!current || current->units != units || current->nodes != nodes) {
        current.reset();  // free the previous size first
        current = std::make_unique<Case>(units, nodes);
    }
    return *current;
}

void Describe(benchmark::State& state, const Case& c) {
    state.counters["units"] = c.units;
    state.counters["nodes"] = c.nodes;
    state.counters["triangles"] = static_cast<double>(c.faces);
    state.counters["vertices"] = static_cast<double>(c.vertices);
    state.counters["bytes3ds"] = static_cast<double>(c.meshBytes);
}

struct Quiet : BuildFeedback {
    void ShowNotice(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
};

// ---------------------------------------------------------------------------
// The stages of the build and the I/O limit.

void BM_ReadTrack(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    TrackModel model;
    for (auto _ : state) {
        if (!ReadTrackFile(model, c.trackPath)) {
            state.SkipWithError("cannot read the track");
            break;
        }
    }
    Describe(state, c);
}

void BM_Trace(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    std::vector<SegmentPath> paths;
    for (auto _ : state) {
        const bool traced = TraceTrack(paths, c.model).ok;
        benchmark::DoNotOptimize(traced);
    }
    Describe(state, c);
}

// Sweeps and welds into a fresh scene in every iteration, as the first build
// after opening a track does. Only the build is timed; seen(scene), untimed,
// looks at each finished scene before it is freed.
template <typename Seen>
void TimeFreshBuilds(benchmark::State& state, const Case& c, const TunnelSettings& settings, Seen seen) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<MeshScene>();
        state.ResumeTiming();
        BuildTunnelMesh(*scene, c.shape, c.model, c.paths, settings);
        benchmark::ClobberMemory();
        state.PauseTiming();
        seen(*scene);
        scene.reset();
        state.ResumeTiming();
    }
}

void BM_SweepAndWeld(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    TimeFreshBuilds(state, c, c.settings, [](const MeshScene&) {});
    Describe(state, c);
}

// The sweep on one thread with smooth shading and a texture (every corner
// welded by position and mapping coordinate, the seam's vertices doubled),
// against the same sweep without them.
void BM_Looks(benchmark::State& state, int units, int nodes, bool dressed) {
    Case& c = CaseFor(units, nodes);
    TunnelSettings settings = c.settings;
    settings.jobs = 1;
    if (dressed) {
        settings.smoothWalls = true;
        settings.texturePath = "rock.png";  // only named: nothing is copied in memory
        settings.textureScaleU = 2;
        settings.textureScaleV = 3;
    }
    std::int64_t vertices = 0;
    TimeFreshBuilds(state, c, settings, [&](const MeshScene& scene) {
        vertices = 0;
        for (const MeshObject& o : scene.objects) vertices += static_cast<std::int64_t>(o.vertices.size());
    });
    Describe(state, c);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(c.faces), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Write3DS(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    for (auto _ : state) {
        const Status written = Write3DSFile(c.meshPath, c.scene);
        if (!written) {
            state.SkipWithError(written.reason.c_str());
            break;
        }
    }
    Describe(state, c);
    state.SetBytesProcessed(state.iterations() * c.meshBytes);
}

void BM_WriteTrack(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    TrackModel model = c.model;
    const std::string path = (c.folder.path / "written.kvtrack").string();
    for (auto _ : state) {
        const Status written = WriteTrackFile(path, model);
        if (!written) {
            state.SkipWithError(written.reason.c_str());
            break;
        }
    }
    Describe(state, c);
}

// The track written afresh (a build rewrites it) and the application object
// of a program that has just started; null (the benchmark skipped) when the
// track cannot be written.
std::unique_ptr<testing::BuildState> FreshApp(Case& c, benchmark::State& state) {
    if (!WriteTrackFile(c.trackPath, c.model)) {
        state.SkipWithError("cannot write the track");
        return nullptr;
    }
    auto app = std::make_unique<testing::BuildState>();
    app->tunnelShape = c.shape;
    return app;
}

// What "Make" does once the track is picked: the track is opened (read and
// traced) and built; both files are written, with the backup of the track.
// false (the benchmark skipped) when that fails.
bool OpenAndBuild(testing::BuildState& app, const Case& c, const TunnelSettings& settings, benchmark::State& state) {
    if (!OpenTrackForBuild(app, c.trackPath)) {
        state.SkipWithError("cannot read the track");
        return false;
    }
    Quiet quiet;
    const BuildReport report = BuildTunnel(app, app.tunnelShape, settings, quiet);
    if (report.outcome != BuildOutcome::Built) {
        state.SkipWithError(report.error.c_str());
        return false;
    }
    return true;
}

void BM_EndToEnd(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    for (auto _ : state) {
        state.PauseTiming();
        auto app = FreshApp(c, state);
        state.ResumeTiming();
        if (!app || !OpenAndBuild(*app, c, c.settings, state)) break;
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    Describe(state, c);
}

// Bytes that no layer below could compress or skip.
std::vector<std::uint8_t> SameSizeBytes(std::int64_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    return bytes;
}

void BM_IoLimit(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    const std::vector<std::uint8_t> bytes = SameSizeBytes(c.meshBytes);
    const std::string path = (c.folder.path / "same-size.bin").string();
    for (auto _ : state) {
        const Status written = WriteFileAtomically(path, bytes);
        if (!written) {
            state.SkipWithError(written.reason.c_str());
            break;
        }
    }
    Describe(state, c);
    state.SetBytesProcessed(state.iterations() * c.meshBytes);
}

// Writes, for every file a build wrote, as many bytes from memory as the
// atomic writer does (temporary file, writes, fsync, rename, folder fsync),
// into a file of its own beside it: what writing the build's bytes costs.
// bytes holds at least the largest file's number of bytes.
Status WriteLikeBuild(const std::vector<WrittenFile>& written, const std::vector<std::uint8_t>& bytes) {
    for (const WrittenFile& f : written) {
        std::error_code error;
        auto size = static_cast<std::size_t>(fs::file_size(f.path, error));
        if (error) return Status::Failure("cannot measure " + f.path);
        // In the pieces of the writer's own writes, through bytes from its
        // start (again from its start where the file is longer).
        AtomicFileWriter writer(f.path + ".same-size");
        Status r = writer.Open();
        std::size_t at = 0;
        while (r && size > 0) {
            if (at == bytes.size()) at = 0;
            const std::size_t piece = std::min({size, bytes.size() - at, std::size_t{1} << 20});
            r = writer.WriteDirect(std::span<const std::uint8_t>(bytes.data() + at, piece));
            at += piece;
            size -= piece;
        }
        if (r) r = writer.Commit();
        if (!r) return r;
    }
    return Status::Ok();
}

void RemoveLikeBuild(const std::vector<WrittenFile>& written) {
    std::error_code ignored;
    for (const WrittenFile& f : written) fs::remove(f.path + ".same-size", ignored);
}

// The build and the I/O limit side by side: each iteration opens the track
// and builds (every file written durably), then writes the same number of
// bytes of each file it wrote from memory as the atomic writer does.
void BM_Ratio(benchmark::State& state, int units, int nodes, int threads) {
    Case& c = CaseFor(units, nodes);
    const std::vector<std::uint8_t> bytes = SameSizeBytes(c.meshBytes + (std::int64_t{1} << 20));
    TunnelSettings settings = c.settings;
    settings.jobs = threads;
    double buildSeconds = 0, ioSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto app = FreshApp(c, state);
        if (!app) break;
        const auto start = Clock::now();
        Quiet quiet;
        if (!OpenTrackForBuild(*app, c.trackPath)) {
            state.SkipWithError("cannot read the track");
            break;
        }
        const BuildReport report = BuildTunnel(*app, app->tunnelShape, settings, quiet);
        if (report.outcome != BuildOutcome::Built) {
            state.SkipWithError(report.error.c_str());
            break;
        }
        const auto built = Clock::now();
        if (const Status written = WriteLikeBuild(report.written, bytes); !written) {
            state.SkipWithError(written.reason.c_str());
            break;
        }
        const auto wrote = Clock::now();
        RemoveLikeBuild(report.written);
        const double build = std::chrono::duration<double>(built - start).count();
        state.SetIterationTime(build);
        buildSeconds += build;
        ioSeconds += std::chrono::duration<double>(wrote - built).count();
    }
    Describe(state, c);
    const auto n = static_cast<double>(state.iterations());
    state.counters["threads"] = threads;
    state.counters["build_ms"] = n > 0 ? 1e3 * buildSeconds / n : 0;
    state.counters["io_ms"] = n > 0 ? 1e3 * ioSeconds / n : 0;
    state.counters["ratio"] = ioSeconds > 0 ? buildSeconds / ioSeconds : 0;
}

// The build with the other formats beside the .3ds (as ostravel-cli build
// --also does, through the one build request) and, side by side in every
// iteration, the same number of bytes of every file it wrote, written from
// memory through the atomic writer. format: glb, gltf, obj or all three.
void BM_Also(benchmark::State& state, int units, int nodes, int threads, std::string format) {
    Case& c = CaseFor(units, nodes);
    BuildRequest request;
    request.trackPath = c.trackPath;
    request.shape = c.shape;
    request.settings = c.settings;
    request.settings.jobs = threads;
    for (const char* f : {"glb", "gltf", "obj"}) {
        if (format != f && format != "all") continue;
        const std::string path = (c.folder.path / (std::string("also.") + f)).string();
        request.otherFormats.push_back({path, SceneFormatOf(path).value()});
    }
    std::vector<std::uint8_t> bytes;
    double buildSeconds = 0, ioSeconds = 0;
    std::int64_t fileBytes = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        if (!WriteTrackFile(c.trackPath, c.model)) {
            state.SkipWithError("cannot write the track");
            break;
        }
        Quiet quiet;
        const auto start = Clock::now();
        const BuildRequestReport report = RunBuildRequest(request, quiet);
        const auto built = Clock::now();
        if (report.build.outcome != BuildOutcome::Built) {
            state.SkipWithError(report.build.error.c_str());
            break;
        }
        if (bytes.empty()) {
            std::uintmax_t largest = 0;
            for (const WrittenFile& f : report.build.written) {
                largest = std::max(largest, fs::file_size(f.path));
                fileBytes += static_cast<std::int64_t>(fs::file_size(f.path));
            }
            bytes = SameSizeBytes(static_cast<std::int64_t>(largest));
        }
        const auto measured = Clock::now();
        if (const Status written = WriteLikeBuild(report.build.written, bytes); !written) {
            state.SkipWithError(written.reason.c_str());
            break;
        }
        const auto wrote = Clock::now();
        RemoveLikeBuild(report.build.written);
        const double build = std::chrono::duration<double>(built - start).count();
        state.SetIterationTime(build);
        buildSeconds += build;
        ioSeconds += std::chrono::duration<double>(wrote - measured).count();
    }
    Describe(state, c);
    const auto n = static_cast<double>(state.iterations());
    state.counters["threads"] = threads;
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    state.counters["build_ms"] = n > 0 ? 1e3 * buildSeconds / n : 0;
    state.counters["io_ms"] = n > 0 ? 1e3 * ioSeconds / n : 0;
    state.counters["ratio"] = ioSeconds > 0 ? buildSeconds / ioSeconds : 0;
}

// Sweep and weld into a mesh in memory on a given number of threads.
void BM_Sweep(benchmark::State& state, int units, int nodes, int threads) {
    Case& c = CaseFor(units, nodes);
    TunnelSettings settings = c.settings;
    settings.jobs = threads;
    TimeFreshBuilds(state, c, settings, [](const MeshScene&) {});
    Describe(state, c);
    state.counters["threads"] = threads;
}

// ---------------------------------------------------------------------------
// Welding the whole triangle stream of a build.

struct Corners {
    Vector3D p[3];
};

struct WeldStream {
    std::vector<Corners> triangles;
    std::vector<std::size_t> objectEnds;  // one past each object's last triangle
    std::vector<std::int16_t> materials;
};

// The build's triangles as the sweep emitted them, object by object. Welding
// them again gives the same objects: every corner finds the vertex it found
// the first time.
WeldStream StreamOf(const MeshScene& scene) {
    WeldStream s;
    for (const MeshObject& o : scene.objects) {
        for (const MeshFace& f : o.faces) {
            s.triangles.push_back({{o.vertices[static_cast<std::size_t>(f.a)], o.vertices[static_cast<std::size_t>(f.b)],
                                    o.vertices[static_cast<std::size_t>(f.c)]}});
        }
        s.objectEnds.push_back(s.triangles.size());
        s.materials.push_back(static_cast<std::int16_t>(o.materialIndex));
    }
    return s;
}

template <bool kIndexed>
void WeldInto(MeshScene& scene, const WeldStream& stream) {
    const MapCoord none{};
    ResetScene(scene);
    scene.objectNameCounter = 0;
    std::size_t t = 0;
    for (std::size_t o = 0; o < stream.objectEnds.size(); ++o) {
        BeginMeshObject(scene, "SEGT", stream.materials[o], false, true);
        for (; t < stream.objectEnds[o]; ++t) {
            const Corners& c = stream.triangles[t];
            if constexpr (kIndexed) {
                AddTriangle(scene, c.p[0], c.p[1], c.p[2], none, none, none);
            } else {
                ReferenceAddTriangle(scene, c.p[0], c.p[1], c.p[2], none, none, none);
            }
        }
        FlushMeshObject(scene);
    }
}

bool SameObjects(const MeshScene& a, const MeshScene& b) {
    if (a.objects.size() != b.objects.size()) return false;
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        const MeshObject &x = a.objects[i], &y = b.objects[i];
        if (x.name != y.name || x.vertices.size() != y.vertices.size() || x.faces.size() != y.faces.size())
            return false;
        if (!x.vertices.empty() &&
            std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(Vector3D)) != 0)
            return false;
        for (std::size_t f = 0; f < x.faces.size(); ++f)
            if (x.faces[f].a != y.faces[f].a || x.faces[f].b != y.faces[f].b || x.faces[f].c != y.faces[f].c)
                return false;
    }
    return true;
}

template <bool kIndexed>
void BM_Weld(benchmark::State& state, int units, int nodes) {
    Case& c = CaseFor(units, nodes);
    const WeldStream stream = StreamOf(c.scene);
    auto scene = std::make_unique<MeshScene>();
    // Both ways must give the build's own objects, or the timings compare
    // nothing.
    WeldInto<kIndexed>(*scene, stream);
    if (!SameObjects(*scene, c.scene)) {
        state.SkipWithError(kIndexed ? "the indexed weld differs from the build"
                                     : "the linear scan differs from the build");
        return;
    }
    for (auto _ : state) {
        WeldInto<kIndexed>(*scene, stream);
        benchmark::ClobberMemory();
    }
    Describe(state, c);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(c.faces), benchmark::Counter::kIsIterationInvariantRate);
}

// ---------------------------------------------------------------------------
// A large track read and written, against the same bytes.

struct LargeTrack {
    TempFolder folder;
    std::string path, rawPath;
    TrackModel model;
    std::vector<std::uint8_t> bytes;
    LargeTrack() {
        model = MakeTrack(static_cast<int>(10000 * kUnitsPerSegment));
        model.terrainPresent = true;
        model.terrainColumns = 1000;
        model.terrainRows = 1000;
        model.terrainGrid.resize(1000 * 1000);
        for (std::size_t i = 0; i < model.terrainGrid.size(); ++i)
            model.terrainGrid[i] = static_cast<float>((i * 7919) % 1000) * 0.01f;
        path = (folder.path / "large.kvtrack").string();
        rawPath = (folder.path / "raw.bin").string();
        if (!WriteTrackFile(path, model)) throw std::runtime_error("cannot write the large track");
        if (!ReadWholeFile(bytes, path)) throw std::runtime_error("cannot read the large track back");
    }
};

LargeTrack& Large() {
    static LargeTrack large;
    return large;
}

void TrackCounters(benchmark::State& state) {
    state.counters["bytes"] = static_cast<double>(Large().bytes.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Large().bytes.size()));
}

void BM_TrackRead(benchmark::State& state) {
    TrackModel model;
    for (auto _ : state) {
        if (!ReadTrackFile(model, Large().path)) {
            state.SkipWithError("cannot read the large track");
            break;
        }
    }
    TrackCounters(state);
}

void BM_TrackReadRaw(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (!ReadWholeFile(bytes, Large().path)) {
            state.SkipWithError("cannot read the large track");
            break;
        }
    }
    TrackCounters(state);
}

void BM_TrackWrite(benchmark::State& state) {
    TrackModel model = Large().model;
    const std::string path = (Large().folder.path / "written.kvtrack").string();
    for (auto _ : state) {
        if (!WriteTrackFile(path, model)) {
            state.SkipWithError("cannot write the large track");
            break;
        }
    }
    TrackCounters(state);
}

void BM_TrackWriteRaw(benchmark::State& state) {
    for (auto _ : state) {
        if (!WriteFileAtomically(Large().rawPath, Large().bytes)) {
            state.SkipWithError("cannot write the bytes");
            break;
        }
    }
    TrackCounters(state);
}

// ---------------------------------------------------------------------------

const int kUnits[] = {1000, 1250, 2000, 5000, 10000, 20000};
const int kNodes[] = {8, 64, 256};

// The cores this process may run on: "all cores" in the thread counts.
int Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The sizes of the build against the I/O limit: about 0.6, 2.4, 9.3 and 37
// million triangles.
bool RatioSize(int units, int nodes) {
    return (nodes == 64 && (units == 1250 || units == 5000 || units == 20000)) || (nodes == 256 && units == 20000);
}
// The sizes of the sweep against the thread count.
bool SweepSize(int units, int nodes) { return (nodes == 64 && units == 5000) || (nodes == 256 && units == 20000); }

// The scan costs faces x vertices per object, so it runs only where it ends
// in seconds.
bool ScanFinishes(int units, int nodes) { return units <= 1000 || (units <= 2000 && nodes <= 64); }
// The index runs on streams that fit in memory beside the build.
bool StreamFits(int units, int nodes) { return static_cast<double>(units) * nodes <= 5000.0 * 256; }

void RegisterAll() {
    using Stage = void (*)(benchmark::State&, int, int);
    const std::pair<const char*, Stage> stages[] = {
        {"ReadTrack", BM_ReadTrack},     {"Trace", BM_Trace},       {"SweepAndWeld", BM_SweepAndWeld},
        {"Write3DS", BM_Write3DS},       {"WriteTrack", BM_WriteTrack}, {"EndToEnd", BM_EndToEnd},
        {"IoLimit", BM_IoLimit},
    };
    const int cores = Cores();
    std::vector<int> sweepThreads = {1, 2, 4, 8};
    if (cores != 1 && cores != 2 && cores != 4 && cores != 8) sweepThreads.push_back(cores);
    for (int nodes : kNodes) {
        for (int units : kUnits) {
            const std::string size = "/units:" + std::to_string(units) + "/nodes:" + std::to_string(nodes);
            const bool large = units * nodes >= 5000 * 64;
            if (RatioSize(units, nodes)) {
                for (int threads : {1, cores}) {
                    benchmark::RegisterBenchmark(("Ratio" + size + "/threads:" + std::to_string(threads)).c_str(),
                                                 BM_Ratio, units, nodes, threads)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        ->Iterations(units * nodes >= 20000 * 256 ? 3 : 5);
                }
            }
            if (RatioSize(units, nodes) && nodes == 64) {
                for (const char* format : {"glb", "gltf", "obj", "all"}) {
                    benchmark::RegisterBenchmark(
                        ("Also" + size + "/format:" + format + "/threads:" + std::to_string(cores)).c_str(), BM_Also,
                        units, nodes, cores, std::string(format))
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        ->Iterations(units >= 20000 ? 3 : 5);
                }
            }
            if (SweepSize(units, nodes)) {
                for (int threads : sweepThreads) {
                    benchmark::RegisterBenchmark(("Sweep" + size + "/threads:" + std::to_string(threads)).c_str(),
                                                 BM_Sweep, units, nodes, threads)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->Iterations(large ? 3 : 5);
                }
            }
            if (units == 1250) continue;  // a size of the ratio only
            for (const auto& [name, stage] : stages) {
                benchmark::RegisterBenchmark(("Build/" + std::string(name) + size).c_str(), stage, units, nodes)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(large ? 1 : 3);
            }
            if (StreamFits(units, nodes)) {
                benchmark::RegisterBenchmark(("Weld/Indexed" + size).c_str(), BM_Weld<true>, units, nodes)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                for (const bool dressed : {false, true}) {
                    benchmark::RegisterBenchmark(
                        ((dressed ? "Looks/SmoothTextured" : "Looks/Plain") + size).c_str(), BM_Looks, units, nodes,
                        dressed)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->Iterations(large ? 1 : 3);
                }
            }
            if (ScanFinishes(units, nodes)) {
                benchmark::RegisterBenchmark(("Weld/LinearScan" + size).c_str(), BM_Weld<false>, units, nodes)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
            }
        }
    }
    using Plain = void (*)(benchmark::State&);
    const std::pair<const char*, Plain> trackBenchmarks[] = {{"TrackIO/Read", BM_TrackRead},
                                                             {"TrackIO/ReadRaw", BM_TrackReadRaw},
                                                             {"TrackIO/Write", BM_TrackWrite},
                                                             {"TrackIO/WriteRaw", BM_TrackWriteRaw}};
    for (const auto& [name, fn] : trackBenchmarks) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

// --make-track UNITS NODES TRACK SHAPE
int MakeTrackFiles(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: " << argv[0] << " --make-track UNITS NODES TRACK.kvtrack SHAPE.kvts\n";
        return 2;
    }
    const int units = std::atoi(argv[2]);
    const int nodes = std::atoi(argv[3]);
    if (units < 50 || nodes < 3) {
        std::cerr << "UNITS must be at least 50 and NODES at least 3\n";
        return 2;
    }
    TrackModel model = MakeTrack(units);
    if (Status r = WriteTrackFile(argv[4], model); !r) {
        std::cerr << r.reason << "\n";
        return 1;
    }
    if (Status r = WriteShapeFile(argv[5], generated::RoundShape(nodes)); !r) {
        std::cerr << r.reason << "\n";
        return 1;
    }
    // What the traced track holds in memory, for the bound on a build's
    // peak memory.
    std::vector<SegmentPath> paths;
    if (Status r = TraceTrack(paths, model); !r) {
        std::cerr << r.reason << "\n";
        return 1;
    }
    std::size_t traced = paths.capacity() * sizeof(SegmentPath);
    for (const SegmentPath& p : paths) traced += p.samples.capacity() * sizeof(PathSample);
    std::cout << "traced " << traced << "\n";
    return 0;
}

// --write-like FILE...: for each FILE, as many bytes written beside it
// (FILE.same-size) as the atomic writer writes a file: what a process
// that writes a build's bytes and nothing else takes, for timing
// ostravel-cli build against it.
int WriteLikeFiles(int argc, char** argv) {
    std::vector<WrittenFile> files;
    std::uintmax_t largest = 0;
    for (int i = 2; i < argc; ++i) {
        std::error_code error;
        largest = std::max(largest, fs::file_size(argv[i], error));
        if (error) {
            std::cerr << "cannot measure " << argv[i] << "\n";
            return 1;
        }
        files.push_back({"", "", argv[i]});
    }
    if (Status r = WriteLikeBuild(files, SameSizeBytes(std::min<std::int64_t>(static_cast<std::int64_t>(largest), 1 << 20)));
        !r) {
        std::cerr << r.reason << "\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace ostravel

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--make-track") == 0) return ostravel::MakeTrackFiles(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--write-like") == 0) return ostravel::WriteLikeFiles(argc, argv);
    ostravel::RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
