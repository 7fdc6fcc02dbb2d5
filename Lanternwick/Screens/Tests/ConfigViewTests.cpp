// The Config screen and the config files list on the offscreen platform,
// over the model harness on virtual time.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Model/Tests/Support/ConfigRecords.hpp"
#include "Lanternwick/Screens/Config/ConfigFilesList.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "Lanternwick/Screens/Config/FindingsList.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "Lanternwick/Screens/Config/InventoryView.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace lanternwick {
namespace {

using records::file;
using records::tool;

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// 15:41 on June 9, 2025, which the subtitle has to show as 3:41 PM.
const Date finishedAt =
    std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);

RulePack pack() {
  RulePack made;
  made.tools = {tool("claude-code", "Claude Code"), tool("codex", "Codex")};
  return made;
}

// Derives title, path and message from the rule id, so a test can name a finding by one letter:
// "e" gives "Rule e" and /tmp/x/e.json.
Finding finding(std::string rule, Severity severity) {
  Finding made;
  made.ruleID = std::move(rule);
  made.tool = "claude-code";
  made.severity = severity;
  made.title = "Rule " + made.ruleID;
  made.path = "/tmp/x/" + made.ruleID + ".json";
  made.message = "Something about " + made.ruleID;
  return made;
}

// AGENTS.md belongs to both tools and so appears in two sections of the files list. The skills
// directory is not listed there, which is why Claude Code counts 2 files and not 3. One error and
// one warning let a severity filter cut the cards from two to one.
DoctorReport report(const std::string& home) {
  DoctorReport made;
  made.files = {
      file(home + "/.claude/settings.json", {"claude-code"}),
      file(home + "/.claude/skills", {"claude-code"}, PathKind::skills, FileFormat::directory),
      file(home + "/code/shop/AGENTS.md", {"claude-code", "codex"}, PathKind::instructions, FileFormat::markdown),
  };
  made.findings = {finding("e", Severity::error), finding("w", Severity::warning)};
  made.projects = {home + "/code/shop"};
  made.finishedAt = finishedAt;
  return made;
}

// Counts the log entries that are exactly "check". A check held at a gate is counted too, so the
// number tells how many started, not how many finished.
int checksStarted(ModelHarness& harness) {
  const auto calls = harness.log().calls();
  return static_cast<int>(std::ranges::count(calls, std::string("check")));
}

