#include "tunnel/detail/SweepPipeline.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "fileio/Ansi.h"
#include "mesh/MeshBuilder.h"

namespace ostravel::tunnel_detail {

namespace {

// A work item closes once it holds as many triangles as a full object, or
// this many objects.
constexpr std::int64_t kItemTriangles = kMaxFacesPerObject;
constexpr std::int64_t kItemObjects = 256;
constexpr int kMaxThreads = 256;
// The workers a pool that writes the .3ds alone begins with (more are
// started as they are needed).
constexpr int kFirstWorkers = 4;
// How long a worker that found the window full sleeps before it looks
// again: short beside the time the items made ahead take to be used.
constexpr auto kLookForRoomAgain = std::chrono::microseconds(200);

// What the objects of the other formats hold, roughly, per triangle: an
// item's bytes as they wait to be written, and a thread's lists as it
// sweeps and encodes one object (kept from object to object); and the
// memory both may take.
constexpr std::int64_t kEncoderBytesPerTriangle = 150;
constexpr std::int64_t kEncodingBudget = std::int64_t{24} << 20;

// What one thread holds beyond its items: its lists for the largest object,
// and the glTF bytes of an item it turns into base64.
std::int64_t MakerBytes(const MakeFor& what, const SweepPlan& plan) {
    return std::min<std::int64_t>(plan.largestItemTriangles, kMaxFacesPerObject) * kEncoderBytesPerTriangle +
           (what.gltfBuffer && !what.gltfKeepBuffer ? plan.largestItemTriangles * 80 : 0);
}

std::int64_t HeldBytesPerTriangle(const MakeFor& what) {
    return (what.file3ds ? 24 : 0) + (what.obj ? 110 : 0) + (what.gltfBuffer && what.gltfKeepBuffer ? 80 : 0) +
           (what.gltfBase64 ? 110 : 0);
}

// The length of the object name of number n ("SEGT" and at least four
// digits).
std::size_t ObjectNameBytes(std::int64_t n) {
    std::size_t digits = 1;
    for (std::int64_t rest = n; rest >= 10; rest /= 10) ++digits;
    return std::char_traits<char>::length(kSectionBaseName) + std::max<std::size_t>(digits, 4);
}

// An object taken as the open object held it, for the .3ds encoding to be
// done on the thread that writes it (with one thread sweeping, the writing
// thread has the time, the sweeping one has not). Kept from item to item,
// so that the lists keep their room.
struct HeldObject {
    std::string name;
    OpenMesh mesh;
};
struct HeldObjects {
    std::vector<HeldObject> objects;
    std::size_t count = 0;  // those of the item in hand
};

// Makes the objects of work items in a scene of its own. Kept objects are
// flushed into that scene's list; objects for the files are taken straight
// from the open object as each flush finishes it, and encoded for each.
class Maker final : public MeshObjectSink {
public:
    void Make(const SweepPlan& plan, const SweepInput& input, const std::vector<MeshMaterial>& materials,
              const MakeFor& what, RunningTotals* totals, std::int64_t itemNumber, const WorkItem& item,
              MadeItem& out, HeldObjects* held = nullptr) {
        held_ = held;
        if (held_) held_->count = 0;
        out.objects.clear();
        out.bytes.Clear();
        out.objText.Clear();
        out.gltfHeads.clear();
        out.gltfBuffer.Clear();
        ownBuffer_.Clear();
        out.vertices = out.faces = 0;
        out.status = Status::Ok();
        out_ = &out;
        what_ = &what;
        materials_ = &materials;
        taken_ = 0;
        objSide_.Clear();
        objSideEnds_.clear();
        gltfStart_ = 0;
        if (what.gltfBuffer && item.firstObject > 0)
            gltfStart_ = (*what.gltfEnds)[static_cast<std::size_t>(item.firstObject - 1)];
        firstObject_ = item.firstObject;
        scratch_.objectSink = what.sceneObjects ? nullptr : this;
        scratch_.objects.clear();
        // An item that fails before its OBJ counts are said must not leave
        // the items after it waiting for them.
        struct SayOnExit {
            RunningTotals* totals;
            bool said = false;
            ~SayOnExit() {
                if (totals && !said) totals->Abandon();
            }
        } sayOnExit{what.obj ? totals : nullptr};

        // The call of the item's first object: the first whose objects end
        // after it (calls without objects end where they begin).
        auto call = std::upper_bound(plan.calls.begin(), plan.calls.end(), item.firstObject,
                                     [](std::int64_t object, const PlannedCall& c) {
                                         return object < c.firstObject + c.objects;
                                     });
        for (std::int64_t object = item.firstObject; object < item.firstObject + item.objects; ++object) {
            while (object >= call->firstObject + call->objects) ++call;
            if (what.frames &&
                !what.frames->WaitFor(std::min(call->call.segmentIndex + 1, input.segmentCount - 1))) {
                out.status = Status::Failure("internal error, the track's frames could not be traced");
                return;
            }
            const std::int64_t first = (object - call->firstObject) * kMaxFacesPerObject;
            scratch_.objectNameCounter = static_cast<std::int32_t>(object);
            BeginSectionObject(scratch_, input, call->call.materialIndex);
            EmitSectionTriangles(scratch_, input, call->call, first,
                                 std::min<std::int64_t>(kMaxFacesPerObject, call->triangles - first));
            FlushMeshObject(scratch_);  // nothing left to do when the face limit flushed it
        }
        if (what.sceneObjects) {
            out.objects.swap(scratch_.objects);
            for (const MeshObject& o : out.objects) {
                out.vertices += static_cast<std::int64_t>(o.vertices.size());
                out.faces += static_cast<std::int64_t>(o.faces.size());
            }
        }
        if (what.obj) {
            ObjCounts own;
            for (std::size_t k = 0; k < taken_; ++k) own += objFaces_[k].own;
            totals->Say(itemNumber, own);
            sayOnExit.said = true;
            ObjCounts before;
            if (!totals->Before(itemNumber, before)) {
                if (out.status) out.status = Status::Failure("an earlier object could not be made");
                return;
            }
            // The first object's lines are in place already; each later
            // one's follow the faces of the one before.
            for (std::size_t k = 0; k < taken_; ++k) {
                if (k > 0) {
                    const std::size_t from = objSideEnds_[k - 1], to = objSideEnds_[k];
                    std::memcpy(out.objText.Extend(to - from), objSide_.Bytes().data() + from, to - from);
                }
                AppendObjFaceLines(out.objText, objFaces_[k], before);
                before += objFaces_[k].own;
            }
        }
        if (what.gltfBase64) EncodeBase64Piece(Buffer().Bytes(), gltfStart_, out.gltfBase64);
    }

