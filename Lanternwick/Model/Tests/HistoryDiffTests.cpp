// The config area works out a saved version's diff against the version before
// it: two at a time at most, and a request cancelled
// while it waits never runs.

#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>

namespace lanternwick {
namespace {

using Diff = std::vector<LineDiff::Entry>;

class HistoryDiffTests : public ::testing::Test {
 protected:
  // Writes the text to the file and saves it as a version.
  ConfigHistory::Version save(const std::string& text, const std::string& name = "settings.json") {
    const std::string path = harness.home() + "/" + name;
    std::ofstream(path, std::ios::trunc) << text;
    auto version = harness.model().config().configHistory().save(path, "Changed", {});
    EXPECT_TRUE(version.has_value());
    return *version;
  }

  // A loader that waits at `gate` and records which versions it was asked
  // for, in order, and how many ran side by side at most.
  struct Recorder {
    Gate gate;
    std::mutex lock;
    std::vector<std::string> asked;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
  };
  std::shared_ptr<Recorder> recordDiffs() {
    auto recorder = std::make_shared<Recorder>();
    recorder->gate.close();
    harness.model().config().setDiffLoader(
        [recorder](const ConfigHistory& history, const ConfigHistory::Version& version) {
          {
            std::lock_guard hold(recorder->lock);
            recorder->asked.push_back(version.id);
          }
          const int now = ++recorder->running;
          int most = recorder->mostAtOnce.load();
          while (now > most && !recorder->mostAtOnce.compare_exchange_weak(most, now)) {
          }
          recorder->gate.wait();
          --recorder->running;
          return loadHistoryDiff(history, version);
        });
    return recorder;
  }

  // Saves `count` versions of one file and asks for each one's diff with
  // the loader held at a gate; returns once two wait there.
  struct Held {
    std::vector<std::string> ids;  // the versions', in the order asked
    std::shared_ptr<Recorder> recorder;
    std::vector<QFuture<Diff>> diffs;
  };
  Held askHeld(int count) {
    std::vector<ConfigHistory::Version> versions;
    for (int index = 0; index < count; ++index) versions.push_back(save(std::to_string(index) + "\n"));
    Held held{{}, recordDiffs(), {}};
    for (const auto& version : versions) {
      held.ids.push_back(version.id);
      held.diffs.push_back(harness.model().config().loadDiff(version));
    }
    EXPECT_TRUE(held.recorder->gate.waitForWaiting(2));
    return held;
  }

  static std::vector<std::string> sorted(std::vector<std::string> ids) {
    std::ranges::sort(ids);
    return ids;
  }

  ModelHarness harness{std::nullopt};
};

TEST_F(HistoryDiffTests, AVersionsDiffArrivesAgainstTheVersionBefore) {
  const auto first = save("a\nb\nc\n");
  const auto second = save("a\nB\nc\n");
  QFuture<Diff> firstDiff = harness.model().config().loadDiff(first);
  QFuture<Diff> secondDiff = harness.model().config().loadDiff(second);
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(firstDiff.isFinished());
  ASSERT_TRUE(secondDiff.isFinished());
  EXPECT_TRUE(firstDiff.result().empty()) << "the first copy has nothing before it";
  const HistoryDiffLook look = presentHistoryDiff(secondDiff.result());
  EXPECT_EQ(look.added, 1);
  EXPECT_EQ(look.removed, 1);
  std::vector<std::pair<LineDiff::Kind, std::string>> changed;
  for (const auto& row : look.rows)
    if (row.kind != LineDiff::Kind::same) changed.emplace_back(row.kind, row.text);
  EXPECT_EQ(changed, (std::vector<std::pair<LineDiff::Kind, std::string>>{{LineDiff::Kind::removed, "b"},
                                                                          {LineDiff::Kind::added, "B"}}));
}

TEST_F(HistoryDiffTests, NeverMoreThanTwoRunAtOnceAndEveryRequestIsAnswered) {
  Held held = askHeld(7);
  harness.deliver();
  QThread::msleep(50);  // room for a third to start, were it let
  EXPECT_EQ(held.recorder->gate.waiting(), 2) << "the harness's pools are four wide";
  held.recorder->gate.open();
  ASSERT_TRUE(harness.settle());

  EXPECT_LE(held.recorder->mostAtOnce.load(), ConfigArea::diffsAtOnce);
  // Each started once; the first two before any other (two started together
  // may reach the loader in either order).
  const std::vector<std::string>& asked = held.recorder->asked;
  ASSERT_EQ(asked.size(), held.ids.size());
  EXPECT_EQ(sorted({asked[0], asked[1]}), sorted({held.ids[0], held.ids[1]}));
  EXPECT_EQ(sorted(asked), sorted(held.ids));
  for (std::size_t index = 0; index < held.diffs.size(); ++index) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(held.diffs[index].isFinished());
    ASSERT_EQ(held.diffs[index].resultCount(), 1);
    EXPECT_EQ(presentHistoryDiff(held.diffs[index].result()).added, index == 0 ? 0 : 1);
  }
}

TEST_F(HistoryDiffTests, ACancelledRequestDeliversNothingAndOneStillWaitingNeverRuns) {
  Held held = askHeld(4);
  held.diffs[0].cancel();  // running
  held.diffs[2].cancel();  // waiting
  held.recorder->gate.open();
  ASSERT_TRUE(harness.settle());

  EXPECT_EQ(sorted(held.recorder->asked), sorted({held.ids[0], held.ids[1], held.ids[3]}))
      << "the one cancelled while it waited never ran";
  for (std::size_t index = 0; index < held.diffs.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(held.diffs[index].isFinished());
    EXPECT_EQ(held.diffs[index].resultCount(), index == 0 || index == 2 ? 0 : 1);
  }
}

TEST_F(HistoryDiffTests, QuittingFinishesEveryRequestWithoutWaitingForTheRunningOnes) {
  Held held = askHeld(4);
  harness.quit();  // two still run, held at the gate
  for (std::size_t index = 2; index < held.diffs.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(held.diffs[index].isFinished());
    EXPECT_EQ(held.diffs[index].resultCount(), 0);
  }
  held.recorder->gate.open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(held.recorder->asked.size(), 2u);
  for (const auto& diff : held.diffs) EXPECT_EQ(diff.resultCount(), 0);
}

}  // namespace
}  // namespace lanternwick
