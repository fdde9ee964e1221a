// The segments chosen for one build: the list the command line takes, its
// text, and applying and counting a selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tunnel/TunnelSelection.h"

namespace ostravel {
namespace {

// "#..#": one character per segment, # for a selected one.
SegmentSelection Marks(const std::string& marks) {
    SegmentSelection s;
    for (char c : marks) s.push_back(c == '#');
    return s;
}

std::string MarksOf(const SegmentSelection& s) {
    std::string out;
    for (bool b : s) out += b ? '#' : '.';
    return out;
}

TEST(SegmentList, ReadsNumbersAndRanges) {
    struct Case {
        const char* text;
        int segments;
        const char* marks;
    } cases[] = {
        {"0", 4, "#..."},
        {"3", 4, "...#"},
        {"3-5,9", 10, "...###...#"},
        {"1-1", 3, ".#."},
        {" 2 , 0 ", 3, "#.#"},
        {"0-2,1-3", 5, "####."},        // overlapping items
        {"4,4", 5, "....#"},            // repeated
        {"1\u20133", 5, ".###."},        // the dash `info` prints in runs
        {"007", 8, ".......#"},
        {"0-9", 10, "##########"},
    };
    for (const Case& c : cases) {
        SegmentSelection s;
        const Status parsed = ParseSegmentList(s, c.text, c.segments);
        ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.reason;
        EXPECT_EQ(MarksOf(s), c.marks) << c.text;
    }
}

TEST(SegmentList, RefusesBadListsAndSaysWhy) {
    struct Case {
        const char* text;
        int segments;
        const char* reason;  // a part of the reason
    } cases[] = {
        {"", 5, "no segments given"},
        {"  ", 5, "no segments given"},
        {"1,,2", 5, "empty item"},
        {"1,", 5, "empty item"},
        {",1", 5, "empty item"},
        {"a", 5, "bad segment list item \"a\""},
        {"1.5", 5, "bad segment list item"},
        {"-1", 5, "bad segment list item \"-1\""},
        {"+1", 5, "bad segment list item"},
        {"1-", 5, "bad segment list item \"1-\""},
        {"1-2-3", 5, "bad segment list item"},
        {"1 2", 5, "bad segment list item"},
        {"4-2", 5, "the range 4-2 runs backwards"},
        {"5", 5, "segment 5 does not exist: the track has 5 segments, 0-4"},
        {"3-7", 5, "segment 7 does not exist"},
        {"6-7", 5, "segment 6 does not exist"},
        {"99999999999999999999", 5, "does not exist"},
        {"0", 0, "the track has no segments"},
        {"1", 1, "the track has one segment, 0"},
    };
    for (const Case& c : cases) {
        SegmentSelection s = Marks("#.#");
        const Status parsed = ParseSegmentList(s, c.text, c.segments);
        EXPECT_FALSE(parsed.ok) << c.text;
        EXPECT_NE(parsed.reason.find(c.reason), std::string::npos) << c.text << ": " << parsed.reason;
        EXPECT_EQ(MarksOf(s), "#.#") << c.text << ": a refused list leaves the selection as it was";

        // Without the track only the list's form can be judged: it is
        // refused for the same reason unless it names a missing segment.
        const bool formOnly = std::string(c.reason).find("exist") == std::string::npos &&
                              std::string(c.reason).find("the track has") == std::string::npos;
        const Status checked = CheckSegmentList(c.text);
        EXPECT_EQ(checked.ok, !formOnly) << c.text;
        if (formOnly) {
            EXPECT_EQ(checked.reason, parsed.reason) << c.text;
        }
    }
    EXPECT_TRUE(CheckSegmentList("3-5, 9,12\u201314").ok);
}

TEST(SegmentList, TextReadsBackAsTheSameSelection) {
    struct Case {
        const char* marks;
        const char* text;
    } cases[] = {
        {"....", ""},
        {"#...", "0"},
        {"...###...#", "3-5,9"},
        {"##.##", "0-1,3-4"},
        {"#####", "0-4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentListText(Marks(c.marks)), c.text);
        if (*c.text == '\0') continue;
        SegmentSelection back;
        ASSERT_TRUE(ParseSegmentList(back, c.text, static_cast<int>(std::string(c.marks).size())).ok);
        EXPECT_EQ(MarksOf(back), c.marks);
    }
}

TEST(TunnelSelection, AppliedFlagsReplaceTheTracksOwnAndReadBack) {
    TrackModel model;
    model.segmentCount = 5;
    model.segments.resize(5);
    model.segments[0].tunnel = true;
    model.segments[4].tunnel = true;
    model.segments[4].ownColours = true;

    ApplyTunnelSelection(model, Marks(".##"));  // shorter than the track
    EXPECT_EQ(MarksOf(TunnelFlagsOf(model)), ".##..");
    EXPECT_TRUE(model.segments[4].ownColours) << "only the tunnel flags change";
}

TEST(TunnelSelection, CountsSegmentsAndRunsWithoutWrapping) {
    struct Case {
        const char* marks;
        int segments, runs;
    } cases[] = {
        {"", 0, 0},        {".....", 0, 0}, {"#####", 5, 1}, {"...###...#", 4, 2},
        {"#...#", 2, 2},  // the last and the first segment are two runs, as the build caps them
        {"#.#.#", 3, 3},
    };
    for (const Case& c : cases) {
        const TunnelRuns counted = CountTunnelRuns(Marks(c.marks));
        EXPECT_EQ(counted.segments, c.segments) << c.marks;
        EXPECT_EQ(counted.runs, c.runs) << c.marks;
    }
}

// What a build will tunnel: the flags chosen for it, not the track's own;
// none on a track too short to trace.
TEST(TunnelSelection, CountsWhatABuildOfTheTrackWillTunnel) {
    TrackModel model;
    model.segmentCount = 5;
    model.segments.resize(5);
    model.segments[0].tunnel = true;
    const TunnelRuns own = CountTunnelledSegments(model);
    EXPECT_EQ(own.segments, 1);
    EXPECT_EQ(own.runs, 1);
    const TunnelRuns chosen = CountTunnelledSegments(model, Marks(".##.#"));
    EXPECT_EQ(chosen.segments, 3);
    EXPECT_EQ(chosen.runs, 2);

    model.segmentCount = 1;
    model.segments.resize(1);
    EXPECT_EQ(CountTunnelledSegments(model, Marks("#")).segments, 0);
    EXPECT_EQ(CountTunnelledSegments(model).runs, 0);
}

}  // namespace
}  // namespace ostravel