// Shows the window and makes it the active one, so its shortcuts answer.
void activate(QWidget& window) {
  window.show();
  window.activateWindow();
  // Activation is asynchronous, and a key sent too early could miss the shortcut. A failure here
  // ends this helper alone, not the calling test.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

class ConfigViewTests : public ::testing::Test {
 protected:
  // With reduced motion, changes are shown at once and the checks need not wait for animations.
  // The setting lives in the shared appearance, so it is set again before every test of this
  // fixture.
  void SetUp() override { Appearance::shared().setReduceMotion(true); }
};

TEST_F(ConfigViewTests, SubtitleAndCheckAgainFollowTheOneRunningCheck) {
  ModelHarness harness(pack());
  AppModel& model = harness.model();
  harness.services().settings.check = [home = harness.home()](const auto&) {
    return report(home);
  };
  std::unique_ptr<QWidget> screen(makeScreen(Section::config, model));
  auto* view = qobject_cast<ConfigView*>(screen.get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->page()->header()->title(), "Config");
  EXPECT_EQ(view->subtitle(), "") << "no report, no check";
  EXPECT_EQ(view->findings()->layoutShown(), FindingsList::Layout::loading);
  RefreshButton* button = view->checkAgain();
  EXPECT_EQ(button->button()->text(), "Check again");
  EXPECT_FALSE(button->busy());

  auto gate = harness.services().hold("check");
  (void)model.runCheck();  // the check the model starts by itself
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_EQ(view->subtitle(), "Checking\u2026");
  EXPECT_TRUE(button->busy());
  button->trigger();
  harness.deliver();
  EXPECT_EQ(checksStarted(harness), 1) << "no second check while one runs";
  EXPECT_TRUE(button->busy());
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(button->busy());
  EXPECT_EQ(view->subtitle(), "Checked at 3:41 PM");

  // This round starts from the button itself, so running() is true as well as busy(), and a
  // further press must leave the count at 2.
  gate = harness.services().hold("check");
  button->trigger();
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_EQ(checksStarted(harness), 2);
  EXPECT_TRUE(button->running());
  button->trigger();
  harness.deliver();
  EXPECT_EQ(checksStarted(harness), 2) << "the button's own run is awaited";
  EXPECT_EQ(view->subtitle(), "Checking\u2026");
  gate->open();
  ASSERT_TRUE(harness.settle());
  // Settling covers the model's work; the button may stay busy a little longer, so its end is
  // waited for on the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !button->busy(); }));
  EXPECT_EQ(view->subtitle(), "Checked at 3:41 PM");
}

TEST_F(ConfigViewTests, OnlyTheChosenTabsViewExistsAndComesBackFresh) {
  ModelHarness harness(pack());
  AppModel& model = harness.model();
  model.config().setReport(report(harness.home()));
  ConfigView view(model.config(), configInputs(model));
  view.resize(1100, 800);
  view.show();
  EXPECT_EQ(view.tab(), ConfigTab::findings);
  // A QPointer turns null when its object is destroyed, so it can show later that a tab's view is
  // gone without touching freed memory.
  QPointer<FindingsList> findings = view.findings();
  ASSERT_NE(findings, nullptr);
  EXPECT_EQ(view.inventory(), nullptr);
  EXPECT_EQ(view.history(), nullptr);
  findings->setFilter(Severity::warning);
  EXPECT_EQ(view.cards().size(), 1u);

  // Through the tab control, as a click does.
  StudioTabs* tabs = view.tabs();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center().toPoint());
  EXPECT_EQ(view.tab(), ConfigTab::history);
  EXPECT_TRUE(findings.isNull()) << "the list left is destroyed";
  QPointer<HistoryView> history = view.history();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());

  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center().toPoint());
  EXPECT_TRUE(history.isNull());
  QPointer<InventoryView> inventory = view.inventory();
  ASSERT_NE(inventory, nullptr);

  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center().toPoint());
  EXPECT_TRUE(inventory.isNull());
  // This list is a new object, so the warning filter set on the first one is gone and both cards
  // are back.
  ASSERT_NE(view.findings(), nullptr);
  EXPECT_EQ(view.findings()->filter(), std::nullopt) << "back to all severities";
  EXPECT_EQ(view.cards().size(), 2u);
  EXPECT_EQ(tabs->selection().toInt(), static_cast<int>(ConfigTab::findings));
}

TEST_F(ConfigViewTests, AFocusedGroupBringsBackFindingsAndClearingItChangesNothing) {
  ModelHarness harness(pack());
  AppModel& model = harness.model();
  model.config().setReport(report(harness.home()));
  // Set before the view is built, to show that the view reacts to a change of focus and not to the
  // value it finds.
  model.setFocusedFindingGroup("w");
  ConfigView view(model.config(), configInputs(model));
  view.resize(1100, 800);
  view.show();
  view.showTab(ConfigTab::history);
  EXPECT_EQ(view.tab(), ConfigTab::history) << "a focus already set when the screen appears doesn't count";

  // Going from "w" to none is a change as well, so the view must look at the new value before it
  // switches tabs.
  model.setFocusedFindingGroup(std::nullopt);
  EXPECT_EQ(view.tab(), ConfigTab::history) << "a focus cleared to none changes nothing";

  struct Case {
    ConfigTab from;
    std::string rule;
  };
  // Starts once from each of the two other tabs, with the error and then the warning. The focus
  // must bring findings to the front and keep the tab control's selection in step.
  for (const Case& c : {Case{ConfigTab::history, "e"}, Case{ConfigTab::inventory, "w"}}) {
    SCOPED_TRACE(toText(c.from));
    view.showTab(c.from);
    model.setFocusedFindingGroup(c.rule);
    EXPECT_EQ(view.tab(), ConfigTab::findings);
    EXPECT_EQ(view.tabs()->selection().toInt(), static_cast<int>(ConfigTab::findings));
    ASSERT_NE(view.findings(), nullptr);
    // Virtual time: 2.2 seconds pass without a real wait, enough for the list to finish marking
    // and clear the focus. The next case then starts from none, so setting its rule is a real
    // change.
    harness.advance(2.2);
    EXPECT_EQ(model.focusedFindingGroup(), std::nullopt) << "the new list cleared the focus after marking";
  }
}

