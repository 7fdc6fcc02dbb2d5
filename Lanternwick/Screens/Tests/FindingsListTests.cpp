// The findings list, the fix banner and the tool update cards on the
// offscreen platform, with the model harness on virtual time.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"
#include "Lanternwick/Screens/Config/FindingsList.hpp"
#include "Lanternwick/Screens/Config/RecentFixBanner.hpp"
#include "Lanternwick/Screens/Config/ToolUpdateCards.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Title, path and message come from the rule, while index changes the path alone: finding("w",
// Severity::warning, 1) points at /tmp/x/w1.json. Two findings that differ only in index are
// therefore one rule found in two places.
Finding finding(std::string rule, Severity severity, int index = 0) {
  Finding made;
  made.ruleID = std::move(rule);
  made.tool = "claude-code";
  made.severity = severity;
  made.title = "Rule " + made.ruleID;
  made.path = "/tmp/x/" + made.ruleID + std::to_string(index) + ".json";
  made.line = 2;
  made.message = "Something about " + made.ruleID;
  made.fix = "Change it.";
  return made;
}

// The three files and the project are the same in every report and do not depend on the findings.
// A report without findings thus still lists files, which the list must tell apart from having no
// report yet.
DoctorReport reportOf(std::vector<Finding> findings) {
  DoctorReport report;
  report.findings = std::move(findings);
  for (const char* path : {"/tmp/x/a.json", "/tmp/x/b.json", "/tmp/x/c.md"}) report.files.push_back({.path = path});
  report.projects = {"/tmp/x"};
  return report;
}

// An error rule, then warning rules w0..w(count-1), two places each.
DoctorReport longReport(int count) {
  // The error goes first so that tests can rely on its card being at index 0. With a count of 8
  // there are 1 + 8 × 2 = 17 findings but nine cards, since both places of a rule share one.
  std::vector<Finding> findings = {finding("e", Severity::error)};
  for (int index = 0; index < count; ++index)
    for (int place = 0; place < 2; ++place)
      findings.push_back(finding("w" + std::to_string(index), Severity::warning, place));
  return reportOf(findings);
}

// Null means that no card is shown for the rule, either because the report lacks it or because the
// filter hides it. The card stays the list's own.
FindingCard* cardOf(const FindingsList& list, const std::string& rule) {
  for (FindingCard* card : list.shownCards())
    if (card->ruleID() == rule) return card;
  return nullptr;
}

TEST(FindingsListTests, LoadingThenFindingsAndAFilterTheNextReportEmpties) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  FindingsList list(model.config(), configInputs(model));
  EXPECT_EQ(list.layoutShown(), FindingsList::Layout::loading);

  model.config().setReport(reportOf({}));
  EXPECT_EQ(list.layoutShown(), FindingsList::Layout::noFindings);

  // Three findings of two rules make two cards. The three pills are All and one for each severity
  // present.
  model.config().setReport(
      reportOf({finding("e", Severity::error), finding("w", Severity::warning), finding("w", Severity::warning, 1)}));
  ASSERT_EQ(list.layoutShown(), FindingsList::Layout::findings);
  EXPECT_EQ(list.pills().size(), 3u);
  EXPECT_EQ(list.shownCards().size(), 2u);
  list.pills()[2]->click();  // Warnings
  EXPECT_EQ(list.filter(), Severity::warning);
  ASSERT_EQ(list.shownCards().size(), 1u);
  EXPECT_EQ(list.shownCards()[0]->ruleID(), "w");
  list.pills()[2]->click();  // pressing the pill that is on keeps it on
  EXPECT_EQ(list.filter(), Severity::warning);

  FindingCard* errorCard = cardOf(list, "e");
  EXPECT_EQ(errorCard, nullptr) << "filtered out";
  // This report has no warning, so the filter now names a severity without a pill. That leaves two
  // pills, neither of them on, and an empty list until another pill is pressed.
  model.config().setReport(reportOf({finding("e", Severity::error), finding("e", Severity::error, 1)}));
  EXPECT_EQ(list.filter(), Severity::warning) << "the filter stays";
  EXPECT_TRUE(list.shownCards().empty()) << "no card until All is pressed";
  ASSERT_EQ(list.pills().size(), 2u);
  for (FilterPill* pill : list.pills()) EXPECT_FALSE(pill->isOn());
  ASSERT_EQ(list.readouts().size(), 4u);
  // The readout counts findings, not cards, and ignores the filter: the two places of rule e give
  // 2 here, though pressing All then shows a single card.
  EXPECT_EQ(list.readouts()[1]->value(), "2") << "the summary counts the whole report";
  list.pills()[0]->click();
  EXPECT_EQ(list.shownCards().size(), 1u);
}

