/*
 * Checks how dialog values become a TunnelSettings record and how a TrackModel is changed in place
 * for a tunnel. The settings tests pass packed colours and control positions to MakeTunnelSettings
 * and compare the split Color24 fields through ColourIs. The track tests each start from
 * ModelWithSegments, call a modification and compare the packed colours, flags or scenery entries
 * left in the model. Comparisons are exact, floats included, so a different rounding or precision
 * shows up as a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "tunnel/TrackModifications.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {
namespace {

// Packs red into the lowest byte, then green, then blue: Rgb(12, 34, 56) is 12 + 8704 + 3670016 =
// 3678732. Each part must lie in 0 to 255, or it carries into the next one.
Colour Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

bool SameColour(Color24 a, Color24 b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

::testing::AssertionResult ColourIs(Color24 got, int r, int g, int b) {
    if (SameColour(got, {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)}))
        return ::testing::AssertionSuccess();
    // The channels are cast to int because a stream prints an 8-bit integer as a character.
    return ::testing::AssertionFailure() << "(" << int(got.red) << ", " << int(got.green) << ", " << int(got.blue)
                                         << ") instead of (" << r << ", " << g << ", " << b << ")";
}

// ---------------------------------------------------------------------------
// Settings from the dialog's values.

TEST(TunnelSettings, SplitColourTakesRedFromTheLowByte) {
    // No channel can be -1, so an output that is left unwritten fails the checks.
    std::int32_t r = -1, g = -1, b = -1;
    SplitColour(Rgb(12, 34, 56), r, g, b);
    EXPECT_EQ(r, 12);
    EXPECT_EQ(g, 34);
    EXPECT_EQ(b, 56);
}

// Dark is half of each channel, with ties going to the even number: 255 gives 127.5 and then 128,
// but 213 gives 106.5 and then 106. The bright values fit 1.2 times the channel, rounded and
// capped at 255: 192 gives 230.4 and then 230, while 213 gives 255.6 and stays at 255.
TEST(TunnelSettings, ColoursAreDerivedWithHalvesToEvenAndCapped) {
    struct Case {
        int r, g, b;
        int dark[3], bright[3];
    } cases[] = {
        {255, 213, 100, {128, 106, 50}, {255, 255, 120}},
        {192, 192, 192, {96, 96, 96}, {230, 230, 230}},
        {255, 1, 3, {128, 0, 2}, {255, 1, 4}},
        {0, 127, 5, {0, 64, 2}, {0, 152, 6}},
    };
    for (const Case& c : cases) {
        const TunnelSettings s = MakeTunnelSettings(Rgb(c.r, c.g, c.b), 2, 0, 50, true, true, true, false, "x.3ds");
        EXPECT_TRUE(ColourIs(s.baseColour, c.r, c.g, c.b));
        EXPECT_TRUE(ColourIs(s.darkColour, c.dark[0], c.dark[1], c.dark[2])) << "dark of " << c.r;
        EXPECT_TRUE(ColourIs(s.brightColour, c.bright[0], c.bright[1], c.bright[2])) << "bright of " << c.r;
    }
}

TEST(TunnelSettings, DetailDimAndFlagsFromTheControls) {
    const int steps[5] = {1, 2, 4, 6, 8};
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(MakeTunnelSettings(0, position, 0, 0, true, true, true, false, "").detailStep, steps[position]);

    // The factor is 1 - percent / 100. The entry for 90 is worked out in double and then narrowed,
    // because 1.0f - 0.9f in single precision gives about 0.10000002 and would fail the exact
    // comparison.
    const struct {
        int percent;
        float factor;
    } dims[] = {{0, 1.0f}, {50, 0.5f}, {100, 0.0f}, {30, 0.7f}, {90, static_cast<float>(1.0 - 0.9)}};
    for (const auto& d : dims)
        EXPECT_EQ(MakeTunnelSettings(0, 2, 0, d.percent, true, true, true, false, "").dimFactor, d.factor)
            << d.percent << " %";

    // The four flags alternate, so swapping two neighbouring arguments would fail here. In order
    // they set dimColours, removeTunnelFlags, placeInTrack and doubleSided.
    const TunnelSettings s = MakeTunnelSettings(0, 2, 100, 50, false, true, false, true, "out/cave.3ds");
    EXPECT_EQ(s.transparency, 100);
    EXPECT_FALSE(s.dimColours);
    EXPECT_TRUE(s.removeTunnelFlags);
    EXPECT_FALSE(s.placeInTrack);
    EXPECT_TRUE(s.doubleSided);
    EXPECT_EQ(s.outputPath, "out/cave.3ds");
    EXPECT_TRUE(s.trackOutputPath.empty());
}

// The defaults exist twice, as constants for the dialog and as member initialisers of the record.
// Changing one without the other fails here.
TEST(TunnelSettings, DialogDefaultsMatchTheRecordDefaults) {
    const TunnelSettings fromDialog = MakeTunnelSettings(kDefaultTunnelColour, kDefaultDetailPosition, 0,
                                                         kDefaultDimPercent, true, true, true, false, "");
    const TunnelSettings record;
    EXPECT_TRUE(SameColour(fromDialog.baseColour, record.baseColour));
    EXPECT_TRUE(SameColour(fromDialog.darkColour, record.darkColour));
    EXPECT_TRUE(SameColour(fromDialog.brightColour, record.brightColour));
    EXPECT_EQ(fromDialog.detailStep, record.detailStep);
    EXPECT_EQ(fromDialog.dimFactor, record.dimFactor);
}

// ---------------------------------------------------------------------------
// Track modifications.

TrackModel ModelWithSegments(int n) {
    // Keeps segmentCount equal to the size of the vector. Only the first three track colours
    // matter to dimming; the others are distinct fillers, so that a wrong index is noticed.
    TrackModel model;
    model.segmentCount = n;
    model.segments.resize(static_cast<std::size_t>(n));
    model.trackColours = {Rgb(200, 100, 51), Rgb(1, 2, 3), Rgb(255, 255, 255), 7, 8, 9, 10, 11};
    return model;
}

TEST(TrackModifications, DimmingUsesTheTrackColoursOfSegmentsWithoutOwnColours) {
    TrackModel model = ModelWithSegments(3);
    model.segments[1].tunnel = true;  // ownColours false: takes trackColours 0-2
    model.segments[2].tunnel = true;
    model.segments[2].ownColours = true;
    model.segments[2].colour1 = Rgb(10, 20, 30);
    model.segments[2].colour2 = Rgb(3, 5, 7);
    model.segments[2].colour3 = Rgb(255, 0, 1);
    model.segments[0].colour1 = Rgb(90, 90, 90);  // not tunnelled: kept
    // Copied before the call to show that dimming writes to the segments and leaves the track's
    // shared colours alone.
    const auto colours = model.trackColours;

    DimTunnelledSegments(model, 0.5f);

    // The dimmed track colours are stored in the segment itself, so its ownColours must be
    // switched on. Halves go to even here too: 51 gives 25.5 and then 26, and 1 gives 0.5 and then
    // 0.
    EXPECT_TRUE(model.segments[1].ownColours);
    EXPECT_EQ(model.segments[1].colour1, Rgb(100, 50, 26));
    EXPECT_EQ(model.segments[1].colour2, Rgb(0, 1, 2));
    EXPECT_EQ(model.segments[1].colour3, Rgb(128, 128, 128));
    EXPECT_EQ(model.segments[2].colour1, Rgb(5, 10, 15));
    EXPECT_EQ(model.segments[2].colour2, Rgb(2, 2, 4));
    EXPECT_EQ(model.segments[2].colour3, Rgb(128, 0, 0));
    EXPECT_FALSE(model.segments[0].ownColours);
    EXPECT_EQ(model.segments[0].colour1, Rgb(90, 90, 90));
    EXPECT_EQ(model.trackColours, colours);
}

TEST(TrackModifications, DimFactorOneKeepsColoursAndZeroMakesThemBlack) {
    for (float factor : {1.0f, 0.0f}) {
        TrackModel model = ModelWithSegments(2);
        model.segments[0].tunnel = true;
        DimTunnelledSegments(model, factor);
        // Even at factor 1 the segment receives its own copy of the track colours, so the flag is
        // set although no colour changes.
        EXPECT_TRUE(model.segments[0].ownColours);
        const TrackSegment& s = model.segments[0];
        if (factor == 1.0f) {
            EXPECT_EQ(s.colour1, model.trackColours[0]);
            EXPECT_EQ(s.colour2, model.trackColours[1]);
            EXPECT_EQ(s.colour3, model.trackColours[2]);
        } else {
            EXPECT_EQ(s.colour1, 0);
            EXPECT_EQ(s.colour2, 0);
            EXPECT_EQ(s.colour3, 0);
        }
        EXPECT_FALSE(model.segments[1].ownColours);
    }
}

TEST(TrackModifications, ClearTunnelFlagsClearsEverySegment) {
    TrackModel model = ModelWithSegments(4);
    // The first and last segments are flagged, so a loop that misses either end fails.
    model.segments[0].tunnel = model.segments[3].tunnel = true;
    ClearTunnelFlags(model);
    for (const TrackSegment& s : model.segments) EXPECT_FALSE(s.tunnel);
}

TEST(TrackModifications, PlacedObjectTakesTheFileNameAfterTheLastSeparator) {
    const struct {
        const char* path;
        const char* fileName;
    } cases[] = {
        {"/home/user/objects/cave.3ds", "cave.3ds"},
        {"C:\\Games\\objects\\cave.3ds", "cave.3ds"},
        {"objects\\deep/cave.3ds", "cave.3ds"},
        {"cave.3ds", "cave.3ds"},
        {"objects/h\xC3\xB6hle.3ds", "h\xF6hle.3ds"},  // stored as Windows-1252
    };
    // Either kind of slash separates, and the last one of either kind counts:
    // "objects\deep/cave.3ds" gives "cave.3ds". The two UTF-8 bytes C3 B6 come out as the single
    // byte F6.
    for (const auto& c : cases) {
        TrackModel model = ModelWithSegments(2);
        AddTunnelSceneryObject(model, c.path);
        ASSERT_EQ(model.sceneryObjectCount, 1);
        ASSERT_EQ(model.sceneryObjects.size(), 1u);
        const SceneryObject& o = model.sceneryObjects[0];
        EXPECT_EQ(o.fileName, c.fileName) << c.path;
        EXPECT_EQ(o.name, "dummy");
        // Ones on the diagonal and zeros elsewhere place the object unrotated, unscaled and at the
        // origin.
        EXPECT_EQ(o.m11, 1.0f);
        EXPECT_EQ(o.m22, 1.0f);
        EXPECT_EQ(o.m33, 1.0f);
        for (float v : {o.m12, o.m13, o.m21, o.m23, o.m31, o.m32, o.m14, o.m24, o.m34, o.m41, o.m42, o.m43})
            EXPECT_EQ(v, 0.0f);
    }
}

// A second build of the same file must not place its tunnel twice; an
// entry of the user's for that file (moved, renamed) is kept as it is.
TEST(TrackModifications, PlacingAFileTheTrackListsKeepsItsEntry) {
    const struct {
        const char* listed;  // the entry already there
        const char* placed;  // the path being placed
        int objects;         // afterwards
    } cases[] = {
        {"cave.3ds", "a/cave.3ds", 1},
        {"cave.3ds", "b\\cave.3ds", 1},
        {"Cave.3DS", "a/cave.3ds", 2},  // the name as listed, byte for byte
        {"cave.3ds", "a/cave2.3ds", 2},
        {"cave.3ds.bak", "a/cave.3ds", 2},
        {"h\xF6hle.3ds", "h\xC3\xB6hle.3ds", 1},
    };
    // The listed name is compared with the converted file name, without its folders and as a
    // whole: "cave.3ds.bak" does not count as "cave.3ds", and the F6 entry matches the path spelt
    // with C3 B6. The name and m41 differ from what a new entry gets, so overwriting the user's
    // entry would be seen.
    for (const auto& c : cases) {
        TrackModel model = ModelWithSegments(2);
        SceneryObject mine;
        mine.fileName = c.listed;
        mine.name = "placed by hand";
        mine.m41 = 12.5f;
        model.sceneryObjects.push_back(mine);
        model.sceneryObjectCount = 1;
        AddTunnelSceneryObject(model, c.placed);
        EXPECT_EQ(model.sceneryObjectCount, c.objects) << c.listed << " / " << c.placed;
        EXPECT_EQ(model.sceneryObjects.size(), static_cast<std::size_t>(c.objects));
        EXPECT_EQ(model.sceneryObjects[0].name, "placed by hand");
        EXPECT_EQ(model.sceneryObjects[0].m41, 12.5f);
    }
    // Here the entry found by the second call is the one the first call added.
    TrackModel model = ModelWithSegments(2);
    AddTunnelSceneryObject(model, "a/cave.3ds");
    AddTunnelSceneryObject(model, "a/cave.3ds");
    EXPECT_EQ(model.sceneryObjectCount, 1);
    EXPECT_EQ(model.sceneryObjects.size(), 1u);
}

}  // namespace
}  // namespace ostravel
