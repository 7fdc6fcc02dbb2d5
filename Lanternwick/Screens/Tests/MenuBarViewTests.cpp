// The status panel on the offscreen platform with the model harness: every
// way into the main window, the error row's focus, the check's order, the
// viewer count, the left-behind lines and outside text shown as written.

#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Panel/MenuBarView.hpp"
#include "Lanternwick/Screens/Panel/StrayLine.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Drives the status panel against a model fed with fake results, and compares what the panel asks
// of its host and changes in the model. Helpers such as scanning and checking install a fake,
// start the matching model call and let it finish, so a panel built afterwards finds settled data,
// and one built before must follow the change. Where the order of asynchronous steps matters, a
// test holds a named service, waits until a call is parked there, looks at the panel and then
// opens the hold. GoogleTest takes ownership of the environment registered here and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Records what the panel asks of its host and what it changes in the model,
// in one list, so the order shows.
struct Recorder final : PanelHost {
  // Host requests and model changes share this one list, so a single comparison checks their order
  // across both. Tests clear it after their set-up, because set-up changes are logged too.
  std::vector<std::string> events;
  void hidePanel() override { events.push_back("hide"); }
  void openMainWindow() override { events.push_back("open main"); }
  void setDockIconVisible(bool visible) override { events.push_back(visible ? "dock shown" : "dock hidden"); }
  void quit() override { events.push_back("quit"); }
  // The model is the connection's context object, so Qt ends the connection with the model, not
  // with the recorder. The lambda holds a plain pointer to the recorder, which therefore has to be
  // alive whenever the model announces a change.
  void follow(AppModel& model) {
    QObject::connect(&model, &AppModel::changed, &model, [this, &model](AppModel::Field field) {
      if (field == AppModel::Field::selection)
        events.push_back("select " + (model.selection() ? std::string(toText(*model.selection())) : "none"));
      // A cleared group is logged as "focus " with nothing after it, whereas a cleared selection
      // reads "select none".
      if (field == AppModel::Field::focusedFindingGroup)
        events.push_back("focus " + model.focusedFindingGroup().value_or(""));
    });
  }
};

// The start time sets the age a line shows, and the first port is what its first text begins with.
// The project stays unset, which is why the detail texts below read "No project" unless a test
// fills it in.
DevServer server(std::int32_t pid, DevServer::Status status, Date started) {
  DevServer made;
  made.process.pid = pid;
  made.process.startTime = started;
  made.ports = {3000, 3001};
  made.command = "npm run dev";
  made.status = status;
  made.isDevServer = true;
  return made;
}

// The fixed path and line come back in the tooltip test as "/tmp/app/.mcp.json:12", so a change
// here must be made there too.
Finding finding(std::string ruleID, Severity severity, std::string title = "Broken") {
  Finding made;
  made.ruleID = std::move(ruleID);
  made.severity = severity;
  made.title = std::move(title);
  made.path = "/tmp/app/.mcp.json";
  made.line = 12;
  return made;
}

void scanning(ModelHarness& harness, std::vector<DevServer> servers) {
  // The list is captured by value, so later scans return the same servers until a test installs
  // another list.
  harness.services().settings.portScan = [servers] {
    return servers;
  };
  harness.model().servers().refreshServers();
  // A failed ASSERT leaves just this helper, not the test that called it, and it compiles only in
  // a function returning void.
  ASSERT_TRUE(harness.settle());
}

// One Claude Code session in /tmp/work/shop.
void oneAgentWorking(ModelHarness& harness) {
  LiveSession session;
  session.process.pid = 77;
  session.process.cwd = "/tmp/work/shop";
  session.toolID = "claude-code";
  // Later refreshes get the same session again, which lets a test check that the agent row
  // survives one.
  harness.services().settings.liveSessions = [session] {
    return std::vector<LiveSession>{session};
  };
  harness.model().refreshLiveSessions();
  ASSERT_TRUE(harness.settle());
}

