/*
 * Reads a track and traces it in two stages: TraceSamples fills the segment paths, then
 * TraceFrames turns their frames. The shorter OpenTrackForBuild does both before it returns, while
 * the longer one hands back the pending frames, which FramesInProgress can turn on a thread of its
 * own. WaitFor then blocks until a given segment is done.
 */
#include "tunnel/OpenTrack.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "trace/TraceTrack.h"
#include "trackio/TrackFile.h"

namespace ostravel {

Status OpenTrackForBuild(TrackForBuild& state, const std::string& path) {
    PendingFrames frames;
    const Status read = OpenTrackForBuild(state, path, frames);
    if (read && state.trackTraced) TraceFrames(state.segmentPaths, frames);
    return read;
}

Status OpenTrackForBuild(TrackForBuild& state, const std::string& path, PendingFrames& frames, int threads) {
    frames.segments.clear();
    if (Status read = ReadTrackFile(state.trackModel, path); !read) {
        // The model may have been cleared: the old paths are no longer its own.
        state.trackLoaded = false;
        state.trackTraced = false;
        state.segmentPaths.clear();
        state.traceFailure.clear();
        return read;
    }
    state.currentTrackPath = path;
    // A failed trace is not a failed read: the track still counts as loaded, with trackTraced
    // false and the reason kept.
    const Status traced = TraceSamples(state.segmentPaths, state.trackModel, frames, threads);
    state.trackTraced = traced.ok;
    state.traceFailure = traced.reason;
    state.trackLoaded = true;
    return Status::Ok();
}

FramesInProgress::~FramesInProgress() { Finish(); }

// paths is used by reference on the thread, so it must stay in place and keep its size until
// Finish.
void FramesInProgress::Begin(std::vector<SegmentPath>& paths, PendingFrames frames) {
    Finish();
    frames_ = std::move(frames);
    count_ = static_cast<std::int32_t>(std::min(paths.size(), frames_.segments.size()));
    turned_ = 0;
    failed_ = false;
    const auto turn = [this, &paths] {
        try {
            TraceFrames(paths, frames_, [this](std::int32_t segment) { Turned(segment); });
        } catch (...) {
            // Set before the last segment is announced, so that the waiters this releases see the
            // failure.
            failed_ = true;
            Turned(count_ - 1);
        }
    };
    try {
        thread_ = std::thread(turn);
    } catch (const std::system_error&) {
        turn();
    }
}

void FramesInProgress::Turned(std::int32_t segment) {
    // This stores turned_ before reading waiting_, and a waiter raises waiting_ before testing
    // turned_, so at least one sees the other and no wake-up is lost.
    turned_.store(segment + 1);
    if (waiting_.load() > 0) {
        const std::lock_guard lock(mutex_);
        cv_.notify_all();
    }
}

bool FramesInProgress::WaitFor(std::int32_t segment) const {
    const std::int32_t needed = std::min(segment + 1, count_);
    if (turned_.load(std::memory_order_acquire) < needed) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        cv_.wait(lock, [&] { return turned_.load() >= needed; });
        --waiting_;
    }
    return !failed_.load();
}

bool FramesInProgress::Finish() {
    if (thread_.joinable()) thread_.join();
    return !failed_.load();
}

}  // namespace ostravel
