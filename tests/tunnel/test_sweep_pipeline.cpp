// The pool a build sweeps on: items made on one thread or several (or on
// the calling thread alone), in any order and at any speed, reach the
// calling thread in order, never more than the window ahead; stopping and
// failing end it cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <span>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "tunnel/detail/SweepPipeline.h"

namespace ostravel {
namespace {

using tunnel_detail::RunInOrder;

struct PoolCase {
    int threads;
    std::int64_t window;
    std::int64_t items;
    int first = 0;  // the workers it begins with, 0 for all
};

class Pool : public ::testing::TestWithParam<PoolCase> {};

TEST_P(Pool, UsesEveryItemInOrderOnTheCallingThreadWithinTheWindow) {
    const PoolCase c = GetParam();
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::int64_t> slots(static_cast<std::size_t>(c.window), -1);  // what each slot holds
    std::atomic<std::int64_t> inUse{0};
    std::atomic<int> aheadTooFar{0}, slotClobbered{0};
    std::mutex seenMutex;
    std::set<int> workers;
    std::set<std::thread::id> makers;
    std::vector<std::int64_t> used;
    RunInOrder(
        c.items, c.threads, c.window,
        [&](std::int64_t item, int worker) {
            if (item >= inUse.load() + c.window) ++aheadTooFar;
            {
                const std::lock_guard lock(seenMutex);
                workers.insert(worker);
                makers.insert(std::this_thread::get_id());
            }
            // Uneven work, so that later items often finish first. In a
            // pool begun small its first workers' items are long, longer
            // than any timer's step, so that the calling thread's wait for
            // them runs out with every worker busy and the pool must grow.
            std::minstd_rand random(static_cast<unsigned>(item));
            if (c.first > 0 && item < c.first)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            else
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
            std::int64_t& slot = slots[static_cast<std::size_t>(item % c.window)];
            if (slot != -1) ++slotClobbered;
            slot = item;
        },
        [&](std::int64_t item) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(slots[static_cast<std::size_t>(item % c.window)], item);
            slots[static_cast<std::size_t>(item % c.window)] = -1;
            used.push_back(item);
            inUse = item + 1;
            return true;
        },
        c.first);
    ASSERT_EQ(used.size(), static_cast<std::size_t>(c.items));
    for (std::int64_t i = 0; i < c.items; ++i) EXPECT_EQ(used[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(aheadTooFar, 0);
    EXPECT_EQ(slotClobbered, 0);
    for (int w : workers) EXPECT_TRUE(w >= 0 && w < std::max(c.threads, 1)) << w;
    if (c.threads == 0) EXPECT_EQ(makers, std::set<std::thread::id>{caller});
    else EXPECT_EQ(makers.count(caller), 0u);
    // A pool begun small grows when the calling thread waits for it.
    if (c.first > 0 && c.first < c.threads) {
        EXPECT_GT(workers.size(), static_cast<std::size_t>(c.first));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Pool,
                         ::testing::Values(PoolCase{0, 1, 20}, PoolCase{1, 2, 60}, PoolCase{2, 4, 200},
                                           PoolCase{8, 16, 500},
                                           PoolCase{8, 1, 50}, PoolCase{4, 8, 0}, PoolCase{16, 32, 3},
                                           PoolCase{8, 16, 300, 1}, PoolCase{4, 8, 200, 2}, PoolCase{2, 4, 5, 4}));

TEST(Pool, StoppingEndsWithoutBeginningMuchMore) {
    for (int threads : {0, 1, 4}) {
        SCOPED_TRACE(threads);
        std::atomic<std::int64_t> highest{-1};
        std::int64_t usedCount = 0;
        RunInOrder(
            1000, threads, 8,
            [&](std::int64_t item, int) {
                for (std::int64_t seen = highest.load(); item > seen && !highest.compare_exchange_weak(seen, item);) {
                }
            },
            [&](std::int64_t item) {
                ++usedCount;
                return item < 9;  // stop after using item 9
            });
        EXPECT_EQ(usedCount, 10);
        EXPECT_LT(highest.load(), 10 + 8);  // no item beyond the window of the last one used
    }
}

TEST(Pool, AFailureWhileMakingIsThrownOnTheCallingThread) {
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        std::int64_t usedCount = 0;
        EXPECT_THROW(RunInOrder(
                         100, threads, 6,
                         [](std::int64_t item, int) {
                             if (item == 40) throw std::runtime_error("out of memory");
                         },
                         [&](std::int64_t) {
                             ++usedCount;
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_LE(usedCount, 40);
    }
}

// The counts an OBJ object's faces are numbered after: said by the items
// in any order on any thread, each item's sum is that of the items before
// it; an abandoned sum ends every wait.
TEST(RunningTotals, EachItemGetsTheSumOfTheItemsBefore) {
    constexpr std::int64_t kItems = 200;
    tunnel_detail::RunningTotals totals(kItems);
    std::vector<ObjCounts> got(kItems);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                // Each thread takes every fourth item, from the end.
                for (std::int64_t i = kItems - 1 - t; i >= 0; i -= 4) {
                    const auto n = static_cast<std::uint64_t>(i);
                    totals.Say(i, {n, 2 * n, 1});
                }
                for (std::int64_t i = kItems - 1 - t; i >= 0; i -= 4)
                    EXPECT_TRUE(totals.Before(i, got[static_cast<std::size_t>(i)]));
            });
        }
    }
    for (std::int64_t i = 0; i < kItems; ++i) {
        const auto n = static_cast<std::uint64_t>(i);
        EXPECT_EQ(got[static_cast<std::size_t>(i)].vertices, n * (n - 1) / 2);
        EXPECT_EQ(got[static_cast<std::size_t>(i)].mapCoords, n * (n - 1));
        EXPECT_EQ(got[static_cast<std::size_t>(i)].normals, n);
    }

    tunnel_detail::RunningTotals abandoned(3);
    abandoned.Say(1, {1, 1, 1});
    ObjCounts sum;
    EXPECT_TRUE(abandoned.Before(0, sum)) << "nothing is before the first";
    std::jthread waiter([&] { EXPECT_FALSE(abandoned.Before(2, sum)); });
    abandoned.Abandon();
}

// The .3ds bytes of every item, as one thread sweeping (whose objects are
// encoded on the calling thread) and several make them: the same bytes,
// items of one full object and items of several small ones (the caps, the
// bands of a short segment) alike, and the same refusal of an object whose
// material does not exist, however far the build has gone.
TEST(Sweep, OneThreadEncodesTheBytesAndRefusalsOfSeveral) {
    const TunnelShape shape = testing::PolygonShape(40);
    std::vector<SegmentPath> paths = testing::StraightPaths(4, 90);
    paths[2].samples.resize(3);  // a short segment: items of several objects
    paths[2].sampleCount = 3;
    TrackModel model;
    model.segments.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) model.segments[i].tunnel = i != 1;
    const SweepInput input{shape, paths, static_cast<std::int32_t>(paths.size()), 1, true};
    std::vector<MeshMaterial> materials(2);
    materials[0].name = "OUTER";
    materials[1].name = "INNER";
    for (const std::int16_t inner : {std::int16_t{1}, std::int16_t{2}}) {
        SCOPED_TRACE(inner == 1 ? "every material there" : "the inner skins' material missing");
        const tunnel_detail::SweepPlan plan = tunnel_detail::PlanSweep(model, input, materials, 0, inner);
        ASSERT_GT(plan.items.size(), 3u);
        ASSERT_TRUE(std::any_of(plan.items.begin(), plan.items.end(),
                                [](const tunnel_detail::WorkItem& i) { return i.objects > 1; }));
        const auto sweep = [&](int threads, std::string& failure) {
            tunnel_detail::MakeFor what;
            what.file3ds = true;
            std::vector<std::uint8_t> bytes;
            tunnel_detail::SweepInOrder(plan, input, materials, what, threads,
                                        [&](const tunnel_detail::WorkItem&, tunnel_detail::MadeItem& made) {
                                            if (!made.status) {
                                                failure = made.status.reason;
                                                return false;
                                            }
                                            const std::span<const std::uint8_t> b = made.bytes.Bytes();
                                            bytes.insert(bytes.end(), b.begin(), b.end());
                                            return true;
                                        });
            return bytes;
        };
        std::string oneFailure, severalFailure;
        const std::vector<std::uint8_t> one = sweep(1, oneFailure);
        const std::vector<std::uint8_t> several = sweep(3, severalFailure);
        EXPECT_EQ(oneFailure, severalFailure);
        EXPECT_EQ(one, several);
        if (inner == 1) {
            EXPECT_TRUE(oneFailure.empty()) << oneFailure;
            EXPECT_GT(one.size(), 100000u);
        } else {
            EXPECT_NE(oneFailure.find("uses material 2, which does not exist"), std::string::npos) << oneFailure;
            EXPECT_FALSE(one.empty()) << "the outer skins and caps come first";
        }
    }
}

TEST(Pool, ThreadsForAJobsSetting) {
    EXPECT_EQ(tunnel_detail::SweepThreads(1), 1);
    EXPECT_EQ(tunnel_detail::SweepThreads(6), 6);
    EXPECT_EQ(tunnel_detail::SweepThreads(100000), 256);
    // Zero and negative settings choose a count that depends on the machine, so only its lower
    // bound and their agreement are checked.
    const int cores = tunnel_detail::SweepThreads(0);
    EXPECT_GE(cores, 1);
    EXPECT_EQ(tunnel_detail::SweepThreads(-3), cores);
}

}  // namespace
}  // namespace ostravel
