// The recently-cleaned sheet over files of the test's own: states read from
// the disk, Put Back through the model, and what a sentence of its says.

#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Disk/RecentlyCleanedSheet.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lanternwick {
namespace {

// Drives the recently-cleaned sheet over real files in the harness's home. On the usual path files
// are made and trashed, the result goes into the disk model's log through recordCleanup, and a
// sheet built on that model shows one row per entry. Trash states are read and files put back
// asynchronously, so a test settles the harness before it checks either. Checks of a state in
// between, such as a running Put Back, have to come before that call.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

using Outcome = CleanupResult::Outcome;

// `path` needs a slash: the part before the last one is made as a folder, and with no slash the
// whole path would be. A failed ASSERT_TRUE leaves just this helper, not the test that called it.
void touch(const std::string& path) {
  QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

// A cleanup of `names` under the home, moved to the user's Trash (in the
// test's own data home) as the cleanup moves them.
CleanupResult trashed(ModelHarness& harness, const std::string& id, const std::vector<std::string>& names) {
  DiskItem item;
  item.id = id;
  item.category = DiskCategory::buildOutput;
  item.title = id;
  item.subtitle = "~/p/" + id;
  item.bytes = 1000;
  item.removal = Removal::trash({harness.home() + "/p"});
  CleanupResult result{item, Outcome::done(), {}};
  for (const std::string& name : names) {
    const std::string original = harness.home() + "/p/" + name;
    touch(original);
    auto inTrash = SystemTrash().trash(original);
    EXPECT_TRUE(inTrash.has_value() && inTrash->has_value()) << original;
    // EXPECT_TRUE lets the loop go on after a failure, so both layers are checked again here
    // before `**inTrash` reads the place in the Trash.
    if (inTrash && *inTrash) result.moved.push_back({original, **inTrash});
  }
  return result;
}

// One entry holds two files, and only `a` has its old place taken. Put Back restores `b`, and the
// row still ends as "Put back", with the sentence about `a` as its problem.
TEST(RecentlyCleanedSheetTests, PutBackLeavesWhatANewFileOccupiesInTheTrash) {
  ModelHarness harness(RulePack{});
  harness.model().disk().recordCleanup({trashed(harness, "two", {"a", "b"})}, false);
  touch(harness.home() + "/p/a");  // something new at a's old place

  RecentlyCleanedSheet sheet(harness.model().disk());
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(sheet.rows().size(), 1u);
  RecentlyCleanedRow& row = *sheet.rows()[0];
  EXPECT_GT(row.height(), 40) << "the list stands as tall as its rows";
  EXPECT_EQ(row.look().stateText, "In the Trash");
  ASSERT_TRUE(row.putBackButton()->isVisibleTo(&sheet));
  row.putBackButton()->click();
  // Read before the harness settles: the click alone has to set the working state, which is gone
  // once the work is done.
  EXPECT_TRUE(row.working());
  EXPECT_TRUE(row.look().showsSpinner) << "the spinner while it runs";
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(row.working());
  EXPECT_EQ(row.look().stateText, "Put back");
  EXPECT_EQ(row.problem(), "Something new is at a's old place, so it stayed in the Trash.");
  EXPECT_FALSE(row.putBackButton()->isVisibleTo(&sheet));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(harness.home() + "/p/b")));
}

TEST(RecentlyCleanedSheetTests, AnEmptiedTrashReadsNoLongerInTheTrash) {
  ModelHarness harness(RulePack{});
  harness.model().disk().recordCleanup({trashed(harness, "one", {"c"})}, false);
  {
    // This sheet is destroyed at the end of its block, so the state read below comes from a sheet
    // opened after the Trash was emptied.
    RecentlyCleanedSheet sheet(harness.model().disk());
    sheet.show();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(sheet.rows()[0]->look().stateText, "In the Trash");
  }
  // The Trash emptied meanwhile (as `gio trash --empty` would).
  ASSERT_TRUE(QDir(QString::fromStdString(SystemTrash::homeTrashFolder())).removeRecursively());
  RecentlyCleanedSheet reopened(harness.model().disk());
  reopened.show();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(reopened.rows()[0]->look().stateText, "No longer in the Trash");
  EXPECT_FALSE(reopened.rows()[0]->putBackButton()->isVisibleTo(&reopened));
}

// Nothing is shown or settled here: the rows follow recordCleanup at once. The pointer of the
// first row must still be in the list, so the sheet adds a row and does not build the old one
// anew; the order of the two is left open.
TEST(RecentlyCleanedSheetTests, ANewEntryKeepsTheRowsOfTheOthers) {
  ModelHarness harness(RulePack{});
  harness.model().disk().recordCleanup({trashed(harness, "one", {"f"})}, false);
  RecentlyCleanedSheet sheet(harness.model().disk());
  ASSERT_EQ(sheet.rows().size(), 1u);
  RecentlyCleanedRow* first = sheet.rows()[0];
  harness.model().disk().recordCleanup({trashed(harness, "two", {"g"})}, false);
  const std::vector<RecentlyCleanedRow*> rows = sheet.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(std::ranges::find(rows, first), rows.end());
}

TEST(RecentlyCleanedSheetTests, EmptyLogAndReturnCloses) {
  ModelHarness harness(RulePack{});
  RecentlyCleanedSheet sheet(harness.model().disk());
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  EXPECT_TRUE(sheet.showsEmptyText());
  EXPECT_TRUE(sheet.rows().empty());
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_FALSE(sheet.isVisible());
}

TEST(RecentlyCleanedSheetTests, PutBackWaitsWhileACleanupRuns) {
  ModelHarness harness(RulePack{});
  harness.model().disk().recordCleanup({trashed(harness, "one", {"d"}), trashed(harness, "two", {"e"})}, false);
  DiskItem item;
  item.id = "busy";
  item.title = "busy";
  item.bytes = 1;
  item.removal = Removal::trash({"/nowhere"});
  item.selectedByDefault = true;
  harness.services().settings.diskScan = [item] {
    return DiskReport{{item}, {}, 1};
  };
  harness.model().scanDisk();
  ASSERT_TRUE(harness.settle());
  RecentlyCleanedSheet sheet(harness.model().disk());
  sheet.show();
  ASSERT_TRUE(harness.settle());
  for (RecentlyCleanedRow* row : sheet.rows()) ASSERT_TRUE(row->putBackButton()->isEnabled());
  // The gate is held before the cleanup starts, so the cleanup stops there and isCleaning stays
  // true for the checks. `deliver` is called while it is shut, and the harness settles after
  // `open`.
  auto gate = harness.services().hold("clean");
  harness.model().cleanSelected({});
  ASSERT_TRUE(gate->waitForWaiting(1));
  harness.deliver();
  ASSERT_TRUE(harness.model().disk().isCleaning());
  for (RecentlyCleanedRow* row : sheet.rows()) EXPECT_FALSE(row->putBackButton()->isEnabled());
  gate->open();
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(sheet.rows().size(), 2u) << "the cleanup freed nothing, so the log is as it was";
  for (RecentlyCleanedRow* row : sheet.rows()) EXPECT_TRUE(row->putBackButton()->isEnabled());
}

}  // namespace
}  // namespace lanternwick
