// The whole tunnel build from fuzzed input: a small track and a cross-section
// are decoded, the track traced, the mesh built with settings taken from the
// input, the track edited as a build edits it, and the .3ds encoded in
// memory. Nothing may crash or hang, and the .3ds image must be one chunk
// tree whose lengths agree with its size; the edited track must still encode
// to a file that reads back.
//
// Input: bytes 0-1 the length n of the shape part (little-endian), byte 2 the
// settings (bits 0-2: detail list position modulo 5, bit 3: double sided,
// bit 4: dim colours, bit 5: clear tunnel flags, bit 6: place in track,
// bit 7: every segment tunnelled), then n bytes of .kvts, then the .kvtrack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "export3ds/Write3DS.h"
#include "shape/ShapeFile.h"
#include "support/BuildState.h"
#include "support/ChunkTree3DS.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"
#include "tunnel/TrackModifications.h"
#include "tunnel/TunnelBuilder.h"

using namespace ostravel;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_build: %s %s\n", what, detail.c_str());
    std::abort();
}

// Keeps one input well under the fuzzer's time limit: the samples the tracer
// would make (and the curve steps behind them), and the triangles they give
// with this cross-section. With the fuzzer's instrumentation a traced sample
// costs about 0.1 ms, so 34 000 samples already took 3 s.
constexpr double kMaxTraceSamples = 10'000;
constexpr double kMaxSweptCorners = 500'000;  // samples / detail step x shape nodes
constexpr std::size_t kMaxSegments = 2'000;

bool SmallEnough(const TrackModel& model, std::size_t shapeNodes, std::int32_t detailStep) {
    if (model.segmentCount < 2 || model.nodeCount < model.segmentCount ||
        model.nodes.size() < static_cast<std::size_t>(model.nodeCount))
        return true;  // the tracer refuses it at once
    if (static_cast<std::size_t>(model.segmentCount) > kMaxSegments) return false;
    double samples = 0;
    const std::int32_t last = model.segmentCount - 1;
    for (std::int32_t i = 0; i <= last; ++i) {
        const BezierNode& a = model.nodes[static_cast<std::size_t>(i)];
        const BezierNode& b = model.nodes[static_cast<std::size_t>(i == last ? 0 : i + 1)];
        const float length = EstimateSegmentLength(a.position, a.controlOut, b.position, b.controlIn);
        if (!(length < 1e9f)) return true;  // not finite or beyond every limit: refused before tracing
        samples += 2.0 * static_cast<double>(length) + 1.0;
        if (samples > kMaxTraceSamples) return false;
    }
    return samples / detailStep * static_cast<double>(shapeNodes + 1) <= kMaxSweptCorners;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t shapeSize = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
    const std::uint8_t flags = data[2];
    if (shapeSize > size - 3) return 0;
    const std::span<const std::uint8_t> shapeBytes(data + 3, shapeSize);
    const std::span<const std::uint8_t> trackBytes(data + 3 + shapeSize, size - 3 - shapeSize);

    ostravel::testing::BuildState state;
    if (!DecodeShapeFile(state.tunnelShape, shapeBytes)) return 0;
    if (!DecodeTrackFile(state.trackModel, trackBytes)) return 0;

    TunnelSettings settings = MakeTunnelSettings(0x406080, flags % 8 % 5, 25, 50, (flags & 0x10) != 0,
                                                 (flags & 0x20) != 0, (flags & 0x40) != 0, (flags & 0x08) != 0,
                                                 "/nonexistent/tunnel.3ds");
    // The detail takes flags % 8 % 5: the three values above 4 also turn on
    // smooth shading and a texture (named only; nothing is copied here).
    if (flags % 8 >= 5) {
        settings.smoothWalls = true;
        settings.smoothAngleDegrees = 20.0 * (flags % 8);
        settings.texturePath = "rock.png";
        settings.textureScaleU = 0.5 * (flags % 8);
        settings.textureScaleV = 3;
    }
    if (flags & 0x80)
        for (TrackSegment& s : state.trackModel.segments) s.tunnel = true;
    if (!SmallEnough(state.trackModel, state.tunnelShape.nodeRing.size(), settings.detailStep)) return 0;

    if (const Status traced = TraceTrack(state.segmentPaths, state.trackModel); !traced) {
        if (traced.reason.empty()) Fail("a refused trace gives no reason");
        if (!state.segmentPaths.empty()) Fail("a refused trace leaves paths behind");
        return 0;
    }
    if (state.segmentPaths.size() != static_cast<std::size_t>(state.trackModel.segmentCount))
        Fail("one path per segment expected");

    BuildTunnelMesh(state.meshScene, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    for (const MeshObject& object : state.meshScene.objects) {
        const std::size_t nv = object.vertices.size();
        if (object.faces.size() > static_cast<std::size_t>(kMaxFacesPerObject) || nv > 32767)
            Fail("an object beyond the mesh limits");
        for (const MeshFace& f : object.faces)
            if (f.a < 0 || f.b < 0 || f.c < 0 || static_cast<std::size_t>(f.a) >= nv ||
                static_cast<std::size_t>(f.b) >= nv || static_cast<std::size_t>(f.c) >= nv)
                Fail("a face refers to a vertex its object does not have");
        if (object.smoothingGroups.size() != object.faces.size()) Fail("a face without its smoothing group");
        if (object.hasMapping != !settings.texturePath.empty() || (object.hasMapping && object.mapCoords.size() != nv))
            Fail("mapping coordinates missing or not one per vertex");
    }

    std::vector<std::uint8_t> image;
    const Status encoded = Encode3DSFile(image, state.meshScene);
    if (!encoded) {
        if (encoded.reason.empty()) Fail("a refused scene gives no reason");
    } else {
        if (static_cast<std::int64_t>(image.size()) != Compute3DSFileSize(state.meshScene))
            Fail("the image differs from its computed size");
        const std::string tree = robustness::Check3DSChunkTree(image);
        if (!tree.empty()) Fail("bad chunk tree:", tree);
    }

    // The track edits of a build, then the track must still be writable.
    if (settings.dimColours) DimTunnelledSegments(state.trackModel, settings.dimFactor);
    if (settings.removeTunnelFlags) ClearTunnelFlags(state.trackModel);
    if (settings.placeInTrack) AddTunnelSceneryObject(state.trackModel, settings.outputPath);
    if (const Status check = CheckTrackModel(state.trackModel); !check)
        Fail("an edited track is not writable:", check.reason);
    const std::vector<std::uint8_t> track = EncodeTrackFile(state.trackModel);
    TrackModel again;
    if (const Status read = DecodeTrackFile(again, track); !read) Fail("the edited track does not read back:", read.reason);
    return 0;
}
