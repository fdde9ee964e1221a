#include "tunnel/detail/SweepPipeline.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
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

// The length of the object name of number n ("SEGT" and at least four
// digits).
std::size_t ObjectNameBytes(std::int64_t n) {
    std::size_t digits = 1;
    for (std::int64_t rest = n; rest >= 10; rest /= 10) ++digits;
    return std::char_traits<char>::length(kSectionBaseName) + std::max<std::size_t>(digits, 4);
}

// Makes the objects of work items in a scene of its own. Kept objects are
// flushed into that scene's list; objects for the file are taken straight
// from the open object as each flush finishes it, and encoded.
class Maker final : public MeshObjectSink {
public:
    void Make(const SweepPlan& plan, const SweepInput& input, const std::vector<MeshMaterial>& materials, MadeAs as,
              const WorkItem& item, MadeItem& out) {
        out.objects.clear();
        out.bytes.Clear();
        out.vertices = out.faces = 0;
        out.status = Status::Ok();
        out_ = &out;
        materials_ = &materials;
        scratch_.objectSink = as == MadeAs::FileBytes ? this : nullptr;
        scratch_.objects.clear();

        // The call of the item's first object: the first whose objects end
        // after it (calls without objects end where they begin).
        auto call = std::upper_bound(plan.calls.begin(), plan.calls.end(), item.firstObject,
                                     [](std::int64_t object, const PlannedCall& c) {
                                         return object < c.firstObject + c.objects;
                                     });
        for (std::int64_t object = item.firstObject; object < item.firstObject + item.objects; ++object) {
            while (object >= call->firstObject + call->objects) ++call;
            const std::int64_t first = (object - call->firstObject) * kMaxFacesPerObject;
            scratch_.objectNameCounter = static_cast<std::int32_t>(object);
            BeginSectionObject(scratch_, input, call->call.materialIndex);
            EmitSectionTriangles(scratch_, input, call->call, first,
                                 std::min<std::int64_t>(kMaxFacesPerObject, call->triangles - first));
            FlushMeshObject(scratch_);  // nothing left to do when the face limit flushed it
        }
        if (as == MadeAs::SceneObjects) {
            out.objects.swap(scratch_.objects);
            for (const MeshObject& o : out.objects) {
                out.vertices += static_cast<std::int64_t>(o.vertices.size());
                out.faces += static_cast<std::int64_t>(o.faces.size());
            }
        }
    }

    void TakeObject(const std::string& name, const OpenMesh& open) override {
        out_->vertices += static_cast<std::int64_t>(open.vertices.size());
        out_->faces += static_cast<std::int64_t>(open.faces.size());
        if (out_->status) out_->status = AppendOpenObject3DS(out_->bytes, name, open, *materials_);
    }

private:
    MeshScene scratch_;
    MadeItem* out_ = nullptr;
    const std::vector<MeshMaterial>* materials_ = nullptr;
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
    std::int64_t after = 0;
    for (auto it = plan.items.rbegin(); it != plan.items.rend(); ++it) {
        it->fileBytesAfter = after;
        after += it->fileBytesAtLeast;
    }
    return plan;
}

void SweepInOrder(const SweepPlan& plan, const SweepInput& input, const std::vector<MeshMaterial>& materials,
                  MadeAs as, int threads, const std::function<bool(const WorkItem&, MadeItem&)>& use) {
    const auto count = static_cast<std::int64_t>(plan.items.size());
    const int workers = static_cast<int>(std::clamp<std::int64_t>(threads, 1, std::max<std::int64_t>(count, 1)));
    const std::int64_t window = workers == 1 ? 1 : 2 * static_cast<std::int64_t>(workers);
    std::vector<MadeItem> slots(static_cast<std::size_t>(window));
    std::vector<Maker> makers(static_cast<std::size_t>(workers));
    const auto slot = [&](std::int64_t i) -> MadeItem& { return slots[static_cast<std::size_t>(i % window)]; };
    RunInOrder(
        count, workers, window,
        [&](std::int64_t i, int worker) {
            makers[static_cast<std::size_t>(worker)].Make(plan, input, materials, as,
                                                           plan.items[static_cast<std::size_t>(i)], slot(i));
        },
        [&](std::int64_t i) { return use(plan.items[static_cast<std::size_t>(i)], slot(i)); });
}

void RunInOrder(std::int64_t count, int threads, std::int64_t window,
                const std::function<void(std::int64_t item, int worker)>& make,
                const std::function<bool(std::int64_t item)>& use) {
    if (threads <= 1) {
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
    bool stop = false;
    std::exception_ptr failure;

    const auto work = [&](int worker) {
        for (;;) {
            std::int64_t item;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return stop || next >= count || next < inUse + window; });
                if (stop || next >= count) return;
                item = next++;
            }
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
        pool.reserve(static_cast<std::size_t>(threads));
        for (int w = 0; w < threads; ++w) pool.emplace_back(work, w);
        const StopOnExit stopOnExit{mutex, stop, room};

        for (std::int64_t i = 0; i < count; ++i) {
            {
                std::unique_lock lock(mutex);
                madeOne.wait(lock, [&] { return failure || made[static_cast<std::size_t>(i % window)] == i; });
                if (failure) break;
            }
            const bool more = use(i);
            {
                const std::lock_guard lock(mutex);
                made[static_cast<std::size_t>(i % window)] = -1;
                inUse = i + 1;
                if (!more) stop = true;
            }
            // Room for one more item, which one worker can begin.
            if (more) room.notify_one();
            if (!more) break;
        }
    }
    if (failure) std::rethrow_exception(failure);
}

int SweepThreads(std::int32_t jobs) { return jobs > 0 ? std::min(jobs, kMaxThreads) : CoresAvailable(); }

}  // namespace ostravel::tunnel_detail