    void TakeObject(const std::string& name, const OpenMesh& open) override {
        const std::size_t k = taken_++;
        out_->vertices += static_cast<std::int64_t>(open.vertices.size());
        out_->faces += static_cast<std::int64_t>(open.faces.size());
        if (held_) {
            Hold(k, name, open);
        } else if (what_->file3ds && out_->status) {
            out_->status = AppendOpenObject3DS(out_->bytes, name, open, *materials_);
        }
        if (!what_->obj && !what_->gltfHeads && !what_->gltfBuffer) return;
        if (objFaces_.size() <= k) objFaces_.resize(k + 1);
        if (Status taken = encoder_.Take(name, open); !taken) {
            if (out_->status) out_->status = taken;
            objFaces_[k].corners.clear();
            objFaces_[k].own = {};
            if (what_->obj) objSideEnds_.push_back(objSide_.Size());
            return;
        }
        if (what_->obj) {
            encoder_.AppendObjLines(k == 0 ? out_->objText : objSide_, *materials_, objFaces_[k]);
            if (k > 0) objSideEnds_.push_back(objSide_.Size());
            else objSideEnds_.push_back(0);
        }
        if (what_->gltfHeads) out_->gltfHeads.push_back({name, open.materialIndex, encoder_.GltfShape()});
        if (what_->gltfBuffer) {
            ByteBlock& buffer = Buffer();
            encoder_.AppendGltfViews(buffer, gltfStart_ + buffer.Size());
            // The second pass must make the objects the first one measured.
            const std::uint64_t end = gltfStart_ + buffer.Size();
            if (end != (*what_->gltfEnds)[static_cast<std::size_t>(firstObject_) + k] && out_->status)
                out_->status = Status::Failure("internal error, an object differs from the one measured before");
        }
    }

private:
    // Keeps object k of the item as the open object holds it.
    void Hold(std::size_t k, const std::string& name, const OpenMesh& open) {
        if (held_->objects.size() <= k) held_->objects.resize(k + 1);
        held_->count = k + 1;
        HeldObject& h = held_->objects[k];
        h.name = name;
        h.mesh.materialIndex = open.materialIndex;
        h.mesh.useMapping = open.useMapping;
        h.mesh.vertices.assign(open.vertices.begin(), open.vertices.end());
        h.mesh.mapCoords.assign(open.mapCoords.begin(), open.mapCoords.end());
        h.mesh.faces.assign(open.faces.begin(), open.faces.end());
    }

