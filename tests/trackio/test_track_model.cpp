// SameTrackModel looks at every field, nested records and lists included.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "TrackFixtures.h"
#include "trackio/TrackModel.h"

namespace ostravel {
namespace {

TEST(SameTrackModel, AChangeOfAnyOneFieldMakesTracksDiffer) {
    // A change must give a value the base model does not already hold, or the case fails. Some
    // break a count or a list alone, such as the added node, so both have to be compared. Setting
    // grid value 0 to -0.0f needs a bit comparison, because `==` treats the two zeros as equal.
    const struct {
        const char* name;
        std::function<void(TrackModel&)> change;
    } cases[] = {
        {"chunk size", [](TrackModel& m) { m.scob.size = 1; }},
        {"child count", [](TrackModel& m) { m.supp.childCount = 5; }},
        {"version byte", [](TrackModel& m) { m.versionBytes[3] = 1; }},
        {"track colour 7", [](TrackModel& m) { m.trackColours[7] = 0; }},
        {"entry name byte", [](TrackModel& m) { m.trckEntries[0].name.back() = 'x'; }},
        {"entry colour4", [](TrackModel& m) { m.trckEntries[1].colour4 = 5; }},
        {"info text", [](TrackModel& m) { m.infoText += ' '; }},
        {"node position y", [](TrackModel& m) { m.nodes[5].position.y += 1; }},
        {"node control out z", [](TrackModel& m) { m.nodes[0].controlOut.z = 7; }},
        {"roll flag", [](TrackModel& m) { m.nodes[1].rollFlag = !m.nodes[1].rollFlag; }},
        {"one node more", [](TrackModel& m) { m.nodes.push_back(m.nodes[0]); }},
        {"segment tunnel", [](TrackModel& m) { m.segments[0].tunnel = true; }},
        {"type-1 byte", [](TrackModel& m) { m.segments[1].t1Byte3 = 0; }},
        {"type-4 last flag", [](TrackModel& m) { m.segments[4].t4Flag5 = false; }},
        {"fund float5", [](TrackModel& m) { m.fundEntries[1].float5 = 0; }},
        {"rasc point value", [](TrackModel& m) { m.rascEntries[0].points[2].floatValue = 0; }},
        {"rasc point count", [](TrackModel& m) { m.rascEntries[1].pointCount = -1; }},
        {"fren float3", [](TrackModel& m) { m.frenEntries[0].float3 = 0; }},
        {"tube int8", [](TrackModel& m) { m.tubeEntries[0].int8 = 0; }},
        {"catw extra byte", [](TrackModel& m) { m.catwEntries[0].extraBytes[9] = 0; }},
        {"scen int1", [](TrackModel& m) { m.scenEntries[0].int1 = 0; }},
        {"object matrix m43", [](TrackModel& m) { m.sceneryObjects[1].m43 = 0; }},
        {"object file name", [](TrackModel& m) { m.sceneryObjects[0].fileName = "Tunnel.3DS"; }},
        {"terrain present", [](TrackModel& m) { m.terrainPresent = false; }},
        {"terrain text 3", [](TrackModel& m) { m.terrainText3 = "t"; }},
        {"grid value 0 and -0", [](TrackModel& m) { m.terrainGrid[0] = -0.0f; }},
        {"envc text 2", [](TrackModel& m) { m.envcText2 = "e"; }},
        {"unknown chunk parent", [](TrackModel& m) { m.unknownChunks[0].parent = ChunkKind::SUPP; }},
        {"unknown chunk byte", [](TrackModel& m) { m.unknownChunks[0].bytes.back() = 0; }},
    };
    TrackModel base = testing::RichTrack();
    // The last two cases index `unknownChunks[0]`, so the base model takes its unknown chunks from
    // the other fixture.
    base.unknownChunks = testing::UnknownChunkTrack().unknownChunks;
    // Without this check, a comparison that returned false for everything would pass the whole
    // table.
    ASSERT_TRUE(SameTrackModel(base, base));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackModel changed = base;
        c.change(changed);
        EXPECT_FALSE(SameTrackModel(base, changed));
        // The reverse order matters for lists of different length: a loop over the first model's
        // nodes alone would miss an extra node in the second.
        EXPECT_FALSE(SameTrackModel(changed, base));
    }
}

TEST(SameTrackModel, FloatsAreComparedByTheirBits) {
    TrackModel a = testing::RichTrack();
    // NaN is unequal to itself under `==`, so a plain float comparison would call a model
    // different from its own copy.
    a.nodes[2].roll = std::numeric_limits<float>::quiet_NaN();
    TrackModel b = a;
    EXPECT_TRUE(SameTrackModel(a, b));
    // Negation flips the sign bit and both values stay NaN. A comparison that treated all NaNs as
    // equal would miss this.
    b.nodes[2].roll = -std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(SameTrackModel(a, b));
}

}  // namespace
}  // namespace ostravel
