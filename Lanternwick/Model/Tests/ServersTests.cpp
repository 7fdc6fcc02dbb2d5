/*
 * Checks how the model keeps its list of running servers: what scans add to the histories, how
 * servers are grouped, and how stops, asked for or automatic, are run and reported. Most tests
 * script the scan or the outcome of a stop in the harness's settings, call the model and settle
 * the harness before they look. The harness's log gets one entry when a stop starts and one when
 * it is done, which shows how many ran and in what order. Where the state during a stop matters, a
 * gate holds the stops until the test opens it.
 */
#include "Lanternwick/Model/Servers/ServerGroups.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace lanternwick {
namespace {

// A process is identified by its pid and start time. With the default start time, two servers made
// with the same pid are the same process to the model, which lets a test scan one process
// repeatedly or rebuild its identity later.
DevServer server(std::int32_t pid, std::vector<std::int64_t> ports, DevServer::Status status,
                 std::optional<ProjectRef> project = std::nullopt, std::optional<double> cpu = 1.0, Date started = {}) {
  DevServer made;
  made.process.pid = pid;
  made.process.startTime = started;
  made.process.residentBytes = 1000;
  made.ports = std::move(ports);
  made.command = "node";
  made.status = status;
  made.project = std::move(project);
  made.cpuPercent = cpu;
  made.isDevServer = true;
  return made;
}

// The third argument names the project this one is a worktree of, which adds "(worktree)" to its
// group's title.
ProjectRef project(std::string root, std::string name, std::optional<std::string> worktreeOf = std::nullopt) {
  return {std::move(root), std::move(name), std::move(worktreeOf)};
}

// Every later scan returns this same list until the next call replaces it. The callback holds its
// own copy, as it runs after this function has returned.
void scanning(ModelHarness& harness, std::vector<DevServer> servers) {
  harness.services().settings.portScan = [servers] {
    return servers;
  };
}

TEST(ServersTests, HistoriesKeepTheNewest40AndFollowTheLiveProcesses) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  scanning(harness, {server(1, {3000}, DevServer::Status::running)});
  // One pass more than the 40 readings that are kept, so the oldest has to go. Settling in each
  // pass lets a scan finish and add its reading before the next is asked for.
  for (int pass = 0; pass < 41; ++pass) {
    model.servers().refreshServers();
    ASSERT_TRUE(harness.settle());
  }
  EXPECT_EQ(model.servers().serverCPUHistory().size(), 40u);
  EXPECT_EQ(model.servers().serverMemoryHistory().back(), 1000.0);
  // Made without ports, yet it finds the history of the server on port 3000: the ports are no part
  // of the identity.
  const ProcessIdentity first = server(1, {}, DevServer::Status::running).id();
  EXPECT_EQ(model.servers().cpuHistory().at(first).size(), 40u);

  // No reading: the history stays as it is.
  scanning(harness, {server(1, {3000}, DevServer::Status::running, std::nullopt, std::nullopt)});
  model.servers().refreshServers();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.servers().cpuHistory().at(first).size(), 40u);

  // Gone: its history goes; the totals still get a 0.
  scanning(harness, {});
  model.servers().refreshServers();
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(model.servers().cpuHistory().empty());
  EXPECT_EQ(model.servers().serverCPUHistory().back(), 0.0);
  EXPECT_TRUE(model.servers().hasScannedPorts());
}

TEST(ServersTests, GroupsComeLeftBehindFirstThenProjectsThenByTitle) {
  const std::string home = "/home/u";
  std::vector<DevServer> servers = {
      server(1, {1}, DevServer::Status::running, project("/home/u/item10", "item10")),
      server(2, {2}, DevServer::Status::running),
      server(3, {3}, DevServer::Status::running, project("/home/u/item2", "item2")),
      server(4, {4}, DevServer::Status::running, project("/home/u/w/shop-fix", "shop", "shop")),
      server(5, {5}, DevServer::Status::detached, project("/home/u/zeta", "Zeta")),
  };
  std::vector<std::string> titles;
  for (const auto& group : serverGroups(servers, home)) titles.push_back(group.title);
  // Zeta leads, although it is last by name, because its server is detached. Numbers in titles
  // compare by value, so item2 comes before item10, and the servers without a project close the
  // list.
  EXPECT_EQ(titles, (std::vector<std::string>{"Zeta", "item2", "item10", "shop (worktree)", "No project"}));

  const auto groups = serverGroups(servers, home);
  EXPECT_EQ(groups[3].path, "~/w/shop-fix");
  EXPECT_EQ(groups[4].path, std::nullopt);

  // "No project" goes first only when it alone holds a server left behind.
  servers[1].status = DevServer::Status::orphaned;
  servers[4].status = DevServer::Status::running;
  EXPECT_EQ(serverGroups(servers, home).front().title, "No project");
}

