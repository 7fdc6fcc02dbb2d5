#include "RuleEngine/Engine/Concurrently.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

TEST(ConcurrentlyTests, EveryIndexRunsOnceWhateverTheWidth) {
  struct Case {
    std::size_t count;
    std::size_t width;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{5, 0}, Case{5, 1}, Case{100, 3}, Case{1000, 16}}) {
    SCOPED_TRACE(std::to_string(c.count) + " by " + std::to_string(c.width));
    std::vector<std::atomic<int>> calls(c.count);
    forEachConcurrently(c.count, c.width, [&](std::size_t index) { ++calls[index]; });
    for (const std::atomic<int>& each : calls) EXPECT_EQ(each.load(), 1);
  }
}

TEST(ConcurrentlyTests, WhatWorkThrowsReachesTheCallerAfterEveryIndexRan) {
  std::atomic<int> calls = 0;
  EXPECT_THROW(forEachConcurrently(200, 4,
                                   [&](std::size_t index) {
                                     ++calls;
                                     if (index % 50 == 7) throw std::runtime_error("no");
                                   }),
               std::runtime_error);
  EXPECT_EQ(calls.load(), 200);
}

// Fan-outs started from inside fan-outs, many at once, all finish: the kept
// threads grow when none is free, and every caller drains its own index.
TEST(ConcurrentlyTests, FanOutsWithinFanOutsFinish) {
  std::atomic<std::size_t> total = 0;
  forEachConcurrently(16, 16, [&](std::size_t) {
    forEachConcurrently(8, 8, [&](std::size_t) {
      forEachConcurrently(50, 4, [&](std::size_t index) { total += index; });
    });
  });
  EXPECT_EQ(total.load(), 16u * 8u * (49u * 50u / 2u));
}

TEST(ConcurrentlyTests, StartedTasksGiveTheirResultOrWhatTheyThrew) {
  std::future<int> answer = KeptThreads::shared().start([] { return 42; });
  std::future<void> failure = KeptThreads::shared().start([] { throw std::runtime_error("no"); });
  EXPECT_EQ(answer.get(), 42);
  EXPECT_THROW(failure.get(), std::runtime_error);
}

}  // namespace
}  // namespace lanternwick