// Installs a finished report as the result of the check and runs one check to its end. The
// findings keep the order given, so a test decides whether an error comes before or after a
// warning.
void checking(ModelHarness& harness, std::vector<Finding> findings) {
  DoctorReport report;
  report.findings = std::move(findings);
  harness.services().settings.check = [report](const auto&) {
    return report;
  };
  harness.model().runCheck();
  ASSERT_TRUE(harness.settle());
}

// The expected events when a way in also changes the selection. Since the list contains a select
// entry, a test first sets a selection other than the one it expects.
std::vector<std::string> opening(Section section) {
  return {"hide", "select " + std::string(toText(section)), "open main", "dock shown"};
}

TEST(MenuBarViewTests, EveryWayInClosesThePanelSelectsOpensAndComesForward) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  const Date now = harness.clock().now();
  std::vector<DevServer> servers;
  // Five servers are one more than the panel lists, which is what brings up the "show all" button
  // used as a case below.
  for (int pid = 1; pid <= 5; ++pid) servers.push_back(server(pid, DevServer::Status::orphaned, now));
  scanning(harness, servers);
  oneAgentWorking(harness);

  Recorder host;
  host.follow(model);
  MenuBarView panel(model, host);
  struct Case {
    std::string name;
    QAbstractButton* button;
    Section section;
  };
  // The buttons are looked up once and clicked later in the loop, so the panel has to keep these
  // widgets alive through the earlier clicks and selection changes.
  const std::vector<Case> cases = {
      {"servers tile", panel.tileButton(Section::ports), Section::ports},
      {"disk tile", panel.tileButton(Section::disk), Section::disk},
      {"config tile", panel.tileButton(Section::config), Section::config},
      {"show all", panel.showAllButton(), Section::ports},
      {"agent row", panel.agentButton(0), Section::sessions},
      {"gear", panel.settingsButton(), Section::settings},
      {"open", panel.openButton(), Section::overview},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.button, nullptr);
    // Two cases lead to the same section, ports. Starting each from no selection makes the choice
    // a real change that gets announced. The reset itself logs "select none", so the list is
    // cleared after it.
    model.setSelection(std::nullopt);
    host.events.clear();
    c.button->click();
    EXPECT_EQ(host.events, opening(c.section));
  }
}

TEST(MenuBarViewTests, TheErrorRowFocusesItsGroupFirstAndKeepsTheSelectionWhenTheRuleIsGone) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // The warning stands first in the report, yet the row must lead to the error's rule, mcp-bad.
  checking(harness, {finding("warn", Severity::warning), finding("mcp-bad", Severity::error)});
  Recorder host;
  host.follow(model);
  MenuBarView panel(model, host);
  ASSERT_NE(panel.errorRow(), nullptr);
  model.setSelection(Section::disk);
  host.events.clear();
  panel.errorRow()->click();
  // Here the model changes come before the panel hides, unlike the tiles and buttons, where "hide"
  // comes first. Focus precedes selection, so the group is already set when the selection is
  // announced.
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"focus mcp-bad", "select config", "hide", "open main", "dock shown"}));

  // A newer report without the rule: the row as drawn leads to the section
  // already selected, focus untouched.
  model.setFocusedFindingGroup(std::nullopt);
  model.setSelection(Section::disk);
  host.events.clear();
  // No report in this test held this rule, which gives the same situation as a rule that has gone.
  // Calling the method directly avoids needing a row that still carries the old rule.
  panel.openFinding("gone-rule");
  EXPECT_EQ(host.events, (std::vector<std::string>{"hide", "open main", "dock shown"}));
  EXPECT_EQ(model.selection(), Section::disk);
  EXPECT_EQ(model.focusedFindingGroup(), std::nullopt);
}

