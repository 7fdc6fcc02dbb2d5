/*
 * Tests for spreading work over several threads, by index or by input list, and for starting
 * single tasks. Atomic counters and flags in each test's own scope record what ran, so a call that
 * returned before its work ended would show up as a wrong count. Failures are raised inside the
 * work and have to come out at the caller.
 */
#include "RuleEngine/Concurrency/Concurrently.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lanternwick {
namespace {

TEST(ConcurrentlyTests, EveryIndexRunsOnceWhateverTheWidth) {
  struct Case {
    std::size_t count;
    std::size_t width;
  };
  // The pairs include no work at all, a width of zero, which must still run everything, and a
  // width above the count.
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{5, 0}, Case{5, 1}, Case{100, 3}, Case{1000, 16}}) {
    SCOPED_TRACE(std::to_string(c.count) + " by " + std::to_string(c.width));
    // One counter per index tells a skipped index (0) from a repeated one (2), which a single
    // total could not.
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
                                     // Indexes 7, 57, 107 and 157 throw. The count is raised
                                     // before the throw, so 200 calls include these four.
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
    forEachConcurrently(8, 8,
                        [&](std::size_t) { forEachConcurrently(50, 4, [&](std::size_t index) { total += index; }); });
  });
  // Each of the 16 * 8 = 128 innermost fan-outs adds 0 + 1 + ... + 49 = 1225, which makes 156800.
  EXPECT_EQ(total.load(), 16u * 8u * (49u * 50u / 2u));
}

TEST(ConcurrentlyTests, StartedTasksGiveTheirResultOrWhatTheyThrew) {
  std::future<int> answer = KeptThreads::shared().start([] { return 42; });
  std::future<void> failure = KeptThreads::shared().start([] { throw std::runtime_error("no"); });
  EXPECT_EQ(answer.get(), 42);
  EXPECT_THROW(failure.get(), std::runtime_error);
}

// Later inputs finish first (earlier ones sleep longer): the results still
// come in the inputs' order, and no more than `width` run at once.
TEST(ConcurrentlyTests, MapKeepsTheInputsOrderWhateverTheWidth) {
  struct Case {
    std::size_t count;
    std::size_t width;
  };
  for (const Case c :
       {Case{0, 3}, Case{1, 0}, Case{12, 0}, Case{12, 1}, Case{12, 4}, Case{12, 12}, Case{40, 3}, Case{5, 64}}) {
    SCOPED_TRACE(std::to_string(c.count) + " by " + std::to_string(c.width));
    std::vector<int> inputs;
    for (std::size_t index = 0; index < c.count; ++index) inputs.push_back(static_cast<int>(index));
    std::atomic<std::size_t> running = 0, most = 0;
    const std::vector<std::string> results = mapConcurrently(inputs, c.width, [&](int input) {
      const std::size_t now = ++running;
      // Raises the maximum without a lock: a failed exchange reloads `seen`, and the loop ends
      // once the stored maximum is at least `now`.
      for (std::size_t seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      // With 12 inputs, input 0 sleeps 2400 microseconds and input 11 only 200.
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (static_cast<int>(c.count) - input)));
      --running;
      return std::to_string(input);
    });
    ASSERT_EQ(results.size(), c.count);
    for (std::size_t index = 0; index < c.count; ++index) EXPECT_EQ(results[index], std::to_string(index));
    // A width of zero is held to one at a time.
    EXPECT_LE(most.load(), std::max<std::size_t>(c.width, 1));
  }
}

TEST(ConcurrentlyTests, WhatAMappedTaskThrowsReachesTheCaller) {
  const std::vector<int> inputs{1, 2, 3, 4, 5, 6, 7, 8};
  for (std::size_t width : {1u, 3u, 8u}) {
    SCOPED_TRACE(width);
    try {
      (void)mapConcurrently(inputs, width, [](int input) {
        if (input == 5) throw std::runtime_error("five");
        return input;
      });
      // Without this the test would pass even if the exception got lost.
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "five");
    }
  }
}

// A started task uses the caller's locals: leaving the scope, even by an
// exception, waits for it rather than leaving it a dangling reference.
TEST(ConcurrentlyTests, AStartedTaskIsWaitedForWhenItsFutureGoes) {
  std::atomic<bool> finished = false;
  try {
    // Declared inside the try block, so unwinding destroys the task before the handler reads
    // `finished`. The 50 milliseconds make a destructor that does not wait show up as false.
    StartedTask<void> task = startTask([&finished] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
    EXPECT_TRUE(finished.load());
  }
  StartedTask<int> answer = startTask([] { return 7; });
  EXPECT_EQ(answer.get(), 7);
  // Taking the result uses it up, as with a std::future.
  EXPECT_FALSE(answer.valid());
}

}  // namespace
}  // namespace lanternwick