TEST(FindingsListTests, CardsStayByRuleAcrossReportsAndComeInStaggered) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.config().setReport(longReport(8));
  FindingsList list(model.config(), configInputs(model));
  const std::vector<FindingCard*> before = list.shownCards();
  ASSERT_EQ(before.size(), 9u);
  // The checked delays fit 0.05 s for each card up to a limit of 0.35 s. The seventh card reaches
  // it with 7 × 0.05, and the eighth would come to 0.40 but is held there, so a long list does not
  // keep its last cards waiting.
  EXPECT_DOUBLE_EQ(before[0]->property("appearDelay").toDouble(), 0.05);
  EXPECT_DOUBLE_EQ(before[6]->property("appearDelay").toDouble(), 0.35) << "the seventh";
  EXPECT_DOUBLE_EQ(before[7]->property("appearDelay").toDouble(), 0.35) << "the eighth";
  // Showing all places is state of the card and not of the report, so it can only survive the next
  // report if the card itself is kept.
  before[1]->toggleShowAll();

  DoctorReport next = longReport(8);
  // Removing the error moves every warning card up by one place. A list that matched cards by
  // position would hand w0 the card of e, so the checks below compare index 0 with the old index
  // 1.
  next.findings.erase(next.findings.begin());  // the error is fixed
  model.config().setReport(next);
  const std::vector<FindingCard*> after = list.shownCards();
  ASSERT_EQ(after.size(), 8u);
  EXPECT_EQ(after[0], before[1]) << "the same card for the same rule";
  EXPECT_TRUE(after[0]->showsAll());
}