TEST(MenuBarViewTests, ReturnOpensTheOverviewAndEscapeOnlyHides) {
  ModelHarness harness(RulePack{});
  Recorder host;
  host.follow(harness.model());
  MenuBarView panel(harness.model(), host);
  harness.model().setSelection(Section::disk);
  host.events.clear();
  // sendEvent delivers the key straight to the panel and returns once it is handled, so the test
  // needs neither a shown window nor keyboard focus.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&panel, &escape);
  EXPECT_EQ(host.events, std::vector<std::string>{"hide"});
  host.events.clear();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&panel, &enter);
  EXPECT_EQ(host.events, opening(Section::overview));
}

TEST(MenuBarViewTests, CheckAgainWaitsForTheServersAndIsOffWhileChecking) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  Recorder host;
  MenuBarView panel(model, host);
  // With the scan held, the click starts a refresh that cannot finish, which opens a window in
  // which a check started too early would show.
  auto scan = harness.services().hold("portScan");
  harness.log().clear();
  panel.checkAgainButton()->click();
  // The scan has to be parked before the count is read. Otherwise a count of zero could merely
  // mean that the click had not got that far.
  ASSERT_TRUE(scan->waitForWaiting(1));
  harness.deliver();
  EXPECT_EQ(harness.log().count("check"), 0) << "the check waits for the servers";
  // The check is held before the scan is let go. In the other order it could run to its end before
  // the test sees the button switched off.
  auto check = harness.services().hold("check");
  scan->open();
  ASSERT_TRUE(harness.deliverUntil([&] { return check->waiting() == 1; }));
  harness.deliver();
  EXPECT_TRUE(model.config().isChecking());
  EXPECT_FALSE(panel.checkAgainButton()->isEnabled());
  // Both searches run over this one copy of the log, so the two iterators can be compared, and the
  // smaller one is the earlier entry. "portScan done" marks the end of the scan and "check" the
  // start of the check.
  const auto calls = harness.log().calls();
  const auto scanned = std::find(calls.begin(), calls.end(), "portScan done");
  const auto checked = std::find(calls.begin(), calls.end(), "check");
  ASSERT_NE(scanned, calls.end());
  ASSERT_NE(checked, calls.end());
  EXPECT_LT(scanned, checked);
  check->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(panel.checkAgainButton()->isEnabled());
}

TEST(MenuBarViewTests, ShowingAndHidingTwiceLeavesNoViewer) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  Recorder host;
  MenuBarView panel(model, host);
  // The second round shows that hiding takes back exactly what showing added: the count goes 1, 0,
  // 1, 0 and neither grows nor drops below zero.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    panel.show();
    EXPECT_EQ(model.servers().liveViewers(), 1);
    panel.hide();
    EXPECT_EQ(model.servers().liveViewers(), 0);
  }
  // This panel stays shown as a baseline, so the count must go from 2 to 1 when the other one is
  // destroyed, not down to 0.
  panel.show();
  {
    Recorder other;
    MenuBarView closedWhileShown(model, other);
    closedWhileShown.show();
    EXPECT_EQ(model.servers().liveViewers(), 2);
  }
  EXPECT_EQ(model.servers().liveViewers(), 1) << "a panel deleted while shown counts itself out";
}

