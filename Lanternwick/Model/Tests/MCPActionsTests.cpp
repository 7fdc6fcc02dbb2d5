/*
 * Drives the model's MCP actions, checking servers and copying one to another tool, inside a
 * harness with its own home folder and replaceable services. A test starts an action, which may
 * run on a pool thread, then has the harness deliver or settle before it reads what landed in the
 * model's config. The harness log shows which service calls were made; a call that runs leaves two
 * entries, its start and its end, which is why the expected counts are often doubled. Copy targets
 * are worked out from the rule pack and the last report, and a project's own servers need matching
 * trust entries before they are checked.
 */
#include "Lanternwick/Model/Inventory/ProjectTrust.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "LanternwickKit/Config/MCPSyncRunner.hpp"
#include "LanternwickKit/Platform/Files.hpp"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

// Keeps the tools in the order given, which the copy targets are expected to follow.
RulePack packWithTools(const std::vector<std::pair<std::string, std::string>>& tools) {
  RulePack pack;
  for (const auto& [id, name] : tools) {
    ToolSpec tool;
    tool.id = id;
    tool.name = name;
    pack.tools.push_back(tool);
  }
  return pack;
}

// Uses one user-level path for each listing; tests about a project's own file replace the path and
// set the project fields afterwards.
Inventory::MCPServer listing(std::string name, std::string tool, std::string command) {
  Inventory::MCPServer server;
  server.name = std::move(name);
  server.tool = std::move(tool);
  server.path = "/home/a/.claude.json";
  server.definition.command = std::move(command);
  return server;
}

// Each fake check blocks at a gate of its own, so the test decides which check ends and when, and
// can look at the model between any two.
TEST(MCPActionsTests, AtMostFourChecksRunAndEachResultLandsAsItEnds) {
  ModelHarness harness(packWithTools({{"claude-code", "Claude Code"}}));
  AppModel& model = harness.model();
  // The pool would take all ten: the limit must be the model's own.
  harness.tasks().pool(Priority::blocking).setMaxThreadCount(16);

  struct Checks {
    // Filled before the fake is installed and not changed after that, so pool threads can look up
    // their gate without a lock.
    std::map<std::string, std::shared_ptr<Gate>> gates;
    std::atomic<int> running = 0;
    // The highest number of checks seen running at once.
    std::atomic<int> most = 0;
  };
  // Shared with the fake, which holds its own reference, so the counters and gates live as long as
  // either side needs them.
  auto checks = std::make_shared<Checks>();
  std::vector<Inventory::MCPServer> servers;
  for (int index = 0; index < 10; ++index) {
    const std::string command = "server-" + std::to_string(index);
    servers.push_back(listing(command, "claude-code", command));
    checks->gates[command] = std::make_shared<Gate>();
    // A closed gate holds its check until the loop below opens it.
    checks->gates[command]->close();
  }
  harness.services().settings.mcpCheck = [checks](const MCPDefinition& definition) {
    const int now = ++checks->running;
    int most = checks->most;
    // Raises the recorded peak without a lock. When the exchange fails it reloads most, so the
    // loop ends once this thread has stored its count or another has stored one at least as high:
    // with now at 3 and most at 2 it stores 3, but gives up if most has become 4.
    while (now > most && !checks->most.compare_exchange_weak(most, now)) {
    }
    checks->gates.at(*definition.command)->wait();
    --checks->running;
    return MCPCheckResult::failure("No answer from " + *definition.command + ".");
  };

  QFuture<void> done = model.mcpActions().checkMCPServers(servers);
  // All ten count as being checked at once, including the six that still wait for a turn.
  EXPECT_EQ(model.config().checkingMCP().size(), 10u);
  // Waits until the first four have really reached their gates; looking at the fifth any earlier
  // would prove nothing.
  for (int index = 0; index < 4; ++index) ASSERT_TRUE(checks->gates.at(servers[index].name)->waitForWaiting(1));
  // Gives a fifth check time to start if the limit were not kept, since its absence can't be
  // waited for.
  QThread::msleep(50);
  EXPECT_EQ(checks->gates.at(servers[4].name)->waiting(), 0);

  // A listing still being checked isn't checked twice.
  EXPECT_TRUE(model.mcpActions().checkMCPServers({servers[0]}).isFinished());
  harness.deliver();
  EXPECT_EQ(harness.log().count("mcpCheck server-0"), 2) << "one check: its start and the fake's record of it";

  // Opening one gate must land exactly one result and let one more check start. At index 0,
  // server-0 ends, one result is in, nine are still being checked and server-4 reaches its gate.
  for (int index = 0; index < 10; ++index) {
    SCOPED_TRACE(index);
    checks->gates.at(servers[index].name)->open();
    ASSERT_TRUE(harness.deliverUntil([&] { return model.config().mcpResults().contains(servers[index].id()); }));
    EXPECT_EQ(model.config().mcpResults().size(), static_cast<std::size_t>(index + 1));
    EXPECT_EQ(model.config().checkingMCP().size(), static_cast<std::size_t>(9 - index));
    EXPECT_EQ(model.config().mcpResults().at(servers[index].id()).message,
              "No answer from " + servers[index].name + ".");
    // The last check to be let in is server-9, at index 5; from index 6 on none is left to start.
    if (index + 4 < 10) {
      ASSERT_TRUE(checks->gates.at(servers[index + 4].name)->waitForWaiting(1));
    }
  }
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(done.isFinished());
  EXPECT_EQ(checks->most, 4);
  // With nothing to check the future is already finished, so a caller can wait on it without a
  // special case.
  EXPECT_TRUE(model.mcpActions().checkMCPServers({}).isFinished());
}

