// The Servers screen and its cards on the offscreen platform with the model
// harness: stops, refreshes and the live-viewer count reach the model's
// fakes; rows and cards survive a rescan; the folding card keeps its state.

#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Servers/ContainersCard.hpp"
#include "Lanternwick/Screens/Servers/OtherListeners.hpp"
#include "Lanternwick/Screens/Servers/PortLookup.hpp"
#include "Lanternwick/Screens/Servers/PortsView.hpp"
#include "Lanternwick/Screens/Servers/ServerGroupCard.hpp"
#include "Lanternwick/Screens/Servers/ServerRow.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lanternwick {
namespace {

// Feeds hand-built servers and containers to the widgets and checks what they show and what the
// harness's call log records. For most screen tests `scan()` is the way in: it swaps the fake port
// scan, asks the model to refresh and waits for it to settle. Stops run the other way, from a
// click through a confirmation box to "stop" entries in the log, which `stops()` reads back in
// sorted order. A test that needs the model makes its own harness and declares it before the view,
// so the view is destroyed first. The environment registers itself during static initialization,
// ahead of the first test, and gtest owns it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

using Status = DevServer::Status;

// The pid drives everything that tells one server from another: pid 2 starts two seconds after the
// base time and, with no ports given, listens on 3002. Two calls with the same arguments therefore
// give equal servers, which the rescan tests rely on.
DevServer server(std::int32_t pid, std::optional<std::string> root, Status status = Status::running,
                 std::vector<std::int64_t> ports = {}) {
  DevServer made;
  made.process.pid = pid;
  made.process.startTime = Date{std::chrono::seconds(1'700'000'000 + pid)};
  made.process.name = "node";
  // An empty list means "use the default", so this helper cannot make a server without ports.
  made.ports = ports.empty() ? std::vector<std::int64_t>{3000 + pid} : ports;
  made.command = "npm run dev";
  made.status = status;
  made.isDevServer = true;
  // The name is what follows the last slash, "shop" for "/srv/shop". Without a slash `rfind` gives
  // npos, and adding 1 wraps to 0, so the whole string becomes the name.
  if (root) made.project = ProjectRef{*root, root->substr(root->rfind('/') + 1), std::nullopt};
  return made;
}

// Without a project and with `isDevServer` off, the result belongs to the card of other apps
// rather than to a project's group. Clearing the flag has to come after `server()`, which sets it.
DevServer listener(std::int32_t pid, std::string name, std::vector<std::int64_t> ports) {
  DevServer made = server(pid, std::nullopt, Status::running, std::move(ports));
  made.process.name = std::move(name);
  made.isDevServer = false;
  return made;
}

// A failed ASSERT here leaves only this helper; the calling test runs on and reports its own
// failures after it.
void scan(ModelHarness& harness, std::vector<DevServer> servers) {
  // The lambda holds its own copy of the list, so a caller that edits its servers must call
  // `scan()` again before the model can see the change.
  harness.services().settings.portScan = [servers] {
    return servers;
  };
  harness.model().servers().refreshServers();
  ASSERT_TRUE(harness.settle());
}

// Handling one round of events can post new layout requests, so a single round may leave sizes
// half updated. The number of rounds is fixed, so this cannot hang.
void settleLayout() {
  for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

// Keeps the entry written when a stop begins, "stop 1", and drops its "stop 1 done" partner, so
// each stop counts once. Sorting hides the order in which the stops were made; it sorts as text,
// so "stop 10" would come before "stop 2".
std::vector<std::string> stops(const CallLog& log) {
  std::vector<std::string> out;
  for (const std::string& call : log.calls()) {
    if (call.starts_with("stop ") && !call.ends_with(" done")) out.push_back(call);
  }
  std::ranges::sort(out);
  return out;
}

TEST(PortsViewTests, AGroupCardKeepsItsRowsAcrossScansAndItsPathOnOneLine) {
  ModelHarness harness(RulePack{});
  std::string root = harness.home() + "/code";
  // Twelve levels of 26 characters add 312 characters, far more than a card 300 pixels wide can
  // show on one line.
  for (int level = 0; level < 12; ++level) root += "/a-rather-long-folder-name";
  root += "/shop";
  DevServer a = server(1, root);
  ServerGroupCard card(harness.model().servers(), harness.model().desktop(),
                       makeServerGroup(root, {a, server(2, root)}, harness.home()), [] {});
  card.resize(300, 200);
  card.show();
  settleLayout();
  const QString shown = card.shownPath();
  EXPECT_TRUE(shown.startsWith("~/code/")) << shown.toStdString() << " " << card.pathText()->width();
  // U+2026 is the ellipsis. Together with the checks on the start and the end of the path it
  // proves that the cut lies between them.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << "shortened in the middle";
  EXPECT_TRUE(shown.endsWith("/shop")) << shown.toStdString();
  // A wrapped label would be at least two font heights tall; staying under that still leaves room
  // for margins.
  EXPECT_LT(card.pathText()->height(), 2 * card.pathText()->fontMetrics().height()) << "one line";

  const std::vector<ServerRow*> before = card.rows();
  // Only this figure differs between the two groups: the second server is built anew but comes out
  // equal to the first one made for pid 2.
  a.cpuPercent = 42;
  card.setGroup(makeServerGroup(root, {a, server(2, root)}, harness.home()));
  // These are vectors of pointers, so equality means the same widget objects in the same order,
  // not just rows that look alike.
  EXPECT_EQ(card.rows(), before) << "the same row widgets";
  EXPECT_EQ(card.rows()[0]->look().cpuText, "42%");
}

TEST(PortsViewTests, ARescanKeepsRowWidgetsAndTheScrollPosition) {
  ModelHarness harness(RulePack{});
  std::vector<DevServer> servers;
  // The remainder spreads twelve servers over four projects, p0 to p3, with three each: pids 1, 5
  // and 9 share p1.
  for (int index = 1; index <= 12; ++index) servers.push_back(server(index, "/srv/p" + std::to_string(index % 4)));
  scan(harness, servers);
  PortsView view(harness.model().servers(),
                 PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  view.resize(1000, 500);
  view.show();
  settleLayout();
  ASSERT_FALSE(view.groupCards().empty());
  ServerRow* first = view.groupCards()[0]->rows()[0];
  QScrollBar* bar = view.scrollArea()->verticalScrollBar();
  // A scroll bar clamps its value to its maximum. With less than 200 to scroll, the next line
  // would set a smaller value and the final check would fail for the wrong reason.
  ASSERT_GT(bar->maximum(), 200);
  bar->setValue(200);
  // One figure changes so that the second scan has something to update, rather than being a pass
  // that could be skipped whole.
  servers[0].cpuPercent = 55;
  scan(harness, servers);
  settleLayout();
  EXPECT_EQ(view.groupCards()[0]->rows()[0], first);
  EXPECT_EQ(bar->value(), 200);
}

// A pass of the live loop that finds the servers as they were repaints
// nothing: no row, pill, readout or header drawn again with what it showed.
TEST(PortsViewTests, ALivePassThatChangesNothingRepaintsNothing) {
  ModelHarness harness(RulePack{});
  DevServer running = server(1, "/srv/shop");
  // CPU and memory get real figures so that the row has readouts which could be drawn again.
  running.cpuPercent = 1.5;
  running.process.residentBytes = 48'000'000;
  // The list is const and goes unchanged into every scan. It covers a running server, one left
  // behind and an app that is no dev server, so different kinds of row are on screen.
  const std::vector<DevServer> servers = {running, server(2, "/srv/old", Status::orphaned),
                                          listener(3, "postgres", {5432})};
  // The histories full, so a pass adds nothing new to them either.
  for (std::size_t index = 0; index <= ServersArea::historyLength; ++index) scan(harness, servers);
  PortsView view(harness.model().servers(),
                 PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  view.resize(1100, 800);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(harness.settle());
  QTest::qWait(100);  // the first paints
  // Created once the window is exposed, the model has settled and the first paints are over, so
  // that those do not count as repaints.
  AllPaints paints;
  scan(harness, servers);
  // Widget updates are queued, not painted on the spot; without this wait the loop below could
  // look before a repaint had happened.
  QTest::qWait(100);
  for (const auto& [name, count] : paints.painted) ADD_FAILURE() << name << " repainted " << count << " times";
}

TEST(PortsViewTests, StoppingAProjectUnderTheFilterStopsOnlyWhatItShows) {
  ModelHarness harness(RulePack{});
  const std::string root = "/srv/shop";
  // The stray filter takes orphaned and detached servers. In shop that is pids 1 and 2, while 3 is
  // running and 4 protected; pid 5 puts a second group on screen that the stop must leave alone.
  scan(harness, {server(1, root, Status::orphaned), server(2, root, Status::detached), server(3, root),
                 server(4, root, Status::protected_), server(5, "/srv/other", Status::orphaned)});
  PortsView view(harness.model().servers(),
                 PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  view.show();
  view.setFilter(PortsFilter::stray);
  ASSERT_EQ(view.groupCards().size(), 2u);
  // The test takes no view on which group comes first, so it picks shop by its id.
  ServerGroupCard* shop = view.groupCards()[0]->group().id == root ? view.groupCards()[0] : view.groupCards()[1];
  ASSERT_TRUE(shop->stopAllButton()->isVisibleTo(shop));

  shop->stopAllButton()->click();
  ASSERT_NE(view.confirmation(), nullptr);
  EXPECT_EQ(view.confirmStopAll()->id, root);
  EXPECT_EQ(view.confirmation()->title(), "Stop every server in shop?");
  view.confirmation()->button(StudioDialog::Role::cancel)->click();
  // Settling first gives a wrongly started stop time to reach the log; checking at once could pass
  // too early.
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(stops(harness.log()).empty()) << "Cancel stops nothing";
  EXPECT_FALSE(view.confirmStopAll().has_value());

  shop->stopAllButton()->click();
  StudioDialog* box = view.confirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->defaultButton(), box->button(StudioDialog::Role::cancel)) << "a stray Return stops nothing";
  QAbstractButton* stop = nullptr;
  // The destructive button is found by its role, so the test does not depend on the order of the
  // buttons. If there is none, `stop` stays null and the ASSERT ends the test before the click.
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == StudioDialog::Role::destructive) stop = button;
  }
  ASSERT_NE(stop, nullptr);
  // Two, not four: the count follows the filtered group, and the log below shows that the stops do
  // too.
  EXPECT_EQ(stop->text(), "Stop 2 Servers");
  stop->click();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(stops(harness.log()), (std::vector<std::string>{"stop 1", "stop 2"}));
}

TEST(PortsViewTests, HeaderStopsEverythingLeftBehindAndRefreshes) {
  ModelHarness harness(RulePack{});
  // Three count as left behind: pid 1 orphaned, pid 2 detached and pid 3 orphaned without any
  // project. Pid 4 is running and stays, although it shares a folder with pid 1.
  scan(harness, {server(1, "/srv/a", Status::orphaned), server(2, "/srv/b", Status::detached),
                 server(3, std::nullopt, Status::orphaned), server(4, "/srv/a")});
  PortsView view(harness.model().servers(),
                 PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  view.show();
  ASSERT_TRUE(view.stopLeftBehindButton()->isVisibleTo(&view));
  EXPECT_EQ(view.stopLeftBehindButton()->text(), "Stop 3 left behind");
  view.stopLeftBehindButton()->click();
  StudioDialog* box = view.confirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(view.confirmStopStray());
  EXPECT_EQ(box->title(), "Stop the 3 servers left behind?");
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == StudioDialog::Role::destructive) button->click();
  }
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(view.confirmStopStray());
  EXPECT_EQ(stops(harness.log()), (std::vector<std::string>{"stop 1", "stop 2", "stop 3"}));

  // The `scan()` at the top has already logged a port scan; clearing the log leaves only the one
  // the refresh button causes.
  harness.log().clear();
  view.refreshButton()->trigger();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("portScan done"), 1);
}

TEST(PortsViewTests, TheScreenCountsAsALiveViewerWhileShown) {
  ModelHarness harness(RulePack{});
  // Held by pointer so that the view can be destroyed while the model lives on and can still be
  // asked for its count.
  auto view = std::make_unique<PortsView>(harness.model().servers(),
                                          PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  view->show();
  EXPECT_EQ(harness.model().servers().liveViewers(), 1);
  view->hide();
  // A second hide must not count down again: the count goes from 1 to 0 and stays there.
  view->hide();
  EXPECT_EQ(harness.model().servers().liveViewers(), 0);
  view->show();
  EXPECT_EQ(harness.model().servers().liveViewers(), 1);
  // Destroyed while still shown, the view must give its place back without a `hide()` call.
  view.reset();
  EXPECT_EQ(harness.model().servers().liveViewers(), 0);
  ASSERT_TRUE(harness.settle());
}

TEST(PortsViewTests, TheBodyFollowsTheScanAndTheLookup) {
  ModelHarness harness(RulePack{});
  PortsView view(harness.model().servers(),
                 PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  view.show();
  EXPECT_TRUE(view.showsLoading());
  // A scan that found nothing differs from no scan yet: the first shows the empty card, the second
  // the loading state.
  scan(harness, {});
  EXPECT_FALSE(view.showsLoading());
  EXPECT_TRUE(view.showsEmptyCard());
  view.setFilter(PortsFilter::protected_);
  EXPECT_EQ(view.filterMessage(), "") << "no filter message without servers";

  // Neither server is protected, so the filter set above now matches nothing while servers do
  // exist, and the message appears.
  scan(harness, {server(1, "/srv/shop", Status::running, {3000}), listener(2, "postgres", {5432, 5433})});
  EXPECT_EQ(view.filterMessage(), "No dev servers are on the protected list.");
  view.setFilter(PortsFilter::all);
  // Blanks around the text are trimmed: three spaces leave nothing to look up and no card, and "
  // 3000\t" below becomes port 3000.
  view.setLookup("   ");
  EXPECT_EQ(view.lookup(), nullptr);
  view.setLookup(" 3000\t");
  ASSERT_NE(view.lookup(), nullptr);
  EXPECT_EQ(view.lookup()->label(), "PORT 3000");
  ASSERT_EQ(view.lookup()->rows().size(), 1u);
  EXPECT_NE(dynamic_cast<ServerRow*>(view.lookup()->rows()[0]), nullptr);
  // Text that is no number is matched against names without regard to case, so "POST" finds
  // postgres. Its two ports share one row, and the cast tells that row type from a dev server's.
  view.setLookup("POST");
  ASSERT_EQ(view.lookup()->rows().size(), 1u);
  auto* app = dynamic_cast<OtherListenerRow*>(view.lookup()->rows()[0]);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->chipTexts(), (QStringList{"5432", "5433"}));
  view.setLookup("9999");
  EXPECT_TRUE(view.lookup()->rows().empty());
  EXPECT_EQ(view.lookup()->nothingText(), "Nothing is listening on port 9999. It's free to use.");
}

TEST(PortsViewTests, TheOtherListenersCardFoldsAndRemembersIt) {
  ModelHarness harness(RulePack{});
  // The two postgres processes merge into one entry, so with redis-server and nginx the card
  // counts 3. The dev server on pid 1 is not among them.
  scan(harness, {server(1, "/srv/shop"), listener(2, "postgres", {5432}), listener(3, "postgres", {5433}),
                 listener(4, "redis-server", {6379, 6380}), listener(5, "nginx", {80})});
  auto view = std::make_unique<PortsView>(harness.model().servers(),
                                          PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  view->resize(1000, 600);
  view->show();
  OtherListeners* card = view->otherListeners();
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->expanded()) << "collapsed when the key is missing";
  EXPECT_TRUE(card->rows().empty());
  EXPECT_FALSE(card->previewTexts().isEmpty());

  // The same accessible interface is kept across the click below, so its state must follow the
  // card and not be fixed when it is first asked for.
  QAccessibleInterface* header = QAccessible::queryAccessibleInterface(card->header());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text(QAccessible::Name), "Other apps listening, 3");
  EXPECT_TRUE(header->state().collapsed);
  EXPECT_EQ(header->childCount(), 0);

  card->header()->click();
  EXPECT_TRUE(card->expanded());
  EXPECT_TRUE(header->state().expanded);
  EXPECT_EQ(header->text(QAccessible::Value), "Expanded");
  ASSERT_EQ(card->rows().size(), 3u);
  // nginx was last in the scan and comes first here: the card puts its rows in an order of its
  // own.
  EXPECT_EQ(card->rows()[0]->look().name, "nginx");
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(card->rows()[2]);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(QAccessible::Name), "redis-server, ports 6379, 6380");
  EXPECT_EQ(harness.defaults().boolean(showOtherListenersKey), true);

  // With the first view gone, the second can learn that the card was open only from what was
  // saved.
  view.reset();
  PortsView again(harness.model().servers(),
                  PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
  ASSERT_NE(again.otherListeners(), nullptr);
  EXPECT_TRUE(again.otherListeners()->expanded()) << "as it was left";
  again.otherListeners()->header()->click();
  EXPECT_EQ(harness.defaults().boolean(showOtherListenersKey), false);
}

TEST(PortsViewTests, TheCollapsedPreviewFitsTheHeader) {
  std::vector<DevServer> servers;
  for (int index = 0; index < 4; ++index)
    servers.push_back(listener(index + 1, "app" + std::to_string(index), {8000 + index}));
  QWidget window;
  window.setMinimumSize(1, 1);
  // The card has a parent but no layout, so its width is just what `resize` sets. Declared after
  // the window, it is destroyed first and leaves its parent, which would otherwise delete an
  // object on the stack.
  OtherListeners card(servers, false, &window);
  card.resize(2000, 80);
  window.show();
  settleLayout();
  EXPECT_EQ(card.previewTexts(), (QStringList{"app0 :8000", "app1 :8001", "app2 :8002", "app3 :8003"}));
  // At 420 pixels the preview gives up the app chips and shows just the number of apps, 4.
  card.resize(420, 80);
  settleLayout();
  EXPECT_EQ(card.previewTexts(), QStringList{"4"}) << "not even one chip fits";
}

Container container(std::string id, std::vector<std::int64_t> ports, bool guarded = false) {
  Container made;
  made.id = id;
  made.name = "web-" + id;
  made.image = "node:20";
  made.hostPorts = std::move(ports);
  made.isProtected = guarded;
  return made;
}

TEST(PortsViewTests, ContainersStopOneAtATimeAndShowTheirErrors) {
  ModelHarness harness(RulePack{});
  harness.services().settings.hasContainers = true;
  // Six ports against a row that shows the first four as chips.
  Container started = container("a", {1, 2, 3, 4, 5, 6});
  // Taken from the harness clock, not the system's, so that the row reads "up 2h" on every run.
  started.startedAt = harness.clock().now() - std::chrono::hours(2);
  started.projectFolder = harness.home() + "/code/shop";
  const std::vector<Container> listed{started, container("b", {8080}), container("c", {5432}, true)};
  harness.services().settings.containers = listed;
  ContainersCard card(harness.model().servers(), listed);
  card.show();
  EXPECT_EQ(card.detail(), "3 running in Docker");
  const auto rows = card.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->chipTexts(), (QStringList{"1", "2", "3", "4"}));
  EXPECT_EQ(rows[0]->detailText(), QString::fromUtf8("node:20 \u00B7 ~/code/shop \u00B7 up 2h"));
  // This container has no start time or folder, and those parts are left out along with their
  // separators.
  EXPECT_EQ(rows[1]->detailText(), "node:20");
  EXPECT_EQ(rows[2]->markSymbol(), "lock.fill");
  EXPECT_EQ(rows[2]->chipTexts(), (QStringList{"5432", "Protected"}));
  // A protected container has no stop button at all, not a disabled one, so code walking the rows
  // must allow for null.
  EXPECT_EQ(rows[2]->stopButton(), nullptr);
  EXPECT_FALSE(rows[2]->toolTip().isEmpty());

  // The fake returns an error text for a failed stop and an empty optional for a successful one.
  harness.services().settings.containerStop = [](const Container&) {
    return std::optional<std::string>("Docker couldn't stop web-b.");
  };
  // The gate holds the stop halfway. Without it the stop could finish before the spinner and the
  // disabled button were checked.
  auto gate = harness.services().hold("containerStop");
  rows[1]->stopButton()->click();
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_TRUE(rows[1]->showsSpinner());
  EXPECT_FALSE(rows[0]->showsSpinner());
  EXPECT_FALSE(rows[0]->stopButton()->isEnabled()) << "one stop at a time";
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(card.stopping(), std::nullopt);
  EXPECT_EQ(rows[1]->errorText(), "Docker couldn't stop web-b.");
  EXPECT_TRUE(rows[0]->stopButton()->isEnabled());

  harness.services().settings.containerStop = [](const Container&) {
    return std::optional<std::string>();
  };
  rows[1]->stopButton()->click();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(rows[1]->errorText(), "") << "a later success clears it";
  // Both attempts count, the failed one included, and the log names the container by its id "b",
  // not by "web-b".
  EXPECT_EQ(harness.log().count("containerStop b done"), 2);
}

TEST(PortsViewTests, OneContainerReadsInTheSingular) {
  ModelHarness harness(RulePack{});
  ContainersCard card(harness.model().servers(), {container("a", {80})});
  EXPECT_EQ(card.detail(), "1 running in Docker");
}

}  // namespace
}  // namespace lanternwick
