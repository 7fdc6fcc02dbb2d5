// The Projects screen and a project's page on the offscreen platform, over
// the model harness on its pinned clock (Monday 2025-06-09, 15:41 UTC).

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Projects/ProjectDetail.hpp"
#include "Lanternwick/Screens/Projects/ProjectRow.hpp"
#include "Lanternwick/Screens/Projects/ProjectsView.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Puts reports, sessions and worktrees straight into the model and reads back the rows, chips,
// texts and selection of the list and the project page. The view follows these setters at once, so
// many checks need no turn of the event loop. Loads that the page starts by itself go through the
// harness's services instead: a gate can hold them, `settle()` waits for them and the log counts
// them. Pages are deleted later, not on the spot, so tests that drop one call `settleDeletes()`
// before they look.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

using namespace std::chrono_literals;

// Written out by hand to agree with the harness clock; a change to one needs the same change to
// the other. Sessions start an hour before it, at 14:41.
const Date now = std::chrono::sys_days{std::chrono::June / 9 / 2025} + 15h + 41min;
// Both projects sit under /w/code, which lets one search for the parent folder match the two. The
// helpers below use shop when no root is given.
const std::string shop = "/w/code/shop";
const std::string atlas = "/w/code/atlas";

DoctorReport reportOf(std::vector<std::string> projects, std::vector<Finding> findings = {}) {
  DoctorReport report;
  report.projects = std::move(projects);
  report.findings = std::move(findings);
  return report;
}

// No field names the project; the path below `root` is what ties the finding to it. The rule id
// also makes the title, so "hook" reads "Rule hook" on the page.
Finding finding(std::string rule, Severity severity, std::string root = shop) {
  Finding made;
  made.ruleID = std::move(rule);
  made.tool = "claude-code";
  made.severity = severity;
  made.title = "Rule " + made.ruleID;
  made.path = root + "/.claude/settings.json";
  return made;
}

// The working folder decides which project the session counts for, and the activity whether it
// shows as waiting or working.
LiveSession session(std::int32_t pid, LiveSession::Activity activity, std::string cwd = shop) {
  LiveSession made;
  made.process.pid = pid;
  made.process.startTime = now - 1h;
  made.process.cwd = std::move(cwd);
  made.toolID = "claude-code";
  made.toolName = "Claude Code";
  made.activity = activity;
  return made;
}

// `processEvents()` alone does not run deferred deletes outside an event loop, so they are sent
// here by hand. The null receiver means those of all objects.
void settleDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Shows the view at a fixed size and handles the first events, so that a test starts with a
// laid-out screen. The view uses the harness's model, so the harness must be declared first and
// outlive it.
struct ShownView {
  explicit ShownView(ModelHarness& harness) : view(harness.model()) {
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
  }
  ProjectsView view;
};

// Gives the roots in the order shown. Rows that a search has filtered out are not included, so
// this also serves to check filters.
std::vector<std::string> roots(const ProjectsView& view) {
  std::vector<std::string> found;
  for (ProjectRow* row : view.rows()) found.push_back(row->project().root);
  return found;
}

class ProjectsViewTests : public ::testing::Test {
 protected:
  // Both settings belong to the whole process and are not put back afterwards. Setting them before
  // each test keeps texts and animations independent of the machine and of the tests that ran
  // earlier.
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Appearance::shared().setReduceMotion(true);
  }
};

TEST_F(ProjectsViewTests, TheProjectsSectionIsThisScreen) {
  ModelHarness harness(RulePack{});
  // Made without a parent, so the unique pointer is the only owner.
  std::unique_ptr<QWidget> screen(makeScreen(Section::projects, harness.model(), nullptr));
  EXPECT_NE(qobject_cast<ProjectsView*>(screen.get()), nullptr);
}

