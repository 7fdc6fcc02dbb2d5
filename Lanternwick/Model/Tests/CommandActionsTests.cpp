/*
 * Runs the shortcut commands against a model whose services are fakes supplied by the harness.
 * Each test sets what the fakes return, lets the model refresh or scan, and waits for the queued
 * work to settle. It then compares the text, the stop order or the selected screen with fixed
 * expectations. The harness log is what shows the order of service calls, since the answer text
 * alone can't.
 */
#include "Lanternwick/Model/Shortcuts/CommandActions.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Model/Tests/Support/TestRecords.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Replaces the fake scan's answer but starts no scan: the model sees these servers only after its
// next refresh. The closure keeps its own copy, so the list passed in may go away before the scan
// runs.
void scanning(ModelHarness& harness, std::vector<DevServer> servers) {
  harness.services().settings.portScan = [servers] {
    return servers;
  };
}

TEST(CommandActionsTests, StatusIsTheOneLineSummary) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  EXPECT_EQ(statusText(model), "0 servers left behind, 0 config errors.");

  scanning(harness, {testServer(1, DevServer::Status::orphaned), testServer(2, DevServer::Status::detached),
                     testServer(3, DevServer::Status::running)});
  model.servers().refreshServers();
  DiskItem item;
  item.id = "a";
  // Sizes are shown in decimal units, so 3,200,000,000 bytes reads as 3.2 GB below.
  item.bytes = 3'200'000'000;
  harness.services().settings.diskScan = [item] {
    return DiskReport{{item}};
  };
  model.scanDisk();
  ASSERT_TRUE(harness.settle());
  DoctorReport report;
  Finding error;
  error.severity = Severity::error;
  report.findings = {error};
  model.config().setReport(report);
  // Orphaned and detached servers both count as left behind and the running one doesn't, hence 2
  // of 3. The disk part was missing from the first summary, taken before any scan.
  EXPECT_EQ(statusText(model), "2 servers left behind, 1 config error, 3.2 GB of disk to reclaim.");
}

TEST(CommandActionsTests, StopLeftBehindStopsEachInTurnAndCountsWhatItAskedFor) {
  struct Case {
    std::string name;
    std::vector<DevServer> servers;
    std::string dialog;
    std::vector<std::string> stops;
  };
  const std::vector<Case> cases = {
      {"none left behind",
       {testServer(1, DevServer::Status::running), testServer(2, DevServer::Status::protected_)},
       "No servers were left behind.",
       {}},
      {"one", {testServer(1, DevServer::Status::orphaned)}, "Stopped 1 server.", {"stop 1", "stop 1 done"}},
      {"three, one failing, a protected one left running",
       {testServer(1, DevServer::Status::orphaned), testServer(2, DevServer::Status::detached),
        testServer(4, DevServer::Status::protected_), testServer(3, DevServer::Status::orphaned),
        testServer(5, DevServer::Status::running)},
       "Stopped 3 servers.",
       {"stop 1", "stop 1 done", "stop 2", "stop 2 done", "stop 3", "stop 3 done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    scanning(harness, c.servers);
    harness.services().settings.stop = [](const DevServer& stopped) {
      // Only pid 2 fails to stop, yet the third case still expects "Stopped 3 servers.", because
      // the answer counts requests and not successes.
      return stopped.process.pid == 2 ? StopOutcome::failed("It didn't stop.") : StopOutcome::stopped(false);
    };
    auto answer = stopLeftBehindServers(harness.model());
    ASSERT_TRUE(harness.settle());
    ASSERT_TRUE(answer.isFinished());
    EXPECT_EQ(answer.result(), c.dialog);
    std::vector<std::string> stops;
    // The trailing space in the prefix keeps both "stop 2" and "stop 2 done". Seeing each "done"
    // before the next start is what proves that stops don't overlap.
    for (const auto& call : harness.log().calls())
      if (call.starts_with("stop ")) stops.push_back(call);
    EXPECT_EQ(stops, c.stops) << "one after another, protected and running ones never";
    EXPECT_GE(harness.log().count("portScan done"), 1) << "the list is refreshed first";
  }
}

TEST(CommandActionsTests, OpenSelectsTheScreenAndTheClientSaysWhenNoAppAnswered) {
  ModelHarness harness(std::nullopt);
  AppModel& model = harness.model();
  struct Case {
    std::string screen;
    Section selected;
  };
  // The rows share one model, so their order matters. "ports" sets the selection, and the three
  // names after it, including the wrongly capitalised "Worktrees", must leave it there. An empty
  // name selects the overview.
  const std::vector<Case> cases = {
      {"worktrees", Section::worktrees}, {"", Section::overview},       {"ports", Section::ports},
      {"settings", Section::ports},      {"Worktrees", Section::ports}, {"nowhere", Section::ports},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    openScreen(model, c.screen);
    EXPECT_EQ(model.selection(), c.selected);
  }
  // No answer at all gives 1 in the reply's second field, while any answer text is passed on
  // unchanged with 0.
  EXPECT_EQ(commandReply(std::nullopt), (CommandReply{"Lanternwick isn't running.", 1}));
  EXPECT_EQ(commandReply("Stopped 1 server."), (CommandReply{"Stopped 1 server.", 0}));
}

}  // namespace
}  // namespace lanternwick