// The harness is declared before the list because the list is built from its model, and members
// are destroyed in reverse order, so the list goes first. The report is set after the list exists
// and thus reaches it as a live change.
struct FocusFixture {
  ModelHarness harness{RulePack{}};
  FindingsList list{harness.model().config(), configInputs(harness.model())};
  QScrollBar* bar() { return list.scrollArea()->verticalScrollBar(); }
  FocusFixture() {
    harness.model().config().setReport(longReport(10));
    // The window is kept low so that the eleven cards do not fit and the scroll bar has a range to
    // move in.
    list.resize(1000, 600);
    list.show();
    // Layout has to be finished here, since the tests work with card positions and the bar's
    // maximum.
    QCoreApplication::processEvents();
    // Shown alone, the list is a window and gives its first control focus,
    // which a filter that hides that control hands on down the page,
    // scrolling it. In the app's window focus is outside the list.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }
};

// The steps add up from the request: the scroll comes at 0.1 s, the mark is still there at 0.1 +
// 1.9 = 2.0 s, and the last 0.1 s brings the clearing at 2.1 s.
TEST(FindingsListTests, FocusScrollsTheCardToTheTopMarksItAndClearsAfterTwoPointOneSeconds) {
  struct Case {
    std::string name;
    std::string rule;
    bool scrolls;
  };
  for (const Case& c : {Case{"a rule in the middle", "w3", true}, Case{"the last rule stops at the end", "w9", true},
                        Case{"an unknown rule scrolls nothing", "nope", false}}) {
    SCOPED_TRACE(c.name);
    FocusFixture fixture;
    FindingsList& list = fixture.list;
    AppModel& model = fixture.harness.model();
    // Starts with the warning cards hidden, so the request has to lift the filter before there is
    // a card to scroll to.
    list.setFilter(Severity::error);
    model.setFocusedFindingGroup(c.rule);
    EXPECT_EQ(list.filter(), std::nullopt) << "a focus request shows every severity";
    EXPECT_EQ(fixture.bar()->value(), 0) << "not before 0.1 s";
    fixture.harness.advance(0.1);
    FindingCard* card = cardOf(list, c.rule);
    // In these cases a request scrolls exactly when its rule has a card, so one flag covers both.
    EXPECT_EQ(card != nullptr, c.scrolls);
    if (card) {
      // The bar cannot go past its maximum, so a card near the end stays lower in the view than
      // the margin asks for.
      const int expected = std::min(list.cardTop(card) - FindingsList::revealMargin, fixture.bar()->maximum());
      // Guards the next check: in a list without a layout both sides could be 0 and agree without
      // any scrolling.
      EXPECT_GT(expected, 0);
      EXPECT_EQ(fixture.bar()->value(), expected);
      if (c.rule == "w9") {
        EXPECT_EQ(fixture.bar()->value(), fixture.bar()->maximum());
      } else {
        // Measures the card in the viewport itself, which checks the result without relying on
        // cardTop.
        EXPECT_EQ(card->mapTo(list.scrollArea()->viewport(), QPoint(0, 0)).y(), FindingsList::revealMargin)
            << "the card's top a margin below the top, its outline whole";
      }
      EXPECT_TRUE(card->drawsSelected());
    } else {
      EXPECT_EQ(fixture.bar()->value(), 0);
    }
    fixture.harness.advance(1.9);
    // This holds for the unknown rule too: the request stays in the model for the same time and is
    // then cleared, although nothing was scrolled or marked.
    EXPECT_EQ(model.focusedFindingGroup(), c.rule) << "still marked at 2.0 s";
    fixture.harness.advance(0.1);
    EXPECT_EQ(model.focusedFindingGroup(), std::nullopt) << "cleared at 2.1 s";
    if (card) {
      EXPECT_FALSE(card->drawsSelected());
    }
  }
}

TEST(FindingsListTests, ANewerFocusSurvivesTheFirstChain) {
  FocusFixture fixture;
  AppModel& model = fixture.harness.model();
  model.setFocusedFindingGroup("w2");
  fixture.harness.advance(1.0);
  model.setFocusedFindingGroup("w6");
  // The time is now 1.0 + 1.1 = 2.1 s, when the chain started for w2 would clear the focus. It
  // must notice that the focus has changed to w6, whose own clearing is due at 1.0 + 2.1 = 3.1 s.
  fixture.harness.advance(1.1);
  EXPECT_EQ(model.focusedFindingGroup(), "w6") << "the first chain leaves the newer focus alone";
  EXPECT_TRUE(cardOf(fixture.list, "w6")->drawsSelected());
  EXPECT_FALSE(cardOf(fixture.list, "w2")->drawsSelected());
  fixture.harness.advance(0.9);
  EXPECT_EQ(model.focusedFindingGroup(), "w6");
  fixture.harness.advance(0.1);
  EXPECT_EQ(model.focusedFindingGroup(), std::nullopt) << "cleared at 3.1 s";
}

TEST(FindingsListTests, AFocusWaitsForTheFindingsLayout) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  FindingsList list(model.config(), configInputs(model));
  list.resize(1000, 600);
  list.show();
  model.setFocusedFindingGroup("w4");
  // Three seconds is longer than the whole chain of 2.1 s, so a chain that had started too early
  // would have cleared the focus by now.
  harness.advance(3);
  EXPECT_EQ(model.focusedFindingGroup(), "w4") << "no findings layout, no step";
  model.config().setReport(reportOf({}));
  harness.advance(3);
  EXPECT_EQ(model.focusedFindingGroup(), "w4") << "no findings, no step";

  // The first report with findings starts the waiting request, and its times count from here: the
  // scroll after 0.1 s and the clearing 2.0 s later.
  model.config().setReport(longReport(10));
  QCoreApplication::processEvents();
  harness.advance(0.1);
  FindingCard* card = cardOf(list, "w4");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(list.scrollArea()->verticalScrollBar()->value(), list.cardTop(card) - FindingsList::revealMargin);
  harness.advance(2.0);
  EXPECT_EQ(model.focusedFindingGroup(), std::nullopt);

