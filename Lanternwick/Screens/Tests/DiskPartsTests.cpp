// The Disk screen's parts on the offscreen platform with the model harness:
// rows tick through the model, reveal through the recording desktop, and a
// category keeps one colour on every part that shows it.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Disk/CategoryCard.hpp"
#include "Lanternwick/Screens/Disk/CategoryMeter.hpp"
#include "Lanternwick/Screens/Disk/CategoryTone.hpp"
#include "Lanternwick/Screens/Disk/CleanupResultsView.hpp"
#include "Lanternwick/Screens/Disk/CleanupReviewView.hpp"
#include "Lanternwick/Screens/Disk/CleanupSheet.hpp"
#include "Lanternwick/Screens/Disk/DiskItemRow.hpp"
#include "Lanternwick/Screens/Disk/DiskScreen.hpp"
#include "Lanternwick/Screens/Disk/FreedPanel.hpp"
#include "Lanternwick/Screens/Disk/WorthPanel.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Feeds made-up items through a scan of the harness's model, then drives the Disk screen's widgets
// with clicks, keys and accessibility actions and reads the outcome from the model or the
// recording desktop. Rows, panels and cards are built on the same disk model, so a tick made in
// one place shows in the others. Work that runs in the background has to be settled, or held at a
// gate, before a test looks at its effects.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

constexpr std::int64_t GB = 1'000'000'000;

// The id does for everything: "a" gives the title "a", the subtitle "~/p/a" and the path "/p/a" to
// trash. Without a blocked reason the item is free to tick; with one its row is locked.
DiskItem item(std::string id, DiskCategory category, std::int64_t bytes, std::optional<std::string> blocked = {}) {
  DiskItem made;
  made.id = id;
  made.category = category;
  made.title = id;
  made.subtitle = "~/p/" + id;
  made.bytes = bytes;
  made.blockedReason = std::move(blocked);
  made.removal = Removal::trash({"/p/" + id});
  return made;
}

// The screen as the main window makes it.
std::unique_ptr<DiskScreen> diskScreen(AppModel& model) {
  return std::unique_ptr<DiskScreen>(qobject_cast<DiskScreen*>(makeScreen(Section::disk, model)));
}

// A model whose last scan found these items.
void scan(ModelHarness& harness, std::vector<DiskItem> items) {
  // The lambda keeps its own copy of the items, so a later scan in the same test finds the same
  // ones again.
  harness.services().settings.diskScan = [items] {
    return DiskReport{items, {}, 1.0};
  };
  harness.model().scanDisk();
  // An ASSERT needs a function that returns void, and on failure it leaves this helper, not the
  // test that called it.
  ASSERT_TRUE(harness.settle());
}

// A scan that found "a", ticked, and "b", not; gives "a".
DiskItem scanOneTickedOfTwo(ModelHarness& harness) {
  DiskItem ticked = item("a", DiskCategory::buildOutput, GB);
  // The tick comes from the scan itself, so tests that use this start with a selection without
  // having clicked a row.
  ticked.selectedByDefault = true;
  scan(harness, {ticked, item("b", DiskCategory::buildOutput, GB)});
  return ticked;
}

void click(QWidget& widget) {
  // The click lands in the middle of the widget as it is now, so a bare row has to be given a size
  // before it is clicked.
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(widget.width() / 2, widget.height() / 2));
}

