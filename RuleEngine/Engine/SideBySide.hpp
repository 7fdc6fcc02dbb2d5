#pragma once

// Work spread over a few threads: `body(index)` for every index below
// `count`, each thread taking the next index as it finishes one. Callers
// write each index's result to its own place, so what they gather afterwards
// doesn't depend on which thread ran what.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace lanternwick {

// More threads than this rarely pay for themselves on a check's few hundred files.
inline constexpr std::size_t maxSideBySideThreads = 8;

template <typename Body>
void forEachSideBySide(std::size_t count, Body&& body, std::size_t threads = maxSideBySideThreads) {
  threads = std::min({threads, count, static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()))});
  if (threads <= 1) {
    for (std::size_t index = 0; index < count; ++index) body(index);
    return;
  }
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    for (std::size_t index = next++; index < count; index = next++) body(index);
  };
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t started = 1; started < threads; ++started) helpers.emplace_back(work);
  work();
}

}  // namespace lanternwick
