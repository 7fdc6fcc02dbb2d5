// The Disk screen's presenters: rows, meter, legend, cards and the two
// panels, from reports and histories built in place.

#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "Lanternwick/Model/Disk/DiskItemRowPresenter.hpp"
#include "Lanternwick/Model/Disk/DiskScreenPresenter.hpp"
#include "Lanternwick/Model/Disk/FreedPanelPresenter.hpp"
#include "Lanternwick/Model/Disk/RecentlyCleanedPresenter.hpp"
#include "Lanternwick/Model/Panel/PanelPresenter.hpp"

#include <QLocale>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using namespace std::chrono;
using Status = DiskItemRowLook::Status;

// A fixed afternoon, 15:00 on 9 June 2025, passed to the presenters instead of the clock. The
// relative texts ("Used yesterday", "2 days ago") and the week bars below are worked out from it,
// so changing it changes the expected strings.
const Date now = sys_days{June / 9 / 2025} + hours(15);
// Decimal units, as the expected texts need: 300 * MB must read "300 MB" and 2 * GB "2 GB". With
// powers of 1024 the expected figures would no longer match.
constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;

// The id doubles as the title, the last part of the subtitle and the last part of the trash path,
// so a row's label starts with the id and a test can tell rows apart by it alone. Giving `blocked`
// a text is what makes the item locked; `safety` is stored independently of it.
DiskItem item(std::string id, DiskCategory category, std::int64_t bytes,
              DiskItem::Safety safety = DiskItem::Safety::safe, std::optional<std::string> blocked = std::nullopt) {
  DiskItem made;
  made.id = id;
  made.category = category;
  made.title = id;
  made.subtitle = "~/p/" + id;
  made.bytes = bytes;
  made.safety = safety;
  made.blockedReason = std::move(blocked);
  made.removal = Removal::trash({"/home/u/p/" + id});
  return made;
}

// The scan time is `now` and the duration is 1.0, which is where the "Scanned in 1.0s" of an empty
// report in the screen test comes from.
DiskReport report(std::vector<DiskItem> items) { return DiskReport{std::move(items), now, 1.0}; }

