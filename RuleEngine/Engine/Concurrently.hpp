#pragma once

// Bounded fan-out: a fixed number of threads drain one shared index, so a
// long list never starts more than that many commands (git, gh) at once, and
// work that only computes (the rules of one evaluation) keeps to the cores.
// Each index writes its result to its own place, so what the caller gathers
// afterwards doesn't depend on which thread ran what.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace lanternwick {

// Calls `work(index)` once for every index from 0 to count - 1, on up to
// `width` threads (the caller's among them), and returns when all are done.
// `work` must be safe to call from several threads at once.
template <class Work>
void forEachConcurrently(std::size_t count, std::size_t width, const Work& work) {
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t index = next++; index < count; index = next++) work(index);
  };
  std::size_t threads = std::min(count, std::max<std::size_t>(width, 1));
  std::vector<std::jthread> helpers;
  for (std::size_t helper = 1; helper < threads; ++helper) helpers.emplace_back(drain);
  drain();
}

}  // namespace lanternwick
