#pragma once

// Work shared out over the cores: for the parts of a scene that are
// independent of each other.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace ostravel {

// Runs work(state, i) for every i below count, each i once, on as many
// threads as there are cores (the calling thread one of them), each thread
// with a State of its own; the calls share nothing but what work shares.
template <typename State, typename Work>
void ForEachOnCoresWith(std::size_t count, const Work& work) {
    const std::size_t threads = std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        State state{};
        for (std::size_t i = next++; i < count; i = next++) work(state, i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers) helper.join();
}

// The same without a state: work(i).
template <typename Work>
void ForEachOnCores(std::size_t count, const Work& work) {
    struct None {};
    ForEachOnCoresWith<None>(count, [&work](None&, std::size_t i) { work(i); });
}

}  // namespace ostravel
