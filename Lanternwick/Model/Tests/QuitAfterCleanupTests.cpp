/*
 * Checks that quitting waits for a running cleanup. With no cleanup the quit callback runs at
 * once, inside the call. Otherwise the request asks the cleanup to stop, the item in progress is
 * finished, the records are written, and only then does the callback run, once, however often
 * quitting was asked for. A gate holds the first item so that the test can look at the state in
 * between.
 */
#include "Lanternwick/Model/Panel/QuitAfterCleanup.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

DiskItem item(std::string id, std::int64_t bytes) {
  return DiskItem::make(id, DiskCategory::packageCaches, "Item " + id, "~/" + id, bytes, std::nullopt,
                        DiskItem::Safety::safe, true, {}, Removal::trash({"/nowhere/" + id}), std::nullopt,
                        std::nullopt);
}

TEST(QuitAfterCleanupTests, QuitsAtOnceWithoutACleanup) {
  ModelHarness harness(RulePack{});
  int quits = 0;
  quitAfterCleanup(harness.model(), [&] { ++quits; });
  EXPECT_EQ(quits, 1);
}

TEST(QuitAfterCleanupTests, ARunningCleanupStopsAfterItsItemAndStoresItsRecordsBeforeTheQuit) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  harness.services().settings.diskScan = [] {
    return DiskReport{{item("a", 100), item("b", 20)}};
  };
  model.scanDisk();
  ASSERT_TRUE(harness.settle());
  const std::string folder = model.context().stateFolder;
  // Taken before the cleanup starts, so that the first item is sure to block on it.
  auto gate = harness.services().hold("clean");
  model.cleanSelected({});
  ASSERT_TRUE(gate->waitForWaiting(1));

  int quits = 0;
  bool recordsWhenQuit = false;
  const auto quit = [&] {
    ++quits;
    // Looked up inside the callback, because a check after the test settles could not tell whether
    // the files came before the quit.
    recordsWhenQuit = QFileInfo::exists(QString::fromStdString(folder + "/freed-space.json")) &&
                      QFileInfo::exists(QString::fromStdString(folder + "/recently-cleaned.json"));
  };
  quitAfterCleanup(model, quit);
  quitAfterCleanup(model, quit);  // pressed twice
  harness.deliver();
  EXPECT_EQ(quits, 0) << "not while the item is being cleaned";
  EXPECT_TRUE(model.disk().cleanupStopRequested());
  gate->open();
  ASSERT_TRUE(harness.deliverUntil([&] { return quits > 0; }));
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(recordsWhenQuit) << "both records are on disk before the app goes";
  EXPECT_EQ(harness.log().count("clean a done"), 1);
  EXPECT_EQ(harness.log().count("clean b"), 0) << "the next item never starts";
}

}  // namespace
}  // namespace lanternwick
