// Tracks and cross-sections that read without complaint but are poisonous to
// build: each runs the whole build (read the track, trace, sweep, write the
// .3ds and the track) in a child process whose time and peak memory are
// measured. Every row must end within its stated bounds, either with a built
// tunnel whose .3ds chunk lengths agree with its size, or with a message and
// no file touched.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "RobustnessUtil.h"
#include "shape/ShapeFile.h"
#include "support/BuildState.h"
#include "support/ChunkTree3DS.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel::robustness {
namespace {

// Only the poisoned rows use these two values. They are put into single coordinates or the roll,
// so the rest of the track or cross-section stays ordinary.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

#if defined(__SANITIZE_ADDRESS__)
// When true, the rows marked heavy are skipped and the others get four times the time and three
// times the memory.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Built demands exactly BuildOutcome::Built. Message accepts any other outcome, also the -1 left
// when the track or shape could not be read, as long as some text explains it.
enum class Expect { Built, Message };

// The marker for "no step given" is the lowest int because 0, -5 and 1000 are all steps that rows
// really pass.
constexpr int kFromPosition = std::numeric_limits<int>::min();
// Short form for the table in Cases(), where nearly every row needs it.
constexpr int P = kFromPosition;

// The rows fill these fields by position and leave trailing ones at their defaults, so a new field
// belongs at the end unless every row is changed. Track and shape are functions, so a large input
// is only made when its row runs.
struct HostileCase {
    const char* input;
    std::function<TrackModel()> track;
    std::function<TunnelShape()> shape;
    int detailPosition = 2;   // 0 "Extreme" .. 4 "Poor"
    int detailStep = kFromPosition;  // otherwise replaces the step of the position
    Expect expect = Expect::Built;
    // This and the memory bound are for a run without sanitizers; the test scales them otherwise.
    double maxSeconds = 10;   // wall clock of the whole build
    long maxMegabytes = 1536; // peak resident memory of the child
    bool heavy = false;       // skipped under the sanitizers, which make it many times slower
    const char* meshName = "hostile.3ds";  // the .3ds written, whose name goes into the track
};

// ---------------------------------------------------------------- inputs

TrackModel Lap(int segments = 20, double length = 400, bool tunnelled = true) {
    // The ordinary track from which the poisoned ones are made: by default 20 segments sharing a
    // length of 400, all tunnelled.
    generated::ClosedTrackOptions options;
    options.segmentCount = segments;
    options.totalLength = length;
    options.tunnelled = tunnelled;
    return generated::GenerateClosedTrack(options);
}

// The model is taken by value, so the change stays in the returned copy. A node index out of range
// throws from at() instead of writing past the nodes.
TrackModel WithNode(TrackModel model, std::size_t i, const std::function<void(BezierNode&)>& poison) {
    poison(model.nodes.at(i));
    return model;
}

// Two segments between two nodes `length` units apart on the x axis: the
// first is a straight line of that length, the second the same line back.
TrackModel TwoNodeLine(double length) {
    // The small lap only supplies a complete two-segment model; its geometry is replaced below.
    TrackModel model = Lap(2, 10);
    const float l = static_cast<float>(length);
    model.nodes[0].position = {0, 0, 0};
    // Control points at one and two thirds make each cubic a straight line run at constant speed.
    // For a length of 999 999 they lie near 333 333 and 666 666. Node 0 has both of its controls
    // at the first third, because it starts one segment and ends the other.
    model.nodes[0].controlOut = {l / 3, 0, 0};
    model.nodes[0].controlIn = {l / 3, 0, 0};
    model.nodes[1].position = {l, 0, 0};
    model.nodes[1].controlIn = {2 * l / 3, 0, 0};
    model.nodes[1].controlOut = {2 * l / 3, 0, 0};
    model.nodes[0].roll = model.nodes[1].roll = 0;
    model.segments[1].tunnel = false;  // only the long way out
    return model;
}

TrackModel AllAtOnePoint(int segments) {
    TrackModel model = Lap(segments, 100);
    // With all four control points of a segment equal, the segment has neither a length nor a
    // direction to derive a frame from.
    for (BezierNode& n : model.nodes) n.position = n.controlIn = n.controlOut = {5, 5, 5};
    return model;
}

TrackModel SingleSegment() {
    TrackModel model = Lap(2, 100);
    // The count and the vector are cut together, so they agree with each other; the nodes stay as
    // generated for two segments.
    model.segmentCount = 1;
    model.segments.resize(1);
    return model;
}

TrackModel FewerNodesThanSegments() {
    TrackModel model = Lap(20, 400);
    // The node count matches its vector, so the only contradiction is 12 nodes for 20 segments.
    model.nodeCount = 12;
    model.nodes.resize(12);
    return model;
}

TunnelShape Box() {
    TunnelShape shape;
    LoadPreShape(shape, kPreShapeBox);
    return shape;
}

TunnelShape FirstNodesOf(TunnelShape shape, std::size_t n) {
    // Meant for cutting: an n above the ring's size would append default nodes instead.
    shape.nodeRing.resize(n);
    return shape;
}

TunnelShape BoxWithNaN() {
    TunnelShape shape = Box();
    // One node has a single bad inside coordinate, the next a wholly bad outside point, so both
    // rings of points are affected.
    shape.nodeRing[1].insidePoint.x = kNaN;
    shape.nodeRing[2].outsidePoint = {kInf, -kInf, kNaN};
    return shape;
}

// After the three inputs a row reads: detail position, detail step, expected result, seconds,
// megabytes, heavy, mesh name. So "2, P, Expect::Message, 5, 256" is position 2 with its own step,
// refused within 5 s and 256 MB.
std::vector<HostileCase> Cases() {
    const auto box = [] { return Box(); };
    const auto triangle = [] { return generated::RoundShape(3); };
    std::vector<HostileCase> rows = {
        {"NaN node position", [] { return WithNode(Lap(), 3, [](BezierNode& n) { n.position.y = kNaN; }); }, box, 2, P,
         Expect::Message, 5, 256},
        {"infinite control point", [] { return WithNode(Lap(), 0, [](BezierNode& n) { n.controlOut.x = kInf; }); },
         box, 2, P, Expect::Message, 5, 256},
        {"NaN roll", [] { return WithNode(Lap(), 5, [](BezierNode& n) { n.roll = kNaN; }); }, box, 2, P,
         Expect::Message, 5, 256},
        {"1e30 roll", [] { return WithNode(Lap(), 5, [](BezierNode& n) { n.roll = 1e30f; }); }, box, 2, P,
         Expect::Built, 5, 256},
        {"node at 1e30", [] { return WithNode(Lap(), 7, [](BezierNode& n) { n.position = {1e30f, 1e30f, -1e30f}; }); },
         box, 2, P, Expect::Message, 5, 256},
        {"whole track at 1e30 scale",
         [] {
             TrackModel m = Lap();
             for (BezierNode& n : m.nodes) {
                 for (Vector3D* p : {&n.position, &n.controlIn, &n.controlOut}) {
                     // A coordinate of 100 becomes 1e30, which a float still holds, but its
                     // square, 1e60, is far beyond the float limit of about 3.4e38.
                     p->x *= 1e28f;
                     p->y *= 1e28f;
                     p->z *= 1e28f;
                 }
             }
             return m;
         },
         box, 2, P, Expect::Message, 5, 256},
        {"track at 1e7 offset (coarse floats)",
         [] {
             TrackModel m = Lap();
             // Between 2^23 and 2^24 neighbouring floats are 1 apart, so x is rounded to whole
             // units: 12.4 becomes 10000012. y and z keep their fine values.
             for (BezierNode& n : m.nodes)
                 for (Vector3D* p : {&n.position, &n.controlIn, &n.controlOut}) p->x += 1e7f;
             return m;
         },
         box, 2, P, Expect::Built, 10, 512},
        {"segment of 999 999 units, triangle, Poor", [] { return TwoNodeLine(999'999); }, triangle, 4, P,
         Expect::Built, 15, 1536, true},
        {"segment of 1.2 million units", [] { return TwoNodeLine(1.2e6); }, box, 4, P, Expect::Message, 5, 256},
        {"zero-length segments (all nodes at one point)", [] { return AllAtOnePoint(20); }, box, 2, P, Expect::Built, 5,
         256},
        {"100 000 zero-length segments, box", [] { return AllAtOnePoint(100'000); }, box, 2, P, Expect::Built, 20, 1536,
         true},
        {"single-segment track", SingleSegment, box, 2, P, Expect::Message, 5, 256},
        {"fewer nodes than segments", FewerNodesThanSegments, box, 2, P, Expect::Message, 5, 256},
        {"no segment tunnelled", [] { return Lap(20, 400, false); }, box, 2, P, Expect::Message, 5, 256},
        {"cross-section of 0 nodes", [] { return Lap(); }, [] { return TunnelShape{}; }, 2, P, Expect::Message, 5, 256},
        {"cross-section of 1 node", [] { return Lap(); }, [] { return FirstNodesOf(Box(), 1); }, 2, P, Expect::Built, 5,
         256},
        {"cross-section of 2 nodes", [] { return Lap(); }, [] { return FirstNodesOf(Box(), 2); }, 2, P, Expect::Built,
         5, 256},
        {"cross-section with NaN and infinite points", [] { return Lap(); }, BoxWithNaN, 2, P, Expect::Message, 5, 256},
        {"cross-section with one infinite point", [] { return Lap(); },
         [] {
             TunnelShape shape = Box();
             // A single bad value in the last place touched, with every inside point finite, so a
             // check of the first nodes or the inside alone would miss it.
             shape.nodeRing[3].outsidePoint.y = kInf;
             return shape;
         },
         2, P, Expect::Message, 5, 256},
        {"cross-section of 1 000 000 nodes, Extreme", [] { return Lap(); },
         [] { return generated::RoundShape(1'000'000); }, 0, P, Expect::Message, 5, 512},
        {"cross-section of 10 000 nodes, Extreme", [] { return Lap(4, 100); },
         [] { return generated::RoundShape(10'000); }, 0, P, Expect::Built, 15, 1536, true},
        {"cross-section of 10 000 nodes, short track", [] { return Lap(4, 20); },
         [] { return generated::RoundShape(10'000); }, 2, P, Expect::Built, 10, 1024},
        {"detail step 1000 (beyond the samples)", [] { return Lap(20, 200); }, box, 2, 1000, Expect::Built, 5, 256},
        {"detail step 0", [] { return Lap(20, 200); }, box, 2, 0, Expect::Built, 5, 256},
        {"detail step -5", [] { return Lap(20, 200); }, box, 2, -5, Expect::Built, 5, 256},
        {".3ds name outside Windows-1252", [] { return Lap(); }, box, 2, P, Expect::Message, 5, 256, false,
         "tunnel-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x9a\x87.3ds"},
        {".3ds name in Cyrillic", [] { return Lap(); }, box, 2, P, Expect::Message, 5, 256, false,
         "\xd1\x82\xd1\x83\xd0\xbd\xd0\xbd\xd0\xb5\xd0\xbb\xd1\x8c.3ds"},
        {".3ds name in Windows-1252 outside ASCII", [] { return Lap(); }, box, 2, P, Expect::Built, 5, 256, false,
         "H\xc3\xb6hle \xe2\x82\xac.3ds"},
        {".3ds name that is not UTF-8", [] { return Lap(); }, box, 2, P, Expect::Built, 5, 256, false,
         "tunnel-\xff\xfe\xc3.3ds"},
    };
    return rows;
}

// ---------------------------------------------------------------- one build in a child

struct Outcome {
    // The defaults describe a failure, so a pipe, fork or wait that fails makes the test fail too.
    bool exitedCleanly = false;
    std::string signalOrCode;
    // A BuildOutcome as a number, or -1 when no build was reached or the child sent no report.
    int outcome = -1;
    std::string said;  // the notice or error shown
    // Measured by the parent from just before the fork until the child is reaped, so it includes
    // reading both inputs.
    double seconds = 0;
    long megabytes = 0;
};

const char* OutcomeName(int outcome) {
    switch (static_cast<BuildOutcome>(outcome)) {
        case BuildOutcome::NotLoaded: return "not loaded";
        case BuildOutcome::NoTunnels: return "notice";
        case BuildOutcome::Untraceable: return "error (untraceable)";
        case BuildOutcome::MeshWriteFailed: return "error (3ds not written)";
        case BuildOutcome::TrackWriteFailed: return "error (track not written)";
        case BuildOutcome::Built: return "built";
        case BuildOutcome::Refused: return "error (refused)";
        case BuildOutcome::NothingToSweep: return "notice (nothing to sweep)";
        case BuildOutcome::TrackBusy: return "error (track busy)";
        case BuildOutcome::Cancelled: return "cancelled";
    }
    // Reached by -1, the value for an input refused before the build.
    return "?";
}

Outcome BuildInChild(const std::string& trackPath, const std::string& shapePath, const std::string& meshPath,
                     int detailPosition, int detailStep) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    // The child gets a copy of this process, so a crash or runaway memory in the build ends only
    // the child and the table goes on to be judged here.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        testing::BuildState state;
        std::string text;
        // Stays -1 if either file is refused, and the reason then becomes the text.
        int outcome = -1;
        if (Status read = ReadShapeFile(state.tunnelShape, shapePath); !read) {
            text = "shape not read: " + read.reason;
        } else if (Status opened = OpenTrackForBuild(state, trackPath); !opened) {
            text = "track not read: " + opened.reason;
        } else {
            TunnelSettings settings =
                MakeTunnelSettings(kDefaultTunnelColour, detailPosition, 0, 50, true, true, true, false, meshPath);
            // Applied after the settings are made, so the row's step reaches the builder in place
            // of the one from the position.
            if (detailStep != kFromPosition) settings.detailStep = detailStep;
            RecordingFeedback feedback;
            const BuildReport report = BuildTunnel(state, state.tunnelShape, settings, feedback);
            outcome = static_cast<int>(report.outcome);
            for (const std::string& s : feedback.notices) text += s;
            for (const std::string& s : feedback.errors) text += s;
        }
        // The number goes first and ends at the first newline, so the text may hold newlines of
        // its own. A refused track gives "-1", a newline, then "track not read: " and the reason.
        const std::string message = std::to_string(outcome) + "\n" + text;
        const ssize_t ignored = ::write(fds[1], message.data(), message.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[4096];
    // Reads until the child's end closes, and only then waits. Waiting first could hang, with the
    // child blocked on a full pipe. The parent must have closed its own write end, or the end of
    // the data would never come.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    Outcome result;
    // wait4 gives the usage of this one child, so a hungry earlier row does not raise the figure
    // of a later one.
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux reports ru_maxrss in kilobytes: 262144 becomes 256.
    result.megabytes = usage.ru_maxrss / 1024;
    result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.signalOrCode = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                              : "exit " + std::to_string(WEXITSTATUS(status));
    const std::size_t newline = message.find('\n');
    // Without a newline the child died before reporting, and the outcome stays -1.
    if (newline != std::string::npos) {
        result.outcome = std::stoi(message.substr(0, newline));
        result.said = message.substr(newline + 1);
    }
    return result;
}

TEST(HostileInputs, WholeBuildsStayBoundedAndNeverWriteACorruptFile) {
    std::printf("\n%-46s | %-26s | %8s | %8s | %s\n", "input", "outcome", "time s", "peak MB", "bound");
    for (const HostileCase& row : Cases()) {
        SCOPED_TRACE(row.input);
        if (row.heavy && kSanitized) {
            std::printf("%-46s | %-26s |\n", row.input, "skipped under sanitizers");
            continue;
        }
        // A fresh folder for each row, so the list of names checked at the end holds only what
        // this row left.
        Scratch dir;
        const std::string trackPath = dir / "hostile.kvtrack";
        const std::string shapePath = dir / "hostile.kvts";
        const std::string meshPath = dir / row.meshName;
        TrackModel model = row.track();
        ASSERT_TRUE(WriteTrackFile(trackPath, model).ok) << "the track is legal to write";
        ASSERT_TRUE(WriteShapeFile(shapePath, row.shape()).ok);
        // Read back from disk, as the reference for both results: the backup after a build, the
        // untouched track after a refusal.
        const std::vector<std::uint8_t> trackBefore = ReadBytes(trackPath);

        const Outcome got = BuildInChild(trackPath, shapePath, meshPath, row.detailPosition, row.detailStep);
        // Printed before the checks, so a row that fails still shows its figures.
        std::printf("%-46s | %-26s | %8.2f | %8ld | %g s, %ld MB\n", row.input,
                    got.exitedCleanly ? OutcomeName(got.outcome) : got.signalOrCode.c_str(), got.seconds,
                    got.megabytes, row.maxSeconds, row.maxMegabytes);
        if (!got.said.empty()) std::printf("%-46s |   said: %s\n", "", got.said.c_str());
        // Empties the buffer before the next fork, which would otherwise copy the pending text
        // into the child.
        std::fflush(stdout);

        // Comes first because the other results mean nothing after a crash; it ends the test, so
        // later rows do not run.
        ASSERT_TRUE(got.exitedCleanly) << got.signalOrCode;
        // A bound of 5 s becomes 20 s under the sanitizers, and 256 MB below becomes 768 MB.
        EXPECT_LE(got.seconds, row.maxSeconds * (kSanitized ? 4 : 1));
        EXPECT_LE(got.megabytes, row.maxMegabytes * (kSanitized ? 3 : 1));
        if (row.expect == Expect::Built) {
            ASSERT_EQ(got.outcome, static_cast<int>(BuildOutcome::Built)) << got.said;
            // A successful build must give neither a notice nor an error.
            EXPECT_TRUE(got.said.empty()) << got.said;
            EXPECT_EQ(Check3DSChunkTree(ReadBytes(meshPath)), "");
            TrackModel written;
            const Status read = ReadTrackFile(written, trackPath);
            EXPECT_TRUE(read.ok) << read.reason;
            EXPECT_EQ(ReadBytes(trackPath + ".bak"), trackBefore);
            // Must stop the test on an empty list, since back() below needs an element.
            ASSERT_FALSE(written.sceneryObjects.empty());
            EXPECT_FALSE(written.sceneryObjects.back().fileName.empty());
        } else {
            EXPECT_NE(got.outcome, static_cast<int>(BuildOutcome::Built));
            EXPECT_FALSE(got.said.empty()) << "a refused build says why";
            EXPECT_EQ(ReadBytes(trackPath), trackBefore);
            // Exactly the two inputs may remain: no mesh, no backup and no temporary file.
            EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"hostile.kvtrack", "hostile.kvts"}));
        }
    }
}

}  // namespace
}  // namespace ostravel::robustness
