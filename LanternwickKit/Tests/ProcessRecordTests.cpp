/*
 * Checks how process records are gathered into a snapshot and queried, and how identities,
 * listeners and dev servers survive a trip through JSON. Most tests build records with one small
 * helper, hand them to a snapshot or a fake table, and compare the answers with literal values.
 * The snapshot tests cover parent chains, duplicate pids and the user's service manager. The table
 * tests cover which fields and which users' processes are reported. The JSON tests encode, parse
 * and decode again, and compare exact error texts, so rewording a decoder message breaks them.
 */
#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lanternwick {
namespace {

// The uid of 1000 matches the current user that most snapshots here are built with, so a record
// belongs to that user unless a test changes it. Fields not set here keep their defaults, which
// lets two records made from the same arguments compare equal.
ProcessRecord process(std::int32_t pid, std::int32_t ppid, std::string name = "p") {
  ProcessRecord record;
  record.pid = pid;
  record.ppid = ppid;
  record.uid = 1000;
  record.name = std::move(name);
  return record;
}

// Keeps the order it is given, so comparing the result also checks the order of the ancestors. The
// records are borrowed from a snapshot, which has to outlive the call.
std::vector<std::int32_t> pids(const std::vector<const ProcessRecord*>& records) {
  std::vector<std::int32_t> result;
  for (const ProcessRecord* record : records) result.push_back(record->pid);
  return result;
}

TEST(ProcessRecord, DisplayNameIsTheExecutablesLastComponent) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
    std::string expected;
  };
  // A trailing slash is skipped before the last component is taken, so "/usr/local/bin/" gives
  // "bin". A path with no component left, as with "/" or "", falls back to the record's own name,
  // as does having no path at all.
  const Case cases[] = {
      {"path", "/usr/local/bin/node", "node"},  {"trailing slash", "/usr/local/bin/", "bin"},
      {"root alone", "/", "kernel-name"},       {"empty path", "", "kernel-name"},
      {"no path", std::nullopt, "kernel-name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessRecord record = process(10, 1, "kernel-name");
    record.executablePath = c.path;
    EXPECT_EQ(record.displayName(), c.expected);
  }
}

TEST(ProcessSnapshot, WalksAncestorsNearestFirstAndStopsAtTheFirstProcessGapsAndLoops) {
  // The chain is 300 to 200 to 100 to 1. The parent 999 has no record, and 500 and 600 name each
  // other as parent, which would loop forever if visited pids were not noticed.
  ProcessSnapshot snapshot =
      ProcessSnapshot::fromRecords({process(1, 0), process(100, 1), process(200, 100), process(300, 200),
                                    process(400, 999), process(500, 600), process(600, 500)},
                                   {}, 1000);
  // Pid 1 is left out of the result, so 300 yields 200 and 100, and 100 itself yields nothing.
  EXPECT_EQ(pids(snapshot.ancestors(snapshot.processes.at(300))), (std::vector<std::int32_t>{200, 100}));
  EXPECT_EQ(pids(snapshot.ancestors(snapshot.processes.at(100))), std::vector<std::int32_t>{});
  EXPECT_EQ(pids(snapshot.ancestors(snapshot.processes.at(400))), std::vector<std::int32_t>{});
  // The walk from 500 reaches 600 and stops there, because the next parent is the starting process
  // again.
  EXPECT_EQ(pids(snapshot.ancestors(snapshot.processes.at(500))), std::vector<std::int32_t>{600});
  // The starting record need not be in the snapshot: only its ppid is needed to find 300 and go on
  // from there.
  EXPECT_EQ(pids(snapshot.ancestors(process(700, 300))), (std::vector<std::int32_t>{300, 200, 100}));
}

TEST(ProcessSnapshot, KeepsTheFirstOfTwoRecordsWithOnePid) {
  ProcessSnapshot snapshot = ProcessSnapshot::fromRecords({process(5, 1, "first"), process(5, 1, "second")}, {}, 7);
  ASSERT_EQ(snapshot.processes.size(), 1u);
  EXPECT_EQ(snapshot.processes.at(5).name, "first");
  EXPECT_EQ(snapshot.currentUID, 7u);
}