// The expected labels are built from title, status, size, the notes joined by spaces, and the lock
// reason. The joining spaces stay when the last two parts are empty, so the unlocked labels end in
// a full stop and two spaces; trimming them in the presenter would fail these cases.
TEST(DiskPresentersTests, StatusLetsTheLockOutrankTheSafety) {
  struct Case {
    std::string name;
    DiskItem item;
    Status status;
    std::string text;
    std::string label;
    std::optional<std::string> lockLine;
  };
  // Both risky and blocked, so it would read "Needs confirming" if the safety were looked at
  // first. The notes carry Markdown marks to show that the accessible label passes them through
  // unchanged.
  DiskItem noted = item("notes", DiskCategory::worktrees, 2 * GB, DiskItem::Safety::risky, "An agent is running in it");
  noted.notes = {"Has *changes*", "Branch `main`"};
  const Case cases[] = {
      {"locked and risky", noted, Status::locked, "Locked",
       "notes, Locked, 2 GB. Has *changes* Branch `main` An agent is running in it", "An agent is running in it"},
      {"safe", item("a", DiskCategory::buildOutput, 300 * MB), Status::safe, "Safe", "a, Safe, 300 MB.  ",
       std::nullopt},
      {"review", item("b", DiskCategory::buildOutput, 300 * MB, DiskItem::Safety::review), Status::review, "Review",
       "b, Review, 300 MB.  ", std::nullopt},
      {"risky", item("c", DiskCategory::buildOutput, 300 * MB, DiskItem::Safety::risky), Status::risky,
       "Needs confirming", "c, Needs confirming, 300 MB.  ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty set means nothing is ticked, and GB is the largest size the bar is measured
    // against. The locale is passed so that the texts don't depend on the machine running the
    // test.
    const DiskItemRowLook look = presentDiskItemRow(c.item, {}, GB, "/home/u", now, "en_US");
    EXPECT_EQ(look.status, c.status);
    EXPECT_EQ(look.statusText, c.text);
    EXPECT_EQ(look.accessibleLabel, c.label);
    EXPECT_EQ(look.lockLine, c.lockLine);
    // `!c.lockLine` tests whether a reason is present, not what it says. One optional therefore
    // drives the checkbox, the click and the opacity: a locked row is faded to 0.7 and takes no
    // input.
    EXPECT_EQ(look.checkboxEnabled, !c.lockLine);
    EXPECT_EQ(look.clickable, !c.lockLine);
    EXPECT_EQ(look.opacity, c.lockLine ? 0.7 : 1.0);
  }
}

TEST(DiskPresentersTests, SizeBarFillsItsShareWithAStubAndAFullBar) {
  struct Case {
    std::string name;
    std::int64_t bytes;
    std::int64_t largest;
    double width;  // in a 150-pixel bar
  };
  // The cases with largest 0 and 1 expect the same full bar, because a largest size of 0 is
  // treated as 1: 1 / 1 * 150 = 150. Without that floor the first of them would divide by zero.
  const Case cases[] = {
      {"0 bytes is a 4-pixel stub", 0, GB, 4},
      {"largest 0 divides by 1", 1, 0, 150},
      {"largest 1 divides by 1", 1, 1, 150},
      {"above the largest fills the bar", 3 * GB, GB, 150},
      {"half", GB / 2, GB, 75},
      {"a sliver still shows 4 pixels", 1, GB, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskItemRowLook look = presentDiskItemRow(item("x", DiskCategory::models, c.bytes), {}, c.largest, "/h", now);
    EXPECT_DOUBLE_EQ(sizeBarFillWidth(look.fraction, 150), c.width);
  }
  EXPECT_EQ(sizeBarDimOpacity, 0.45);
  const DiskItem shown = item("x", DiskCategory::models, GB);
  EXPECT_TRUE(presentDiskItemRow(shown, {}, GB, "/h", now).barDimmed) << "not ticked: dim";
  // Selection is a set of item ids, so passing {"x"} ticks the item whose id is "x". The same item
  // and sizes as in the line before show that the tick alone removes the dimming and the hover
  // tint.
  const DiskItemRowLook ticked = presentDiskItemRow(shown, {"x"}, GB, "/h", now);
  EXPECT_FALSE(ticked.barDimmed);
  EXPECT_TRUE(ticked.selected);
  EXPECT_EQ(ticked.accessibleValue, "Selected");
  EXPECT_FALSE(ticked.hoverTints);
}

// Being ticked and being locked are separate facts in the look. The id in the set still gives a
// ticked, undimmed row, while the blocked reason alone takes away the click and the checkbox.
TEST(DiskPresentersTests, LockedItemStillTickedLooksTickedButCannotBeClicked) {
  const DiskItem locked = item("w", DiskCategory::worktrees, GB, DiskItem::Safety::safe, "In use");
  const DiskItemRowLook look = presentDiskItemRow(locked, {"w"}, GB, "/h", now);
  EXPECT_TRUE(look.selected);
  EXPECT_FALSE(look.barDimmed);
  EXPECT_FALSE(look.clickable);
  EXPECT_FALSE(look.checkboxEnabled);
  EXPECT_FALSE(look.hoverTints);
}

TEST(DiskPresentersTests, LastUseAndRevealPath) {
  struct Case {
    std::string name;
    std::string subtitle;
    std::optional<Date> lastUsed;
    std::optional<std::string> reveal;
    std::optional<std::string> used;
  };
  // The reveal path comes from the subtitle: a "~" at the start is replaced by the home folder
  // passed in, and a text that is no path gives no value at all. The age is cut to whole days, so
  // 80 hours, which is 3 days and 8 hours, reads "3 days ago".
  const Case cases[] = {
      {"a leading tilde is the home folder", "~/p/node_modules", now - hours(24), "/home/u/p/node_modules",
       "Used yesterday"},
      {"a tilde later on stays", "/a/~b", now - hours(2), "/a/~b", "Used 2 hours ago"},
      {"a command is no place", "npm cache clean --force", std::nullopt, std::nullopt, std::nullopt},
      {"the home folder itself", "~", now - hours(80), "/home/u", "Used 3 days ago"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskItem shown = item("x", DiskCategory::packageCaches, MB);
    // Replaces the "~/p/x" that the helper filled in, so the case alone decides the path.
    shown.subtitle = c.subtitle;
    shown.lastUsed = c.lastUsed;
    const DiskItemRowLook look = presentDiskItemRow(shown, {}, GB, "/home/u", now, "en_US");
    EXPECT_EQ(look.revealPath, c.reveal);
    EXPECT_EQ(look.usedText, c.used);
  }
}

// Segments share the width left after a 3-pixel gap between neighbours. Six equal categories in
// 600 pixels have 5 gaps, so 600 - 15 = 585 is divided by 6 to give 97.5 each. Each later segment
// starts 0.12 after the one before it.
TEST(DiskPresentersTests, MeterSplitsUnblockedBytesOverTheCategories) {
  struct Case {
    std::string name;
    DiskReport report;
    std::vector<DiskCategory> categories;
    std::vector<double> widths;
    std::vector<double> delays;
  };
  // The order the segments must come out in, whatever the order of the items. The last case lists
  // models before transcripts and still expects transcripts first.
  const std::vector<DiskCategory> all = {DiskCategory::worktrees,   DiskCategory::buildOutput,
                                         DiskCategory::transcripts, DiskCategory::packageCaches,
                                         DiskCategory::devTools,    DiskCategory::models};
  std::vector<DiskItem> six;
  for (DiskCategory category : all) six.push_back(item(std::string(toText(category)), category, GB));
  // In the tiny case 1 byte beside 1000 GB is raised to 4 pixels, and the large segment isn't
  // narrowed to make up for it. Its exact share of 597 pixels falls short by about 6e-10, which
  // the 1e-9 tolerance below accepts.
  const Case cases[] = {
      {"an empty report", report({}), {}, {}, {}},
      {"every item blocked",
       report({item("a", DiskCategory::worktrees, GB, DiskItem::Safety::safe, "busy")}),
       {},
       {},
       {}},
      {"one segment takes the full width",
       report({item("a", DiskCategory::buildOutput, GB)}),
       {DiskCategory::buildOutput},
       {600},
       {0}},
      {"six segments leave 15 pixels of gaps",
       report(six),
       all,
       {97.5, 97.5, 97.5, 97.5, 97.5, 97.5},
       {0, 0.12, 0.24, 0.36, 0.48, 0.60}},
      {"a tiny category still gets 4 pixels",
       report({item("big", DiskCategory::worktrees, 1000 * GB), item("tiny", DiskCategory::models, 1)}),
       {DiskCategory::worktrees, DiskCategory::models},
       {597, 4},
       {0, 0.12}},
      {"only transcripts and models",
       report({item("m", DiskCategory::models, GB), item("t", DiskCategory::transcripts, GB),
               item("blocked", DiskCategory::worktrees, GB, DiskItem::Safety::safe, "busy")}),
       {DiskCategory::transcripts, DiskCategory::models},
       {298.5, 298.5},
       {0, 0.12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MeterSegment> segments = meterSegments(c.report, 600);
    // Fatal on purpose: the loop indexes the expected lists by segment, and a surplus segment
    // would read past their end.
    ASSERT_EQ(segments.size(), c.categories.size());
    double gaps = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].category, c.categories[i]);
      EXPECT_NEAR(segments[i].width, c.widths[i], 1e-9);
      EXPECT_NEAR(segments[i].delay, c.delays[i], 1e-9);
      // Measures each gap from the end of one segment to the start of the next, so a wrong x is
      // caught even when all widths are right.
      if (i > 0) gaps += segments[i].x - (segments[i - 1].x + segments[i - 1].width);
    }
    // The empty case needs its own branch because size() is unsigned: 0 - 1 would wrap round to a
    // huge number of gaps.
    EXPECT_DOUBLE_EQ(gaps, segments.empty() ? 0 : 3.0 * static_cast<double>(segments.size() - 1));
  }
  EXPECT_DOUBLE_EQ(meterCornerRadius(14), 4);
}

// The card's total covers blocked items and the legend's doesn't. The two worktrees, 1 GB free and
// 2 GB blocked, give "3 GB" on the card and "1 GB" in the legend.
TEST(DiskPresentersTests, CardCountsBlockedItemsWhileTheLegendLeavesThemOut) {
  const std::vector<DiskItem> worktrees = {item("a", DiskCategory::worktrees, GB),
                                           item("b", DiskCategory::worktrees, 2 * GB, DiskItem::Safety::safe, "busy")};
  const std::vector<DiskItem> caches = {
      item("c", DiskCategory::packageCaches, 500 * MB, DiskItem::Safety::safe, "busy")};
  // Holds one category that is partly blocked, one that is wholly blocked and one whose only item
  // has 0 bytes, so that the legend and the list of cards can be told apart on the same report.
  DiskReport shown = report({worktrees[0], worktrees[1], caches[0], item("d", DiskCategory::models, 0)});
  EXPECT_EQ(categoryCardTotal(worktrees), "3 GB");
  EXPECT_EQ(categoryCardTotal(caches), "500 MB");
  // A worktree made by hand isn't called an agent's.
  const std::string agents(diskCategoryExplanation(DiskCategory::worktrees));
  std::vector<DiskItem> mixed = worktrees;
  // One item with this tool id is enough to switch the whole card to the longer explanation. The
  // other worktree keeps its tool id as it was.
  mixed[1].toolID = "git";
  EXPECT_EQ(categoryCardExplanation(DiskCategory::worktrees, worktrees), agents);
  EXPECT_EQ(categoryCardExplanation(DiskCategory::worktrees, mixed),
            "Worktrees agents made for their tasks, and ones made by hand, which are never ticked for you. Clean ones "
            "are removed with git; ones with changes go to the Trash.");
  EXPECT_EQ(categoryCardExplanation(DiskCategory::packageCaches, caches),
            diskCategoryExplanation(DiskCategory::packageCaches));
  EXPECT_EQ(worthLegend(shown), (std::vector<LegendEntry>{{DiskCategory::worktrees, "Agent worktrees", GB, "1 GB"}}))
      << "no entry for the all-blocked caches, nor the 0-byte models";
  // A category gets a card as soon as it has an item, even if that item is blocked or has 0 bytes.
  // Categories without items get none.
  EXPECT_EQ(cardCategories(shown),
            (std::vector<DiskCategory>{DiskCategory::worktrees, DiskCategory::packageCaches, DiskCategory::models}));
  // The 2 GB item is the blocked one, so locked rows also count towards the size that bars are
  // measured against. An empty report gives 1 rather than 0, which keeps it usable as a divisor.
  EXPECT_EQ(largestItemBytes(shown), 2 * GB);
  EXPECT_EQ(largestItemBytes(report({})), 1);

  const WorthPanelLook worth = presentWorthPanel(0, 0, report({}));
  EXPECT_EQ(worth.reclaimable, (SizeParts{"0", "MB"}));
  EXPECT_EQ(worth.selectedBytes, "0 MB");
  EXPECT_EQ(worth.selectedRest, " selected. You'll see everything before anything is removed.");
  struct Split {
    std::int64_t bytes;
    SizeParts parts;
    std::string accessibleName;
  };
  // A size above zero that would round to 0.0 MB reads "< 0.1", so 4096 bytes, about 0.004 MB,
  // stays distinct from a real 0. The accessible name joins the same figure and unit with a space.
  for (const Split& c :
       {Split{12'400'000'000, {"12.4", "GB"}, "Worth a look: 12.4 GB"}, Split{0, {"0", "MB"}, "Worth a look: 0 MB"},
        Split{4'096, {"< 0.1", "MB"}, "Worth a look: < 0.1 MB"}}) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(splitSize(c.bytes), c.parts);
    EXPECT_EQ(sizeParts(c.bytes), std::make_pair(c.parts.figure, c.parts.unit));
    EXPECT_EQ(presentWorthPanel(c.bytes, 0, report({})).accessibleName, c.accessibleName);
  }
}

TEST(DiskPresentersTests, EveryCategoryHasAShortTitleAndASymbol) {
  struct Case {
    DiskCategory category;
    std::string title;
    std::string symbol;
  };
  const Case cases[] = {
      {DiskCategory::worktrees, "Agent worktrees", "arrow.triangle.branch"},
      {DiskCategory::buildOutput, "Build output", "shippingbox"},
      {DiskCategory::transcripts, "Transcripts", "doc.text"},
      {DiskCategory::packageCaches, "Package caches", "archivebox"},
      {DiskCategory::devTools, "Tool caches", "hammer"},
      {DiskCategory::models, "Local models", "cpu"},
  };
  // Ties the table to the enum: a category added without a row here fails this count instead of
  // going untested.
  ASSERT_EQ(std::size(cases), allCases<DiskCategory>().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(toText(c.category));
    EXPECT_EQ(diskCategoryShortTitle(c.category), c.title);
    EXPECT_EQ(diskCategorySymbol(c.category), c.symbol);
  }
}

// Gives every entry the same third field, so the tests vary just the date and the bytes.
FreedSpaceHistory::Entry freed(Date date, std::int64_t bytes) { return {date, bytes, false}; }

TEST(DiskPresentersTests, FreedPanelShowsTwelveWeeksAndTheWholeTotal) {
  // The language decides the day a week starts on and the zone decides where a day begins. Both
  // are fixed because a shift in either could move an entry to another bar.
  const WeekCalendar calendar("en_US", "UTC");
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  // 9 June 2025 is a Monday; en_US weeks start on Sunday 8 June.
  const FreedPanelLook empty = presentFreedPanel(FreedSpaceHistory{}, now, calendar, english);
  EXPECT_EQ(empty.total, (SizeParts{"0", "MB"}));
  // Fatal because bars are later read by index; bar 0 is the oldest week and bar 11 the current
  // one. Bar 0 starts 77 days before 8 June, on 23 March, which is the first date label. The
  // others follow at four-week steps, and the last label names the current week.
  ASSERT_EQ(empty.bars.size(), 12u);
  for (const FreedBar& bar : empty.bars) {
    EXPECT_TRUE(bar.stub);
    EXPECT_EQ(bar.height, 3);
  }
  EXPECT_EQ(empty.peak, 1) << "all weeks 0: peak 1";
  EXPECT_EQ(empty.dateRow,
            (std::vector<FreedDateLabel>{{"Mar 23", true}, {"Apr 20", true}, {"May 18", true}, {"This week", false}}));

  FreedSpaceHistory history;
  // The first entry lies outside the twelve weeks and counts in the total but in no bar. The
  // second falls on 19 May, in the week from 18 May, which is bar 8. The total is 15.001 GB and
  // shows as "15".
  history.entries = {freed(now - days(400), 5 * GB), freed(now - days(7 * 3), 1 * MB), freed(now - hours(1), 10 * GB)};
  const FreedPanelLook look = presentFreedPanel(history, now, calendar, english);
  EXPECT_EQ(look.total, (SizeParts{"15", "GB"})) << "counts the cleanup older than twelve weeks";
  EXPECT_EQ(look.peak, 10 * GB);
  EXPECT_EQ(look.bars[11].height, 100) << "the peak week";
  EXPECT_FALSE(look.bars[8].stub);
  // 1 MB of a 10 GB peak would be 0.01 on the scale of 100. A week with something freed is raised
  // to 4, which keeps it taller than the 3 of an empty week's stub.
  EXPECT_EQ(look.bars[8].height, 4) << "a small week never below 4";
  // Bars start 0.04 apart from the left: 8 * 0.04 = 0.32.
  EXPECT_NEAR(look.bars[8].delay, 0.32, 1e-9);
  EXPECT_EQ(look.accessibleLabel, "Space freed: 15 GB in total over the last 12 weeks");

  FreedSpaceHistory small;
  small.entries = {freed(now, 1'200'000'000)};
  EXPECT_EQ(presentFreedPanel(small, now, calendar, english).accessibleLabel,
            "Space freed: 1.2 GB in total over the last 12 weeks");

  // This overload takes the weeks directly. With no weeks there is no date to label, so the row
  // holds just the closing "This week".
  const FreedPanelLook none = presentFreedPanel({}, 0, english);
  EXPECT_TRUE(none.bars.empty());
  EXPECT_EQ(none.dateRow, (std::vector<FreedDateLabel>{{"This week", false}}));
}

TEST(DiskPresentersTests, ScreenSubtitleContentAndBar) {
  using Content = DiskScreenLook::Content;
  DiskReport scanned = report({item("a", DiskCategory::models, 400 * MB)});
  // Chosen to need rounding: 4.27 must show as "4.3s".
  scanned.duration = 4.27;
  struct Case {
    std::string name;
    std::optional<DiskReport> report;
    bool scanning;
    std::string progress;
    std::string subtitle;
    Content content;
    std::string loading;
  };
  DiskReport minute = scanned;
  minute.duration = 61;
  // Without a report the screen is loading, whether or not a scan is running, and the progress
  // text with an ellipsis becomes the message. With a report the content stays up during a rescan
  // and the subtitle reports the scan instead.
  const Case cases[] = {
      {"no report yet", std::nullopt, true, "Starting", "", Content::loading, "Starting\u2026"},
      {"no report, no phase", std::nullopt, false, "", "", Content::loading, "Scanning\u2026"},
      {"scanning over a report", scanned, true, "Sizing", "Scanning\u2026", Content::report, ""},
      {"one decimal", scanned, false, "", "Scanned in 4.3s", Content::report, ""},
      {"no minutes", minute, false, "", "Scanned in 61.0s", Content::report, ""},
      {"an empty report", report({}), false, "", "Scanned in 1.0s", Content::empty, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskScreenLook look = presentDiskScreen(c.report, c.scanning, c.progress, false, {});
    EXPECT_EQ(look.subtitle, c.subtitle);
    EXPECT_EQ(look.content, c.content);
    EXPECT_EQ(look.loadingMessage, c.loading);
  }
  // A default-built QLocale holds the current default. The default is shared by the whole process,
  // so it has to be put back or later tests would format numbers the German way.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(presentDiskScreen(minute, false, "", false, {}).subtitle, "Scanned in 61.0s") << "a point in German too";
  QLocale::setDefault(previous);

  const DiskScreenLook none = presentDiskScreen(scanned, false, "", false, {});
  EXPECT_EQ(none.barSummary, "Nothing selected");
  EXPECT_EQ(none.barCaption, "Tick what you'd like to clear.");
  EXPECT_FALSE(none.showsClear);
  EXPECT_FALSE(none.reviewEnabled);
  // Only one of these ids is in `scanned`, because the bar works from the items handed to it and
  // not from the report: 400 + 500 + 300 MB gives 1.2 GB.
  const std::vector<DiskItem> three = {item("a", DiskCategory::buildOutput, 400 * MB),
                                       item("b", DiskCategory::buildOutput, 500 * MB),
                                       item("c", DiskCategory::transcripts, 300 * MB)};
  const DiskScreenLook some = presentDiskScreen(scanned, false, "", false, three);
  EXPECT_EQ(some.barSummary, "3 selected \u00B7 1.2 GB");
  EXPECT_EQ(some.barCaption, "Move 1.2 GB to the Trash. You'll see everything first.");
  EXPECT_TRUE(some.showsClear);
  EXPECT_TRUE(some.reviewEnabled);
  EXPECT_FALSE(some.scanBusy);
  // Cleaning keeps the selection but turns the review off, and it makes the scan control busy
  // although no scan is running.
  const DiskScreenLook cleaning = presentDiskScreen(scanned, false, "", true, three);
  EXPECT_FALSE(cleaning.reviewEnabled);
  EXPECT_TRUE(cleaning.scanBusy);

  // Both values fit a step of 0.05 per place in the category order, counting from one: third place
  // gives 0.15 and sixth gives 0.30.
  EXPECT_DOUBLE_EQ(categoryCardDelay(DiskCategory::transcripts), 0.15);
  EXPECT_DOUBLE_EQ(categoryCardDelay(DiskCategory::models), 0.30);
}

TEST(DiskPresentersTests, RecentlyCleanedStateWordsAndPutBack) {
  using State = RecentlyCleaned::State;
  struct Case {
    State state;
    DiskCategory category;
    std::string text;
    bool putBack;
    // The default lets most rows leave it out. When it is set, the last part of the path, "app",
    // ends the sentence about a worktree that was put back.
    std::optional<std::string> repository = std::nullopt;  // of a worktree
  };
  // The wording depends on the state and sometimes on the category too: a worktree that was put
  // back gets a warning about git, and a permanent removal is worded differently for worktrees and
  // caches. Put Back is offered just while something is still in the Trash.
  const Case cases[] = {
      {State::inTrash, DiskCategory::worktrees, "In the Trash", true},
      {State::partlyInTrash, DiskCategory::transcripts, "Partly in the Trash", true},
      {State::gone, DiskCategory::buildOutput, "No longer in the Trash", false},
      {State::putBack, DiskCategory::worktrees, "Put back as a plain folder. git no longer lists it as a worktree.",
       false},
      {State::putBack, DiskCategory::worktrees,
       "Put back as a plain folder. git no longer lists it as a worktree of app.", false, "/home/u/src/app"},
      {State::putBack, DiskCategory::models, "Put back", false},
      {State::permanent, DiskCategory::worktrees, "Removed with git", false},
      {State::permanent, DiskCategory::packageCaches, "Cleared by its own command", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecentlyCleaned::Entry entry;
    entry.title = "t";
    entry.category = c.category;
    entry.bytes = 1'200'000'000;
    entry.date = now - hours(48);
    entry.moved = {{"/home/u/wt/a", "/home/u/.local/share/Trash/files/a", c.repository, "a"}};
    const RecentlyCleanedRowLook look = presentRecentlyCleanedRow(entry, c.state, now, false, false, "en_US");
    EXPECT_EQ(look.stateText, c.text);
    EXPECT_EQ(look.details, "2 days ago \u00B7 1.2 GB \u00B7 " + c.text);
    EXPECT_EQ(look.showsPutBack, c.putBack);
    EXPECT_EQ(look.putBackEnabled, c.putBack);
    // The last two flags are separate: the first says this row is being put back, the second that
    // a cleanup is running. Either one disables the button.
    EXPECT_FALSE(presentRecentlyCleanedRow(entry, c.state, now, false, true).putBackEnabled) << "not while cleaning";
    const RecentlyCleanedRowLook working = presentRecentlyCleanedRow(entry, c.state, now, true, false);
    EXPECT_FALSE(working.putBackEnabled);
    // The spinner needs a Put Back button to belong to, so a row without one shows none even with
    // the working flag set.
    EXPECT_EQ(working.showsSpinner, c.putBack);
  }

  // Before the model has read where it is: no state words and no Put Back.
  RecentlyCleaned::Entry entry;
  entry.bytes = 1'200'000'000;
  entry.date = now - hours(48);
  const RecentlyCleanedRowLook unread = presentRecentlyCleanedRow(entry, std::nullopt, now, false, false, "en_US");
  // With no state the text ends after the size, without a trailing separator.
  EXPECT_EQ(unread.details, "2 days ago \u00B7 1.2 GB");
  EXPECT_EQ(unread.stateText, "");
  EXPECT_FALSE(unread.showsPutBack);
}

}  // namespace
}  // namespace lanternwick