TEST(DiskPartsTests, ClicksTickFreeRowsAndLeaveLockedOnesAlone) {
  ModelHarness harness(RulePack{});
  const DiskItem free = item("free", DiskCategory::buildOutput, GB);
  const DiskItem locked = item("locked", DiskCategory::worktrees, GB, "An agent is working in it");
  scan(harness, {free, locked});

  DiskItemRow freeRow(harness.model().disk(), harness.desktop(), free, GB);
  DiskItemRow lockedRow(harness.model().disk(), harness.desktop(), locked, GB);
  freeRow.resize(800, 70);
  lockedRow.resize(800, 70);

  // The locked row goes first, while nothing is selected, so a tick that got through would show as
  // a set that isn't empty.
  click(lockedRow);
  EXPECT_TRUE(harness.model().disk().diskSelection().empty()) << "a locked row can't be ticked";

  click(freeRow);
  EXPECT_EQ(harness.model().disk().diskSelection(), std::set<std::string>{"free"});
  // The row was built before the click, so this also checks that it follows the model's selection
  // without being made anew.
  EXPECT_TRUE(freeRow.look().selected);
  EXPECT_FALSE(freeRow.sizeBar()->dim());

  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&freeRow);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Value), "Selected");
  EXPECT_EQ(element->text(QAccessible::Name).toStdString(), freeRow.look().accessibleLabel);
  // To a screen reader the row is one element: its name and value say it all, and the parts inside
  // it aren't listed on their own.
  EXPECT_EQ(element->childCount(), 0);
  ASSERT_NE(element->actionInterface(), nullptr);
  element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(harness.model().disk().diskSelection().empty()) << "the default action unticks as a click does";
  EXPECT_EQ(element->text(QAccessible::Value), "Not selected");

  // From the keyboard: Tab reaches the row and Space ticks it, once however
  // long it is held; a locked row stays unticked.
  EXPECT_TRUE(freeRow.focusPolicy() & Qt::TabFocus) << "Tab reaches the row";
  QTest::keyClick(&freeRow, Qt::Key_Space);
  EXPECT_EQ(harness.model().disk().diskSelection(), std::set<std::string>{"free"});
  // The last argument marks the event as an auto-repeat. If the row took it for a new press, it
  // would toggle again and "free" would be gone from the selection.
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(&freeRow, &held);
  EXPECT_EQ(harness.model().disk().diskSelection(), std::set<std::string>{"free"});
  // This press unticks the free row again, so the empty set checked below also proves that Space
  // left the locked row alone.
  QTest::keyClick(&freeRow, Qt::Key_Space);
  QTest::keyClick(&lockedRow, Qt::Key_Space);
  EXPECT_TRUE(harness.model().disk().diskSelection().empty());

  // Ticked before a rescan locked it: it looks ticked, and stays ticked.
  harness.model().disk().setDiskSelection({"locked"});
  // The id was put into the selection directly, past the row's own lock. The click and the press
  // action that follow must not take it out either, since a locked row toggles in neither
  // direction.
  DiskItemRow stillTicked(harness.model().disk(), harness.desktop(), locked, GB);
  stillTicked.resize(800, 70);
  EXPECT_TRUE(stillTicked.look().selected);
  EXPECT_FALSE(stillTicked.sizeBar()->dim());
  click(stillTicked);
  QAccessible::queryAccessibleInterface(&stillTicked)
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(harness.model().disk().diskSelection(), std::set<std::string>{"locked"});
  // diskSelection() holds the ticked ids as they are, while selectedDiskItems() leaves out blocked
  // items. That is why "locked" is in the first and not in the second.
  EXPECT_TRUE(harness.model().disk().selectedDiskItems().empty()) << "no cleanup takes it";
}

TEST(DiskPartsTests, ShowInFolderRevealsTheSubtitleAsAPath) {
  struct Case {
    std::string subtitle;
    std::optional<std::string> revealedUnderHome;  // appended to the home folder
    std::optional<std::string> revealedAsIs;
  };
  // A leading "~" stands for the home folder, so "~/p/node_modules" is revealed as home plus
  // "/p/node_modules". A "~" further on is part of the name and stays. A command is no path, so
  // its menu entry is disabled.
  const Case cases[] = {
      {"~/p/node_modules", "/p/node_modules", std::nullopt},
      {"/a/~b", std::nullopt, "/a/~b"},
      {"npm cache clean --force", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtitle);
    ModelHarness harness(RulePack{});
    DiskItem shown = item("x", DiskCategory::packageCaches, GB);
    shown.subtitle = c.subtitle;
    DiskItemRow row(harness.model().disk(), harness.desktop(), shown, GB);
    std::unique_ptr<QMenu> menu(row.makeMenu());
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* reveal = menu->actions().front();
    EXPECT_EQ(reveal->text(), "Show in Folder");
    const bool places = c.revealedUnderHome || c.revealedAsIs;
    EXPECT_EQ(reveal->isEnabled(), places);
    // Triggered for the disabled entry too: the expected list is then empty, so the command's row
    // must reveal nothing even when asked.
    reveal->trigger();
    std::vector<std::string> expected;
    if (c.revealedUnderHome) expected.push_back(harness.home() + *c.revealedUnderHome);
    if (c.revealedAsIs) expected.push_back(*c.revealedAsIs);
    EXPECT_EQ(harness.desktop().revealed, expected);
  }
}

QColor pixel(QWidget& widget, QPointF at) {
  // The grabbed image is measured in device pixels and the point in widget units, hence the
  // scaling: at a ratio of 2 the point (10, 5) is read at pixel (20, 10).
  return widget.grab().toImage().pixelColor(at.toPoint() * widget.devicePixelRatioF());
}

