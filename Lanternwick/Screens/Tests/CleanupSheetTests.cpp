// The cleanup sheet on the offscreen platform: it follows the model's
// stages with a gated cleanup fake, closes by stage, and runs a real
// cleanup into the Trash of the test's own data home.

#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Model/Tests/Support/ToolCacheHome.hpp"
#include "Lanternwick/Screens/Disk/CleanupProgressView.hpp"
#include "Lanternwick/Screens/Disk/CleanupResultsView.hpp"
#include "Lanternwick/Screens/Disk/CleanupReviewView.hpp"
#include "Lanternwick/Screens/Disk/CleanupSheet.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

using Stage = CleanupSheet::Stage;
using Outcome = CleanupResult::Outcome;
constexpr std::int64_t GB = 1'000'000'000;

// Builds a ticked item whose id is also its title. By default it is 1 GB and goes to the Trash; a
// command removal makes it count as a cache.
DiskItem item(std::string id, Removal removal = Removal::trash({"/p/x"}), std::int64_t bytes = GB) {
  DiskItem made;
  made.id = id;
  made.category = DiskCategory::buildOutput;
  made.title = id;
  made.subtitle = "~/p/" + id;
  made.bytes = bytes;
  made.selectedByDefault = true;
  made.removal = std::move(removal);
  return made;
}

// The cleanup of the ticked items, as the Disk screen hands it to the sheet.
CleanupSheet::CleanSelected cleaning(AppModel& model) {
  // The model is captured by reference, so it must outlive the sheet given this callback; the
  // tests declare the harness before the sheet for that reason.
  return [&model](const std::set<std::string>& confirmed) {
    return model.cleanSelected(confirmed);
  };
}

// Feeds the items through the model's own scan, so the default selection is applied as well. The
// ASSERT returns from this helper alone: a failed scan is recorded, but the calling test goes on.
void scan(ModelHarness& harness, std::vector<DiskItem> items) {
  harness.services().settings.diskScan = [items] {
    return DiskReport{items, {}, 1.0};
  };
  harness.model().scanDisk();
  ASSERT_TRUE(harness.settle());
}

TEST(CleanupSheetTests, TheStageFollowsTheModel) {
  ModelHarness harness(RulePack{});
  // One item for the Trash and one cleared by a command, 1 GB each, so the summary has to give the
  // two kinds separate totals.
  scan(harness, {item("a"), item("b", Removal::command({"npm", "cache", "clean", "--force"}))});
  CleanupSheet sheet(harness.model().disk(), harness.desktop(), cleaning(harness.model()));
  sheet.show();
  ASSERT_EQ(sheet.stage(), Stage::review);
  EXPECT_EQ(sheet.review()->summaryText(), "Move 1 GB to the Trash and clear 1 cache (1 GB).");

  // The gate must be in place before the click, or the fake could finish before the progress stage
  // is looked at.
  auto gate = harness.services().hold("clean");
  sheet.review()->cleanUpButton()->click();
  ASSERT_TRUE(gate->waitForWaiting(1));
  // Reaching the gate shows that the cleanup call has started, not that the model has heard of it,
  // so events are delivered until the current index is 0.
  ASSERT_TRUE(harness.deliverUntil([&] { return harness.model().disk().cleanupCurrent() == 0; }));
  ASSERT_EQ(sheet.stage(), Stage::progress);
  CleanupProgressView& progress = *sheet.progress();
  EXPECT_EQ(progress.look().countText, "0 of 2");
  ASSERT_EQ(progress.rows().size(), 2u);
  EXPECT_EQ(progress.rows()[0]->statusText(), "Moving to the Trash\u2026");
  EXPECT_EQ(progress.rows()[1]->statusText(), "Waiting");
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(progress.bar());
  EXPECT_EQ(bar->text(QAccessible::Value), "0 of 2 done");

  gate->open();
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(sheet.stage(), Stage::results);
  EXPECT_EQ(sheet.results()->look().headline, "Done");
  EXPECT_TRUE(sheet.isVisible());
}

TEST(CleanupSheetTests, EscapeInTheReviewClosesAndLeavesTheModelAlone) {
  ModelHarness harness(RulePack{});
  scan(harness, {item("a")});
  CleanupSheet sheet(harness.model().disk(), harness.desktop(), cleaning(harness.model()));
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_TRUE(sheet.isVisible()) << "Return never starts a cleanup from the review";
  QTest::keyClick(&sheet, Qt::Key_Escape);
  EXPECT_FALSE(sheet.isVisible());
  ASSERT_TRUE(harness.settle());
  // Counting after settling shows that neither key started a cleanup, not even a late one.
  EXPECT_EQ(harness.log().count("clean"), 0);
  EXPECT_EQ(harness.model().disk().diskSelection(), std::set<std::string>{"a"});
  EXPECT_FALSE(harness.model().disk().isCleaning());
}

