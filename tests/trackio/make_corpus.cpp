// Writes small valid track files, produced by the writer, as the seed corpus
// of the track fuzzers.

#include <cstdio>
#include <string>

#include "TrackFixtures.h"
#include "fileio/AtomicFile.h"
#include "trackio/TrackFile.h"

// Stops at the first file that cannot be written and returns 1, leaving the earlier ones in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trackio_make_corpus <folder>\n");
        return 1;
    }
    using namespace ostravel;
    const std::string folder = argv[1];
    TrackModel cleared;
    TrackModel rich = testing::RichTrack();
    TrackModel flat = testing::UnknownChunkTrack();
    const struct {
        // These names must match the list in test_track_corpus.cpp, which opens the seeds by name.
        // The model pointer is not const because encoding stores chunk sizes and child counts in
        // the model.
        const char* name;
        TrackModel* model;
    } files[] = {{"cleared.kvtrack", &cleared}, {"rich.kvtrack", &rich}, {"unknown-no-terrain.kvtrack", &flat}};
    for (const auto& f : files) {
        const Status r = WriteFileAtomically(folder + "/" + f.name, EncodeTrackFile(*f.model));
        if (!r) {
            std::fprintf(stderr, "%s\n", r.reason.c_str());
            return 1;
        }
    }
    return 0;
}