TEST_F(ProjectsViewTests, LoadingThenRowsKeptByRootAsTheModelChanges) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  ShownView shown(harness);
  ProjectsView& view = shown.view;
  EXPECT_TRUE(view.showsLoading());
  EXPECT_EQ(view.listPage()->header()->title(), "Projects");
  EXPECT_EQ(view.look().subtitle, "0 projects");

  // A report without projects is not the same as no report: it ends the loading state and shows
  // that there are none.
  model.config().setReport(reportOf({}));
  EXPECT_TRUE(view.showsNoProjects());

  model.config().setReport(reportOf({shop, atlas}, {finding("hook", Severity::error)}));
  ASSERT_EQ(roots(view), (std::vector<std::string>{shop, atlas}));
  EXPECT_EQ(view.look().subtitle, "2 projects");
  ProjectRow* shopRow = view.rows()[0];
  // The enter event is sent by hand, as no real pointer moves here. Hovering is state held by the
  // widget, so a row built anew would lose it, which the check after the reorder would show.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(shopRow, &enter);
  ASSERT_TRUE(shopRow->hovering());

  // A waiting session in atlas moves it ahead of shop, so the kept row has to change its place as
  // well as survive.
  model.sessions().setLiveSessions({session(7, LiveSession::Activity::waiting, atlas)});
  EXPECT_EQ(view.look().subtitle, "2 projects, 1 active");
  ASSERT_EQ(roots(view), (std::vector<std::string>{atlas, shop})) << "the model's order: waiting first";
  EXPECT_EQ(view.rows()[1], shopRow) << "a row is kept by its root";
  EXPECT_TRUE(shopRow->hovering());
  ProjectRow* atlasRow = view.rows()[0];
  EXPECT_EQ(atlasRow->look().symbol, "folder.fill");
  EXPECT_TRUE(atlasRow->look().accentTile);
  std::vector<QString> chips;
  for (Chip* chip : atlasRow->chips()) chips.push_back(chip->text());
  // One session feeds both chips: it counts as an agent and also as one that waits.
  EXPECT_EQ(chips, (std::vector<QString>{"1 waiting", "1 agent"}));
  ASSERT_EQ(shopRow->chips().size(), 1u);
  EXPECT_EQ(shopRow->chips()[0]->text(), "1 issue");
  EXPECT_EQ(shopRow->chips()[0]->chipColor(), Studio::color(Studio::red));
}

TEST_F(ProjectsViewTests, SearchFiltersRowsAndKeepsTheSubtitle) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // Only the third path contains a space, which the one-space search below depends on.
  model.config().setReport(reportOf({shop, atlas, "/srv/My Notes"}));
  model.sessions().setLiveSessions({session(7, LiveSession::Activity::working)});
  ShownView shown(harness);
  ProjectsView& view = shown.view;
  SearchField* field = view.searchField();
  EXPECT_EQ(field->edit()->placeholderText(), "Find a project");
  EXPECT_TRUE(field->showsHint());

  QTest::keyClicks(field->edit(), "/w/code");
  EXPECT_EQ(view.search(), "/w/code");
  EXPECT_EQ(roots(view), (std::vector<std::string>{shop, atlas})) << "a parent folder lists every project below it";
  // The search text is not trimmed: a single space is a filter and leaves only "/srv/My Notes".
  field->setText(" ");
  EXPECT_EQ(roots(view), (std::vector<std::string>{"/srv/My Notes"})) << "one space already filters";
  EXPECT_FALSE(view.showsNoMatches());
  field->setText("zzz");
  EXPECT_TRUE(view.rows().empty());
  EXPECT_TRUE(view.showsNoMatches());
  // The subtitle counts all projects and the active one, even while the search leaves no row.
  EXPECT_EQ(view.look().subtitle, "3 projects, 1 active");
  field->setText("");
  EXPECT_EQ(view.rows().size(), 3u);
  EXPECT_FALSE(view.showsNoMatches());
}

