#pragma once

// The sweep of a build shared out over threads. Every object the build
// makes is known before any is made: each generator call emits a fixed
// number of triangles, cut into objects every kMaxFacesPerObject, so the
// objects can be numbered (and named) in the file's order up front, made
// anywhere, and used in that order. Internal to the tunnel module.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "export3ds/Write3DS.h"
#include "exportscene/SceneStream.h"
#include "fileio/Status.h"
#include "mesh/MeshScene.h"
#include "trackio/TrackModel.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/SectionExtrusion.h"

namespace ostravel::tunnel_detail {

// One generator call of the build, with the objects it makes.
struct PlannedCall {
    SectionCall call;
    std::int64_t triangles = 0;
    std::int64_t firstObject = 0;  // the number of its first object in the build
    std::int64_t objects = 0;
    // The mesh stage's progress once the call is done (the outer and the
    // inner skin of every tunnelled segment), or -1.
    std::int64_t progressDone = -1;
};

// Consecutive objects made together: one full object, or several small
// ones (caps, short bands) up to about as many triangles.
struct WorkItem {
    std::int64_t firstObject = 0;
    std::int64_t objects = 0;
    std::int64_t triangles = 0;
    std::int64_t fileBytesAtLeast = 0;  // what its objects add to the .3ds at the least
    std::int64_t fileBytesAfter = 0;    // what the items after it add at the least
};

struct SweepPlan {
    std::vector<PlannedCall> calls;  // in the build's order
    std::vector<WorkItem> items;     // in the build's order
    std::int64_t objects = 0;
    std::int64_t largestItemTriangles = 0;
    std::int64_t progressTotal = 0;  // the outer and the inner pass over every segment
    int tunnelledSegments = 0;
    int tunnelledRuns = 0;
    // What all objects add to the .3ds at the least: an object's first
    // triangle always makes three vertices, and its faces are known.
    std::int64_t FileBytesAtLeast() const {
        return items.empty() ? 0 : items.front().fileBytesAtLeast + items.front().fileBytesAfter;
    }
};

// The build's calls in its order: the outer skin of every tunnelled segment,
// an entrance cap where each run of tunnelled segments begins and an exit
// cap at the first segment after it (the pass does not wrap around the
// circuit), then the inner skins. materials are the build's, for the names
// that go into the file.
SweepPlan PlanSweep(const TrackModel& model, const SweepInput& input, const std::vector<MeshMaterial>& materials,
                    std::int16_t outerMaterial, std::int16_t innerMaterial);

// What the objects of the work items are made into; any of them at once.
struct MakeFor {
    bool sceneObjects = false;  // kept as scene objects
    bool file3ds = false;       // encoded for the .3ds
    // The OBJ text, its faces numbered after the objects before it (an
    // item's text waits for the counts of the items before it).
    bool obj = false;
    bool gltfHeads = false;  // what the glTF JSON says of each object
    // The glTF buffer's bytes, with gltfEnds: where each object's views end
    // in the buffer, from the heads of a pass before; kept for a .glb, in
    // base64 for a .gltf.
    bool gltfBuffer = false;
    bool gltfKeepBuffer = false;
    bool gltfBase64 = false;
    const std::vector<std::uint64_t>* gltfEnds = nullptr;
    // Frames still being turned: an object is begun once those of its
    // segment and the next are there.
    const FramesInProgress* frames = nullptr;
};

// What one work item made.
struct MadeItem {
    std::vector<MeshObject> objects;  // as scene objects, when they are kept
    ByteBlock bytes;                  // encoded for the .3ds, when it is written
    ByteBlock objText;
    std::vector<GltfObjectHead> gltfHeads;
    ByteBlock gltfBuffer;
    Base64Piece gltfBase64;
    std::int64_t vertices = 0;
    std::int64_t faces = 0;
    Status status;  // why an object could not be encoded
};

// The counts of the items before an item, summed as the items say their own
// in any order on any thread: what an OBJ object's faces are numbered after.
class RunningTotals {
public:
    explicit RunningTotals(std::int64_t items);
    // Item's own counts, said once.
    void Say(std::int64_t item, const ObjCounts& own);
    // Waits until every item before item has said its counts, and gives
    // their sum; false when the totals were abandoned meanwhile.
    bool Before(std::int64_t item, ObjCounts& sum);
    // Ends every wait, now and later, with false (an item failed before it
    // could say its counts).
    void Abandon();

private:
    std::mutex mutex_;
    std::condition_variable known_;
    std::vector<ObjCounts> own_;
    std::vector<ObjCounts> before_;  // the sums before each item, up to the first not said
    std::vector<bool> said_;
    std::int64_t summed_ = 0;  // before_[0 .. summed_] are known
    bool abandoned_ = false;
};

// Makes every work item of the plan on `threads` threads and hands each to
// use() on the calling thread, in order, while later ones are being made;
// where the items go into files, also on one thread, so that the calling
// thread writes while the next item is made (with one thread making the
// .3ds alone, its objects are encoded on the calling thread, which has the
// time).
// At most a few items per thread are made ahead of the one in use, so what
// is held does not grow with the build. use returns false to stop early.
// Nothing else is called from the other threads, which read input,
// materials and plan only.
void SweepInOrder(const SweepPlan& plan, const SweepInput& input, const std::vector<MeshMaterial>& materials,
                  const MakeFor& what, int threads, const std::function<bool(const WorkItem&, MadeItem&)>& use);

// The pool under SweepInOrder: make(item, worker) for items 0 .. count - 1
// on `threads` threads (worker 0 .. threads - 1; with 0 on the calling
// thread alone, as worker 0), use(item) on the calling thread in item
// order. With firstThreads > 0 the pool begins with that many and starts
// one more each time the calling thread has waited a while with every
// worker busy. An item is begun only when fewer than `window` items are made or
// being made ahead of the one in use, so item i may reuse whatever item
// i - window used. use returns false to stop: items being made are
// finished, no new one is begun. An exception from make is thrown again on
// the calling thread.
void RunInOrder(std::int64_t count, int threads, std::int64_t window,
                const std::function<void(std::int64_t item, int worker)>& make,
                const std::function<bool(std::int64_t item)>& use, int firstThreads = 0);

// The threads a build sweeps on for a jobs setting: jobs itself (at most
// 256), or with 0 (or less) as many as the cores this process may use.
int SweepThreads(std::int32_t jobs);

}  // namespace ostravel::tunnel_detail