TEST(CleanupSheetTests, EscapeWhileCleaningStopsAndTheSheetStays) {
  ModelHarness harness(RulePack{});
  scan(harness, {item("a"), item("b"), item("c")});
  CleanupSheet sheet(harness.model().disk(), harness.desktop(), cleaning(harness.model()));
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  auto gate = harness.services().hold("clean");
  sheet.review()->cleanUpButton()->click();
  ASSERT_TRUE(gate->waitForWaiting(1));
  ASSERT_TRUE(harness.deliverUntil([&] { return harness.model().disk().cleanupCurrent() == 0; }));
  ASSERT_EQ(sheet.stage(), Stage::progress);

  // With a cleanup running, Escape asks for a stop instead of closing: the item held at the gate
  // goes on, while the two waiting rows change their line.
  QTest::keyClick(&sheet, Qt::Key_Escape);
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_TRUE(harness.model().disk().cleanupStopRequested());
  CleanupProgressView& progress = *sheet.progress();
  EXPECT_EQ(progress.titleText(), "Stopping\u2026");
  EXPECT_EQ(progress.stopButton()->text(), "Stopping\u2026");
  EXPECT_FALSE(progress.stopButton()->isEnabled());
  EXPECT_EQ(progress.captionText(), "Finishing the item in progress. Nothing else will be touched.");
  EXPECT_EQ(progress.rows()[0]->statusText(), "Moving to the Trash\u2026") << "the working row keeps its line";
  EXPECT_EQ(progress.rows()[1]->statusText(), "Won't be touched");
  EXPECT_EQ(progress.rows()[2]->statusText(), "Won't be touched");

  // The window's close and the dialog's reject are separate ways out, and both must be refused
  // while an item is in progress.
  sheet.close();
  EXPECT_TRUE(sheet.isVisible()) << "the close button does nothing while cleaning";
  sheet.reject();
  EXPECT_TRUE(sheet.isVisible());

  gate->open();
  // The held first item still finishes after the stop request, so of the three items two are
  // reported as left alone.
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(sheet.stage(), Stage::results);
  EXPECT_EQ(sheet.results()->look().headline, "Stopped");
  EXPECT_EQ(sheet.results()->look().leftAlone, "2 items were left alone because you stopped the cleanup.");
}

TEST(CleanupSheetTests, AnOpeningWithResultsShowsThemAndReturnRunsDone) {
  ModelHarness harness(RulePack{});
  DiskArea& disk = harness.model().disk();
  // The model is filled directly, with the outcome keyed by item index 0, so the sheet opens on
  // the results without a cleanup having run.
  disk.setCleanupItems({item("a")});
  disk.setCleanupOutcomes({{0, Outcome::done()}});
  disk.setCleanupResults(std::vector<CleanupResult>{{item("a"), Outcome::done(), {}}});
  {
    // This sheet is destroyed at the end of its scope, so the results the next one shows must come
    // from the model.
    CleanupSheet closing(harness.model().disk(), harness.desktop(), cleaning(harness.model()));
    closing.show();
    ASSERT_EQ(closing.stage(), Stage::results);
    QTest::keyClick(&closing, Qt::Key_Escape);
    EXPECT_FALSE(closing.isVisible());
    EXPECT_TRUE(harness.model().disk().cleanupResults().has_value()) << "closing keeps the results";
  }
  CleanupSheet sheet(harness.model().disk(), harness.desktop(), cleaning(harness.model()));
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  ASSERT_EQ(sheet.stage(), Stage::results);
  QWidget& results = *sheet.results();
  // Wrapped text makes the height depend on the width, so the height for the actual width is the
  // measure; the size hint serves when there is no such dependency.
  const int fitting =
      results.hasHeightForWidth() ? results.heightForWidth(results.width()) : results.sizeHint().height();
  EXPECT_EQ(results.height(), fitting) << "no empty room under the results";
  // Unlike Escape, Return runs Done here, which clears the results, items and outcomes from the
  // model together.
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_FALSE(harness.model().disk().cleanupResults().has_value());
  EXPECT_TRUE(harness.model().disk().cleanupItems().empty());
  EXPECT_TRUE(harness.model().disk().cleanupOutcomes().empty());
}