    // The item's glTF buffer bytes: kept with it for a .glb, or only until
    // they are in base64.
    ByteBlock& Buffer() { return what_->gltfKeepBuffer ? out_->gltfBuffer : ownBuffer_; }

    MeshScene scratch_;
    ByteBlock ownBuffer_;
    MadeItem* out_ = nullptr;
    const MakeFor* what_ = nullptr;
    const std::vector<MeshMaterial>* materials_ = nullptr;
    SceneObjectEncoder encoder_;
    HeldObjects* held_ = nullptr;  // where the objects are held for the .3ds, if they are
    std::size_t taken_ = 0;        // objects taken in the item so far
    std::int64_t firstObject_ = 0;
    std::uint64_t gltfStart_ = 0;  // where the item's bytes begin in the glTF buffer
    // The OBJ lines of the item's objects after its first, until the faces
    // before them are numbered, and where each object's end.
    ByteBlock objSide_;
    std::vector<std::size_t> objSideEnds_;
    std::vector<ObjFaces> objFaces_;
};

// The cores this process may run on (its affinity, where the system has one
// to ask).
int CoresAvailable() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

SweepPlan PlanSweep(const TrackModel& model, const SweepInput& input, const std::vector<MeshMaterial>& materials,
                    std::int16_t outerMaterial, std::int16_t innerMaterial) {
    SweepPlan plan;
    const std::int32_t segmentCount = input.segmentCount;
    const auto tunnelled = [&](std::int32_t i) { return model.segments[static_cast<std::size_t>(i)].tunnel; };
    const auto add = [&](SectionPart part, std::int32_t segment, std::int16_t material, std::int64_t progressDone) {
        PlannedCall c;
        c.call = {part, segment, material};
        c.triangles = SectionTriangleCount(input, c.call);
        c.firstObject = plan.objects;
        c.objects = (c.triangles + kMaxFacesPerObject - 1) / kMaxFacesPerObject;
        c.progressDone = progressDone;
        plan.objects += c.objects;
        plan.calls.push_back(c);
    };
    plan.progressTotal = 2 * static_cast<std::int64_t>(segmentCount);

    for (std::int32_t i = 0; i < segmentCount; ++i) {
        if (!tunnelled(i)) continue;
        add(SectionPart::OuterSkin, i, outerMaterial, i + 1);
        ++plan.tunnelledSegments;
    }
    bool inTunnel = false;
    for (std::int32_t i = 0; i < segmentCount; ++i) {
        if (tunnelled(i)) {
            if (!inTunnel) {
                add(SectionPart::EntranceCap, i, outerMaterial, -1);
                ++plan.tunnelledRuns;
            }
            inTunnel = true;
        } else {
            if (inTunnel) add(SectionPart::ExitCap, i, outerMaterial, -1);
            inTunnel = false;
        }
    }
    for (std::int32_t i = 0; i < segmentCount; ++i) {
        if (tunnelled(i)) add(SectionPart::InnerSkin, i, innerMaterial, segmentCount + i + 1);
    }

    // The work items, and what each adds to the file at the least.
    const auto materialNameBytes = [&](std::int16_t m) {
        return m >= 0 && static_cast<std::size_t>(m) < materials.size()
                   ? Utf8ToWindows1252(materials[static_cast<std::size_t>(m)].name).size()
                   : std::size_t{0};
    };
    WorkItem item;
    std::int64_t itemTriangles = 0;
    for (const PlannedCall& c : plan.calls) {
        const std::size_t materialBytes = materialNameBytes(c.call.materialIndex);
        for (std::int64_t k = 0; k < c.objects; ++k) {
            const std::int64_t faces = std::min<std::int64_t>(kMaxFacesPerObject, c.triangles - k * kMaxFacesPerObject);
            if (item.objects == 0) item.firstObject = c.firstObject + k;
            ++item.objects;
            itemTriangles += faces;
            item.triangles += faces;
            item.fileBytesAtLeast +=
                ObjectLength3DS(ObjectNameBytes(c.firstObject + k), materialBytes, 3, faces, SweepMaps(input));
            if (itemTriangles >= kItemTriangles || item.objects >= kItemObjects) {
                plan.items.push_back(item);
                item = {};
                itemTriangles = 0;
            }
        }
    }
    if (item.objects > 0) plan.items.push_back(item);
    for (const WorkItem& i : plan.items) plan.largestItemTriangles = std::max(plan.largestItemTriangles, i.triangles);
    std::int64_t after = 0;
    for (auto it = plan.items.rbegin(); it != plan.items.rend(); ++it) {
        it->fileBytesAfter = after;
        after += it->fileBytesAtLeast;
    }
    return plan;
}

void SweepInOrder(const SweepPlan& plan, const SweepInput& input, const std::vector<MeshMaterial>& materials,
                  const MakeFor& what, int threads, const std::function<bool(const WorkItem&, MadeItem&)>& use) {
    const auto count = static_cast<std::int64_t>(plan.items.size());
    int workers = static_cast<int>(std::clamp<std::int64_t>(threads, 1, std::max<std::int64_t>(count, 1)));
    std::int64_t window = 2 * static_cast<std::int64_t>(workers);
    if (what.obj || what.gltfHeads || what.gltfBuffer) {
        // The other formats hold far more per item and per thread than the
        // .3ds, and the calling thread, which writes them, sets the pace:
        // they are made on as many threads as fit in a budget of memory.
        const std::int64_t item = plan.largestItemTriangles * HeldBytesPerTriangle(what);
        const std::int64_t maker = MakerBytes(what, plan);
        while (workers > 1 && (workers + 2) * item + workers * maker > kEncodingBudget) --workers;
        window = static_cast<std::int64_t>(workers) + 2;
    }
    // Kept in memory, one thread's items are made where they are used; what
    // goes into files is made on a thread of its own, while the calling
    // thread writes.
    const bool writes = what.file3ds || what.obj || what.gltfBuffer;
    const int poolThreads = workers == 1 && !writes ? 0 : workers;
    if (poolThreads == 0) window = 1;
    std::vector<MadeItem> slots(static_cast<std::size_t>(window));
    std::vector<Maker> makers(static_cast<std::size_t>(workers));
    std::optional<RunningTotals> totals;
    if (what.obj) totals.emplace(count);
    const auto slot = [&](std::int64_t i) -> MadeItem& { return slots[static_cast<std::size_t>(i % window)]; };
    // With one thread sweeping for the .3ds alone, the sweep sets the pace
    // and the writing thread waits for it: the objects are then handed over
    // as they are and encoded where they are written.
    const bool encodeWhereWritten = workers == 1 && poolThreads == 1 && what.file3ds && !what.sceneObjects &&
                                    !what.obj && !what.gltfHeads && !what.gltfBuffer;
    std::vector<HeldObjects> held(encodeWhereWritten ? static_cast<std::size_t>(window) : 0);
    const auto heldFor = [&](std::int64_t i) {
        return encodeWhereWritten ? &held[static_cast<std::size_t>(i % window)] : nullptr;
    };
    // For the .3ds alone the calling thread's writing sets the pace, and a
    // few threads keep up with it: threads it does not need would only cost
    // their start and the memory they take. More begin if they are needed.
    const bool fileAlone = what.file3ds && !what.sceneObjects && !what.obj && !what.gltfHeads && !what.gltfBuffer;
    RunInOrder(
        count, poolThreads, window,
        [&](std::int64_t i, int worker) {
            makers[static_cast<std::size_t>(worker)].Make(plan, input, materials, what, totals ? &*totals : nullptr, i,
                                                           plan.items[static_cast<std::size_t>(i)], slot(i),
                                                           heldFor(i));
        },
        [&](std::int64_t i) {
            const WorkItem& item = plan.items[static_cast<std::size_t>(i)];
            MadeItem& made = slot(i);
            if (encodeWhereWritten) {
                const HeldObjects& objects = *heldFor(i);
                for (std::size_t k = 0; k < objects.count && made.status; ++k) {
                    const HeldObject& h = objects.objects[k];
                    made.status = AppendOpenObject3DS(made.bytes, h.name, h.mesh, materials);
                }
            }
            return use(item, made);
        },
        fileAlone ? kFirstWorkers : 0);
}

RunningTotals::RunningTotals(std::int64_t items)
    : own_(static_cast<std::size_t>(items)),
      before_(static_cast<std::size_t>(items) + 1),
      said_(static_cast<std::size_t>(items), false) {}

void RunningTotals::Say(std::int64_t item, const ObjCounts& own) {
    {
        const std::lock_guard lock(mutex_);
        own_[static_cast<std::size_t>(item)] = own;
        said_[static_cast<std::size_t>(item)] = true;
        const auto n = static_cast<std::int64_t>(said_.size());
        if (item != summed_) return;  // an earlier one is still missing
        while (summed_ < n && said_[static_cast<std::size_t>(summed_)]) {
            ObjCounts next = before_[static_cast<std::size_t>(summed_)];
            next += own_[static_cast<std::size_t>(summed_)];
            before_[static_cast<std::size_t>(++summed_)] = next;
        }
    }
    known_.notify_all();
}

bool RunningTotals::Before(std::int64_t item, ObjCounts& sum) {
    std::unique_lock lock(mutex_);
    known_.wait(lock, [&] { return abandoned_ || summed_ >= item; });
    if (abandoned_ && summed_ < item) return false;
    sum = before_[static_cast<std::size_t>(item)];
    return true;
}

void RunningTotals::Abandon() {
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    known_.notify_all();
}

void RunInOrder(std::int64_t count, int threads, std::int64_t window,
                const std::function<void(std::int64_t item, int worker)>& make,
                const std::function<bool(std::int64_t item)>& use, int firstThreads) {
    if (threads <= 0) {
        for (std::int64_t i = 0; i < count; ++i) {
            make(i, 0);
            if (!use(i)) return;
        }
        return;
    }

    window = std::max<std::int64_t>(window, 1);
    std::mutex mutex;
    std::condition_variable madeOne;  // the calling thread waits here for the item it uses next
    std::condition_variable room;     // the workers wait here for room in the window
    std::int64_t next = 0;            // the next item to begin
    std::int64_t inUse = 0;           // the item the calling thread uses next
    std::vector<std::int64_t> made(static_cast<std::size_t>(window), -1);  // per slot, the item made there
    // Workers waiting for room in the window: the one that looks again
    // after a while, and those asleep until woken.
    bool lookingOut = false;
    int sleeping = 0;
    bool stop = false;
    std::exception_ptr failure;

    const auto work = [&](int worker) {
        for (;;) {
            std::int64_t item;
            bool wakeAnother;
            {
                std::unique_lock lock(mutex);
                // The calling thread does not wake a worker for each item
                // it is done with: waking a sleeping thread costs the waker
                // tens of microseconds on some systems, and the calling
                // thread's writing sets the pace. Of the workers that find
                // the window full, one looks again after a while and the
                // others sleep until a worker wakes them (or the calling
                // thread does, when it is about to wait for an item).
                while (!(stop || next >= count || next < inUse + window)) {
                    if (!lookingOut) {
                        lookingOut = true;
                        room.wait_for(lock, kLookForRoomAgain);
                        lookingOut = false;
                    } else {
                        ++sleeping;
                        room.wait(lock);
                        --sleeping;
                    }
                }
                if (stop || next >= count) return;
                item = next++;
                // Another sleeper takes the next room, or looks out for it.
                wakeAnother = sleeping > 0 && (next < inUse + window || !lookingOut);
            }
            if (wakeAnother) room.notify_one();
            try {
                make(item, worker);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                stop = true;
                madeOne.notify_all();
                room.notify_all();
                return;
            }
            bool awaited;
            {
                const std::lock_guard lock(mutex);
                made[static_cast<std::size_t>(item % window)] = item;
                awaited = item == inUse;
            }
            if (awaited) madeOne.notify_one();
        }
    };

    {
        std::vector<std::jthread> pool;
        // Stops the workers however the loop below is left (also by an
        // exception from use), before the pool is joined.
        struct StopOnExit {
            std::mutex& mutex;
            bool& stop;
            std::condition_variable& room;
            ~StopOnExit() {
                {
                    const std::lock_guard lock(mutex);
                    stop = true;
                }
                room.notify_all();
            }
        };
        // Where asked, a few workers to begin with, and one more each time
        // the calling thread has waited a while with every worker busy.
        pool.reserve(static_cast<std::size_t>(threads));
        const int first = firstThreads > 0 ? std::min(threads, firstThreads) : threads;
        for (int w = 0; w < first; ++w) pool.emplace_back(work, w);
        const StopOnExit stopOnExit{mutex, stop, room};

        for (std::int64_t i = 0; i < count; ++i) {
            {
                std::unique_lock lock(mutex);
                const auto ready = [&] { return failure || made[static_cast<std::size_t>(i % window)] == i; };
                if (!ready()) {
                    // About to wait: the window has room, so no worker may
                    // sleep on until it looks again.
                    if (lookingOut || sleeping > 0) {
                        lock.unlock();
                        room.notify_all();
                        lock.lock();
                    }
                    if (!madeOne.wait_for(lock, kLookForRoomAgain, ready) && !lookingOut && sleeping == 0 &&
                        next < count && static_cast<int>(pool.size()) < threads) {
                        lock.unlock();
                        try {
                            pool.emplace_back(work, static_cast<int>(pool.size()));
                        } catch (const std::system_error&) {
                            // The workers there are go on without it.
                        }
                        lock.lock();
                    }
                    madeOne.wait(lock, ready);
                }
                if (failure) break;
            }
            const bool more = use(i);
            {
                const std::lock_guard lock(mutex);
                made[static_cast<std::size_t>(i % window)] = -1;
                inUse = i + 1;
                if (!more) stop = true;
            }
            if (!more) break;
        }
    }
    if (failure) std::rethrow_exception(failure);
}

int SweepThreads(std::int32_t jobs) { return jobs > 0 ? std::min(jobs, kMaxThreads) : CoresAvailable(); }

}  // namespace ostravel::tunnel_detail
