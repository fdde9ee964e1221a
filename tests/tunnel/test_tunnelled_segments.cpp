// The count of tunnelled segments and runs that the settings dialog shows
// before a build: it must be what the build itself then finds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSelection.h"

namespace ostravel {
namespace {

TrackModel TrackWith(int segments, const std::vector<int>& tunnelled) {
    TrackModel model;
    model.segmentCount = segments;
    model.segments.resize(static_cast<std::size_t>(segments));
    for (int i : tunnelled) model.segments[static_cast<std::size_t>(i)].tunnel = true;
    return model;
}

TEST(CountTunnelledSegments, AgreesWithWhatTheBuildSweeps) {
    const struct {
        const char* name;
        int segments;
        std::vector<int> tunnelled;
        int expectedSegments, expectedRuns;
    } cases[] = {
        {"none", 6, {}, 0, 0},
        {"one", 6, {2}, 1, 1},
        {"one run", 6, {1, 2, 3}, 3, 1},
        {"two runs", 6, {0, 1, 4}, 3, 2},
        {"every other", 6, {0, 2, 4}, 3, 3},
        {"first and last do not join", 6, {0, 5}, 2, 2},
        {"all", 6, {0, 1, 2, 3, 4, 5}, 6, 1},
        {"two segments", 2, {1}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackModel model = TrackWith(c.segments, c.tunnelled);
        const TunnelRuns counted = CountTunnelledSegments(model);
        EXPECT_EQ(counted.segments, c.expectedSegments);
        EXPECT_EQ(counted.runs, c.expectedRuns);

        MeshScene scene;
        const TunnelMeshCounts built = BuildTunnelMesh(scene, testing::PolygonShape(4), model,
                                                       testing::StraightPaths(c.segments, 4), TunnelSettings{});
        EXPECT_EQ(counted.segments, built.tunnelledSegments);
        EXPECT_EQ(counted.runs, built.tunnelledRuns);
    }
}

TEST(CountTunnelledSegments, TracksTheBuildCannotSweepHaveNone) {
    // One segment cannot be traced; none at all has nothing to count.
    EXPECT_EQ(CountTunnelledSegments(TrackWith(1, {0})).segments, 0);
    EXPECT_EQ(CountTunnelledSegments(TrackWith(0, {})).runs, 0);
    // A count beyond the list: only the segments the model holds are read.
    TrackModel model = TrackWith(3, {0, 2});
    model.segmentCount = 40;
    const TunnelRuns counted = CountTunnelledSegments(model);
    EXPECT_EQ(counted.segments, 2);
    EXPECT_EQ(counted.runs, 2);
}

}  // namespace
}  // namespace ostravel