TEST_F(ConfigViewTests, CtrlFFocusesTheShownTabsField) {
  ModelHarness harness(pack());
  harness.model().config().setReport(report(harness.home()));
  ConfigView view(harness.model().config(), configInputs(harness.model()));
  view.resize(1100, 800);
  activate(view);
  for (const ConfigTab tab : {ConfigTab::history, ConfigTab::inventory, ConfigTab::history}) {
    SCOPED_TRACE(toText(tab));
    view.showTab(tab);
    // One field is expected because the other tabs' views don't exist; a leftover field could
    // compete for the same shortcut.
    const auto fields = view.body()->findChildren<SearchField*>();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_FALSE(fields[0]->edit()->hasFocus());
    // Focus starts on a button in the same window, so the key has to reach the field through the
    // shortcut and not by plain typing.
    QWidget* elsewhere = view.checkAgain()->button();
    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(fields[0]->edit()->hasFocus());
    EXPECT_TRUE(fields[0]->showsHint()) << "the hint reads Ctrl+F while the field is empty";
    // Leaves the tab so that the next round builds its view anew, with a field that has no focus
    // yet.
    view.showTab(ConfigTab::findings);
  }
}

#ifdef LW_DEMO
TEST_F(ConfigViewTests, TheKitsTabsAndKeysReachTheShownView) {
  ModelHarness harness(pack());
  harness.model().config().setReport(report(harness.home()));
  ConfigView view(harness.model().config(), configInputs(harness.model()));
  EXPECT_FALSE(view.showDemoTab("Settings"));
  // Keys go to the view of the shown tab: findings takes "expanded", inventory takes "kind" and
  // "search". A value that doesn't fit gives badValue, and a key that isn't known gives unknown.
  EXPECT_EQ(view.applyDemoKey("expanded", "w").kind, DemoKeyOutcome::Kind::applied);
  EXPECT_EQ(view.applyDemoKey("expanded", "nope").kind, DemoKeyOutcome::Kind::badValue);
  ASSERT_TRUE(view.showDemoTab("inventory"));
  EXPECT_EQ(view.applyDemoKey("kind", "files").kind, DemoKeyOutcome::Kind::applied);
  EXPECT_EQ(view.applyDemoKey("search", "agents").kind, DemoKeyOutcome::Kind::applied);
  EXPECT_EQ(view.inventory()->filesList()->search(), "agents");
  EXPECT_EQ(view.applyDemoKey("nonsense", "1").kind, DemoKeyOutcome::Kind::unknown);
  // Sent while inventory is shown, this key is still accepted and switches the screen to findings.
  EXPECT_EQ(view.applyDemoKey("focus", "e").kind, DemoKeyOutcome::Kind::applied);
  EXPECT_EQ(view.tab(), ConfigTab::findings);
}
#endif

// "title count: path | applicability [line above]; …" for each section.
std::vector<std::string> shownSections(const ConfigFilesList& list) {
  // One section reads, for example, "Codex 1 file: ~/code/shop/AGENTS.md | Instructions, shared
  // with Claude Code;", with a "-" before the path when the row has a line above it.
  std::vector<std::string> texts;
  for (ConfigFileSectionView* section : list.sections()) {
    std::string text = section->section().title + " " + section->countText().toStdString() + ":";
    for (ConfigFileRowView* row : section->rows())
      text += std::string(row->lineAbove() ? " -" : " ") + row->row().shownPath + " | " +
              row->applicabilityText().toStdString() + ";";
    texts.push_back(text);
  }
  return texts;
}

