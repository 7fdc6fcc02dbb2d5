/*
 * Checks how process records become live sessions of coding tools: which process belongs to which
 * tool, which ones are listed, and whether each is working, waiting or idle. Most tests build
 * records by hand and pass them as a snapshot to the static classify with a fixed clock, so a
 * result depends on the records, the rule pack and the files under a temporary home. The status
 * reader and the folder name encoders are also called directly. Scanning is tested with a fake
 * process table that changes between two scans, and then with a real child process read through
 * LinuxProcessTable and the built-in pack.
 */
#include "LanternwickKit/Sessions/LiveSessionScanner.hpp"
#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

// POSIX leaves this declaration to the program; it lets posix_spawn hand the child this test's own
// environment.
extern char** environ;

namespace lanternwick {
namespace {

// The user each hand-made snapshot is taken for. A record with another uid, such as 0, gives no
// session.
constexpr std::uint32_t user = 1000;
// The fixed time the tests count from, not 1970. It is a whole number of seconds, so JSON times
// can be written as exact milliseconds, such as (1'800'000'000 - 600) * 1000 for ten minutes
// earlier.
const Date epoch = Date(std::chrono::seconds(1'800'000'000));
using namespace std::chrono_literals;

// Each tool covers different rules: claude has a status file without a pid key and a transcript
// folder, codex has helper commands and a status file that must name its pid, and gemini can be
// found by argument text and has no status file.
RulePack testPack() {
  ToolSpec claude;
  claude.id = "claude-code";
  claude.name = "Claude Code";
  claude.process = ProcessMatchSpec{};
  claude.process->names = std::vector<std::string>{"claude"};
  claude.process->statusFile = SessionStatusSpec{};
  claude.process->statusFile->path = "~/.claude/sessions/{pid}.json";
  claude.process->statusFile->statusKey = "status";
  claude.process->statusFile->working = {"busy"};
  // "busy" stands under working as well, on purpose: ReadsStatusFiles checks that working wins
  // when a status is in both lists.
  claude.process->statusFile->needsYou = {"waiting", "busy"};
  claude.process->statusFile->finished = {"idle"};
  // A status in this list doesn't settle the activity; CPU use and start time still decide it.
  claude.process->statusFile->helper = std::vector<std::string>{"background"};
  claude.process->statusFile->updatedKey = "updatedAt";
  claude.leftovers = {PathSpec{.id = "t", .path = "~/.claude/projects/*", .kind = PathKind::transcripts}};

  ToolSpec codex;
  codex.id = "codex";
  codex.name = "Codex";
  codex.process = ProcessMatchSpec{};
  codex.process->names = std::vector<std::string>{"codex"};
  // These count only as the first word after the program or after its script: "codex app-server"
  // is a helper, "codex exec app-server" is an ordinary session.
  codex.process->helperCommands = std::vector<std::string>{"app-server", "mcp-server"};
  codex.process->statusFile = SessionStatusSpec{};
  codex.process->statusFile->path = "~/.codex/{pid}/status-{pid}.json";
  codex.process->statusFile->statusKey = "state";
  // With this key set, a file counts only when it holds the process's own pid as a number; a
  // missing, different or textual pid gives no status.
  codex.process->statusFile->pidKey = "pid";
  codex.process->statusFile->working = {"running"};
  codex.process->statusFile->needsYou = {"ask"};
  codex.process->statusFile->finished = {"done"};

  ToolSpec gemini;
  gemini.id = "gemini-cli";
  gemini.name = "Gemini CLI";
  gemini.process = ProcessMatchSpec{};
  gemini.process->names = std::vector<std::string>{"gemini"};
  // Finds the tool when an interpreter runs it, where the process name is only "node".
  gemini.process->argumentContains = std::vector<std::string>{"@google/gemini-cli"};

  ToolSpec documentationOnly;
  documentationOnly.id = "docs";
  documentationOnly.name = "Docs";

  RulePack pack;
  // The tool without a process spec comes first, so code that goes through the tools in order has
  // to pass over an empty spec before it reaches a match.
  pack.tools = {documentationOnly, claude, codex, gemini};
  return pack;
}

// Makes a record owned by the snapshot's user. Executable path, working folder and CPU counter are
// not set here; a test that depends on one assigns it afterwards.
ProcessRecord process(std::int32_t pid, std::int32_t ppid, std::string name, std::vector<std::string> arguments = {},
                      Date started = epoch) {
  ProcessRecord record;
  record.pid = pid;
  record.ppid = ppid;
  record.uid = user;
  record.name = std::move(name);
  record.arguments = std::move(arguments);
  record.startTime = started;
  return record;
}

// Creates missing parent folders and replaces earlier content. The temporary stream is closed by
// the end of its statement, so a file time set afterwards isn't overwritten by a late write.
void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class LiveSessionScannerTests : public testing::Test {
 protected:
  // Takes two times: now is the clock that ages are measured from, takenAt is when the records
  // were read. Tests that compare with a previous snapshot pass the same time for both, because
  // the default takenAt of epoch would give another gap.
  std::vector<LiveSession> classify(std::vector<ProcessRecord> records, Date now,
                                    const ProcessSnapshot* previous = nullptr, Date takenAt = epoch) {
    ProcessSnapshot current = ProcessSnapshot::fromRecords(std::move(records), takenAt, user);
    return LiveSessionScanner::classify(current, previous, pack, now, home.path());
  }

  RulePack pack = testPack();
  TemporaryHome home;
};

// Shows what outweighs what. A known status beats age: "waiting" gives waiting after 5 s, where
// age alone says working. CPU above the limit beats age too: a process an hour old at 20 % is
// working.
TEST_F(LiveSessionScannerTests, DecidesActivityFromStatusCPUAndAge) {
  struct Case {
    const char* name;
    std::optional<std::string> status;      // the status file of pid 10
    std::optional<std::uint64_t> cpuNanos;  // CPU used since the previous scan, 0.5 s before
    std::chrono::seconds startedBeforeNow;
    LiveSession::Activity expected;
    bool expectCPU = false;
  };
  // Both age limits belong to the later state: under 30 s is working, 30 s up to 1800 s is
  // waiting, 1800 s and more is idle. The CPU limit must be exceeded: 75'000'000 ns in 0.5 s is
  // exactly 15 % and isn't enough. A finished session is aged from updatedAt rather than its
  // start, so one started an hour ago that finished 600 s ago is waiting, and after 2400 s it is
  // idle.
  const Case cases[] = {
      {"started 10 s ago", std::nullopt, std::nullopt, 10s, LiveSession::Activity::working},
      {"30 s exactly is waiting", std::nullopt, std::nullopt, 30s, LiveSession::Activity::waiting},
      {"10 minutes", std::nullopt, std::nullopt, 600s, LiveSession::Activity::waiting},
      {"1800 s exactly is idle", std::nullopt, std::nullopt, 1800s, LiveSession::Activity::idle},
      {"started after now", std::nullopt, std::nullopt, -60s, LiveSession::Activity::working},
      {"20 % CPU works whatever the age", std::nullopt, 100'000'000, 3600s, LiveSession::Activity::working, true},
      {"15 % CPU exactly does not", std::nullopt, 75'000'000, 3600s, LiveSession::Activity::idle, true},
      {"reported working", R"({"status":"busy"})", std::nullopt, 3600s, LiveSession::Activity::working},
      {"reported waiting", R"({"status":"waiting"})", std::nullopt, 5s, LiveSession::Activity::waiting},
      {"finished 10 minutes ago",
       R"({"status":"idle","updatedAt":)" + std::to_string((1'800'000'000LL - 600) * 1000) + "}", std::nullopt, 3600s,
       LiveSession::Activity::waiting},
      {"finished 40 minutes ago",
       R"({"status":"idle","updatedAt":)" + std::to_string((1'800'000'000LL - 2400) * 1000) + "}", std::nullopt, 3600s,
       LiveSession::Activity::idle},
      {"finished in the future",
       R"({"status":"idle","updatedAt":)" + std::to_string((1'800'000'000LL + 60) * 1000) + "}", std::nullopt, 3600s,
       LiveSession::Activity::waiting},
      {"reported helper goes by CPU and start", R"({"status":"background"})", std::nullopt, 10s,
       LiveSession::Activity::working},
      {"unknown status counts as none", R"({"status":"sleeping"})", std::nullopt, 1800s, LiveSession::Activity::idle},
  };
  const Date now = epoch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string statusPath = home / ".claude/sessions/10.json";
    // Every case uses pid 10, so a file left by the case before would give its status to a case
    // that has none. Removing a file that doesn't exist is no error.
    std::filesystem::remove(statusPath);
    if (c.status) writeFile(statusPath, *c.status);
    // A negative value puts the start after now: -60 s gives now + 60 s.
    ProcessRecord claude = process(10, 1, "claude", {"claude"}, now - c.startedBeforeNow);
    std::optional<ProcessSnapshot> previous;
    if (c.cpuNanos) {
      // The copy keeps pid and start time, which mark it as the same process; only the CPU counter
      // differs.
      ProcessRecord before = claude;
      before.cpuTimeNanos = 1'000'000'000;
      claude.cpuTimeNanos = 1'000'000'000 + *c.cpuNanos;
      previous = ProcessSnapshot::fromRecords({before}, now - 500ms, user);
    }
    std::vector<LiveSession> sessions = classify({claude}, now, previous ? &*previous : nullptr, now);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].activity, c.expected);
    EXPECT_EQ(sessions[0].cpuPercent.has_value(), c.expectCPU);
    if (c.cpuNanos) {
      // The gap of 500 ms is 5e8 ns, so one percent is 5e6 ns: 100'000'000 / 5e6 = 20.
      EXPECT_NEAR(*sessions[0].cpuPercent, static_cast<double>(*c.cpuNanos) / 5e6, 1e-9);
    }
  }
}

// Each case after the first changes one thing that makes the measurement meaningless, and the
// result must then be no percentage rather than a wrong one.
TEST_F(LiveSessionScannerTests, MeasuresCPUOnlyAgainstTheSameProcessAndAWideEnoughGap) {
  ProcessRecord now = process(10, 1, "claude", {"claude"});
  now.cpuTimeNanos = 2'000'000'000;
  struct Case {
    const char* name;
    // The system hands pids out again, so the start time tells whether pid 10 is still the same
    // process.
    Date previousStart;
    std::chrono::milliseconds gap;
    std::uint64_t previousNanos;
    bool expected;
  };
  // The first case uses 1 s of CPU within 0.5 s, as several threads can, and still has a value. In
  // the last the counter falls from 3'000'000'000 to 2'000'000'000; subtracted as unsigned numbers
  // that would wrap to a huge share, so it must be caught.
  const Case cases[] = {
      {"same process", epoch, 500ms, 1'000'000'000, true},
      {"pid reused", epoch - 1s, 500ms, 1'000'000'000, false},
      {"0.05 s apart", epoch, 50ms, 1'000'000'000, false},
      {"counter went backwards", epoch, 500ms, 3'000'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessRecord before = process(10, 1, "claude", {"claude"}, c.previousStart);
    before.cpuTimeNanos = c.previousNanos;
    // The current snapshot stays at epoch + 10 s and the gap moves the previous one back, so 50 ms
    // puts it at epoch + 9.95 s.
    ProcessSnapshot previous = ProcessSnapshot::fromRecords({before}, epoch + 10s - c.gap, user);
    std::vector<LiveSession> sessions = classify({now}, epoch + 10s, &previous, epoch + 10s);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].cpuPercent.has_value(), c.expected);
  }
}

// Only an ancestor that is itself an ordinary session of the same tool hides the child. A helper,
// another tool or another user's process above it doesn't.
TEST_F(LiveSessionScannerTests, ListsAChildOnlyWhenNoSessionOfItsOwnToolIsAboveIt) {
  struct Case {
    const char* name;
    ProcessRecord parent;
    bool childListed;
  };
  ProcessRecord otherUsersClaude = process(5, 1, "claude", {"claude"});
  otherUsersClaude.uid = 0;
  const Case cases[] = {
      {"under a session of the same tool", process(5, 1, "claude", {"claude"}), false},
      {"under the tool's helper", process(5, 1, "codex", {"codex", "app-server"}), true},
      {"under another tool", process(5, 1, "gemini", {"gemini"}), true},
      {"under another user's session", otherUsersClaude, true},
      {"under a shell", process(5, 1, "zsh", {"-zsh"}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child runs the parent's tool: a codex under codex's helper, else a claude.
    const std::string tool = c.parent.name == "codex" ? "codex" : "claude";
    // The shell sits between the two, so looking at the direct parent alone would miss the
    // session: 9 is under 7, which is under 5.
    ProcessRecord shell = process(7, 5, "bash", {"bash"});
    ProcessRecord child = process(9, 7, tool, {tool}, epoch + 1s);
    std::vector<LiveSession> sessions = classify({c.parent, shell, child}, epoch + 5s);
    // Looks for pid 9 alone, since the parent may be listed as a session of its own.
    bool listed = std::ranges::any_of(sessions, [](const LiveSession& s) { return s.process.pid == 9; });
    EXPECT_EQ(listed, c.childListed);
  }
}

TEST_F(LiveSessionScannerTests, MatchesToolsAndHelpersByCommandLine) {
  struct Case {
    const char* name;
    ProcessRecord process;
    std::optional<std::string> tool;
    bool helper = false;
  };
  // Neither the name nor the argument belongs to a tool, so only the last component of the
  // executable path can give the match.
  ProcessRecord byExecutable = process(10, 1, "MainThread", {"/opt/x"});
  byExecutable.executablePath = "/usr/local/bin/gemini";
  ProcessRecord otherUser = process(10, 1, "claude", {"claude"});
  otherUser.uid = 0;
  // In the helper cases a script after the program is skipped before the command is read:
  // "/bin/codex x.js mcp-server" is a helper, while "/bin/codex x.mjs" has no command left and is
  // an ordinary session.
  const Case cases[] = {
      {"by name", process(10, 1, "claude", {"claude"}), "claude-code"},
      {"by executable", byExecutable, "gemini-cli"},
      {"by first argument's last component", process(10, 1, "node", {"/home/a/.bin/codex"}), "codex"},
      {"by argument text", process(10, 1, "node", {"node", "/lib/node_modules/@google/gemini-cli/x.js"}), "gemini-cli"},
      {"names are case-sensitive", process(10, 1, "Claude", {"Claude"}), std::nullopt},
      {"another user's process", otherUser, std::nullopt},
      {"helper command", process(10, 1, "codex", {"codex", "app-server"}), "codex", true},
      {"script then helper command", process(10, 1, "node", {"/bin/codex", "x.js", "mcp-server"}), "codex", true},
      {"script alone", process(10, 1, "node", {"/bin/codex", "x.mjs"}), "codex", false},
      {"helper command later", process(10, 1, "codex", {"codex", "exec", "app-server"}), "codex", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LiveSession> sessions = classify({c.process}, epoch);
    if (!c.tool) {
      EXPECT_TRUE(sessions.empty());
      continue;
    }
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].toolID, *c.tool);
    EXPECT_EQ(sessions[0].isBackgroundHelper, c.helper);
    // A background helper is listed, but without a time of last activity.
    if (c.helper) {
      EXPECT_FALSE(sessions[0].lastActivity.has_value());
    }
  }
}

TEST_F(LiveSessionScannerTests, ReadsStatusFiles) {
  using State = LiveSessionScanner::ReportedStatus::State;
  struct Case {
    const char* name;
    std::string text;
    std::optional<State> expected;
    std::optional<Date> since = std::nullopt;
  };
  // A fractional pid is cut, not rounded: 42.9 counts as 42, whereas rounding would give 43 and
  // drop the file. Content that doesn't parse or has the wrong shape gives no status instead of an
  // error.
  const Case cases[] = {
      {"own pid", R"({"state":"running","pid":42})", State::working},
      {"pid as a fraction", R"({"state":"ask","pid":42.9})", State::needsYou},
      {"another pid", R"({"state":"running","pid":43})", std::nullopt},
      {"pid missing", R"({"state":"running"})", std::nullopt},
      {"pid as text", R"({"state":"running","pid":"42"})", std::nullopt},
      {"status not text", R"({"state":1,"pid":42})", std::nullopt},
      {"not an object", R"(["running"])", std::nullopt},
      {"not JSON", R"({"state":"running",)", std::nullopt},
      {"finished", R"({"state":"done","pid":42})", State::finished},
  };
  const std::optional<ProcessMatchSpec>& codex = pack.tool("codex")->process;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(home / ".codex/42/status-42.json", c.text);  // "{pid}" twice in the path
    // The home folder has a trailing slash here and none in the calls below; both forms must lead
    // to the file.
    std::optional<LiveSessionScanner::ReportedStatus> status =
        LiveSessionScanner::reportedStatus(codex, 42, home.path() + "/");
    EXPECT_EQ(status ? std::optional<State>(status->state) : std::nullopt, c.expected);
  }

  // Without a pid key any file counts; the updated key is milliseconds since 1970.
  const std::optional<ProcessMatchSpec>& claude = pack.tool("claude-code")->process;
  writeFile(home / ".claude/sessions/42.json", R"({"status":"busy","updatedAt":86400000})");
  std::optional<LiveSessionScanner::ReportedStatus> status =
      LiveSessionScanner::reportedStatus(claude, 42, home.path());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, State::working);  // listed under working and needsYou: working wins
  EXPECT_EQ(status->since, Date(std::chrono::hours(24)));
  // An unreadable time costs only the time; the status beside it still counts.
  writeFile(home / ".claude/sessions/42.json", R"({"status":"busy","updatedAt":"soon"})");
  status = LiveSessionScanner::reportedStatus(claude, 42, home.path());
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->since);
}

TEST_F(LiveSessionScannerTests, IgnoresHugeFilesFIFOsAndDevicesAtOnce) {
  const std::optional<ProcessMatchSpec>& claude = pack.tool("claude-code")->process;
  const std::string path = home / ".claude/sessions/42.json";
  // The text is valid JSON with a known status, so its size of over 10 MB is the only reason to
  // ignore it.
  std::string large = R"({"status":"busy","padding":")" + std::string(10'000'000, 'x') + "\"}";
  writeFile(path, large);
  EXPECT_FALSE(LiveSessionScanner::reportedStatus(claude, 42, home.path()));

  std::filesystem::remove(path);
  // Opening a FIFO for reading normally waits until a writer appears, and none ever does here, so
  // a plain open would hang the test.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(LiveSessionScanner::reportedStatus(claude, 42, home.path()));  // would block on open or read

  std::filesystem::remove(path);
  // The link leads to a device that never reaches an end, so reading until end of file would never
  // finish. What counts is the file behind the link.
  std::filesystem::create_symlink("/dev/zero", path);
  EXPECT_FALSE(LiveSessionScanner::reportedStatus(claude, 42, home.path()));
}

TEST_F(LiveSessionScannerTests, TakesTranscriptTimesFromTheWorkingFoldersTranscriptFolder) {
  const std::string projects = home / ".claude/projects";
  // The encoded form of the working folder set below: slash, underscore and dot in
  // "/home/ana/my_app.web" each become a hyphen.
  const std::string folder = projects + "/-home-ana-my-app-web";
  writeFile(folder + "/old.jsonl", "{}\n");
  writeFile(folder + "/new.jsonl", "{}\n");
  // The newest file of the three, but not a .jsonl file. If it counted, the last activity would be
  // 1 s ago instead of 20 s.
  writeFile(folder + "/newest.json", "{}\n");
  // Sets access and modification time in whole seconds. The lambda returns nothing because a fatal
  // gtest assertion can only be used in a void function.
  auto setTime = [](const std::string& path, Date time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch());
    const timespec times[2] = {{seconds.count(), 0}, {seconds.count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  // Times are set after all files are written, since writing sets the modification time to the
  // present.
  setTime(folder + "/old.jsonl", epoch - 3000s);
  setTime(folder + "/new.jsonl", epoch - 20s);
  setTime(folder + "/newest.json", epoch - 1s);
  // An older status time loses to the transcript time.
  writeFile(home / ".claude/sessions/10.json",
            R"({"status":"sleeping","updatedAt":)" + std::to_string((1'800'000'000LL - 100) * 1000) + "}");

  // Started an hour ago, so by its start alone it would be idle; the transcript of 20 s ago makes
  // it working.
  ProcessRecord claude = process(10, 1, "claude", {"claude"}, epoch - 3600s);
  claude.cwd = "/home/ana/my_app.web";
  std::vector<LiveSession> sessions = classify({claude}, epoch);
  ASSERT_EQ(sessions.size(), 1u);
  ASSERT_TRUE(sessions[0].lastActivity);
  EXPECT_EQ(*sessions[0].lastActivity, epoch - 20s);
  EXPECT_EQ(sessions[0].activity, LiveSession::Activity::working);

  // A name beyond ASCII: the folder that keeps it first, else the ASCII one.
  claude.cwd = "/home/ana/café";
  // Only the ASCII form of the folder exists at this point, so the search has to fall back to it.
  writeFile(projects + "/-home-ana-caf-/a.jsonl", "{}\n");
  setTime(projects + "/-home-ana-caf-/a.jsonl", epoch - 200s);
  sessions = classify({claude}, epoch);
  ASSERT_TRUE(sessions[0].lastActivity);
  // The status file written earlier still says 100 s ago, which is newer than this transcript, so
  // its time plays no part here.
  EXPECT_EQ(*sessions[0].lastActivity, epoch - 200s);
  // Now both folders exist and the one that keeps the accent wins, although its transcript is
  // older, 900 s against 200 s. The name decides which folder is read, not the newest file.
  writeFile(projects + "/-home-ana-café/a.jsonl", "{}\n");
  setTime(projects + "/-home-ana-café/a.jsonl", epoch - 900s);
  sessions = classify({claude}, epoch);
  EXPECT_EQ(*sessions[0].lastActivity, epoch - 900s);
}

TEST(LiveSessionScannerNames, EncodesWorkingFoldersAsTheToolNamesTheirFolders) {
  struct Case {
    const char* folder;
    const char* unicode;
    const char* ascii;
  };
  // The first form keeps letters and combining marks beyond ASCII and puts one hyphen for each
  // other character. The ASCII form puts one hyphen per UTF-16 unit: after "-tmp" come the slash,
  // two letters, the space and two units for the rocket, six hyphens in all. Counting code points
  // would give five and name another folder.
  const Case cases[] = {
      {"/home/ana/my_app.web", "-home-ana-my-app-web", "-home-ana-my-app-web"},
      {"/home/ana/café", "-home-ana-café", "-home-ana-caf-"},
      {"/home/ana/cafe\xCC\x81", "-home-ana-cafe\xCC\x81", "-home-ana-cafe-"},  // combining accent
      {"/tmp/日本 🚀", "-tmp-日本--", "-tmp------"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(transcriptFolderName(c.folder), c.unicode);
    EXPECT_EQ(asciiTranscriptFolderName(c.folder), c.ascii);
  }
}

TEST_F(LiveSessionScannerTests, ScanOrdersNewestFirstAndMeasuresAgainstTheLastScan) {
  ProcessRecord older = process(10, 1, "claude", {"claude"}, epoch - 100s);
  ProcessRecord newer = process(11, 1, "codex", {"codex"}, epoch - 50s);
  // Zero is a reading, unlike no value at all, so the second scan can measure from it.
  older.cpuTimeNanos = 0;
  FakeProcessTable table({older, newer}, user, epoch);
  LiveSessionScanner scanner(pack, home.path(), table);
  std::vector<LiveSession> first = scanner.scan(epoch);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].process.pid, 11);
  // The counter is known, but a first scan has no earlier one to compare with.
  EXPECT_FALSE(first[1].cpuPercent);
  table.records[0].cpuTimeNanos = 500'000'000;
  // The share is taken over the time between snapshots, so this must move along with the counter:
  // 500'000'000 ns in 1 s is 50 %.
  table.takenAt = epoch + 1s;
  std::vector<LiveSession> second = scanner.scan(epoch + 1s);
  ASSERT_EQ(second.size(), 2u);
  ASSERT_TRUE(second[1].cpuPercent);
  EXPECT_NEAR(*second[1].cpuPercent, 50.0, 1e-9);
}

TEST(LiveSessionScannerOnThisMachine, FindsAChildStartedUnderAToolsName) {
  TemporaryHome home;
  const RulePack& pack = builtInPack();
  LinuxProcessTable table;
  // A tool that runs this test (a developer's agent session) would take the
  // child into its own session, so the child is named after another tool.
  const ProcessSnapshot before = table.sessionSnapshot();
  std::set<std::string> toolsAbove;
  if (const ProcessRecord* self = before.find(::getpid())) {
    // The ancestors are pointers, so the snapshot they come from is kept in a variable for as long
    // as they are used.
    for (const ProcessRecord* ancestor : before.ancestors(*self)) {
      if (const ToolSpec* tool = LiveSessionScanner::matchingTool(*ancestor, pack)) toolsAbove.insert(tool->id);
    }
  }
  auto named = std::ranges::find_if(pack.tools, [&](const ToolSpec& tool) {
    // The order matters: both optionals are checked before they are read, and the list must not be
    // empty because its first name becomes the program's file name.
    return tool.process && tool.process->names && !tool.process->names->empty() && !toolsAbove.contains(tool.id);
  });
  ASSERT_NE(named, pack.tools.end());
  std::string program = home / named->process->names->front();
  // A copy under the tool's name gives both the process name and the executable path that name,
  // with a program that just waits.
  std::filesystem::copy_file("/bin/sleep", program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  // Longer than the scans below normally need, yet short enough that the child ends by itself if
  // the test stops before killing it.
  std::string seconds = "30";
  char* arguments[] = {program.data(), seconds.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);

  // The temporary home keeps status files and transcripts of the real user out of the result.
  LiveSessionScanner scanner(pack, home.path(), table);
  std::vector<LiveSession> sessions;
  // The child may still be between fork and exec for a moment, and just
  // past the exec the kernel may not yet count its pages: wait until a
  // reading shows the whole program.
  const auto started = [&](const LiveSession& s) {
    return s.process.pid == child && s.process.residentBytes &&
           *s.process.residentBytes >= static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  };
  // Sleeps for at most 200 times 20 ms, about 4 s. If the child never shows up complete, the last
  // reading stays in sessions and the checks below fail on it.
  for (int attempt = 0; attempt < 200; ++attempt) {
    sessions = scanner.scan(std::chrono::system_clock::now());
    if (std::ranges::any_of(sessions, started)) break;
    ::usleep(20'000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  // Checked only after the child is killed and reaped, so a failed assertion leaves no process
  // behind. The sessions still hold what was read while it ran.
  auto found = std::ranges::find_if(sessions, [&](const LiveSession& s) { return s.process.pid == child; });
  ASSERT_NE(found, sessions.end());
  EXPECT_EQ(found->toolID, named->id);
  // The first argument is the whole path passed to posix_spawn, not just the tool's name.
  EXPECT_EQ(found->process.arguments, std::vector<std::string>({program, "30"}));
  EXPECT_TRUE(found->process.cpuTimeNanos.has_value());
  // Its memory, from statm: a running sleep holds at least a page.
  ASSERT_TRUE(found->process.residentBytes.has_value()) << "a session's tile shows its memory";
  EXPECT_GE(*found->process.residentBytes, static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(found->activity, LiveSession::Activity::working);  // just started
}

}  // namespace
}  // namespace lanternwick
