// The config area works out a saved version's diff against the version before
// it: two at a time at most, and a request cancelled
// while it waits never runs.

#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <gtest/gtest.h>

#include <QThread>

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
  std::vector<ConfigHistory::Version> versions;
  for (int index = 0; index < 7; ++index) versions.push_back(save(std::to_string(index) + "\n"));
  auto recorder = recordDiffs();
  std::vector<QFuture<Diff>> diffs;
  for (const auto& version : versions) diffs.push_back(harness.model().config().loadDiff(version));

  ASSERT_TRUE(recorder->gate.waitForWaiting(2));
  harness.deliver();
  QThread::msleep(50);  // room for a third to start, were it let
  EXPECT_EQ(recorder->gate.waiting(), 2) << "the harness's pools are four wide";
  recorder->gate.open();
  ASSERT_TRUE(harness.settle());

  EXPECT_LE(recorder->mostAtOnce.load(), ConfigArea::diffsAtOnce);
  // Each started once; the first two before any other (two started together
  // may reach the loader in either order).
  std::vector<std::string> ids;
  for (const auto& version : versions) ids.push_back(version.id);
  std::vector<std::string> asked = recorder->asked;
  ASSERT_EQ(asked.size(), ids.size());
  std::ranges::sort(asked.begin(), asked.begin() + 2);
  std::ranges::sort(ids.begin(), ids.begin() + 2);
  EXPECT_TRUE(std::ranges::equal(asked.begin(), asked.begin() + 2, ids.begin(), ids.begin() + 2));
  std::ranges::sort(asked);
  std::ranges::sort(ids);
  EXPECT_EQ(asked, ids);
  for (std::size_t index = 0; index < diffs.size(); ++index) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(diffs[index].isFinished());
    ASSERT_EQ(diffs[index].resultCount(), 1);
    EXPECT_EQ(presentHistoryDiff(diffs[index].result()).added, index == 0 ? 0 : 1);
  }
}

TEST_F(HistoryDiffTests, ACancelledRequestDeliversNothingAndOneStillWaitingNeverRuns) {
  std::vector<ConfigHistory::Version> versions;
  for (int index = 0; index < 4; ++index) versions.push_back(save(std::to_string(index) + "\n"));
  auto recorder = recordDiffs();
  std::vector<QFuture<Diff>> diffs;
  for (const auto& version : versions) diffs.push_back(harness.model().config().loadDiff(version));
  ASSERT_TRUE(recorder->gate.waitForWaiting(2));

  diffs[0].cancel();  // running
  diffs[2].cancel();  // waiting
  recorder->gate.open();
  ASSERT_TRUE(harness.settle());

  std::vector<std::string> asked = recorder->asked;
  std::ranges::sort(asked);
  std::vector<std::string> ran = {versions[0].id, versions[1].id, versions[3].id};
  std::ranges::sort(ran);
  EXPECT_EQ(asked, ran) << "the one cancelled while it waited never ran";
  for (std::size_t index = 0; index < diffs.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(diffs[index].isFinished());
    EXPECT_EQ(diffs[index].resultCount(), index == 0 || index == 2 ? 0 : 1);
  }
}

TEST_F(HistoryDiffTests, QuittingFinishesEveryRequestWithoutWaitingForTheRunningOnes) {
  std::vector<ConfigHistory::Version> versions;
  for (int index = 0; index < 4; ++index) versions.push_back(save(std::to_string(index) + "\n"));
  auto recorder = recordDiffs();
  std::vector<QFuture<Diff>> diffs;
  for (const auto& version : versions) diffs.push_back(harness.model().config().loadDiff(version));
  ASSERT_TRUE(recorder->gate.waitForWaiting(2));

  harness.quit();  // two still run, held at the gate
  for (std::size_t index = 2; index < diffs.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(diffs[index].isFinished());
    EXPECT_EQ(diffs[index].resultCount(), 0);
  }
  recorder->gate.open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(recorder->asked.size(), 2u);
  for (const auto& diff : diffs) EXPECT_EQ(diff.resultCount(), 0);
}

}  // namespace
}  // namespace lanternwick