TEST(ServersTests, StopsAreSingleAndAFailureIsOneLine) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  const DevServer target = server(7, {3000, 3001}, DevServer::Status::running);
  harness.services().settings.stop = [](const DevServer&) {
    return StopOutcome::refused("This process belongs to another user.");
  };
  // The gate is set before the first call, so that stop is still under way when the second call
  // for the same server arrives.
  auto gate = harness.services().hold("stop");
  model.servers().stopServer(target);
  model.servers().stopServer(target);
  ASSERT_TRUE(gate->waitForWaiting(1));
  // The server counts as being stopped for as long as its stop runs. The second request adds
  // nothing, so the log ends up with a single finished stop.
  EXPECT_TRUE(model.servers().stopping().contains(target.id()));
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("stop 7 done"), 1);
  // The line names the command, all of the server's ports and then the reason given by the
  // outcome.
  EXPECT_EQ(model.lastError(), "Couldn't stop node on port 3000, 3001. This process belongs to another user.");
  EXPECT_EQ(harness.log().count("portScan done"), 1) << "the servers are refreshed after the stop";
  EXPECT_TRUE(model.servers().stopping().empty());
}

TEST(ServersTests, EveryStopThatFailsShowsItsErrorAndOneThatEndedShowsNone) {
  struct Case {
    std::string name;
    StopOutcome outcome;
    std::string error;  // empty: none shown
  };
  const Case cases[] = {
      {"refused", StopOutcome::refused("This process belongs to another user."),
       "Couldn't stop node on port 3000. This process belongs to another user."},
      {"the process survives", StopOutcome::failed("The process is still running after SIGKILL."),
       "Couldn't stop node on port 3000. The process is still running after SIGKILL."},
      {"the signal errors", StopOutcome::failed("Operation not permitted."),
       "Couldn't stop node on port 3000. Operation not permitted."},
      {"stopped", StopOutcome::stopped(true), ""},
      {"already gone", StopOutcome::alreadyGone(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new harness, so an error shown by one can't be taken for that of the next.
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    harness.services().settings.stop = [outcome = c.outcome](const DevServer&) {
      return outcome;
    };
    model.servers().stopServer(server(7, {3000}, DevServer::Status::running));
    ASSERT_TRUE(harness.settle());
    // No error at all reads as the empty string, which is how the table writes it.
    EXPECT_EQ(model.lastError().value_or(""), c.error);
  }
}

TEST(ServersTests, StoppingSeveralOverlapsAndSkipsProtectedOnes) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  auto gate = harness.services().hold("stop");
  model.servers().stopServers({server(1, {1}, DevServer::Status::orphaned),
                               server(2, {2}, DevServer::Status::protected_),
                               server(3, {3}, DevServer::Status::detached)});
  // Stops asked for together overlap: both are held at the gate at once. EXPECT lets the test go
  // on and open the gate even if this fails.
  EXPECT_TRUE(gate->waitForWaiting(2)) << "both stops wait at once";
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("stop 2"), 0);
  // The count takes in every entry that has "stop" in front, so two servers with a start and an
  // end each make 4.
  EXPECT_EQ(harness.log().count("stop"), 4);  // 1 and 3, each with its "done"
}

TEST(ServersTests, AutomaticStopWaitsItsHoursNotifiesAndNeverRetries) {
  struct Case {
    std::string name;
    std::int64_t hours;
    std::chrono::minutes age;
    bool stops;
    bool on = true;
  };
  // The limit itself counts: at 4 hours, 239 minutes are too few and 240 are enough. A setting of
  // 0 is raised to 1 hour, so 59 minutes don't stop the server and 60 do. When the feature is off,
  // even 10 hours change nothing.
  for (const Case& c : {Case{"3 h 59 min of 4 h", 4, std::chrono::minutes(239), false},
                        Case{"4 h of 4 h", 4, std::chrono::minutes(240), true},
                        Case{"0 h counts as 1 h", 0, std::chrono::minutes(59), false},
                        Case{"1 h of 0 h", 0, std::chrono::minutes(60), true},
                        Case{"turned off", 4, std::chrono::minutes(600), false, false}}) {
    SCOPED_TRACE(c.name);
    AppSettings settings;
    settings.autoStopStrayServers = c.on;
    settings.autoStopAfterHours = c.hours;
    // With these notices off, the one expected below can only be the notice of the stop itself. It
    // is posted even though notices about stray servers are turned off.
    settings.notifyStrayServers = settings.notifyConfigIssues = settings.notifyLowSpace = false;
    settings.notifyWaitingAgents = false;
    ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = settings});
    // The age is counted back from the harness's clock and not from a fixed date, so each case
    // sits right at its limit.
    const Date started = harness.clock().now() - c.age;
    scanning(harness, {server(9, {5173}, DevServer::Status::orphaned, project("/p/shop", "shop"), 0.0, started)});
    harness.services().settings.stop = [](const DevServer&) {
      return StopOutcome::stopped(false);
    };
    harness.model().servers().refreshServers();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.log().count("stop 9 done"), c.stops ? 1 : 0);
    // A case that stops nothing has no notice and no second attempt to check.
    if (!c.stops) continue;
    ASSERT_EQ(harness.notifier().posted.size(), 1u);
    EXPECT_EQ(harness.notifier().posted[0].title, "Stopped a server left running");
    EXPECT_EQ(harness.notifier().posted[0].body,
              "node in shop had held port 5173 since its session ended. Lanternwick stopped it.");

    harness.model().servers().refreshServers();  // the scan still lists it: tried once, never again
    // The scripted scan returns the same process again, still orphaned and old enough, so a second
    // attempt would raise the count to 2.
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.log().count("stop 9 done"), 1);
  }
}

