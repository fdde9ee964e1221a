#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fileio/Status.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// A track as a build takes it: the model read from its file, that model's
// trace, and where it was read from.
struct TrackForBuild {
    TrackModel trackModel;
    std::vector<SegmentPath> segmentPaths;
    std::string currentTrackPath;
    bool trackLoaded = false;
    // Whether segmentPaths belong to trackModel, and if not, why.
    bool trackTraced = false;
    std::string traceFailure;
};

// The track command's first half: reads the track file at path and traces it.
// A failed read fails with the reader's reason, leaves currentTrackPath as it
// was and sets trackLoaded false (the model may have been cleared, so the old
// paths are dropped as well). A successful read makes path the
// currentTrackPath, traces the track (trackTraced and traceFailure tell how
// that went; segmentPaths is empty when it failed), sets trackLoaded and
// succeeds, also for a track that cannot be traced: the build then says why
// there is nothing to build.
Status OpenTrackForBuild(TrackForBuild& track, const std::string& path);

// The same, but for the frames: the paths get their samples (counts, t and
// distances, all a build's checks and plan need) and the frames to turn are
// left in frames, for a FramesInProgress to turn while the build begins.
// trackTraced and traceFailure are those of the whole trace. The curves are
// walked on up to `threads` threads.
Status OpenTrackForBuild(TrackForBuild& track, const std::string& path, PendingFrames& frames, int threads = 1);

// The frames of a track's paths, turned on a thread of their own while the
// build checks its files and sweeps the first segments (the turning is one
// chain from the first segment to the last, so it cannot be shared out,
// but the sweep of a segment needs only the frames up to it and the next).
// Until Finish has returned, the paths are not resized and only the
// segments WaitFor allowed are read. The destructor finishes.
class FramesInProgress {
public:
    FramesInProgress() = default;
    FramesInProgress(const FramesInProgress&) = delete;
    FramesInProgress& operator=(const FramesInProgress&) = delete;
    ~FramesInProgress();

    // Begins turning the frames of paths; where no thread can be started,
    // turns them all before it returns.
    void Begin(std::vector<SegmentPath>& paths, PendingFrames frames);
    // Waits until the frames of segments 0 .. segment are turned. False when
    // they never will be (the turning failed); true at once without Begin.
    bool WaitFor(std::int32_t segment) const;
    // Waits for every frame; false as WaitFor.
    bool Finish();

private:
    void Turned(std::int32_t segment);

    PendingFrames frames_;
    std::thread thread_;
    std::atomic<std::int32_t> turned_{0};  // segments whose frames are complete
    mutable std::atomic<int> waiting_{0};
    std::atomic<bool> failed_{false};
    std::int32_t count_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
};

}  // namespace ostravel