TEST(ProcessSnapshot, CountsTheUsersServiceManagerAsTheFirstProcess) {
  ProcessSnapshot snapshot =
      ProcessSnapshot::fromRecords({process(1, 0, "systemd"), process(900, 1, "systemd"), process(901, 900, "systemd"),
                                    process(902, 1, "tmux: server")},
                                   {}, 1000);
  // Pid 900 counts because it is both named systemd and a direct child of pid 1. Pid 902 has the
  // same parent but another name, so the parent alone is not enough.
  EXPECT_TRUE(snapshot.isSystemFirstProcess(1));
  EXPECT_TRUE(snapshot.isSystemFirstProcess(900));
  EXPECT_FALSE(snapshot.isSystemFirstProcess(901));  // a nested manager is not the user's session
  EXPECT_FALSE(snapshot.isSystemFirstProcess(902));
  EXPECT_FALSE(snapshot.isSystemFirstProcess(4242));  // not in the snapshot
}

TEST(Listener, LoopbackAddresses) {
  EXPECT_TRUE((Listener{80, "127.0.0.1"}).isLoopback());
  EXPECT_TRUE((Listener{80, "127.1.2.3"}).isLoopback());
  EXPECT_TRUE((Listener{80, "::1"}).isLoopback());
  EXPECT_TRUE((Listener{80, "localhost"}).isLoopback());
  EXPECT_FALSE((Listener{80, "*"}).isLoopback());
  // IPv4 loopback as a dual-stack socket reports it.
  EXPECT_TRUE((Listener{80, "::ffff:127.0.0.1"}).isLoopback());
  EXPECT_FALSE((Listener{80, "::ffff:10.0.0.1"}).isLoopback());
  EXPECT_FALSE((Listener{80, "::ffff:0.0.0.0"}).isLoopback());
}

TEST(IsPathInUse, MatchesTheFolderItselfAndPathsBelowItOnly) {
  // Each inner list holds the paths of one process, and a match in any of them is enough.
  EXPECT_TRUE(isPathInUse("/work/app", {{"/usr/bin/node"}, {"/work/app"}}));
  EXPECT_TRUE(isPathInUse("/work/app", {{"/usr/bin/node", "/work/app/server.js"}}));
  // "/work/application" begins with the same letters as "/work/app" but is a sibling, so a match
  // has to end at a path separator or at the end of the path.
  EXPECT_FALSE(isPathInUse("/work/app", {{"/work/application"}, {}}));
  // The comparison is on text: a folder given with a trailing slash does not match the same folder
  // written without one.
  EXPECT_FALSE(isPathInUse("/work/app/", {{"/work/app"}}));
  EXPECT_TRUE(isPathInUse("/work/app/", {{"/work/app/"}}));
}

TEST(EmptyProcessTable, ReportsNothingForTheAppsOwnUser) {
  EmptyProcessTable table;
  ProcessSnapshot snapshot = table.snapshot({"PATH"});
  EXPECT_TRUE(snapshot.processes.empty());
  EXPECT_EQ(snapshot.currentUID, static_cast<std::uint32_t>(getuid()));
  EXPECT_EQ(table.record(getpid()), std::nullopt);
  EXPECT_TRUE(table.workingFolders().empty());
  EXPECT_TRUE(table.commandLines().empty());
}

TEST(FakeProcessTable, AnswersLikeTheRealTable) {
  ProcessRecord server = process(30, 1, "node");
  server.environment = {{"PORT", "3000"}, {"SECRET", "x"}};
  server.executablePath = "/usr/bin/node";
  server.arguments = {"node", "server.js"};
  server.cwd = "/work/app";
  server.listeners = {{3000, "*"}};
  ProcessRecord other = process(20, 1, "sshd");
  // Another user's process: its folder and command line must stay out of the lists checked below.
  other.uid = 0;
  other.cwd = "/srv";
  ProcessRecord rooted = process(10, 1, "sh");
  rooted.cwd = "/";

  FakeProcessTable table({server, other, rooted}, 1000);
  ProcessSnapshot snapshot = table.snapshot({"PORT"});
  // Only the variables asked for come back, so SECRET is dropped although the record holds it.
  EXPECT_EQ(snapshot.processes.at(30).environment, (std::map<std::string, std::string>{{"PORT", "3000"}}));
  // A single lookup gives the basic fields alone. The result equals a bare record, without the
  // environment, path, arguments, folder or listeners set on the server above.
  EXPECT_EQ(table.record(30), process(30, 1, "node"));
  EXPECT_EQ(table.record(31), std::nullopt);
  // "/srv" is missing because its process has uid 0, and "/" is missing although its process
  // belongs to the current user.
  EXPECT_EQ(table.workingFolders(), std::set<std::string>{"/work/app"});
  // The executable path comes first, followed by the arguments. The empty entry is the shell,
  // which has neither, and it precedes the server although the server was passed in first.
  EXPECT_EQ(table.commandLines(), (std::vector<std::vector<std::string>>{{}, {"/usr/bin/node", "node", "server.js"}}));
}

