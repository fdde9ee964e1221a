/*
 * Checks the tracer that turns a track of Bezier segments into samples, each with a position, a
 * frame and a bank. Small builders make closed tracks, TraceOrFail runs the tracer on them, and
 * the tests compare the result bit for bit with a slow reference tracer or check one property at a
 * time. Segments form a chain: each starts with the frame its predecessor ended on, so the
 * reference has to be run from segment 0 upwards. The threaded form works in two calls,
 * TraceSamples and then TraceFrames, joined by one PendingFrames object. The last tests cover
 * tracks that are refused, where the reason text and the emptied result both count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geometry/Math3D.h"
#include "geometry/Matrix3D.h"
#include "trace/TraceTrack.h"

namespace ostravel {
namespace {

// ---------------------------------------------------------------- fixtures

BezierNode Node(Vector3D position, Vector3D controlIn, Vector3D controlOut, float roll = 0.0f,
                bool rollFlag = false) {
    BezierNode n;
    n.position = position;
    n.controlIn = controlIn;
    n.controlOut = controlOut;
    n.roll = roll;
    n.rollFlag = rollFlag;
    return n;
}

TrackModel Track(std::vector<BezierNode> nodes, int segmentCount = -1) {
    TrackModel m;
    // Counted before the nodes are moved into the model two lines below; after that the argument's
    // size can no longer be relied on.
    m.nodeCount = static_cast<std::int32_t>(nodes.size());
    // The default of -1 stands for a closed track with one segment per node.
    m.segmentCount = segmentCount < 0 ? m.nodeCount : segmentCount;
    m.nodes = std::move(nodes);
    m.segments.resize(static_cast<std::size_t>(std::max(m.segmentCount, 0)));
    return m;
}

// Blends in double and rounds once per coordinate at the end. With f = 1/3, a point at z = 0 and
// another at z = -10 give the float32 nearest to about -3.333.
Vector3D Lerp(const Vector3D& a, const Vector3D& b, double f) {
    return {static_cast<float>(a.x + (b.x - a.x) * f), static_cast<float>(a.y + (b.y - a.y) * f),
            static_cast<float>(a.z + (b.z - a.z) * f)};
}

// A closed track through the given points, every segment a straight line
// with its controls at the thirds (so the curve moves at constant speed).
TrackModel StraightTrack(const std::vector<Vector3D>& points) {
    std::vector<BezierNode> nodes;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3D& p = points[i];
        // Adding n before the subtraction keeps the unsigned index from wrapping below zero: for i
        // = 0 and n = 3 the previous point is number 2. The node's incoming control lies a third
        // of the way back to it, which is two thirds along the segment that arrives here.
        const Vector3D& prev = points[(i + n - 1) % n];
        const Vector3D& next = points[(i + 1) % n];
        nodes.push_back(Node(p, Lerp(p, prev, 1.0 / 3.0), Lerp(p, next, 1.0 / 3.0)));
    }
    return Track(std::move(nodes));
}

// Stricter than ==: +0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal. The tests use it where the tracer has to round at exactly the same places as the
// reference.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

bool SameBits(const Vector3D& a, const Vector3D& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// For frames that may differ by rounding. A NaN entry fails too, since no comparison with a
// tolerance holds for it.
void ExpectSameFloats(const Matrix4& a, const Matrix4& b, float tolerance, const std::string& where) {
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(a.m[e], b.m[e], tolerance) << where << " entry " << e;
}

// The transform is a translation multiplied by a rotation, so its last column holds the sample's
// position unchanged. A roll multiplied on from the right leaves that column alone, so this works
// before and after the roll pass.
Vector3D PointOf(const PathSample& s) { return {s.transform(0, 3), s.transform(1, 3), s.transform(2, 3)}; }

// The squares are formed in double, so float32 coordinates add no further rounding and do not
// overflow here.
double Length(const Vector3D& v) {
    return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z);
}

double Distance(const Vector3D& a, const Vector3D& b) { return Length(VectorFromTo(a, b)); }

// Bank wrapped into (-pi, pi].
double Wrap(double a) {
    while (a > kPi) a -= 2 * kPi;
    while (a <= -kPi) a += 2 * kPi;
    // The upper bound is included and the lower one is not: -pi becomes +pi, and 3.5 becomes about
    // -2.78.
    return a;
}

// Uses EXPECT and not ASSERT, because googletest's ASSERT macros can only be used in functions
// that return void. A refusal is therefore reported with its reason, but the calling test goes on
// with whatever paths came back.
std::vector<SegmentPath> TraceOrFail(const TrackModel& model) {
    std::vector<SegmentPath> paths;
    const Status traced = TraceTrack(paths, model);
    EXPECT_TRUE(traced.ok) << traced.reason;
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(model.segmentCount));
    return paths;
}

// ------------------------------------------------- a literal reference tracer
// Written straight from the algorithm, independently of the tracer's code:
// double arithmetic throughout, float32 casts only where values are stored.

float ReferenceLength(const Vector3D& p0, const Vector3D& c0, const Vector3D& p1, const Vector3D& c1) {
    // Adds up the chords between points 0.005 apart in t. The sum is kept in float32 and rounded
    // after each addition, so the result depends on the order and number of the steps and not just
    // on the curve.
    float sum = 0.0f;
    Vector3D prev = p0;
    float t = static_cast<float>(0.005);
    // t gathers float32 rounding as it grows, and that rounding decides whether the step near 1 is
    // still taken. Computing t as i * 0.005 would round differently and could change the length.
    while (t <= 1.0f) {
        const Vector3D p = BezierPoint(p0, c0, p1, c1, static_cast<double>(t));
        const double dx = static_cast<double>(p.x) - static_cast<double>(prev.x);
        const double dy = static_cast<double>(p.y) - static_cast<double>(prev.y);
        const double dz = static_cast<double>(p.z) - static_cast<double>(prev.z);
        sum = static_cast<float>(static_cast<double>(sum) + std::sqrt(dx * dx + dy * dy + dz * dz));
        prev = p;
        t = static_cast<float>(static_cast<double>(t) + 0.005);
    }
    return sum;
}

// Works in three stages: choose the start frame, walk the curve and place a sample whenever half a
// unit of chords has built up, then spread the roll over the samples found. A null previousFrame
// marks the first segment. rollNode is separate from the end point because the two can be
// different nodes.
SegmentPath ReferenceSegment(const Vector3D& p0, const Vector3D& c0, const Vector3D& p1, const Vector3D& c1,
                             const Matrix4* previousFrame, const BezierNode& rollNode) {
    SegmentPath path;
    Matrix4 M;
    if (previousFrame == nullptr) {
        // The frame looks along its own -z axis, so yaw and pitch are measured from there. A
        // control straight along +x gives a yaw of -pi/2 and a pitch of 0. Yaw is applied first
        // and then pitch, with no roll, which keeps the right axis level.
        const Vector3D d = VectorFromTo(p0, c0);
        const float pitch = static_cast<float>(
            Atan2(d.y, std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.z) * d.z)));
        const float yaw = static_cast<float>(Atan2(-static_cast<double>(d.x), -static_cast<double>(d.z)));
        M = MatrixMultiply(MatrixMultiply(MatrixIdentity(), MatrixRotateY(yaw)), MatrixRotateX(pitch));
    } else {
        // Taken over whole, with the bank reached so far. The direction of this segment's own
        // first control plays no part.
        M = *previousFrame;
    }
    PathSample first;
    first.orientation = M;
    // The rotation is also kept by itself in orientation, because the walk and the roll pass go on
    // multiplying it without the position.
    first.transform = MatrixMultiply(MatrixTranslate(p0.x, p0.y, p0.z), M);
    path.samples.push_back(first);
    int n = 1;

    const float L = ReferenceLength(p0, c0, p1, c1);
    // Aims at ten steps per unit of length: a curve of 10 units gets a step of 0.01, so an evenly
    // run one moves about 0.1 units a step. A length of 0 gives an infinite step, the loop below
    // is not entered, and the start sample stays the only one.
    const float step = static_cast<float>(1.0 / (static_cast<double>(L) * 10.0));
    Vector3D prev = p0;
    float spacing = 0.0f, travelled = 0.0f;
    for (float t = step; t <= 1.0f; t = static_cast<float>(static_cast<double>(t) + static_cast<double>(step))) {
        const Vector3D p = BezierPoint(p0, c0, p1, c1, t);
        const double dx = static_cast<double>(p.x) - prev.x, dy = static_cast<double>(p.y) - prev.y,
                     dz = static_cast<double>(p.z) - prev.z;
        const double s = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Both running totals are rounded to float32 at each step. spacing starts again at each
        // sample, while travelled runs on through the whole segment.
        spacing = static_cast<float>(spacing + s);
        travelled = static_cast<float>(travelled + s);
        if (spacing >= 0.5) {
            // Set to zero and not reduced by 0.5, so any overshoot is dropped. The gap between
            // samples is thus half a unit or up to one chord more, and it does not average out to
            // exactly 0.5.
            spacing = 0.0f;
            // The direction is that of the last small chord, not of the line from the previous
            // sample.
            const Vector3D d = VectorFromTo(prev, p);
            // The transpose of a rotation is its inverse, so this expresses the chord in the
            // current frame's own axes. The yaw and pitch found from it are the turns still needed
            // relative to M, and a bank carried in from earlier segments is kept.
            const Vector3D dl = MatrixTransformPoint(MatrixTranspose(M), d);
            const float pitch = static_cast<float>(
                Atan2(dl.y, std::sqrt(static_cast<double>(dl.x) * dl.x + static_cast<double>(dl.z) * dl.z)));
            const float yaw = static_cast<float>(Atan2(-static_cast<double>(dl.x), -static_cast<double>(dl.z)));
            // Two separate products, yaw before pitch. Swapping them would aim the frame
            // elsewhere, and multiplying the two rotations together first could round differently
            // and break the bitwise comparison.
            M = MatrixMultiply(M, MatrixRotateY(yaw));
            M = MatrixMultiply(M, MatrixRotateX(pitch));
            PathSample s2;
            s2.orientation = M;
            s2.transform = MatrixMultiply(MatrixTranslate(p.x, p.y, p.z), M);
            s2.t = t;
            s2.distance = travelled;
            path.samples.push_back(s2);
            n = n + 1;
        }
        // Moves on at every step, whether or not a sample was placed, since s measures one step's
        // chord.
        prev = p;
    }
    // The stored length is the estimate from the 0.005 walk, not the distance travelled in the
    // loop above; the two come from different steps and need not agree.
    path.length = L;
    path.sampleCount = n;

    double delta = 0.0;
    // With the flag set, the roll is a turn to add to whatever bank the segment arrives with.
    // Without it, the roll is the bank to end on, and the turn has to be worked out from the last
    // frame.
    if (rollNode.rollFlag) {
        delta = rollNode.roll;
    } else {
        const Matrix4& R = path.samples[n - 1].orientation;
        // Reads the bank from the heights of the frame's right and up axes. For a frame that is
        // only rolled by r these are sin r and cos r, so the result is r again.
        const float current = static_cast<float>(Atan2(R(1, 0), R(1, 1)));
        const float d1 = static_cast<float>(static_cast<double>(rollNode.roll) - current);
        const float d2 = static_cast<float>(static_cast<double>(rollNode.roll) - (current + 6.28318530717958));
        // The target is tried as it is and one full turn lower, and a tie goes to the lower one.
        // From 0.5 to 1.0 the candidates are 0.5 and about -5.78, so the turn is 0.5.
        delta = std::abs(d2) <= std::abs(d1) ? d2 : d1;
        // Leaves before any bank is written, so the samples keep a bank of 0 even if their frames
        // are tilted. An added roll of 0 does not pass through here and does get its banks
        // written.
        if (delta == 0.0) return path;
    }
    // With a single sample the share below would divide by n - 1 = 0.
    if (n == 1) return path;
    for (int k = 0; k < n; ++k) {
        // Sample 0 is not turned and the last sample gets the whole turn: 0.3 over 11 samples
        // gives 0.03 per sample. Dividing before multiplying is part of the expected rounding.
        const float angle = static_cast<float>(delta / (n - 1) * k);
        const Matrix4 Z = MatrixRotateZ(angle);
        PathSample& s = path.samples[k];
        // Multiplied from the right, so each frame turns about its own viewing axis and the sample
        // stays where it is.
        s.orientation = MatrixMultiply(s.orientation, Z);
        s.transform = MatrixMultiply(s.transform, Z);
        // Read back from the turned frame and not summed from the shares, so it includes the bank
        // carried in and stays within one turn.
        s.bank = static_cast<float>(Atan2(s.orientation(1, 0), s.orientation(1, 1)));
    }
    return path;
}

// The counts are asserted first because the loop indexes both lists by the size of want. A failed
// ASSERT leaves this helper, not the test that called it.
void ExpectSameBits(const SegmentPath& got, const SegmentPath& want, int segment) {
    ASSERT_EQ(got.sampleCount, want.sampleCount) << "segment " << segment;
    ASSERT_EQ(got.samples.size(), want.samples.size()) << "segment " << segment;
    EXPECT_TRUE(SameBits(got.length, want.length)) << "segment " << segment;
    for (std::size_t k = 0; k < want.samples.size(); ++k) {
        const PathSample& g = got.samples[k];
        const PathSample& w = want.samples[k];
        EXPECT_TRUE(SameBits(g.orientation, w.orientation)) << "segment " << segment << " sample " << k;
        EXPECT_TRUE(SameBits(g.transform, w.transform)) << "segment " << segment << " sample " << k;
        EXPECT_TRUE(SameBits(g.t, w.t)) << "segment " << segment << " sample " << k;
        EXPECT_TRUE(SameBits(g.bank, w.bank)) << "segment " << segment << " sample " << k;
        EXPECT_TRUE(SameBits(g.distance, w.distance)) << "segment " << segment << " sample " << k;
    }
}

// ------------------------------------------------------------------- tests

TEST(EstimateSegmentLength, StraightLineMatchesItsLengthAndTheReferenceLoop) {
    const Vector3D p0{0, 0, 0}, c0{10.0f / 3, 0, 0}, c1{20.0f / 3, 0, 0}, p1{10, 0, 0};
    const float length = EstimateSegmentLength(p0, c0, p1, c1);
    // Each of the 200 chords is about 0.05 long here, so a walk that lost its last step would miss
    // this tolerance by far.
    EXPECT_NEAR(length, 10.0, 1e-4);
    EXPECT_TRUE(SameBits(length, ReferenceLength(p0, c0, p1, c1)));

    // A curve with uneven speed, where every rounding point shows.
    const Vector3D q0{1.5f, -2, 7}, d0{9, 4.25f, -3}, d1{-6, 11, 2.5f}, q1{3, 0.75f, -8};
    EXPECT_TRUE(SameBits(EstimateSegmentLength(q0, d0, q1, d1), ReferenceLength(q0, d0, q1, d1)));
    // Four equal points have to give exactly 0, with no rounding left over from blending them.
    EXPECT_EQ(EstimateSegmentLength(q0, q0, q0, q0), 0.0f);
}

// A closed, winding, climbing track with both kinds of roll, from a fixed
// pseudo-random sequence: many segments of many lengths, so that a rounding
// added or left out anywhere shows in some sample.
TrackModel WindingTrack(int nodeCount) {
    // A fixed seed and 32-bit arithmetic that wraps by definition give the same draws in each run.
    std::uint32_t state = 12345u;
    auto next = [&state](double lo, double hi) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a fraction from 0 up to, but not including, 1.
        return static_cast<float>(lo + (hi - lo) * (state >> 8) / double(1u << 24));
    };
    std::vector<BezierNode> nodes;
    for (int i = 0; i < nodeCount; ++i) {
        const double a = 2 * kPi * i / nodeCount;
        // The order of the draws is part of the fixture. Braced lists are evaluated from left to
        // right, but two draws among the arguments of one function call would have no fixed order.
        const Vector3D p{static_cast<float>(60 * std::cos(a)) + next(-3, 3), next(-4, 6),
                         static_cast<float>(40 * std::sin(a)) + next(-3, 3)};
        // Follows the direction of the ellipse with a random strength for x and z. Both controls
        // use the same tangent in opposite directions, so the curve passes through the node
        // without a kink.
        const Vector3D tangent{static_cast<float>(-std::sin(a)) * next(2, 9), next(-2, 2),
                               static_cast<float>(std::cos(a)) * next(2, 9)};
        // Nodes 1, 4, 7 and so on add their roll; the others ask for an absolute bank.
        nodes.push_back(Node(p, {p.x - tangent.x, p.y - tangent.y, p.z - tangent.z},
                             {p.x + tangent.x, p.y + tangent.y, p.z + tangent.z}, next(-3.1, 3.1), i % 3 == 1));
    }
    return Track(std::move(nodes));
}

TEST(TraceTrack, MatchesALiteralReferenceBitForBit) {
    const TrackModel model = WindingTrack(40);
    const auto paths = TraceOrFail(model);
    ASSERT_EQ(paths.size(), 40u);

    const Matrix4* previous = nullptr;
    int banked = 0;
    for (int i = 0; i < 40; ++i) {
        const BezierNode& a = model.nodes[i];
        // The last segment wraps round to node 0. As this track has as many nodes as segments, the
        // end node is also the roll node, and b is passed for both.
        const BezierNode& b = model.nodes[(i + 1) % 40];
        const SegmentPath want = ReferenceSegment(a.position, a.controlOut, b.position, b.controlIn, previous, b);
        ASSERT_GT(want.sampleCount, 5) << "the fixture should give every segment several samples";
        ExpectSameBits(paths[i], want, i);
        banked += paths[i].samples.back().bank != 0.0f;
        // Points into paths, which does not change during the loop. Starting each reference
        // segment from the traced frame keeps a mismatch in one segment from spreading to the
        // reports on later ones.
        previous = &paths[i].samples.back().orientation;
    }
    // The roll pass is what writes a bank, so a nonzero one at the end of each segment shows that
    // the pass ran in all 40.
    EXPECT_EQ(banked, 40);
}

// The trace in halves, the curves walked on several threads: every bit as
// the trace on one, and refused with the same reasons. The track is large
// enough to be shared out (many segments, thousands of samples).
TrackModel LargeWindingTrack() {
    TrackModel model = WindingTrack(200);
    for (BezierNode& n : model.nodes) {
        // Scales the controls together with the positions, so the track keeps its shape and only
        // grows. The rolls are angles and stay as they are.
        for (Vector3D* v : {&n.position, &n.controlIn, &n.controlOut}) *v = {v->x * 12, v->y * 12, v->z * 12};
    }
    return model;
}

TEST(TraceSamples, OnThreadsGivesTheTraceOfOneThread) {
    const TrackModel model = LargeWindingTrack();
    const auto want = TraceOrFail(model);
    std::int64_t samples = 0;
    for (const SegmentPath& p : want) samples += p.sampleCount;
    ASSERT_GT(samples, 5000) << "the fixture should be large enough to be shared out";
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        std::vector<SegmentPath> got;
        PendingFrames frames;
        // Fills in the sample counts, t and distances and leaves in frames what TraceFrames needs.
        // The same pair of objects has to go to both calls.
        ASSERT_TRUE(TraceSamples(got, model, frames, threads).ok);
        ASSERT_EQ(got.size(), want.size());
        // Placed before the frames are turned: the counts, t and distances.
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i].sampleCount, want[i].sampleCount) << i;
            EXPECT_TRUE(SameBits(got[i].samples.back().distance, want[i].samples.back().distance)) << i;
        }
        std::int32_t turned = 0;
        // The callback has to arrive once per segment in ascending order, as each segment's frames
        // build on the last frame of the one before.
        TraceFrames(got, frames, [&](std::int32_t segment) { EXPECT_EQ(segment, turned++); });
        EXPECT_EQ(turned, static_cast<std::int32_t>(want.size()));
        // Orientation, transform and bank can be compared only now, after the second call.
        for (std::size_t i = 0; i < want.size(); ++i) ExpectSameBits(got[i], want[i], static_cast<int>(i));
    }
}

TEST(TraceSamples, OnThreadsRefusesAsOneThreadDoes) {
    struct Case {
        const char* name;
        void (*spoil)(TrackModel&);
        const char* reason;
    };
    // Segment i ends at node i + 1, so the incoming control of node 151 belongs to segment 150.
    const Case cases[] = {
        {"NaN control", [](TrackModel& m) { m.nodes[151].controlIn.x = std::numeric_limits<float>::quiet_NaN(); },
         "segment 150 has a curve whose length is not finite"},
        {"infinite roll, then a NaN later", [](TrackModel& m) {
             // Two faults in different segments: the roll spoils segment 39 and the position
             // spoils segments from 119 on. The lower segment has to be the one reported, even if
             // another thread meets the later fault first.
             m.nodes[40].roll = std::numeric_limits<float>::infinity();
             m.nodes[120].position.y = std::numeric_limits<float>::quiet_NaN();
         },
         "segment 39 ends at a node whose roll is not finite"},
    };
    for (const Case& c : cases) {
        TrackModel model = LargeWindingTrack();
        c.spoil(model);
        for (const int threads : {1, 8}) {
            // Starts from a full result, so that finding it empty afterwards proves the refusal
            // cleared it.
            std::vector<SegmentPath> paths = TraceOrFail(LargeWindingTrack());
            PendingFrames frames;
            const Status traced = TraceSamples(paths, model, frames, threads);
            EXPECT_FALSE(traced.ok) << c.name << ", " << threads;
            EXPECT_EQ(traced.reason, c.reason) << c.name << ", " << threads;
            EXPECT_TRUE(paths.empty()) << c.name << ", " << threads;
        }
    }
}

TEST(TraceTrack, StraightHorizontalSegmentsKeepTheStartFrameAndSkipTheRoll) {
    // Directions of travel; the roll node asks for bank 0, which the frame
    // already has, so the roll pass is skipped and every bank stays 0. Each
    // frame aims along its last chord between float32 points, so off the axes
    // the frames differ from the start frame by the rounding of those points.
    const Vector3D directions[] = {{0, 0, -1}, {1, 0, 0}, {-3, 0, 4}, {0.6f, 0, 0.8f}};
    for (const Vector3D& dir : directions) {
        const Vector3D a{2, 1, -3};
        const Vector3D b{a.x + 20 * dir.x, a.y, a.z + 20 * dir.z};
        // (-dir.z, dir.x) is at right angles to dir. For the direction (-3, 0, 4) this puts c 28
        // units towards -x and 21 towards -z from a.
        const Vector3D c{a.x - 7 * dir.z, a.y, a.z + 7 * dir.x};  // off the line: the closing leg
        const auto paths = TraceOrFail(StraightTrack({a, b, c}));
        const SegmentPath& path = paths[0];
        ASSERT_GT(path.sampleCount, 30);
        const Matrix4& start = path.samples[0].orientation;
        for (std::size_t k = 0; k < path.samples.size(); ++k) {
            const std::string where = "direction " + std::to_string(dir.x) + "," + std::to_string(dir.z) +
                                      " sample " + std::to_string(k);
            ExpectSameFloats(path.samples[k].orientation, start, 5e-5f, where);
            EXPECT_EQ(path.samples[k].bank, 0.0f) << where;
        }
    }
    // Straight along -z the frame stays the identity exactly.
    const auto paths = TraceOrFail(StraightTrack({{0, 0, 0}, {0, 0, -20}, {5, 0, -10}}));
    for (const PathSample& s : paths[0].samples) {
        // EXPECT_EQ lets -0.0 pass as 0.0, so the entries are exact apart from the sign of a zero.
        for (int e = 0; e < 16; ++e) EXPECT_EQ(s.orientation.m[e], MatrixIdentity().m[e]);
    }
}

TEST(TraceTrack, AddedRollTurnsSampleKByItsShare) {
    // 5.25 units straight along -z gives exactly 11 samples.
    TrackModel model = StraightTrack({{0, 0, 0}, {0, 0, -5.25f}, {4, 0, -2}});
    model.nodes[1].roll = 0.3f;
    model.nodes[1].rollFlag = true;
    const auto paths = TraceOrFail(model);
    const SegmentPath& path = paths[0];
    // The step is 1/52.5, about 0.1 units, so some five steps fill half a unit. The 52 steps give
    // ten samples after the first one.
    ASSERT_EQ(path.sampleCount, 11);
    for (int k = 0; k < 11; ++k) {
        const float angle = static_cast<float>(static_cast<double>(0.3f) / 10 * k);
        const Matrix4 want = MatrixMultiply(MatrixIdentity(), MatrixRotateZ(angle));
        EXPECT_TRUE(SameBits(path.samples[k].orientation, want)) << "sample " << k;
        EXPECT_NEAR(path.samples[k].bank, 0.03 * k, 1e-6) << "sample " << k;
    }
    // A positive angle turns the right axis towards the up axis.
    const Vector3D right = MatrixTransformPoint(path.samples[10].orientation, {1, 0, 0});
    // sin 0.3 is about 0.2955, just above the bound; a turn the other way would make it negative.
    EXPECT_GT(right.y, 0.29f);
    // The bank reached carries into the next segment.
    EXPECT_TRUE(SameBits(paths[1].samples[0].orientation, path.samples[10].orientation));
}

TEST(TraceTrack, AddedRollOfZeroStillRunsTheRollPass) {
    // Segment 0 banks by 0.4; segment 1 (straight on) starts with that bank.
    TrackModel model = StraightTrack({{0, 0, 0}, {0, 0, -10}, {0, 0, -20}, {6, 0, -10}});
    model.nodes[1].roll = 0.4f;
    model.nodes[1].rollFlag = true;
    model.nodes[2].roll = 0.0f;
    model.nodes[2].rollFlag = true;
    const auto added = TraceOrFail(model);
    ASSERT_GT(added[1].sampleCount, 10);
    // Nothing is turned in segment 1, yet its banks read 0.4, because the pass takes them from the
    // frames it was handed.
    for (const PathSample& s : added[1].samples) EXPECT_NEAR(s.bank, 0.4, 1e-5);

    // The same bank asked for as an absolute one that the frame already has:
    // the pass is skipped and the banks stay 0.
    const Matrix4& last = added[1].samples.back().orientation;
    model.nodes[2].rollFlag = false;
    // Computed from the last frame in the same way as the reference reads its current bank, so the
    // difference is exactly 0. A plain 0.4f could be off by a rounding, and then the pass would
    // run.
    model.nodes[2].roll = static_cast<float>(Atan2(last(1, 0), last(1, 1)));
    const auto absolute = TraceOrFail(model);
    for (const PathSample& s : absolute[1].samples) EXPECT_EQ(s.bank, 0.0f);
    EXPECT_TRUE(SameBits(absolute[1].samples.back().orientation, added[1].samples.back().orientation));
}

// current is set as an added roll on the unbanked first segment, which makes it the bank segment 1
// starts with; target is the absolute bank asked for at its end.
struct BankCase {
    float current, target;
    double delta;  // the turn expected over the segment
};

TEST(TraceTrack, AbsoluteRollTakesTheSmallerOfTwoCandidates) {
    const BankCase cases[] = {
        {3.0f, -3.0f, -6.0},                         // d2 = -12.28: the long way round
        {-3.0f, 3.0f, 3.0 - (-3.0 + 6.28318530717958)},  // d2 = -0.28: the short way
        {0.5f, 1.0f, 0.5},
        {1.0f, -3.0f, -4.0},                         // target - current + 2 pi is never tried
        {-1.0f, 3.0f, 3.0 - (-1.0 + 6.28318530717958)},
        // A tie: d1 and d2 round to +pi and -pi as float32, equally long, and
        // the turn is then d2.
        {0.1f, 3.24159265f, -3.1415927410125732},
    };
    for (const BankCase& c : cases) {
        TrackModel model = StraightTrack({{0, 0, 0}, {0, 0, -10}, {0, 0, -30}, {8, 0, -15}});
        model.nodes[1].roll = c.current;
        model.nodes[1].rollFlag = true;
        model.nodes[2].roll = c.target;
        model.nodes[2].rollFlag = false;
        const auto paths = TraceOrFail(model);
        const SegmentPath& path = paths[1];
        ASSERT_GT(path.sampleCount, 20);
        const int last = path.sampleCount - 1;
        for (int k = 0; k <= last; ++k) {
            // From -3 the short turn of about -0.283 ends at -3.283, which wraps to the target
            // 3.0.
            const double want = Wrap(c.current + c.delta * k / last);
            // The difference is wrapped as well, so that two banks on either side of the seam at
            // pi do not look a full turn apart.
            EXPECT_NEAR(Wrap(path.samples[k].bank - want), 0.0, 2e-5)
                << "current " << c.current << " target " << c.target << " sample " << k;
        }
    }
}

TEST(TraceTrack, SamplesAreHalfAUnitApartAlongTheCurve) {
    struct Curve {
        Vector3D p0, c0, c1, p1;
    };
    const Curve curves[] = {
        {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}},         // straight, even speed
        {{0, 0, 0}, {0, 0, 0}, {11, 0, 1}, {12, 0, 1}},        // straight-ish, uneven speed
        {{0, 0, 0}, {5, 3, -2}, {-4, 8, 6}, {3, 1, 9}},        // curved and climbing
        {{1, 2, 3}, {40, 2, 3}, {-40, 2, 3.5f}, {1.5f, 2, 3}}, // doubling back
    };
    for (const Curve& c : curves) {
        const Vector3D far{-30, 5, 40};
        // Segment 0 uses p0, c0, c1 and p1. The far point shapes nothing but the closing segment,
        // which a closed track needs and this test does not look at.
        TrackModel model = Track({Node(c.p0, far, c.c0), Node(c.p1, c.c1, far)});
        const auto paths = TraceOrFail(model);
        const SegmentPath& path = paths[0];
        ASSERT_GE(path.sampleCount, 5);
        ASSERT_EQ(path.samples.size(), static_cast<std::size_t>(path.sampleCount));
        EXPECT_TRUE(SameBits(path.length, EstimateSegmentLength(c.p0, c.c0, c.p1, c.c1)));
        // Repeats the walk's own step, so that the chord leading to a sample can be rebuilt below.
        const float step = static_cast<float>(1.0 / (static_cast<double>(path.length) * 10.0));

        EXPECT_EQ(path.samples[0].t, 0.0f);
        EXPECT_EQ(path.samples[0].distance, 0.0f);
        EXPECT_TRUE(SameBits(PointOf(path.samples[0]), c.p0));
        for (std::size_t k = 1; k < path.samples.size(); ++k) {
            const PathSample& s = path.samples[k];
            const PathSample& before = path.samples[k - 1];
            EXPECT_GT(s.t, before.t) << "sample " << k;
            // Holds for the four curves here; a sample at exactly t = 1 is possible and has its
            // own test.
            EXPECT_LT(s.t, 1.0f) << "sample " << k;
            // Each sample sits on the curve at its parameter.
            EXPECT_TRUE(SameBits(PointOf(s), BezierPoint(c.p0, c.c0, c.p1, c.c1, s.t))) << "sample " << k;
            // At least half a unit of chords since the previous sample, and
            // less than one more step's chord beyond it.
            const double gap = static_cast<double>(s.distance) - before.distance;
            // s.t - step is the previous parameter up to float32 rounding, which the slack of 1e-4
            // below allows for.
            const double lastChord = Distance(BezierPoint(c.p0, c.c0, c.p1, c.c1, s.t - step),
                                              BezierPoint(c.p0, c.c0, c.p1, c.c1, s.t));
            EXPECT_GE(gap, 0.5 - 1e-5) << "sample " << k;
            EXPECT_LT(gap - 0.5, lastChord + 1e-4) << "sample " << k;
        }
        // No half unit is left unsampled at the end of the curve.
        const PathSample& last = path.samples.back();
        double rest = 0;
        Vector3D prev = PointOf(last);
        // Measures the rest of the curve in 1000 pieces, much finer than the walk's steps, so a
        // missed sample cannot hide in a coarse chord.
        for (int j = 1; j <= 1000; ++j) {
            const Vector3D p = BezierPoint(c.p0, c.c0, c.p1, c.c1, last.t + (1.0 - last.t) * j / 1000);
            rest += Distance(prev, p);
            prev = p;
        }
        EXPECT_LT(rest, 0.5 + 1e-3);
    }
}

TEST(TraceTrack, ALastSampleCanLieOnTheEndNode) {
    // When t lands on 1 exactly and the spacing is due there, the walk samples
    // the end node itself, which is also sample 0 of the next segment.
    const auto paths = TraceOrFail(StraightTrack({{0, 0, 0}, {0, 0, -25.5f}, {4, 0, -2}}));
    // 25.5 units make 255 steps of about 0.1, and 255 is 51 times five, so a spacing fills up just
    // as t reaches 1.
    const PathSample& last = paths[0].samples.back();
    EXPECT_EQ(last.t, 1.0f);
    EXPECT_TRUE(SameBits(PointOf(last), PointOf(paths[1].samples[0])));
}

TEST(TraceTrack, SegmentZeroStartsAlongItsOutgoingControl) {
    // Straight up and straight down leave no horizontal part to take a yaw from, yet the forward
    // axis and the level right axis still have to come out correctly.
    const Vector3D directions[] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 2, 3}, {0, 1, 0}, {0, -1, 0}, {2, -1, -0.5f}};
    for (const Vector3D& dir : directions) {
        const Vector3D p0{5, 1, 2};
        // The control is placed at three times dir, and the directions differ in length, so the
        // frame may depend on the direction alone.
        const Vector3D c0{p0.x + 3 * dir.x, p0.y + 3 * dir.y, p0.z + 3 * dir.z};
        TrackModel model = Track({Node(p0, {0, 0, 0}, c0), Node({20, -4, 9}, {14, 0, 3}, {25, -5, 12})});
        const auto paths = TraceOrFail(model);
        const Matrix4& frame = paths[0].samples[0].orientation;
        const Vector3D forward = MatrixTransformPoint(frame, {0, 0, -1});
        const double len = Length(dir);
        EXPECT_NEAR(forward.x, dir.x / len, 1e-6);
        EXPECT_NEAR(forward.y, dir.y / len, 1e-6);
        EXPECT_NEAR(forward.z, dir.z / len, 1e-6);
        // No bank: the right axis stays horizontal.
        EXPECT_NEAR(MatrixTransformPoint(frame, {1, 0, 0}).y, 0.0, 1e-6);
        // The orientation holds no translation; the position is found in the transform alone.
        EXPECT_EQ(frame(3, 3), 1.0f);
        EXPECT_EQ(frame(0, 3), 0.0f);
    }
}

TEST(TraceTrack, LaterSegmentsStartWithThePreviousLastFrame) {
    TrackModel model = Track({
        Node({0, 0, 0}, {-3, 0, 2}, {2, 1, -5}),
        Node({6, 3, -10}, {3, 4, -12}, {9, 2, -8}, 0.5f, false),
        // This node's own tangent points elsewhere: it must not be used.
        Node({12, 0, -2}, {13, 1, -6}, {0, 9, 0}, 0.2f, true),
        Node({4, -2, 6}, {7, -1, 3}, {1, -3, 9}, -1.0f, false),
    });
    const auto paths = TraceOrFail(model);
    for (std::size_t i = 1; i < paths.size(); ++i) {
        EXPECT_TRUE(SameBits(paths[i].samples[0].orientation, paths[i - 1].samples.back().orientation))
            << "segment " << i;
        // Sample 0 sits exactly on its node, even though the last sample of the previous segment
        // may stop short of it.
        EXPECT_TRUE(SameBits(PointOf(paths[i].samples[0]), model.nodes[i].position)) << "segment " << i;
    }
}

TEST(TraceTrack, LastSegmentEndsAtNodeZeroButRollsToTheNodeAfterIt) {
    // Three segments along -z and back; an extra node 3 lies off the curve.
    for (const int nodeCount : {3, 4}) {
        TrackModel model = StraightTrack({{0, 0, 0}, {0, 0, -8}, {0, 0, -16}});
        model.nodes[0].roll = -0.2f;
        model.nodes[0].rollFlag = true;
        model.nodes.push_back(Node({50, 50, 50}, {50, 50, 50}, {50, 50, 50}, 0.5f, true));
        // The list holds four nodes in both rounds, and only the count changes. The curve closes
        // after three segments either way, but the roll node wraps by nodeCount: 3 leads back to
        // node 0, 4 leads on to node 3.
        model.nodeCount = nodeCount;
        const auto paths = TraceOrFail(model);
        const SegmentPath& closing = paths[2];
        const BezierNode& a = model.nodes[2];
        const BezierNode& b = model.nodes[0];
        EXPECT_TRUE(SameBits(closing.length, EstimateSegmentLength(a.position, a.controlOut, b.position, b.controlIn)));
        // The walk can end a little more than half a unit before the end node, hence the wide
        // tolerance. Node 3 at z = 50 would miss it clearly.
        EXPECT_NEAR(closing.samples.back().transform(2, 3), 0.0, 0.7);
        const double wantBank = nodeCount == 3 ? -0.2 : 0.5;
        EXPECT_NEAR(closing.samples.back().bank, wantBank, 1e-5) << "nodeCount " << nodeCount;
    }
}

TEST(TraceTrack, SegmentsTooShortToSampleGetNoRoll) {
    // Segment 1 is a single point, or shorter than the spacing: one sample,
    // whatever its roll node asks for.
    const Vector3D p{0, 0, -10};
    const BezierNode rolls[] = {Node(p, p, p, 0.3f, true), Node(p, p, p, 1.0f, false)};
    // 0.3 units of chords never fill the half-unit spacing, so just the start sample is placed, as
    // for a length of 0.
    const float lengths[] = {0.0f, 0.3f};
    for (const float length : lengths) {
        for (const BezierNode& roll : rolls) {
            TrackModel model = StraightTrack({{0, 0, 0}, p, {0, 0, -10 - length}});
            model.nodes[2].roll = roll.roll;
            model.nodes[2].rollFlag = roll.rollFlag;
            if (length == 0.0f) {
                model.nodes[1].controlOut = p;
                model.nodes[2].controlIn = p;
            }
            const auto paths = TraceOrFail(model);
            const SegmentPath& path = paths[1];
            ASSERT_EQ(path.sampleCount, 1) << "length " << length;
            EXPECT_EQ(path.samples[0].bank, 0.0f);
            EXPECT_TRUE(SameBits(path.samples[0].orientation, paths[0].samples.back().orientation));
            EXPECT_EQ(paths[2].samples[0].t, 0.0f);
        }
    }
}

// The reason is compared as a whole, so the wording, the segment number and the limits in it are
// all fixed by these cases.
struct FailureCase {
    std::string name;
    TrackModel model;
    std::string reason;
};

std::vector<FailureCase> FailureCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each block below copies this traceable track and spoils the copy, so that the expected
    // reason can come from that change alone.
    const TrackModel good = StraightTrack({{0, 0, 0}, {0, 0, -10}, {7, 0, -5}});
    std::vector<FailureCase> cases;
    auto add = [&](std::string name, TrackModel model, std::string reason) {
        cases.push_back({std::move(name), std::move(model), std::move(reason)});
    };
    {
        TrackModel m = good;
        m.segmentCount = 0;
        add("no segments", m, "the track has fewer than two segments");
        m.segmentCount = 1;
        add("one segment", m, "the track has fewer than two segments");
        m.segmentCount = -4;
        add("negative segment count", m, "the track has fewer than two segments");
        m.segmentCount = 5;
        m.nodeCount = 4;
        // The list grows along with its count, so the shortage of nodes against five segments is
        // what gets reported and not a list that is too short.
        m.nodes.resize(4);
        add("fewer nodes than segments", m, "the track has 5 segments but only 4 nodes");
    }
    {
        TrackModel m = good;
        m.nodes.pop_back();
        add("node list shorter than its count", m, "the track counts 3 nodes but holds only 2");
    }
    {
        TrackModel m = good;
        // Node 1 ends segment 0 and starts segment 1; the lower number is expected.
        m.nodes[1].position.y = nan;
        add("NaN position", m, "segment 0 has a curve whose length is not finite");
        m = good;
        m.nodes[2].controlIn.x = nan;
        add("NaN control", m, "segment 1 has a curve whose length is not finite");
        m = good;
        m.nodes[2].controlOut.z = -inf;
        add("infinite control", m, "segment 2 has a curve whose length is not finite");
        m = good;
        // Both coordinates are finite floats, but they lie 6e38 apart, beyond the float32 maximum
        // of about 3.4e38, so it is the length that overflows.
        m.nodes[0].position = {3e38f, 0, 0};
        m.nodes[1].position = {-3e38f, 0, 0};
        add("length overflowing float", m, "segment 0 has a curve whose length is not finite");
    }
    {
        TrackModel m = good;
        m.nodes[1].roll = inf;
        add("infinite roll", m, "segment 0 ends at a node whose roll is not finite");
        m = good;
        // Node 0 is where the closing segment 2 ends. With the case before it, this covers both
        // the absolute and the added form of roll.
        m.nodes[0].roll = nan;
        m.nodes[0].rollFlag = true;
        add("NaN roll", m, "segment 2 ends at a node whose roll is not finite");
    }
    // At about two samples per unit, 1.2 million units need some 2.4 million samples, over the
    // limit of 2 million. In the last case six segments of about 1.8 million each pass that limit,
    // but their sum of about 10.8 million exceeds the 8 million for a track.
    add("segment beyond the sample limit", StraightTrack({{0, 0, 0}, {0, 0, -1.2e6f}, {0, 5, -6e5f}}),
        "segment 0 is too long to trace (more than 2000000 samples)");
    add("huge segment", StraightTrack({{0, 0, 0}, {0, 1e30f, 0}, {1, 0, 0}}),
        "segment 0 is too long to trace (more than 2000000 samples)");
    // Six segments of 900000 units: each within its limit, together not.
    add("track beyond the sample limit",
        StraightTrack({{0, 0, 0}, {9e5f, 0, 0}, {0, 0, 0}, {9e5f, 0, 0}, {0, 0, 0}, {9e5f, 0, 0}}),
        "the track is too long to trace (more than 8000000 samples)");
    return cases;
}

TEST(TraceTrack, UntraceableTracksAreRefusedWithAReasonAndNoPaths) {
    for (const FailureCase& c : FailureCases()) {
        // Begins with paths from a good track, so the empty check below shows that a refusal drops
        // earlier results.
        std::vector<SegmentPath> paths = TraceOrFail(StraightTrack({{0, 0, 0}, {0, 0, -3}, {2, 0, 0}}));
        ASSERT_FALSE(paths.empty());
        const Status traced = TraceTrack(paths, c.model);
        EXPECT_FALSE(traced.ok) << c.name;
        EXPECT_TRUE(paths.empty()) << c.name;
        EXPECT_EQ(traced.reason, c.reason) << c.name;
        EXPECT_FALSE(TraceTrack(paths, c.model).ok) << c.name << " (again, from no paths)";
    }
}

TEST(TraceTrack, ASuccessfulTraceReplacesEarlierPaths) {
    std::vector<SegmentPath> paths = TraceOrFail(StraightTrack({{0, 0, 0}, {0, 0, -3}, {2, 0, 0}, {1, 0, 4}}));
    ASSERT_EQ(paths.size(), 4u);
    // Goes from four segments to two, so paths left over from the first trace would show in the
    // size. Two points are enough for a closed track: one segment out and one back.
    const Status traced = TraceTrack(paths, StraightTrack({{0, 0, 0}, {0, 0, -9}}));
    ASSERT_TRUE(traced.ok);
    EXPECT_EQ(traced.reason, "");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_GT(paths[0].sampleCount, 15);
    for (const SegmentPath& p : paths) EXPECT_EQ(p.samples.size(), static_cast<std::size_t>(p.sampleCount));
}

}  // namespace
}  // namespace ostravel