TEST(DiskPartsTests, ACategoryHasOneColourOnEveryPart) {
  ModelHarness harness(RulePack{});
  const DiskItem worktree = item("w", DiskCategory::worktrees, 2 * GB);
  scan(harness, {worktree, item("b", DiskCategory::buildOutput, GB)});
  // A ticked row's bar isn't dimmed, so its fill can be compared with the plain category colour.
  harness.model().disk().setDiskItemSelected(worktree, true);

  for (AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
    Appearance::shared().setMode(mode);
    SCOPED_TRACE(mode == AppearanceMode::dark ? "dark" : "light");
    // Read after the mode is set, because the expected colour is the one for the current
    // appearance. The widgets below are also built afresh in each round.
    const QColor expected = categoryColor(DiskCategory::worktrees);

    DiskItemRow row(harness.model().disk(), harness.desktop(), worktree, 2 * GB);
    row.resize(800, 70);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    SizeBar& bar = *row.sizeBar();
    EXPECT_EQ(pixel(bar, bar.fillRect().center()).rgb(), expected.rgb()) << "row bar";

    WorthPanel worth(harness.model().disk());
    worth.resize(600, 240);
    worth.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&worth));
    CategoryMeter& meter = *worth.meter();
    // Worktrees hold 2 GB and build output 1 GB, and the checks expect worktrees as the first
    // segment and the first legend entry. The pixel is taken from the middle of the segment, away
    // from its edges.
    const std::vector<MeterSegment> segments = meter.segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(pixel(meter, QPointF(segments[0].x + segments[0].width / 2, meter.height() / 2.0)).rgb(), expected.rgb())
        << "meter segment";
    // value(0) gives a null pointer when there is no swatch at all, which the next line turns into
    // a plain failure.
    CategorySwatch* legendSwatch = worth.findChildren<CategorySwatch*>().value(0);
    ASSERT_NE(legendSwatch, nullptr);
    EXPECT_EQ(legendSwatch->category(), DiskCategory::worktrees);
    EXPECT_EQ(pixel(*legendSwatch, legendSwatch->squareRect().center()).rgb(), expected.rgb()) << "legend swatch";

    CategoryCard card(harness.model().disk(), harness.desktop(), DiskCategory::worktrees, {worktree}, 2 * GB);
    card.resize(800, 160);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    CategorySwatch* cardSwatch = card.findChildren<CategorySwatch*>().value(0);
    ASSERT_NE(cardSwatch, nullptr);
    EXPECT_EQ(pixel(*cardSwatch, cardSwatch->squareRect().center()).rgb(), expected.rgb()) << "card swatch";
  }
  // The appearance outlives this test, so it isn't left dark for the ones that run after it.
  Appearance::shared().setMode(AppearanceMode::light);
}

TEST(DiskPartsTests, TheDiskScreenStacksPanelsAndCards) {
  ModelHarness harness(RulePack{});
  std::unique_ptr<QWidget> screen(makeScreen(Section::disk, harness.model()));
  auto* page = qobject_cast<DiskScreen*>(screen.get());
  ASSERT_NE(page, nullptr);
  // The page exists before the scan, so the cards checked below appear because it follows the
  // model, not because it was built with them.
  EXPECT_TRUE(page->cards().empty());
  // Three items in two categories give two cards. The worktrees card comes first although a model
  // was found first, and the models card keeps a row for its item of 0 bytes.
  scan(harness, {item("a", DiskCategory::models, GB), item("b", DiskCategory::worktrees, GB, "busy"),
                 item("c", DiskCategory::models, 0)});
  ASSERT_EQ(page->cards().size(), 2u);
  EXPECT_EQ(page->cards()[0]->category(), DiskCategory::worktrees);
  EXPECT_EQ(page->cards()[0]->totalText(), "1 GB") << "a card counts its blocked items";
  EXPECT_EQ(page->cards()[1]->rows().size(), 2u);
  WorthPanel* worth = page->findChild<WorthPanel*>();
  ASSERT_NE(worth, nullptr);
  // The blocked worktree counts on its own card but not here: of the 2 GB found, the panel offers
  // just the 1 GB of models, and its legend leaves worktrees out.
  EXPECT_EQ(worth->figure(), "1");
  EXPECT_EQ(worth->unit(), "GB");
  EXPECT_EQ(worth->legendTexts(), QStringList{"Local models 1 GB"});
  FreedPanel* freed = page->findChild<FreedPanel*>();
  ASSERT_NE(freed, nullptr);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(freed);
  EXPECT_EQ(element->text(QAccessible::Name), "Space freed: 0 MB in total over the last 12 weeks");
}

TEST(DiskPartsTests, ShowingTheScreenScansOnlyWhenNothingIsThereOrRunning) {
  {
    ModelHarness harness(RulePack{});
    const auto made = diskScreen(harness.model());
    DiskScreen& screen = *made;
    screen.show();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.log().count("diskScan done"), 1) << "no report and no scan: one scan";
  }
  {
    ModelHarness harness(RulePack{});
    // The gate has to be in place before the scan starts. Once one call waits at it, the scan is
    // surely under way when the screen is shown.
    auto gate = harness.services().hold("diskScan");
    harness.model().scanDisk();
    ASSERT_TRUE(gate->waitForWaiting(1));
    const auto made = diskScreen(harness.model());
    DiskScreen& screen = *made;
    screen.show();
    EXPECT_EQ(screen.look().loadingMessage, "Starting\u2026");
    gate->open();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.log().count("diskScan done"), 1) << "a scan runs: no second one";
  }
  {
    ModelHarness harness(RulePack{});
    // This scan finishes before the screen exists and is the one the log counts, so showing the
    // screen must add none.
    scan(harness, {item("a", DiskCategory::models, GB)});
    const auto made = diskScreen(harness.model());
    DiskScreen& screen = *made;
    screen.show();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.log().count("diskScan done"), 1) << "a report: no scan";
  }
}