TEST(MCPActionsTests, ACopyIsSavedUnderItsLabelAndFollowedByACheck) {
  ModelHarness harness(packWithTools({{"claude-code", "Claude Code"}, {"cursor", "Cursor"}}));
  AppModel& model = harness.model();
  const std::string cursorFile = harness.home() + "/.cursor/mcp.json";
  std::filesystem::create_directories(harness.home() + "/.cursor");
  // The target exists before the copy, holding an empty JSON object.
  std::ofstream(cursorFile) << "{}\n";
  const std::string home = harness.home();
  // Runs the real sync against the harness home, so the test can look at the written file and the
  // history. No value means success; otherwise the string is the error's sentence, and the future
  // returned by copyMCPServer carries the same kind of result.
  harness.services().settings.mcpCopy = [home](const MCPSyncPlan& plan, const std::string& reason,
                                               ConfigHistory& history) -> std::optional<std::string> {
    const SystemFacts facts(home);
    auto copied = MCPSyncRunner(facts, history).run(plan, reason);
    if (!copied) return copied.error().message;
    return std::nullopt;
  };

  auto copied = model.mcpActions().copyMCPServer(listing("files", "claude-code", "/usr/bin/files-server"), "cursor",
                                                 std::nullopt);
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(copied.isFinished());
  EXPECT_EQ(copied.result(), std::nullopt);
  // The label uses the server's name and the source tool's display name, "Claude Code", not its
  // id.
  EXPECT_EQ(harness.log().count("mcpCopy cursor Before copying files from Claude Code done"), 1);
  ASSERT_EQ(model.config().historyVersions().size(), 1u);
  EXPECT_EQ(model.config().historyVersions()[0].reason, "Before copying files from Claude Code");
  EXPECT_EQ(model.config().historyVersions()[0].path, cursorFile);
  // An unreadable file becomes an empty string, in which the command isn't found, so the test
  // fails instead of crashing.
  EXPECT_NE(readFile(cursorFile).value_or("").find("/usr/bin/files-server"), std::string::npos);
  EXPECT_EQ(harness.log().count("check done"), 1);

  // A plan that can't be made: its sentence, nothing run, nothing reloaded.
  auto refused =
      model.mcpActions().copyMCPServer(listing("files", "claude-code", "/usr/bin/files-server"), "zed", std::nullopt);
  // Makes the same plan directly to get the expected sentence, so its wording isn't repeated here.
  // The listing only supplies the definition; its empty name and tool are not used.
  const auto expected =
      MCPSyncPlan::make("files", listing("", "", "/usr/bin/files-server").definition, "zed", std::nullopt, home);
  ASSERT_FALSE(expected);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(refused.result(), expected.error().message);
  // Still the two entries from the first copy, so the refusal came before the service was called.
  EXPECT_EQ(harness.log().count("mcpCopy"), 2) << "the first copy's start and end only";
  EXPECT_EQ(harness.log().count("check done"), 1);
}