TEST_F(ProjectsViewTests, CardsAndRowsOnlySetTheSelection) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.config().setReport(reportOf({shop, atlas}, {finding("deny", Severity::warning)}));
  model.sessions().setLiveSessions({session(7, LiveSession::Activity::waiting)});
  // Empty lists, but present: the page finds summaries and worktrees already there and has no
  // reason to load them during the test.
  model.sessions().setTranscriptSummaries(std::vector<TranscriptSummary>{});
  model.worktrees().setWorktrees(std::vector<WorktreeInfo>{});
  ShownView shown(harness);
  ProjectsView& view = shown.view;
  // Matches shop but not atlas, and is left in place so that the end of the test can check that
  // the list returns with its search.
  view.setSearch("sho");
  ASSERT_EQ(view.rows().size(), 1u);
  view.rows()[0]->click();
  ProjectDetail* detail = view.detail();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(view.openRoot(), shop);
  EXPECT_EQ(detail->page()->header()->title(), "shop");

  // The position in this array is the card's index on the page. Sessions appears twice, as both
  // card 0 and card 4 lead there.
  const Section targets[] = {Section::sessions,  Section::ports,    Section::config,
                             Section::worktrees, Section::sessions, Section::disk};
  for (std::size_t card = 0; card < std::size(targets); ++card) {
    SCOPED_TRACE(card);
    // Set back before each click, so that a button that does nothing fails instead of passing on
    // the selection left by the card before it.
    model.setSelection(Section::projects);
    detail->cardButton(card)->click();
    EXPECT_EQ(model.selection(), targets[card]);
  }
  EXPECT_FALSE(model.focusedFindingGroup().has_value()) << "the Config card's button focuses nothing";

  std::vector<AppModel::Field> order;
  // The connection ends with this object. It is declared after `order` and so destroyed before it,
  // and the lambda can never write to a vector that is gone.
  QObject listener;
  QObject::connect(&model, &AppModel::changed, &listener, [&](AppModel::Field field) {
    if (field == AppModel::Field::selection || field == AppModel::Field::focusedFindingGroup) order.push_back(field);
  });
  model.setSelection(Section::projects);
  // Setting the selection back to projects is itself recorded; clearing leaves only what the click
  // on the row does.
  order.clear();
  ASSERT_EQ(detail->rows(2).size(), 1u);
  detail->rows(2)[0]->click();
  EXPECT_EQ(model.focusedFindingGroup(), "deny");
  EXPECT_EQ(model.selection(), Section::config);
  // With this order, whoever reacts to the new selection already finds the group to focus. The
  // other way round, the Config section would open before it was known.
  EXPECT_EQ(order, (std::vector{AppModel::Field::focusedFindingGroup, AppModel::Field::selection}))
      << "the focus comes first";

  ASSERT_EQ(detail->rows(0).size(), 1u);
  EXPECT_EQ(detail->emptyText(0), std::nullopt);
  detail->rows(0)[0]->click();
  EXPECT_EQ(model.selection(), Section::sessions);
  EXPECT_EQ(model.focusedFindingGroup(), "deny") << "other rows leave the focus alone";

  detail->revealButton()->click();
  EXPECT_EQ(harness.desktop().revealed, std::vector<std::string>{shop});
  EXPECT_EQ(detail->revealButton()->text(), "Show in Folder");

  // The guarded pointer turns null when the page is really deleted, which tells a closed page from
  // one that is only hidden.
  QPointer<ProjectDetail> page = detail;
  detail->backButton()->click();
  // The back button sits on the page it closes, so the page is deleted after the click has
  // returned, and only this call carries that out.
  settleDeletes();
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(view.detail(), nullptr);
  EXPECT_FALSE(view.openRoot().has_value());
  EXPECT_EQ(view.search(), "sho");
  EXPECT_EQ(view.searchField()->text(), "sho");
  EXPECT_EQ(view.rows().size(), 1u);
}

TEST_F(ProjectsViewTests, DetailEmptyTextsFollowTheLoads) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.config().setReport(reportOf({shop}));
  // Both gates must be in place before the page opens, as opening it is what starts the loads.
  harness.services().hold("usage");
  harness.services().hold("worktreeScan");
  ShownView shown(harness);
  shown.view.openProject(shop);
  ProjectDetail* detail = shown.view.detail();
  ASSERT_NE(detail, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(detail->preparing());
  EXPECT_EQ(detail->emptyText(0), "No agents running here.");
  EXPECT_NE(detail->cardButton(0), nullptr);
  EXPECT_EQ(detail->cardButton(0)->text(), "Open Sessions");
  // Text 3 changes once the scan has run, and 4 once the transcripts are read. Text 5 is
  // different: the page does not measure the disk, so it stays until a disk report is set.
  EXPECT_EQ(detail->emptyText(3), "Open Worktrees to look for them.");
  EXPECT_EQ(detail->emptyText(4), "Reading transcripts…");
  EXPECT_EQ(detail->emptyText(5), "Open Disk to measure them.");

  harness.services().settings.gates["usage"]->open();
  harness.services().settings.gates["worktreeScan"]->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(detail->preparing());
  EXPECT_EQ(detail->emptyText(3), "No extra worktrees for this project.");
  EXPECT_EQ(detail->emptyText(4), "No agent sessions here in the last 30 days.");
  // An empty report means measured with nothing found, and the text changes from an invitation to
  // a result.
  model.disk().setDiskReport(DiskReport{});
  EXPECT_EQ(detail->emptyText(5), "Nothing to clear here.");
  EXPECT_EQ(harness.log().count("usage done"), 1);
  EXPECT_EQ(harness.log().count("worktreeScan done"), 1);
}

TEST_F(ProjectsViewTests, ShowingTheDetailLoadsOnlyWhatIsMissing) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.config().setReport(reportOf({shop}));
  ShownView shown(harness);
  shown.view.openProject(shop);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("usage done"), 1);
  EXPECT_EQ(harness.log().count("worktreeScan done"), 1);

  // The first page is really deleted here, so the second opening makes a new one. The counts stay
  // at 1 because the results live in the model, not in the page.
  shown.view.showList();
  settleDeletes();
  shown.view.openProject(shop);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("usage done"), 1) << "the summaries are there now";
  EXPECT_EQ(harness.log().count("worktreeScan done"), 1);
}