TEST(CleanupSheetTests, AnEmptyRunAndAFailedRow) {
  ModelHarness harness(RulePack{});
  CleanupProgressView empty(harness.model().disk());
  empty.resize(512, 300);
  empty.show();
  EXPECT_EQ(empty.look().countText, "0 of 0");
  // With no items the total is zero, and the bar must show 0 instead of the result of dividing by
  // it.
  EXPECT_EQ(empty.bar()->shownFraction(), 0);

  CleanupProgressRowLook failed;
  failed.title = "cache";
  failed.status = "Couldn't: Permission denied.";
  failed.statusFailed = true;
  failed.mark = CleanupProgressRowLook::Mark::failed;
  failed.sizeText = "1 GB";
  CleanupProgressRow row(failed);
  row.resize(512, 60);
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  EXPECT_EQ(row.statusColor(), Studio::color(Studio::red));
  // The mark's centre: the red disc around the cut-out cross.
  const QImage picture = row.grab().toImage();
  // The picture is in device pixels, so the logical point is multiplied by the pixel ratio: at a
  // ratio of 2, x = 14 reads column 28. One exact red pixel between x = 14 and 31 is enough, since
  // the cut-out cross interrupts the disc.
  bool red = false;
  for (int x = 14; x < 32; ++x)
    red = red || picture.pixelColor(QPoint(x, row.height() / 2 - 4) * row.devicePixelRatioF()).rgb() ==
                     Studio::color(Studio::red).rgb();
  EXPECT_TRUE(red) << "the red symbol";

  // Two unbroken runs of 200 letters are far too wide for a 400-wide row, so the text needs more
  // than two lines and the second must end in an ellipsis.
  failed.status = std::string(200, 'w') + " " + std::string(200, 'w') + " the end";
  CleanupProgressRow longRow(failed);
  longRow.resize(400, 60);
  longRow.show();
  // Applies the pending layout at once, so the lines are broken for the row's real width.
  longRow.layout()->activate();
  const QStringList lines = longRow.statusLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << "a third line is cut";
}

TEST(CleanupSheetTests, TheListCentresTheCurrentRowWhenItMoves) {
  ModelHarness harness(RulePack{});
  DiskArea& disk = harness.model().disk();
  std::vector<DiskItem> items;
  for (int i = 0; i < 14; ++i) items.push_back(item("item" + std::to_string(i)));
  disk.setCleanupItems(items);
  // Set before the view exists: index 9 is the view's starting state, not a move it should follow.
  disk.setCleanupCurrent(9);
  CleanupProgressView view(harness.model().disk());
  view.resize(512, 440);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(view.followCount(), 0) << "not on first show";
  EXPECT_EQ(view.list()->verticalScrollBar()->value(), 0);

  disk.setCleanupCurrent(10);
  EXPECT_EQ(view.followCount(), 1);
  QWidget* row = view.rows()[10];
  // The row's middle within the list's content, less the scroll offset, is its place in the
  // viewport: a content y of 600 scrolled by 450 sits at 150. The comparison below allows 2 pixels
  // for rounding.
  const int centre =
      row->mapTo(view.list()->widget(), QPoint(0, row->height() / 2)).y() - view.list()->verticalScrollBar()->value();
  EXPECT_NEAR(centre, view.list()->viewport()->height() / 2, 2);

  disk.setCleanupCurrent(std::nullopt);
  EXPECT_EQ(view.followCount(), 1) << "none moves nothing";
}

TEST(CleanupSheetTests, ARealCleanupReachesTheResultsWithTheReminder) {
  ModelHarness harness(oldToolCacheHome());
  AppModel& model = harness.model();
  model.scanDisk();
  // No fake scan is set here, so the report comes from files in the harness's home and is waited
  // for until it arrives.
  ASSERT_TRUE(harness.deliverEventually([&] { return model.disk().diskReport().has_value(); }));
  ASSERT_EQ(model.disk().diskReport()->items.size(), 1u);
  model.disk().setDiskItemSelected(model.disk().diskReport()->items.front(), true);

  CleanupSheet sheet(model.disk(), harness.desktop(), cleaning(model));
  sheet.show();
  ASSERT_EQ(sheet.stage(), Stage::review);
  for (StudioCheckbox* toggle : sheet.review()->toggles()) toggle->setChecked(true);
  sheet.review()->cleanUpButton()->click();
  ASSERT_TRUE(harness.deliverEventually([&] { return sheet.stage() == Stage::results; }));
  EXPECT_EQ(sheet.results()->look().headline, "Done");
  EXPECT_TRUE(sheet.results()->look().trashReminder.has_value());
  // The cache must be gone from the home and something must be in the Trash, which tells a move
  // from a plain delete.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(harness.home() + "/.cache/tools")));
  const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
  EXPECT_FALSE(QDir(trash).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << "in the test's own Trash";
}

}  // namespace
}  // namespace lanternwick