  // The scroll position and the filter survive a new report.
  list.setFilter(Severity::warning);
  // Read after the filter is set, because hiding the error card can itself move the page.
  const int scrolled = list.scrollArea()->verticalScrollBar()->value();
  model.config().setReport(longReport(10));
  QCoreApplication::processEvents();
  EXPECT_EQ(list.filter(), Severity::warning);
  EXPECT_EQ(list.scrollArea()->verticalScrollBar()->value(), scrolled);
}

ToolSpec codex() {
  ToolSpec tool;
  tool.id = "codex";
  tool.name = "Codex";
  // The three sources differ on purpose: one https link, one text that is no address and one local
  // file. Only the first may become a button.
  tool.releaseNotes = std::vector<ReleaseNote>{
      {"0.30.0", {"`model` moved to `profiles`"}, "https://example.com/0.30"},
      {"0.31.0", {"b"}, "not a url"},
      {"0.31.5", {"c"}, "file:///etc/passwd"},
  };
  return tool;
}

TEST(FindingsListTests, ToolUpdateCardsFollowTheModelsRecentUpdates) {
  ModelHarness harness(std::nullopt);
  AppModel& model = harness.model();
  const Date now = harness.clock().now();
  // 24 × 3 + 2 = 74 hours is a little over three days, and the card writes whole days, hence "3d
  // ago".
  const ToolUpdate first{"codex", "0.29.1", "0.31.5", now - std::chrono::hours(24 * 3 + 2)};
  const ToolUpdate second{"codex", "0.31.5", "0.32.0", now - std::chrono::hours(1)};
  model.config().setToolUpdates({first, second});
  ToolUpdateCards cards(model.config(), model.desktop());
  EXPECT_TRUE(cards.looks().empty()) << "none without a pack";

  RulePack pack;
  pack.tools.push_back(codex());
  model.config().setPack(pack);
  ASSERT_EQ(cards.looks().size(), 2u) << "two updates of one tool, two cards";
  EXPECT_EQ(cards.looks()[0].headline, "Codex updated to 0.31.5");
  EXPECT_EQ(cards.looks()[0].detail, "From 0.29.1, 3d ago");
  // Notes count from after the old version up to and including the new one. From 0.29.1 to 0.31.5
  // that takes in all three, while from 0.31.5 to 0.32.0 the note for 0.31.5 is left out and none
  // remain.
  EXPECT_EQ(cards.looks()[0].notes.size(), 3u);
  EXPECT_EQ(cards.looks()[1].noNotesText, "The rule pack has no config changes noted for these versions.");
  ASSERT_EQ(cards.sourceButtons().size(), 1u) << "only the https source is a link";
  cards.sourceButtons()[0]->click();
  EXPECT_EQ(harness.desktop().opened, std::vector<std::string>{"https://example.com/0.30"});

  ASSERT_EQ(cards.dismissButtons().size(), 2u);
  // Dismissing goes by the update's id and not by the tool, so the second card for the same tool
  // must stay.
  cards.dismissButtons()[0]->click();
  EXPECT_EQ(model.config().dismissedUpdates(), std::vector<std::string>{first.id()});
  ASSERT_EQ(cards.looks().size(), 1u);
  EXPECT_EQ(cards.looks()[0].id, second.id());
}

ConfigFixer::Applied applied(const std::string& path, std::string summary,
                             std::optional<ConfigHistory::Version> backup = std::nullopt) {
  return {path, std::move(summary), std::move(backup), false};
}