TEST_F(ProjectsViewTests, LeavingWhileTheLoadWaitsDropsOnlyThePage) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.config().setReport(reportOf({shop}));
  std::shared_ptr<Gate> gate = harness.services().hold("usage");
  {
    ShownView shown(harness);
    shown.view.openProject(shop);
    ASSERT_NE(shown.view.detail(), nullptr);
    // Makes sure that the load has reached the gate before the view goes at the end of this block;
    // otherwise there might be nothing under way to outlive it.
    ASSERT_TRUE(gate->waitForWaiting(1));
  }
  settleDeletes();
  // Opened only after the view and its page are gone, so the result arrives with no page left to
  // receive it.
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(model.sessions().transcriptSummaries().has_value()) << "the model's load ran on and stored its result";
  EXPECT_TRUE(model.worktrees().worktrees().has_value()) << "and the worktree scan followed it";
}

TEST_F(ProjectsViewTests, AnOpenProjectThatLeavesShowsTheListUntilItReturns) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.config().setReport(reportOf({shop, atlas}));
  ShownView shown(harness);
  ProjectsView& view = shown.view;
  view.openProject(shop);
  ASSERT_NE(view.detail(), nullptr);

  // The open project drops out of the report: the page goes and the list shows, but `openRoot()`
  // keeps the root so that the page can come back by itself.
  model.config().setReport(reportOf({atlas}));
  settleDeletes();
  EXPECT_EQ(view.detail(), nullptr);
  EXPECT_EQ(roots(view), std::vector<std::string>{atlas});
  EXPECT_EQ(view.openRoot(), shop);

  // The project returns with a finding it did not have before, which shows that the page is built
  // from the new report and not from what it last displayed.
  model.config().setReport(reportOf({shop, atlas}, {finding("hook", Severity::error)}));
  ASSERT_NE(view.detail(), nullptr);
  EXPECT_EQ(view.detail()->project().root, shop);
  ASSERT_EQ(view.detail()->rows(2).size(), 1u) << "the page shows the project as it is now";
  EXPECT_EQ(view.detail()->rows(2)[0]->title(), "Rule hook");
}

TEST_F(ProjectsViewTests, ARowThatLeadsAwayInTheMainWindowIsCleanUnderTheSanitizer) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.config().setReport(reportOf({shop}, {finding("hook", Severity::error)}));
  model.setSelection(Section::projects);
  // Inside the main window a new selection also replaces the screen, so the clicked row and its
  // page are dropped while the row's own mouse event is still being handled.
  MainWindow window(model);
  window.resize(1240, 820);
  window.show();
  QApplication::processEvents();
  auto* view = qobject_cast<ProjectsView*>(window.screen());
  ASSERT_NE(view, nullptr);
  view->openProject(shop);
  ASSERT_NE(view->detail(), nullptr);
  QApplication::processEvents();
  MiniRow* row = view->detail()->rows(2).at(0);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  QApplication::processEvents();
  // Carries out the deletions while the test still runs. From here on `view` and `row` must not be
  // used; the checks read only the model and the window.
  settleDeletes();
  EXPECT_EQ(model.selection(), Section::config);
  EXPECT_EQ(window.shownSection(), Section::config);
  EXPECT_EQ(model.focusedFindingGroup(), "hook");
}

#ifdef LW_DEMO
// The three outcomes differ: a known key with a good value is applied, an unknown project is a bad
// value and opens nothing, and an unknown key is reported as such. Shop opens even though the
// search still set lists only atlas.
TEST_F(ProjectsViewTests, KitKeys) {
  ModelHarness harness(RulePack{});
  harness.model().config().setReport(reportOf({shop, atlas}));
  ShownView shown(harness);
  ProjectsView& view = shown.view;
  EXPECT_EQ(view.applyDemoKey("search", "atl").kind, DemoKeyOutcome::Kind::applied);
  EXPECT_EQ(roots(view), std::vector<std::string>{atlas});
  EXPECT_EQ(view.applyDemoKey("open", "/nowhere").kind, DemoKeyOutcome::Kind::badValue);
  EXPECT_EQ(view.detail(), nullptr);
  EXPECT_EQ(view.applyDemoKey("open", shop).kind, DemoKeyOutcome::Kind::applied);
  ASSERT_NE(view.detail(), nullptr);
  EXPECT_EQ(view.applyDemoKey("tab", "x").kind, DemoKeyOutcome::Kind::unknown);
}
#endif

}  // namespace
}  // namespace lanternwick