TEST(MenuBarViewTests, SectionsAppearOnlyWithContentAndShowAllPastFour) {
  struct Case {
    int leftBehind;
    std::size_t lines;
    bool showAll;
  };
  // Four left-behind servers still fit as four lines without a button. With five, four lines are
  // drawn and the button appears.
  for (const Case c : {Case{0, 0, false}, Case{4, 4, false}, Case{5, 4, true}}) {
    SCOPED_TRACE(c.leftBehind);
    ModelHarness harness(RulePack{});
    // A running server is part of each scan, so the case with nothing left behind is not an empty
    // scan, and the line counts show that it gets no line. Its pid, 100, stays clear of the loop's
    // 1 to 5.
    std::vector<DevServer> servers = {server(100, DevServer::Status::running, harness.clock().now())};
    for (int pid = 1; pid <= c.leftBehind; ++pid)
      servers.push_back(server(pid, DevServer::Status::detached, harness.clock().now()));
    scanning(harness, servers);
    Recorder host;
    MenuBarView panel(harness.model(), host);
    EXPECT_EQ(panel.strayLines().size(), c.lines);
    EXPECT_EQ(panel.showAllButton() != nullptr, c.showAll);
    if (c.showAll) {
      // The figure is the total of left-behind servers, not the one line that was dropped.
      EXPECT_EQ(panel.showAllButton()->text(), QStringLiteral("Show all 5\u2026"));
    }
    const auto labels = panel.findChildren<StudioText*>();
    const auto shows = [&](const QString& label) {
      // isVisibleTo asks whether the label would show if the panel did, so this works although the
      // panel is never shown here.
      return std::any_of(labels.begin(), labels.end(),
                         [&](StudioText* text) { return text->text() == label && text->isVisibleTo(&panel); });
    };
    EXPECT_EQ(shows("Left behind"), c.leftBehind > 0);
    EXPECT_FALSE(shows("Agents"));
  }
}

// Tiles, lines and agent rows are kept by id: a new scan, a changed line and
// the age ticking redraw them in place, so a hovered Stop button stays put.
TEST(MenuBarViewTests, AnUpdateWithTheSameIdsKeepsTheSameRowWidgets) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  const Date now = harness.clock().now();
  DevServer first = server(1, DevServer::Status::orphaned, now - std::chrono::seconds(50));
  const DevServer second = server(2, DevServer::Status::detached, now - std::chrono::seconds(90));
  scanning(harness, {first, second});
  oneAgentWorking(harness);
  Recorder host;
  MenuBarView panel(model, host);
  panel.show();
  // These pointers are the widgets' identities. Comparing them later tells a row redrawn in place
  // from a new row with the same text.
  const std::vector<StrayLine*> lines = panel.strayLines();
  ASSERT_EQ(lines.size(), 2u);
  QAbstractButton* const tile = panel.tileButton(Section::ports);
  QAbstractButton* const agent = panel.agentButton(0);
  ASSERT_NE(tile, nullptr);
  ASSERT_NE(agent, nullptr);

  // Only the command changes. Pid and start time stay, so the scan still describes the same
  // process.
  first.command = "vite";
  scanning(harness, {first, second});
  model.refreshLiveSessions();
  ASSERT_TRUE(harness.settle());
  // The first server was 50 seconds old. One tick takes it past 60 seconds, so its text turns from
  // "50s" to "1m".
  harness.advance(MenuBarView::ageTickSeconds);
  // Carries out pending deleteLater calls, so that a row swapped out that way is really gone
  // before the comparison.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(panel.strayLines(), lines);
  EXPECT_EQ(lines[0]->look().firstLine, ":3000 vite") << "the changed line is redrawn in place";
  EXPECT_EQ(lines[0]->detailText(), QStringLiteral("No project \u00B7 1m")) << "and its age moves on";
  EXPECT_EQ(panel.tileButton(Section::ports), tile);
  EXPECT_EQ(panel.agentButton(0), agent);
}

