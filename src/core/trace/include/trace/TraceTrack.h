#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fileio/Status.h"
#include "geometry/Matrix3D.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// One traced frame. In frame coordinates -z is forward, +x right, +y up.
struct PathSample {
    Matrix4 orientation;  // rotation only
    Matrix4 transform;    // MatrixTranslate(point) * orientation
    float t = 0.0f;
    float bank = 0.0f;
    float distance = 0.0f;
};

struct SegmentPath {
    std::int32_t sampleCount = 0;
    float length = 0.0f;
    std::vector<PathSample> samples;
};

// Limits that keep every track, however malformed, to bounded time and
// memory. A sample is about 140 bytes, so one segment at the limit needs about
// 280 MB and the whole track at most about 1.1 GB. A segment is refused when
// its length estimate alone allows more samples than the limit (samples are at
// least half a unit apart, so a segment of length L has at most 2 L + 1), which
// puts the longest traceable segment near a million units; real tracks are a
// few thousand units long.
inline constexpr std::int64_t kMaxSamplesPerSegment = 2'000'000;
inline constexpr std::int64_t kMaxSamplesPerTrack = 8'000'000;
// The curve is walked in about 10 L steps, at most about 1e7 for the longest
// segment allowed above; rounding of the float32 parameter can at most double
// that. The limit only guards against a walk that would otherwise run for
// minutes.
inline constexpr std::int64_t kMaxCurveStepsPerSegment = 25'000'000;

// Rebuilds segmentPaths, one entry per segment. Fails (and leaves
// segmentPaths empty) when the track cannot be traced: fewer than two
// segments, fewer nodes than segments, a curve whose length is not finite, a
// roll that is not finite, or a segment that would need more samples than the
// limits above; the reason says which in a short sentence. Segments in
// reasons are numbered as in TrackModel.segments, from 0.
Status TraceTrack(std::vector<SegmentPath>& segmentPaths, const TrackModel& model);

// The trace in two halves, for a caller that uses the first segments'
// frames while later ones are still being turned. TraceSamples checks and
// refuses all that TraceTrack does, with the same reasons, and places every
// segment's samples (sampleCount, length, each sample's t and distance);
// their frames (orientation, transform, bank) are left to TraceFrames, which
// turns them segment by segment in order, each segment from the last frame
// of the one before, and calls done(i) once segment i is complete. The two
// together give exactly what TraceTrack gives. TraceFrames reads frames and
// the paths only, not the model.
struct PendingFrames {
    struct Segment {
        Vector3D start, startControl;  // the curve's first point and its control
        BezierNode rollNode;           // the node whose roll the segment reaches
        // Per sample after the first: its point, and the chord from the
        // step before it.
        std::vector<Vector3D> points, chords;
    };
    std::vector<Segment> segments;
};
// TraceSamples walks the segments' curves on up to `threads` threads.
Status TraceSamples(std::vector<SegmentPath>& segmentPaths, const TrackModel& model, PendingFrames& frames,
                    int threads = 1);
void TraceFrames(std::vector<SegmentPath>& segmentPaths, const PendingFrames& frames,
                 const std::function<void(std::int32_t segment)>& done = {});

// Length of the curve from p0 (control c0) to p1 (control c1) as the sum of
// 200 chords at t = 0.005, 0.010, ... 1.
float EstimateSegmentLength(const Vector3D& p0, const Vector3D& c0, const Vector3D& p1, const Vector3D& c1);

}  // namespace ostravel
