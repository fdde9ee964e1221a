// The fuzzers' seed files replayed: each reads, writes back byte for byte,
// and the writer still produces them exactly from their models.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrackFixtures.h"
#include "fileio/WholeFile.h"
#include "trackio/TrackFile.h"

namespace ostravel {
namespace {

TEST(TrackFileCorpus, SeedFilesRoundTripAndMatchTheWriter) {
    TrackModel cleared;
    cleared.versionBytes = {1, 3, 0, 0};  // as the writer stores it
    const struct {
        const char* name;
        TrackModel model;
    } seeds[] = {{"cleared.kvtrack", cleared},
                 {"rich.kvtrack", testing::RichTrack()},
                 {"unknown-no-terrain.kvtrack", testing::UnknownChunkTrack()}};
    for (const auto& s : seeds) {
        SCOPED_TRACE(s.name);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(bytes, std::string(OSTRAVEL_SOURCE_DIR) + "/fuzz/corpus/track/" + s.name).ok);
        TrackModel model = s.model;
        EXPECT_EQ(EncodeTrackFile(model), bytes);
        TrackModel read;
        const Status decoded = DecodeTrackFile(read, bytes);
        ASSERT_TRUE(decoded.ok) << decoded.reason;
        EXPECT_TRUE(SameTrackModel(read, model));
        EXPECT_EQ(EncodeTrackFile(read), bytes);
    }
}

}  // namespace
}  // namespace ostravel