TEST(MenuBarViewTests, StrayLinesShowAgeStopAndAStopForScreenReaders) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  const Date now = harness.clock().now();
  DevServer fresh = server(1, DevServer::Status::orphaned, now - std::chrono::seconds(50));
  // 26 hours are one day and two hours, shown as "1d 2h". The 90 seconds of the third server are
  // cut down to "1m", not rounded up.
  DevServer old = server(2, DevServer::Status::orphaned, now - std::chrono::hours(26));
  old.project = ProjectRef{"/tmp/shop", "shop", std::nullopt};
  DevServer third = server(3, DevServer::Status::detached, now - std::chrono::seconds(90));
  scanning(harness, {fresh, old, third});
  Recorder host;
  MenuBarView panel(model, host);
  panel.show();
  auto lines = panel.strayLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->detailText(), QStringLiteral("No project \u00B7 50s"));
  EXPECT_EQ(lines[1]->detailText(), QStringLiteral("shop \u00B7 1d 2h"));
  EXPECT_EQ(lines[2]->detailText(), QStringLiteral("No project \u00B7 1m"));
  harness.advance(MenuBarView::ageTickSeconds);
  EXPECT_EQ(lines[0]->detailText(), QStringLiteral("No project \u00B7 1m")) << "ages move on while shown";

  // Holding the stop keeps it in progress long enough to look at the line. Meanwhile the button is
  // gone, not merely disabled, so stopButton returns null.
  auto stop = harness.services().hold("stop");
  lines[0]->stopButton()->click();
  ASSERT_TRUE(stop->waitForWaiting(1));
  EXPECT_TRUE(lines[0]->showsProgress());
  EXPECT_EQ(lines[0]->stopButton(), nullptr);
  stop->open();
  ASSERT_TRUE(harness.settle());

  // A protected server left behind: no button, yet its line offers Stop.
  DevServer shielded = server(9, DevServer::Status::protected_, now);
  // This line is built without a panel, and pid 9 is not among the scanned servers, so the checks
  // below depend on the line alone.
  StrayLine line(model.servers(), shielded, presentStrayLine(shielded, {}, harness.clock().now()));
  EXPECT_EQ(line.stopButton(), nullptr);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&line);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name).toStdString(), line.look().spokenDescription);
  // A screen reader meets the line as one element that carries the whole description and the
  // action, with no separate parts to step through.
  EXPECT_EQ(element->childCount(), 0);
  ASSERT_NE(element->actionInterface(), nullptr);
  EXPECT_EQ(element->actionInterface()->actionNames(), QStringList{"Stop"});
  element->actionInterface()->doAction("Stop");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("stop 9 done"), 1) << "the model is asked; it refuses what it must";
}

TEST(MenuBarViewTests, OutsideTextShowsAsWritten) {
  ModelHarness harness(RulePack{});
  const std::string title = "<b>x</b><img src=x>";
  checking(harness, {finding("rule", Severity::error, title)});
  Recorder host;
  MenuBarView panel(harness.model(), host);
  ASSERT_NE(panel.errorRow(), nullptr);
  EXPECT_EQ(panel.errorRow()->text().toStdString(), title);
  // Qt tooltips render text that looks like HTML as rich text, so the title must not reach one
  // raw. The expected value is built with the same helper the row is held to.
  EXPECT_EQ(panel.errorRow()->toolTip(), plainToolTip(QString::fromStdString(title) + "\n/tmp/app/.mcp.json:12"));
  EXPECT_TRUE(panel.errorRow()->accessibleName().startsWith(QString::fromStdString(title)));
}

TEST(MenuBarViewTests, QuitGoesThroughTheHostAndTheHeadlineFollowsTheModel) {
  ModelHarness harness(RulePack{});
  Recorder host;
  MenuBarView panel(harness.model(), host);
  EXPECT_EQ(panel.headlineText(), QStringLiteral("All clear"));
  EXPECT_EQ(panel.headlineColor(), Studio::color(Studio::green));
  // The panel already exists when the server turns up, so the new headline shows that it follows
  // the model and not just the state it was built with.
  scanning(harness, {server(1, DevServer::Status::orphaned, harness.clock().now())});
  EXPECT_EQ(panel.headlineText(), QStringLiteral("One thing needs a look"));
  EXPECT_EQ(panel.headlineColor(), Studio::color(Studio::accent));
  panel.quitButton()->click();
  // The recorder does not follow the model here, so the list holds host requests alone: quitting
  // neither hides the panel first nor touches the dock icon.
  EXPECT_EQ(host.events, std::vector<std::string>{"quit"});
}

}  // namespace
}  // namespace lanternwick