TEST_F(ConfigViewTests, FilesListShowsEachToolsFilesAndKeepsRowsWhileSearching) {
  ModelHarness harness(pack());
  AppModel& model = harness.model();
  // The list is built before there is a report, so the same object has to go from its empty state
  // to sections when one arrives.
  ConfigFilesList list(model.config(), model.configActions());
  ASSERT_TRUE(list.showsEmptyState()) << "no report yet";
  EXPECT_GE(list.emptyState()->minimumHeight(), ConfigFilesList::emptyStateHeight);
  EXPECT_EQ(list.look().emptyTitle, "No config files found");

  model.config().setReport(report(harness.home()));
  EXPECT_FALSE(list.showsEmptyState());
  EXPECT_EQ(shownSections(list),
            (std::vector<std::string>{
                "Claude Code 2 files: ~/.claude/settings.json | Settings; -~/code/shop/AGENTS.md | Instructions, "
                "shared with Codex;",
                "Codex 1 file: ~/code/shop/AGENTS.md | Instructions, shared with Claude Code;"}));
  // Kept for the checks after the search, where this must still be the same row widget although it
  // has moved from second to first.
  ConfigFileRowView* agents = list.sections()[0]->rows()[1];
  agents->openButton()->click();
  EXPECT_EQ(harness.editor().opened,
            (std::vector<std::pair<std::string, int>>{{harness.home() + "/code/shop/AGENTS.md", 1}}));

  // The search ignores case: "Agents" finds AGENTS.md, while settings.json drops out and the first
  // section goes from 2 files to 1.
  list.setSearch("Agents");
  EXPECT_EQ(shownSections(list),
            (std::vector<std::string>{"Claude Code 1 file: ~/code/shop/AGENTS.md | Instructions, shared with Codex;",
                                      "Codex 1 file: ~/code/shop/AGENTS.md | Instructions, shared with Claude Code;"}));
  EXPECT_EQ(list.sections()[0]->rows()[0], agents) << "kept by path";
  EXPECT_FALSE(agents->lineAbove()) << "now the card's first row";

  // With a report present, the empty state must point to the filter instead of saying that there
  // are no config files.
  list.setSearch("nothing like it");
  ASSERT_TRUE(list.showsEmptyState());
  EXPECT_EQ(list.emptyState()->message()->text(), "Try a different filter.");
  EXPECT_TRUE(list.sections().empty());

  list.setSearch("");
  EXPECT_EQ(list.sections().size(), 2u);
  EXPECT_FALSE(list.showsEmptyState());
}

// Paints the screen's three tabs in both appearances. With LW_GRAB_FOLDER set
// the pictures are kept there for a look.
TEST_F(ConfigViewTests, TabsPaintInBothAppearances) {
  Studio::registerFonts();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    // Built inside the loop, after the mode is set, so the dark pictures come from fresh widgets
    // and not from a switch of existing ones.
    ModelHarness harness(pack());
    harness.model().config().setReport(report(harness.home()));
    ConfigView view(harness.model().config(), configInputs(harness.model()));
    view.resize(1100, 800);
    view.show();
    for (const ConfigTab tab : allCases<ConfigTab>()) {
      view.showTab(tab);
      // Handling one event can post others, such as layout requests, so the queue is run a few
      // times before the grab.
      for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
      const QImage picture = view.grab().toImage();
      EXPECT_FALSE(picture.isNull());
      if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty()) {
        picture.save(QString::fromUtf8(folder) + "/config-" + QString::fromUtf8(toText(tab)).toLower() +
                     (dark ? "-dark.png" : "-light.png"));
      }
    }
  }
  // The mode is shared by the process, so it is put back for the tests that follow.
  Appearance::shared().setMode(AppearanceMode::automatic);
}

}  // namespace
}  // namespace lanternwick