TEST(DiskPartsTests, ScanAgainMeasuresEveryFolderAfresh) {
  using namespace std::chrono_literals;
  ModelHarness harness(RulePack{});
  scan(harness, {item("a", DiskCategory::packageCaches, GB)});
  const auto made = diskScreen(harness.model());
  DiskScreen& screen = *made;
  screen.show();
  screen.scanButton()->trigger();
  ASSERT_TRUE(harness.settle());
  // The first entry is the scan made by the helper, the second the one from the button. Showing
  // the screen in between adds no entry, because a report is already there.
  EXPECT_EQ(harness.services().diskScanSizesKeptFor(), (std::vector<std::chrono::seconds>{30min, 0s}))
      << "the automatic scan keeps sizes a while; Scan again keeps none";
}

TEST(DiskPartsTests, CleanUpInTheScreensSheetCleansTheTickedItems) {
  ModelHarness harness(RulePack{});
  scanOneTickedOfTwo(harness);
  const auto made = diskScreen(harness.model());
  DiskScreen& screen = *made;
  screen.show();
  CleanupSheet* sheet = screen.openCleanupSheet();
  ASSERT_EQ(sheet->stage(), CleanupSheet::Stage::review);
  // A window of its own, which screen readers find among the app's windows.
  ASSERT_TRUE(sheet->isWindow());
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(sheet);
  EXPECT_EQ(element->role(), QAccessible::Dialog);
  EXPECT_EQ(element->text(QAccessible::Name), "Clean Up");
  // indexOfChild gives -1 for an element that isn't among the application's children, so 0 or more
  // means the sheet can be found.
  EXPECT_GE(QAccessible::queryAccessibleInterface(qApp)->indexOfChild(element), 0);
  // The same sheet moves from review to results as the cleanup ends, so the pointer taken above is
  // still the one to ask.
  sheet->review()->cleanUpButton()->click();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(sheet->stage(), CleanupSheet::Stage::results);
  ASSERT_TRUE(harness.model().disk().cleanupResults().has_value());
  ASSERT_EQ(harness.model().disk().cleanupResults()->size(), 1u) << "the ticked item only";
  EXPECT_EQ(harness.model().disk().cleanupResults()->front().item.id, "a");
}

TEST(DiskPartsTests, ClearEmptiesTheSelectionAndAFinishedCleanupOpensTheSheet) {
  ModelHarness harness(RulePack{});
  const DiskItem ticked = scanOneTickedOfTwo(harness);
  const auto made = diskScreen(harness.model());
  DiskScreen& screen = *made;
  screen.resize(1000, 700);
  screen.show();
  // The Clear button exists only while something is selected, so the pointer is checked here and
  // fetched again after the click.
  ASSERT_NE(screen.clearButton(), nullptr);
  EXPECT_TRUE(screen.reviewButton()->isEnabled());
  screen.clearButton()->click();
  EXPECT_TRUE(harness.model().disk().diskSelection().empty());
  EXPECT_EQ(screen.clearButton(), nullptr) << "no Clear with nothing selected";
  EXPECT_FALSE(screen.reviewButton()->isEnabled());

  // Clear emptied the selection, so "a" is ticked again to give the cleanup something to do.
  harness.model().disk().setDiskItemSelected(ticked, true);
  auto gate = harness.services().hold("clean");
  // Started on the model and not from a sheet, so the sheet that opens at the end can only come
  // from the results arriving.
  harness.model().cleanSelected({});
  ASSERT_TRUE(gate->waitForWaiting(1));
  // The cleanup is still held at the gate. This lets the screen catch up with the model, so its
  // busy state can be seen before the results come.
  harness.deliver();
  EXPECT_FALSE(screen.reviewButton()->isEnabled()) << "no review while cleaning";
  EXPECT_TRUE(screen.scanButton()->busy());
  EXPECT_EQ(screen.cleanupSheet(), nullptr);
  gate->open();
  ASSERT_TRUE(harness.settle());
  ASSERT_NE(screen.cleanupSheet(), nullptr) << "the results open the sheet";
  EXPECT_EQ(screen.cleanupSheet()->stage(), CleanupSheet::Stage::results);
}

}  // namespace
}  // namespace lanternwick