TEST(ServersTests, TheStopNoticeAndTheStopErrorShowWhatHidesInACommand) {
  AppSettings settings;
  settings.autoStopStrayServers = true;
  settings.notifyStrayServers = settings.notifyConfigIssues = settings.notifyLowSpace = false;
  settings.notifyWaitingAgents = false;
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = settings});
  // U+202E turns the direction of the text after it, so a name holding it would be drawn
  // differently from what it is. The notice shows a visible replacement mark in its place.
  DevServer stray = server(9, {5173}, DevServer::Status::orphaned, project("/p/shop", "sh\u202Eop"), 0.0,
                           harness.clock().now() - std::chrono::hours(5));
  // A zero-width space and a line break, neither of which can be seen in a line of text. Each is
  // replaced by a mark of its own, so two marks stand between "node" and "x".
  stray.command = "node\u200B\nx";
  scanning(harness, {stray});
  harness.services().settings.stop = [](const DevServer&) {
    return StopOutcome::stopped(false);
  };
  harness.model().servers().refreshServers();
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(harness.notifier().posted.size(), 1u);
  EXPECT_EQ(harness.notifier().posted[0].body,
            "node\uFFFD\uFFFDx in sh\uFFFDop had held port 5173 since its session ended. Lanternwick stopped it.");

  DevServer running = server(7, {3000}, DevServer::Status::running);
  // The error of a stop asked for by hand goes through the same replacement as the automatic
  // notice.
  running.command = "node\u202Ex";
  harness.services().settings.stop = [](const DevServer&) {
    return StopOutcome::refused("This process belongs to another user.");
  };
  harness.model().servers().stopServer(running);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.model().lastError(),
            "Couldn't stop node\uFFFDx on port 3000. This process belongs to another user.");
}

TEST(ServersTests, AutomaticStopsRunOneAfterAnother) {
  AppSettings settings;
  settings.autoStopStrayServers = true;
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = settings});
  const Date started = harness.clock().now() - std::chrono::hours(5);
  // One orphaned and one detached server: both count as left behind, and at 5 hours both are due
  // in the same scan.
  scanning(harness, {server(1, {1}, DevServer::Status::orphaned, std::nullopt, 0.0, started),
                     server(2, {2}, DevServer::Status::detached, std::nullopt, 0.0, started)});
  auto gate = harness.services().hold("stop");
  harness.model().servers().refreshServers();
  ASSERT_TRUE(harness.deliverUntil([&] { return gate->waiting() == 1; }));
  // One more delivery gives the second stop the chance to start. Without it, a count of 1 could
  // merely mean that it hadn't got that far yet.
  harness.deliver();
  EXPECT_EQ(gate->waiting(), 1) << "the second stop waits for the first";
  gate->open();
  ASSERT_TRUE(harness.settle());
  const auto calls = harness.log().calls();
  const auto firstDone = std::ranges::find(calls, "stop 1 done");
  const auto second = std::ranges::find(calls, "stop 2");
  // The positions in the log give the order: the end of the first stop comes before the start of
  // the second. Stops asked for together overlap instead.
  EXPECT_LT(firstDone, second);
}

TEST(ServersTests, TheFirstLiveScreenRefreshesAndTheCountNeverGoesBelowZero) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.servers().viewerAppeared();
  model.servers().viewerAppeared();
  ASSERT_TRUE(harness.settle());
  // Two screens appeared but only one scan ran: the second found live viewers already there.
  EXPECT_EQ(harness.log().count("portScan done"), 1);
  model.servers().viewerDisappeared();
  model.servers().viewerDisappeared();
  // One more than appeared. Without a floor at 0 the count would be -1, and the next screen to
  // appear would bring it to 0 and not to 1.
  model.servers().viewerDisappeared();
  EXPECT_EQ(model.servers().liveViewers(), 0);
}

}  // namespace
}  // namespace lanternwick