TEST(MCPActionsTests, CopyTargetsAreSupportedToolsThatArePresent) {
  const RulePack pack =
      packWithTools({{"claude-code", "Claude Code"}, {"gemini", "Gemini"}, {"cursor", "Cursor"}, {"codex", "Codex"}});
  struct Case {
    std::string name;
    bool hasPack;
    bool hasReport;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"without a pack", false, true, {}},
      {"without a report", true, false, {}},
      // Claude Code is supported but has neither; Gemini has a listing but isn't supported.
      {"listings and found versions, in pack order", true, true, {"cursor", "codex"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No pack is passed as an empty optional, which differs from a pack without tools.
    ModelHarness harness(c.hasPack ? std::optional(pack) : std::nullopt);
    if (c.hasReport) {
      DoctorReport report;
      // A tool counts as present through a server listed for it, as Cursor does here, or through a
      // found version, as Codex does below.
      report.inventory.mcpServers = {listing("a", "gemini", "a"), listing("b", "cursor", "b")};
      report.toolVersions.emplace("codex", *SemVer::parse("1.0.0"));
      harness.model().config().setReport(report);
    }
    EXPECT_EQ(harness.model().mcpActions().mcpCopyTargets(), c.expected);
  }
}

TEST(MCPActionsTests, ACopyTargetWhoseCommandTheCheckDidNotFindIsUnavailable) {
  const RulePack pack = packWithTools({{"claude-code", "Claude Code"}, {"cursor", "Cursor"}, {"codex", "Codex"}});
  struct Case {
    std::string name;
    std::map<std::string, std::string> versions;
    std::map<std::string, std::string> expected;
    // Tells two empty version maps apart: nobody asked, so nothing can be said, or the check asked
    // and found no command.
    bool probed = false;
  };
  // The second case leaves probed false, yet Codex is reported: one found version is enough to
  // show that versions were asked for. Cursor has no version in any case and is not reported, so a
  // missing version alone doesn't make a target unavailable.
  const std::vector<Case> cases = {
      {"no versions asked for: nothing known", {}, {}},
      {"Codex listed but its command not found",
       {{"claude-code", "2.0.0"}},
       {{"codex", "Needs the codex command, which isn't installed."}}},
      {"every command found", {{"claude-code", "2.0.0"}, {"codex", "0.31.0"}}, {}},
      {"asked for and no command found",
       {},
       {{"claude-code", "Needs the claude command, which isn't installed."},
        {"codex", "Needs the codex command, which isn't installed."}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(pack);
    DoctorReport report;
    report.inventory.mcpServers = {listing("a", "claude-code", "a"), listing("b", "cursor", "b"),
                                   listing("c", "codex", "c")};
    for (const auto& [tool, version] : c.versions) report.toolVersions.emplace(tool, *SemVer::parse(version));
    report.versionsProbed = c.probed;
    harness.model().config().setReport(report);
    EXPECT_EQ(harness.model().mcpActions().unavailableMCPCopyTargets(), c.expected);
  }
}

// Three servers share one project but differ in where they are written, and it is the project's
// own file that makes trust necessary.
TEST(MCPActionsTests, AProjectsOwnLocalServersStartOnlyInTrustedFolders) {
  ModelHarness harness(packWithTools({{"claude-code", "Claude Code"}}));
  AppModel& model = harness.model();
  const std::string project = harness.home() + "/code/shop";
  auto fromProject = listing("local", "claude-code", "./server.sh");
  fromProject.project = project;
  fromProject.path = project + "/.mcp.json";
  fromProject.fromProjectFile = true;
  // Keeps the user-level path and leaves fromProjectFile unset, so it is checked in each case
  // although it belongs to the same project.
  auto fromUsersFile = listing("section", "claude-code", "./other.sh");
  fromUsersFile.project = project;  // a per-project section of ~/.claude.json
  auto remote = listing("remote", "claude-code", "");
  // The command has to be absent, not just empty, for this to be a server reached by its address.
  remote.definition.command.reset();
  remote.definition.url = "https://mcp.example.com";
  remote.project = project;
  remote.path = project + "/.mcp.json";
  remote.fromProjectFile = true;

  // Trust names the single entries by fingerprint, not just the folder. That is why the second
  // case, with the folder alone in the older setting, still allows no checks.
  const TrustedProject allowed{project, {trustFingerprint(fromProject), trustFingerprint(remote)}};
  struct Case {
    std::string name;
    std::vector<std::string> trustedFolders;
    std::vector<TrustedProject> trusted;
    int projectChecks;
  };
  const std::vector<Case> cases = {{"not trusted", {}, {}, 0},
                                   {"the folder trusted before entries were", {project}, {}, 0},
                                   {"trusted", {}, {allowed}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one harness, so the log and the results must be emptied or an earlier case
    // would count towards this one.
    harness.log().clear();
    model.config().setMcpResults({});
    AppSettings settings = model.settings();
    settings.trustedProjectFolders = c.trustedFolders;
    settings.trustedProjects = c.trusted;
    model.saveSettings(settings);
    (void)model.mcpActions().checkMCPServers({fromProject, fromUsersFile, remote}, model.settings().trustedProjects);
    ASSERT_TRUE(harness.settle());
    // Two log entries for a check that ran, none for one that was held back.
    EXPECT_EQ(harness.log().count("mcpCheck ./server.sh"), 2 * c.projectChecks);
    EXPECT_EQ(harness.log().count("mcpCheck ./other.sh"), 2) << "the user's own file runs as written";
    // The escape ends before "https" because "h" isn't a hex digit.
    EXPECT_EQ(harness.log().count("mcpCheck \x1fhttps://mcp.example.com"), 2 * c.projectChecks)
        << "a project's address too";
    // A server that is held back still gets a result, so the user can see why it wasn't checked.
    ASSERT_EQ(model.config().mcpResults().size(), 3u);
    // The user's own section is left out, as its outcome doesn't depend on the case.
    for (const auto& server : {fromProject, remote}) {
      const MCPCheckResult& result = model.config().mcpResults().at(server.id());
      if (c.projectChecks == 0) {
        EXPECT_EQ(result.kind, MCPCheckResult::Kind::cannotCheck);
        EXPECT_EQ(result.message, "Not checked: this project's commands haven't been allowed to run.");
      } else {
        EXPECT_EQ(result.kind, MCPCheckResult::Kind::ok);
      }
    }
    // Servers that were refused must not stay marked as being checked either.
    EXPECT_TRUE(model.config().checkingMCP().empty());
  }
}

}  // namespace
}  // namespace lanternwick