TEST(FindingsListTests, BannerUndoesOnceAtATimeAndDoneOnlyDismisses) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  RecentFixBanner banner(model.config(), model.configActions());
  EXPECT_FALSE(banner.look().has_value());
  EXPECT_EQ(banner.banner(), nullptr);

  model.config().setRecentFixes({applied("/tmp/x/settings.json", "Renamed `a` to `b`.")});
  ASSERT_TRUE(banner.look().has_value());
  EXPECT_EQ(banner.look()->title, "Fixed settings.json");
  // The banner drops the backticks of the summary and adds the sentence about History.
  EXPECT_EQ(banner.look()->message, "Renamed a to b. The old version is in History.");
  banner.doneButton()->click();
  EXPECT_TRUE(model.config().recentFixes().empty());
  EXPECT_FALSE(banner.look().has_value());
  // An undo is followed by a check, so a log without one shows that none ran.
  EXPECT_EQ(harness.log().count("check"), 0) << "Done undoes nothing";

  model.config().setRecentFixes({applied("/tmp/x/a.json", "s"), applied("/tmp/x/b.json", "s")});
  EXPECT_EQ(banner.look()->title, "Fixed 2 files");
  banner.undoButton()->click();
  // The button changes within the click itself, before any background work is delivered.
  EXPECT_EQ(banner.undoButton()->text(), QString::fromUtf8("Undoing\u2026"));
  EXPECT_FALSE(banner.undoButton()->isEnabled());
  banner.undoButton()->click();
  // Qt ignores a click on a disabled button, so only this direct call reaches the guard inside
  // undo.
  banner.undo();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("check done"), 1) << "one undo";
  EXPECT_FALSE(banner.look().has_value()) << "a successful undo leaves no banner";

  // A saved copy that is gone: the undo fails, the fixes stay, and the
  // banner says why once the check after it ended.
  ConfigHistory::Version missing;
  missing.id = "00000000-0000-0000-0000-000000000000";
  missing.path = harness.home() + "/gone.json";
  model.config().setRecentFixes({applied(missing.path, "s", missing)});
  // Holding the check keeps the banner between the failed undo and the end of the check, where it
  // must still refuse a second undo.
  auto gate = harness.services().hold("check");
  banner.undoButton()->click();
  ASSERT_TRUE(harness.deliverUntil([&] { return gate->waiting() == 1; }));
  ASSERT_NE(banner.undoButton(), nullptr);
  EXPECT_EQ(banner.undoButton()->text(), QString::fromUtf8("Undoing\u2026"));
  EXPECT_FALSE(banner.undoButton()->isEnabled());
  banner.undoButton()->click();
  banner.undo();
  // The gate opens before settle, as the held check cannot end until then.
  gate->open();
  ASSERT_TRUE(harness.settle());
  // The log counts over the whole test: one check from the undo that worked and one from this
  // undo.
  EXPECT_EQ(harness.log().count("check done"), 2) << "no second undo";
  ASSERT_TRUE(banner.look().has_value());
  // The message must differ from the one a standing fix shows, which would be the summary "s" and
  // the History sentence.
  EXPECT_NE(banner.look()->message, "s The old version is in History.");
  EXPECT_FALSE(banner.look()->message.empty());
  EXPECT_TRUE(banner.undoButton()->isEnabled());
  EXPECT_EQ(banner.undoButton()->text(), "Undo");
}

// The whole page with the banner, a tool update card and the cards, in both
// appearances; LW_GRAB_FOLDER keeps the pictures.
TEST(FindingsListTests, PagePaintsInBothAppearances) {
  Studio::registerFonts();
  QImage pictures[2];
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    // The mode is shared by the whole process, so it is set before the page is built and put back
    // to automatic after the loop.
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    RulePack pack;
    pack.tools.push_back(codex());
    ModelHarness harness(pack);
    AppModel& model = harness.model();
    model.config().setToolUpdates({{"codex", "0.29.1", "0.31.0", harness.clock().now() - std::chrono::hours(75)}});
    model.config().setRecentFixes({applied(harness.home() + "/.claude/settings.json",
                                           "Renamed `permissions.allow` to `permissions.allowList`.")});
    model.config().setReport(longReport(4));
    ConfigView page(model.config(), configInputs(model));
    page.resize(1000, 1100);
    page.show();
    // Handling one round of events can post further ones, so a few passes run before the page is
    // grabbed.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    pictures[dark ? 1 : 0] = page.grab().toImage();
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty()) {
      pictures[dark ? 1 : 0].save(QString::fromUtf8(folder) +
                                  (dark ? "/config-findings-dark.png" : "/config-findings-light.png"));
    }
  }
  Appearance::shared().setMode(AppearanceMode::automatic);
  // Compares the two modes only with each other: it catches a page that ignores the appearance,
  // not one that is drawn wrongly in both.
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
}  // namespace lanternwick
