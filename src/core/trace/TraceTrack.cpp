#include "trace/TraceTrack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

#include "geometry/Math3D.h"

namespace ostravel {

// Rounding: every value is computed in double and rounded to float32 only
// where it is stored as one, as follows.
//   EstimateSegmentLength: t starts at float32(0.005) and advances as
//     float32(t + 0.005) (0.005 a double); each chord |p - prev| is formed in
//     double from the float32 points and the sum is rounded to float32 after
//     every addition.
//   TraceSegment: step = float32(1 / (L * 10)) with L * 10 in double; t starts
//     at step and advances as float32(t + step); s = |p - prev| in double,
//     from differences of the float32 points that are not rounded;
//     spacing and travelled are float32 accumulators, float32(spacing + s);
//     pitch and yaw are rounded to float32 before the rotation matrices are
//     built from them.
//   Roll pass: current = float32(Atan2(...)); d1 = float32(target - current);
//     d2 = float32(target - (current + 2 pi)); each angle is
//     float32(delta / (n - 1) * k) computed in double.
// Matrices and points round inside the geometry functions, once per stored
// component.

namespace {

constexpr double kTwoPi = 6.28318530717958;
constexpr double kLengthStep = 0.005;
// A sample is dropped once the chords walked since the last one reach this.
constexpr float kSampleSpacing = 0.5f;

double Distance(const Vector3D& a, const Vector3D& b) {
    const double dx = static_cast<double>(b.x) - static_cast<double>(a.x);
    const double dy = static_cast<double>(b.y) - static_cast<double>(a.y);
    const double dz = static_cast<double>(b.z) - static_cast<double>(a.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Pitch and yaw that turn the forward axis (-z) of a frame towards d, given in
// that frame's coordinates; both rounded to float32.
void PitchAndYaw(float& pitch, float& yaw, const Vector3D& d) {
    const double dx = d.x, dy = d.y, dz = d.z;
    pitch = static_cast<float>(Atan2(dy, std::sqrt(dx * dx + dz * dz)));
    yaw = static_cast<float>(Atan2(-dx, -dz));
}

Matrix4 TransformAt(const Vector3D& p, const Matrix4& orientation) {
    return MatrixMultiply(MatrixTranslate(p.x, p.y, p.z), orientation);
}

struct Curve {
    Vector3D p0, c0, p1, c1;
};

// Segment i runs from node i to node i + 1; the last one closes at node 0.
Curve CurveOf(const TrackModel& model, std::int32_t i, std::int32_t lastSegmentIndex) {
    const std::int32_t j = i + 1 > lastSegmentIndex ? 0 : i + 1;
    const BezierNode& a = model.nodes[static_cast<std::size_t>(i)];
    const BezierNode& b = model.nodes[static_cast<std::size_t>(j)];
    return {a.position, a.controlOut, b.position, b.controlIn};
}

// The node whose roll the segment reaches; wraps at the node count, which
// differs from the curve's end node when there are more nodes than segments.
std::int32_t RollNodeOf(const TrackModel& model, std::int32_t i) {
    return i + 1 >= model.nodeCount ? 0 : i + 1;
}

// Samples a segment of length estimate L can have: at least half a unit apart.
double SampleEstimate(float length) {
    return std::floor(static_cast<double>(length) / 0.5) + 1.0;
}

// walkedInPart: a walk on the threads stopped short of the segment's end, to
// be walked again in its turn.
enum class SegmentResult { traced, tooManySamples, trackTooLong, notFinite, stepTooSmall, walkedInPart };

// Applies the bank of the roll node over the samples of one segment.
void RollSegment(SegmentPath& path, const BezierNode& rollNode) {
    std::vector<PathSample>& samples = path.samples;
    const std::size_t n = samples.size();
    // A single sample has nothing to spread a roll over: it keeps its frame.
    if (n < 2) return;

    double delta;
    if (rollNode.rollFlag) {
        // The roll is added over the segment; the pass runs even for 0.
        delta = rollNode.roll;
    } else {
        // The roll is the bank to reach: take the shorter of the two turns
        // target - current and target - (current + 2 pi).
        const Matrix4& r = samples[n - 1].orientation;
        const float current = static_cast<float>(Atan2(r(1, 0), r(1, 1)));
        const double target = rollNode.roll;
        const float d1 = static_cast<float>(target - static_cast<double>(current));
        const float d2 = static_cast<float>(target - (static_cast<double>(current) + kTwoPi));
        const float chosen = std::fabs(static_cast<double>(d2)) <= std::fabs(static_cast<double>(d1)) ? d2 : d1;
        if (chosen == 0.0f) return;
        delta = chosen;
    }

    const double intervals = static_cast<double>(n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const float angle = static_cast<float>(delta / intervals * static_cast<double>(k));
        const Matrix4 z = MatrixRotateZ(angle);
        PathSample& sample = samples[k];
        sample.orientation = MatrixMultiply(sample.orientation, z);
        sample.transform = MatrixMultiply(sample.transform, z);
        sample.bank = static_cast<float>(Atan2(sample.orientation(1, 0), sample.orientation(1, 1)));
    }
}

// Walks segment i's curve and places its samples in segmentPaths[i]: their
// t and distance, with the point and the chord (from the step before) each
// frame is later turned by; the frames themselves are left to TurnFrames.
// length is the segment's length estimate, already checked to be finite
// and within the per-segment limit; sampleLimit is the most samples this
// segment may have.
SegmentResult WalkSegment(std::vector<SegmentPath>& segmentPaths, PendingFrames::Segment& walk,
                          const TrackModel& model, std::int32_t i, std::int32_t lastSegmentIndex, float length,
                          std::int64_t sampleLimit, bool limitIsTrack) {
    const Curve c = CurveOf(model, i, lastSegmentIndex);
    SegmentPath& path = segmentPaths[static_cast<std::size_t>(i)];
    std::vector<PathSample>& samples = path.samples;
    walk.start = c.p0;
    walk.startControl = c.c0;
    walk.rollNode = model.nodes[static_cast<std::size_t>(RollNodeOf(model, i))];
    walk.points.clear();
    walk.chords.clear();

    const std::int64_t expected = static_cast<std::int64_t>(SampleEstimate(length));
    const auto reserved = static_cast<std::size_t>(std::min(expected, sampleLimit));
    samples.clear();
    samples.reserve(reserved);
    walk.points.reserve(reserved);
    walk.chords.reserve(reserved);
    samples.push_back({Matrix4{}, Matrix4{}, 0.0f, 0.0f, 0.0f});

    // A curve of length 0 has no steps to walk (its step would be 1 / 0).
    if (length > 0.0f) {
        const float step = static_cast<float>(1.0 / (static_cast<double>(length) * 10.0));
        Vector3D prev = c.p0;
        float spacing = 0.0f;
        float travelled = 0.0f;
        std::int64_t steps = 0;
        for (float t = step; t <= 1.0f;) {
            const Vector3D p = BezierPoint(c.p0, c.c0, c.p1, c.c1, t);
            const double s = Distance(prev, p);
            if (!std::isfinite(s)) return SegmentResult::notFinite;
            spacing = static_cast<float>(static_cast<double>(spacing) + s);
            travelled = static_cast<float>(static_cast<double>(travelled) + s);
            if (spacing >= kSampleSpacing) {
                // Reset, not reduced by the spacing: the next sample is again
                // at least a full spacing further on.
                spacing = 0.0f;
                if (static_cast<std::int64_t>(samples.size()) >= sampleLimit) {
                    return limitIsTrack ? SegmentResult::trackTooLong : SegmentResult::tooManySamples;
                }
                walk.points.push_back(p);
                walk.chords.push_back(VectorFromTo(prev, p));
                samples.push_back({Matrix4{}, Matrix4{}, t, 0.0f, travelled});
            }
            prev = p;
            const float next = static_cast<float>(static_cast<double>(t) + static_cast<double>(step));
            // A step too small to move t, or a walk far beyond the length the
            // estimate allows, would never end in reasonable time.
            if (!(next > t) || ++steps > kMaxCurveStepsPerSegment) return SegmentResult::stepTooSmall;
            t = next;
        }
    }

    path.length = length;
    path.sampleCount = static_cast<std::int32_t>(samples.size());
    return SegmentResult::traced;
}

// Turns the frames of segment i's placed samples, starting from the last
// frame of segment i - 1 (or from the start tangent for segment 0), then
// applies the bank of its roll node.
void TurnFrames(std::vector<SegmentPath>& segmentPaths, const PendingFrames::Segment& walk, std::int32_t i) {
    SegmentPath& path = segmentPaths[static_cast<std::size_t>(i)];
    std::vector<PathSample>& samples = path.samples;

    Matrix4 m;
    if (i == 0) {
        float pitch = 0.0f, yaw = 0.0f;
        PitchAndYaw(pitch, yaw, VectorFromTo(walk.start, walk.startControl));
        m = MatrixMultiply(MatrixMultiply(MatrixIdentity(), MatrixRotateY(yaw)), MatrixRotateX(pitch));
    } else {
        m = segmentPaths[static_cast<std::size_t>(i - 1)].samples.back().orientation;
    }
    samples[0].orientation = m;
    samples[0].transform = TransformAt(walk.start, m);
    for (std::size_t k = 0; k < walk.points.size(); ++k) {
        // Turn the frame towards this step's chord, seen in the frame's own
        // axes: about its up axis first, its right axis second, never about
        // its forward axis.
        const Vector3D d = MatrixTransformPoint(MatrixTranspose(m), walk.chords[k]);
        float pitch = 0.0f, yaw = 0.0f;
        PitchAndYaw(pitch, yaw, d);
        m = MatrixMultiply(m, MatrixRotateY(yaw));
        m = MatrixMultiply(m, MatrixRotateX(pitch));
        PathSample& sample = samples[k + 1];
        sample.orientation = m;
        sample.transform = TransformAt(walk.points[k], m);
    }
    RollSegment(path, walk.rollNode);
}

// Runs each(i) for i = 0 .. count - 1 on up to `threads` threads (the
// calling one among them), each i once; on the calling thread alone where
// threads are not worth starting or cannot be.
void ForEachOnThreads(std::int32_t count, int threads, const std::function<void(std::int32_t)>& each) {
    const int helpers = std::min(threads, count) - 1;
    std::atomic<std::int32_t> next{0};
    const auto work = [&] {
        for (std::int32_t i; (i = next.fetch_add(1)) < count;) each(i);
    };
    std::vector<std::thread> pool;
    if (helpers > 0) {
        try {
            pool.reserve(static_cast<std::size_t>(helpers));
            for (int h = 0; h < helpers; ++h) pool.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads: the calling one takes what they would have.
        }
    }
    work();
    for (std::thread& t : pool) t.join();
}

// Below this many samples in all a trace is placed on one thread; and it is
// placed on at most this many threads (starting more costs more than they
// save: the walks of a large track take a few milliseconds in all).
constexpr double kSamplesWorthThreads = 4096.0;
constexpr int kMostThreads = 8;

// A refused trace leaves no paths behind.
Status Refuse(std::vector<SegmentPath>& segmentPaths, std::string why) {
    segmentPaths.clear();
    return Status::Failure(std::move(why));
}

std::string SegmentName(std::int32_t i) { return "segment " + std::to_string(i); }

}  // namespace

float EstimateSegmentLength(const Vector3D& p0, const Vector3D& c0, const Vector3D& p1, const Vector3D& c1) {
    Vector3D prev = p0;
    float sum = 0.0f;
    for (float t = static_cast<float>(kLengthStep); t <= 1.0f;
         t = static_cast<float>(static_cast<double>(t) + kLengthStep)) {
        const Vector3D p = BezierPoint(p0, c0, p1, c1, t);
        sum = static_cast<float>(static_cast<double>(sum) + Distance(prev, p));
        prev = p;
    }
    return sum;
}

Status TraceSamples(std::vector<SegmentPath>& segmentPaths, const TrackModel& model, PendingFrames& frames,
                    int threads) {
    frames.segments.clear();
    threads = std::clamp(threads, 1, kMostThreads);
    const std::int32_t segmentCount = model.segmentCount;
    if (segmentCount < 2) return Refuse(segmentPaths, "the track has fewer than two segments");
    if (model.nodeCount < segmentCount) {
        return Refuse(segmentPaths, "the track has " + std::to_string(segmentCount) + " segments but only " +
                                        std::to_string(std::max(model.nodeCount, 0)) + " nodes");
    }
    if (model.nodes.size() < static_cast<std::size_t>(model.nodeCount)) {
        return Refuse(segmentPaths, "the track counts " + std::to_string(model.nodeCount) + " nodes but holds only " +
                                        std::to_string(model.nodes.size()));
    }
    const std::string trackTooLong =
        "the track is too long to trace (more than " + std::to_string(kMaxSamplesPerTrack) + " samples)";
    const auto segmentTooLong = [](std::int32_t i) {
        return SegmentName(i) + " is too long to trace (more than " + std::to_string(kMaxSamplesPerSegment) +
               " samples)";
    };
    // Every segment has at least one sample.
    if (segmentCount > kMaxSamplesPerTrack) return Refuse(segmentPaths, trackTooLong);

    const std::int32_t lastSegmentIndex = segmentCount - 1;

    // Check every segment before tracing any, so that a track beyond the
    // limits is refused without first building most of it.
    // Each segment's curve is its own: the estimates, and the walks below,
    // are shared out over the threads, and looked at in order after.
    std::vector<float> lengths(static_cast<std::size_t>(segmentCount));
    ForEachOnThreads(segmentCount, segmentCount >= 64 ? threads : 1, [&](std::int32_t i) {
        const Curve c = CurveOf(model, i, lastSegmentIndex);
        lengths[static_cast<std::size_t>(i)] = EstimateSegmentLength(c.p0, c.c0, c.p1, c.c1);
    });
    double expectedSamples = 0.0;
    for (std::int32_t i = 0; i <= lastSegmentIndex; ++i) {
        const float length = lengths[static_cast<std::size_t>(i)];
        if (!std::isfinite(length)) {
            return Refuse(segmentPaths, SegmentName(i) + " has a curve whose length is not finite");
        }
        if (!std::isfinite(model.nodes[static_cast<std::size_t>(RollNodeOf(model, i))].roll)) {
            return Refuse(segmentPaths, SegmentName(i) + " ends at a node whose roll is not finite");
        }
        const double expected = SampleEstimate(length);
        if (expected > static_cast<double>(kMaxSamplesPerSegment)) {
            return Refuse(segmentPaths, segmentTooLong(i));
        }
        expectedSamples += expected;
        if (expectedSamples > static_cast<double>(kMaxSamplesPerTrack)) {
            return Refuse(segmentPaths, trackTooLong);
        }
    }

    segmentPaths.clear();
    segmentPaths.resize(static_cast<std::size_t>(segmentCount));
    frames.segments.resize(static_cast<std::size_t>(segmentCount));
    // Walked on the threads, each segment as if the track's limit were still
    // far (so as the serial walk does it until that limit comes near), at
    // most to twice its estimate (so that what the walks hold stays near
    // what the limits allow); a segment that went further, or that the
    // track's limit reaches, is walked again in its turn below.
    std::vector<SegmentResult> walked;
    if (threads > 1 && expectedSamples >= kSamplesWorthThreads) {
        walked.resize(static_cast<std::size_t>(segmentCount), SegmentResult::walkedInPart);
        ForEachOnThreads(segmentCount, threads, [&](std::int32_t i) {
            const auto k = static_cast<std::size_t>(i);
            const double expected = SampleEstimate(lengths[k]);
            const auto cap = static_cast<std::int64_t>(std::min(2.0 * expected + 16.0, double(kMaxSamplesPerSegment)));
            const SegmentResult r =
                WalkSegment(segmentPaths, frames.segments[k], model, i, lastSegmentIndex, lengths[k], cap, false);
            walked[k] =
                r == SegmentResult::tooManySamples && cap < kMaxSamplesPerSegment ? SegmentResult::walkedInPart : r;
        });
    }
    std::int64_t totalSamples = 0;
    for (std::int32_t i = 0; i <= lastSegmentIndex; ++i) {
        const std::int64_t remaining = kMaxSamplesPerTrack - totalSamples;
        const bool limitIsTrack = remaining < kMaxSamplesPerSegment;
        const std::int64_t limit = limitIsTrack ? remaining : kMaxSamplesPerSegment;
        const auto k = static_cast<std::size_t>(i);
        const bool again = walked.empty() || limitIsTrack || walked[k] == SegmentResult::walkedInPart;
        switch (again ? WalkSegment(segmentPaths, frames.segments[k], model, i, lastSegmentIndex, lengths[k], limit,
                                    limitIsTrack)
                      : walked[k]) {
            case SegmentResult::traced:
                break;
            case SegmentResult::tooManySamples:
            case SegmentResult::walkedInPart:  // walked again above, never left so
                return Refuse(segmentPaths, segmentTooLong(i));
            case SegmentResult::trackTooLong:
                return Refuse(segmentPaths, trackTooLong);
            case SegmentResult::notFinite:
                return Refuse(segmentPaths, SegmentName(i) + " has a curve whose length is not finite");
            case SegmentResult::stepTooSmall:
                return Refuse(segmentPaths, SegmentName(i) + " is too long to trace (its steps are too small)");
        }
        totalSamples += segmentPaths[static_cast<std::size_t>(i)].sampleCount;
    }
    return Status::Ok();
}

void TraceFrames(std::vector<SegmentPath>& segmentPaths, const PendingFrames& frames,
                 const std::function<void(std::int32_t)>& done) {
    const auto count = static_cast<std::int32_t>(std::min(segmentPaths.size(), frames.segments.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        TurnFrames(segmentPaths, frames.segments[static_cast<std::size_t>(i)], i);
        if (done) done(i);
    }
}

Status TraceTrack(std::vector<SegmentPath>& segmentPaths, const TrackModel& model) {
    PendingFrames frames;
    if (Status placed = TraceSamples(segmentPaths, model, frames, 1); !placed) return placed;
    TraceFrames(segmentPaths, frames);
    return Status::Ok();
}

}  // namespace ostravel