TEST(ProcessIdentity, CodesAsJSONWithTheStartTimeInReferenceSeconds) {
  // 1 January 2001 plus 100.5 seconds.
  const ProcessIdentity identity{4242, Date(std::chrono::milliseconds(978'307'300'500))};
  EXPECT_EQ(writeJSON(encodeJSON(identity)), R"({"pid":4242,"startTime":100.5})");
  EXPECT_EQ(writeJSON(encodeJSON(Listener{3000, "::1"})), R"({"port":3000,"address":"::1"})");

  // The parse result is dereferenced unchecked, so this is only for text that is valid JSON. Wrong
  // keys and values are left to the decoder to refuse.
  auto decode = [](std::string_view text) {
    return decodeJSON<ProcessIdentity>(*JSONParser{}.parse(text));
  };
  EXPECT_EQ(decode(R"({"startTime":100.5,"pid":4242})"), identity);
  EXPECT_EQ(decode(R"({"pid":4242})").error().message, "startTime: missing required key");
  // 4294967296 is 2^32, which would become pid 0 if it were cut down to 32 bits instead of
  // refused.
  EXPECT_EQ(decode(R"({"pid":4294967296,"startTime":1})").error().message, "pid: expected a 32-bit process id");
  EXPECT_EQ(decodeJSON<Listener>(*JSONParser{}.parse(R"({"port":80,"address":"*"})")), (Listener{80, "*"}));
}

TEST(DevServer, RoundTripsThroughJSONAndRefusesNumbersOutOfRange) {
  DevServer server;
  server.process = process(4242, 1);
  server.process.startTime = Date(std::chrono::milliseconds(978'307'300'500));
  // 5 shifted left by 30 is 5368709120, more than 32 bits hold, so the round trip also shows that
  // the size keeps its full width.
  server.process.residentBytes = std::uint64_t{5} << 30;
  server.process.listeners = {{3000, "127.0.0.1"}};
  server.ports = {3000};
  server.command = "next dev";
  server.project = ProjectRef{"/w/shop", "shop", std::nullopt};
  server.agent = AgentLink{"codex", "Codex", 51790, true};
  server.status = DevServer::Status::protected_;
  server.sharers = {{4243, server.process.startTime}};
  const auto decoded = decodeJSON<DevServer>(*JSONParser{}.parse(writeJSON(encodeJSON(server))));
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(*decoded, server);

  struct Case {
    const char* process;
    const char* error;
  };
  // Each number lies just outside its field's range or is negative: 4294967296 is one past the
  // largest 32-bit unsigned value and 2147483648 one past the largest signed one.
  const Case cases[] = {
      {R"({"pid":1,"startTime":0,"uid":-1})", "process.uid: out of range"},
      {R"({"pid":1,"startTime":0,"uid":4294967296})", "process.uid: out of range"},
      {R"({"pid":1,"startTime":0,"residentBytes":-5})", "process.residentBytes: out of range"},
      {R"({"pid":1,"startTime":0,"ppid":2147483648})", "process.ppid: expected a 32-bit process id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process);
    // The process is nested in a server object, so the expected errors carry the "process." prefix
    // that shows where the bad value sits.
    const std::string text = std::string(R"({"status":"running","process":)") + c.process + "}";
    const auto refused = decodeJSON<DevServer>(*JSONParser{}.parse(text));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, c.error);
  }
  // Left out, the parent, owner and lists read as not known.
  const auto least =
      decodeJSON<DevServer>(*JSONParser{}.parse(R"({"status":"running","process":{"pid":7,"startTime":0}})"));
  ASSERT_TRUE(least);
  EXPECT_EQ(least->process.ppid, 0);
  EXPECT_TRUE(least->ports.empty());
}

}  // namespace
}  // namespace lanternwick
