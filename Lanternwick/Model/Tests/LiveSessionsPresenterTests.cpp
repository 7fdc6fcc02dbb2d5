// What the live sessions list, its tiles and the helpers card show, at a
// pinned now (Monday 2025-06-09, 15:41 UTC).

#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace lanternwick {
namespace {

using Activity = LiveSession::Activity;
using namespace std::chrono_literals;

// Midnight UTC plus 15:41, so nothing here reads the real clock. Expected texts such as "2h" and
// "3m" are differences from this value, and 2025-06-09 is the last used day in the readouts test.
const Date now = std::chrono::sys_days{std::chrono::June / 9 / 2025} + 15h + 41min;

// Starts two hours before now, which is where "2h" and "up 2h" come from, in a folder that
// shortens to "~/shop" when home is /home/u. CPU, memory and last activity stay unset, so a test
// that doesn't set them sees how an unknown value is shown.
LiveSession session(std::int32_t pid, Activity activity, std::string tool = "claude-code",
                    std::string toolName = "Claude Code") {
  LiveSession made;
  made.process.pid = pid;
  made.process.startTime = now - 2h;
  made.process.cwd = "/home/u/shop";
  made.toolID = std::move(tool);
  made.toolName = std::move(toolName);
  made.activity = activity;
  return made;
}

// The presenter takes helpers as a list of their own, apart from the sessions, so a test must also
// put these in ListFacts::helpers.
LiveSession helper(std::int32_t pid, std::string tool = "claude-code", std::string toolName = "Claude Code") {
  LiveSession made = session(pid, Activity::idle, std::move(tool), std::move(toolName));
  made.isBackgroundHelper = true;
  return made;
}

// Keeps the list's order, so comparing the result checks the sorting as well as which sessions are
// there.
std::vector<std::int32_t> pids(const std::vector<LiveSession>& sessions) {
  std::vector<std::int32_t> found;
  for (const LiveSession& listed : sessions) found.push_back(listed.process.pid);
  return found;
}

// What the list is worked out from; a test sets what it looks at.
struct ListFacts {
  std::vector<LiveSession> sessions;
  std::vector<LiveSession> helpers;
  // True by default, because without a finished scan the layout is loading whatever else is known.
  bool hasScanned = true;
  std::vector<double> cpuHistory;
  std::optional<UsageTotal> today;
  // No value means the transcripts haven't been read yet; an empty vector means they were read and
  // held nothing.
  std::optional<std::vector<TranscriptSummary>> summaries;
};

// Fixes the clock, the locale and a default pricer so that a result depends on the facts and the
// chosen tool alone. No tool stands for the "All" pill.
LiveListLook present(const ListFacts& facts, const std::optional<std::string>& tool = std::nullopt) {
  return presentLiveList(facts.sessions, facts.helpers, facts.hasScanned, facts.cpuHistory, facts.today,
                         facts.summaries, UsagePricer(), tool, now, "en_US");
}

TEST(LiveSessionsPresenterTests, TileTexts) {
  struct Case {
    std::string name;
    LiveSession session;
    std::string folderName;
    std::optional<std::string> pathLine;
    std::string pill;
    SessionTileLook::Tone tone;
    SessionTileLook::Motion motion;
    std::string lastActivity, cpu, memory;
    std::optional<std::string> waitingLine;
    std::vector<std::string> menu;
  };
  LiveSession noFolder = session(1, Activity::idle);
  // Without a folder the tile loses its path line and the menu entry that would copy the path, and
  // the name falls back to "Unknown folder".
  noFolder.process.cwd.reset();
  LiveSession waitingThreeMinutes = session(2, Activity::waiting);
  waitingThreeMinutes.lastActivity = now - 3min;
  // Shown as whole percent, so 12.6 becomes "13%".
  waitingThreeMinutes.cpuPercent = 12.6;
  // Sizes count in steps of 1024: 412 × 1024 × 1024 bytes reads "412 MB".
  waitingThreeMinutes.process.residentBytes = 412ull * 1024 * 1024;
  const std::vector<std::string> both{"Copy Process ID", "Copy Folder Path"};
  const std::vector<Case> cases = {
      {"no working folder",
       noFolder,
       "Unknown folder",
       std::nullopt,
       "Idle",
       SessionTileLook::Tone::neutral,
       SessionTileLook::Motion::still,
       "–",
       "–",
       "–",
       std::nullopt,
       {"Copy Process ID"}},
      {"waiting without a last activity", session(3, Activity::waiting), "shop", "~/shop", "Waiting",
       SessionTileLook::Tone::accent, SessionTileLook::Motion::ping, "–", "–", "–", "Waiting on you", both},
      {"waiting for 3 minutes", waitingThreeMinutes, "shop", "~/shop", "Waiting", SessionTileLook::Tone::accent,
       SessionTileLook::Motion::ping, "3m ago", "13%", "412 MB", "Waiting on you for 3m", both},
      {"working", session(4, Activity::working), "shop", "~/shop", "Working", SessionTileLook::Tone::green,
       SessionTileLook::Motion::levels, "–", "–", "–", std::nullopt, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SessionTileLook look = presentSessionTile(c.session, {}, "/home/u", now);
    EXPECT_EQ(look.folderName, c.folderName);
    EXPECT_EQ(look.pathLine, c.pathLine);
    EXPECT_EQ(look.pillText, c.pill);
    EXPECT_EQ(look.tone, c.tone);
    EXPECT_EQ(look.motion, c.motion);
    // The same for each case, since session() starts them all two hours before now.
    EXPECT_EQ(look.started, "2h");
    EXPECT_EQ(look.lastActivity, c.lastActivity);
    EXPECT_EQ(look.cpu, c.cpu);
    EXPECT_EQ(look.memory, c.memory);
    EXPECT_EQ(look.waitingLine, c.waitingLine);
    EXPECT_EQ(look.menu, c.menu);
    EXPECT_TRUE(look.cpuHistory.empty()) << "no CPU values yet: an empty sparkline";
  }
  const LiveSession known = session(5, Activity::working);
  // The history is a map keyed by session id, and the tile picks out its own values; the loop
  // above passes an empty map.
  const SessionTileLook withHistory = presentSessionTile(known, {{known.id(), {1, 2, 3}}}, "/home/u", now);
  EXPECT_EQ(withHistory.cpuHistory, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(withHistory.folder, "/home/u/shop") << "the full path, not the ~ form";
}

TEST(LiveSessionsPresenterTests, HelperDetailLeavesOutUnknownMemory) {
  LiveSession seven = helper(7);
  EXPECT_EQ(helperDetailLine(seven, now), "PID 7 · up 2h");
  // 1536 / 1024 = 1.5, so the size moves up to GB with one decimal. Until memory is known the line
  // drops that part and its separator instead of showing a dash.
  seven.process.residentBytes = 1536ull * 1024 * 1024;
  EXPECT_EQ(helperDetailLine(seven, now), "PID 7 · up 2h · 1.5 GB");
}

TEST(LiveSessionsPresenterTests, ToolEntriesByScalarOrderThenId) {
  // Sessions are counted per tool id, so two tools both named "Codex" stay apart and are ordered
  // by id, "codex" before "z". Capital "C" sorts before "c". The last two names tell scalar order
  // from UTF-16 order: U+FF41 is below U+1F600, but the latter's first surrogate, 0xD83D, would
  // sort before 0xFF41.
  const std::vector<LiveSession> sessions = {session(1, Activity::idle, "claude-code", "claude"),
                                             session(2, Activity::idle, "codex", "Codex"),
                                             session(3, Activity::idle, "claude-code", "claude"),
                                             session(4, Activity::idle, "b", "\xF0\x9F\x98\x80"),  // U+1F600
                                             session(5, Activity::idle, "a", "\xEF\xBD\x81"),      // U+FF41
                                             session(6, Activity::idle, "z", "Codex")};
  EXPECT_EQ(liveToolEntries(sessions), (std::vector<LiveToolEntry>{{"codex", "Codex", 1},
                                                                   {"z", "Codex", 1},
                                                                   {"claude-code", "claude", 2},
                                                                   {"a", "\xEF\xBD\x81", 1},
                                                                   {"b", "\xF0\x9F\x98\x80", 1}}));
}

TEST(LiveSessionsPresenterTests, ListLayoutsFiltersAndOrder) {
  EXPECT_EQ(present({.helpers = {helper(90)}, .hasScanned = false}).layout, LiveListLook::Layout::loading)
      << "before the first scan, even with helpers known";

  const ListFacts noSessions{.helpers = {helper(90), helper(91, "codex", "Codex")}};
  // With no sessions there are no pills to choose from, so the "codex" choice must not hide the
  // Claude Code helper.
  const LiveListLook empty = present(noSessions, "codex");
  EXPECT_EQ(empty.layout, LiveListLook::Layout::empty);
  EXPECT_EQ(pids(empty.helpers), (std::vector<std::int32_t>{90, 91})) << "every helper, whatever tool was chosen";

  LiveSession busyWaiting = session(3, Activity::waiting);
  busyWaiting.cpuPercent = 30;
  LiveSession quietWaiting = session(4, Activity::waiting);
  quietWaiting.cpuPercent = 0.5;
  LiveSession unknownWaiting = session(5, Activity::waiting);
  LiveSession codex = session(6, Activity::working, "codex", "Codex");
  // Given as 1, 5, 6, 4, 3 and expected as 3, 4, 5, 6, 1: waiting comes first, then working, then
  // idle. Among the waiting, higher CPU leads (30, then 0.5) and an unknown CPU goes last.
  const ListFacts five{.sessions = {session(1, Activity::idle), unknownWaiting, codex, quietWaiting, busyWaiting},
                       .helpers = noSessions.helpers};
  const LiveListLook all = present(five);
  EXPECT_EQ(all.layout, LiveListLook::Layout::list);
  EXPECT_EQ(pids(all.shown), (std::vector<std::int32_t>{3, 4, 5, 6, 1}));
  // The counts leave helpers out: five sessions, of which four are Claude Code's and one is
  // Codex's, though two helpers are known as well.
  EXPECT_EQ(all.pills, (std::vector<LiveListLook::Pill>{{"All", 5, true, std::nullopt},
                                                        {"Claude Code", 4, false, "claude-code"},
                                                        {"Codex", 1, false, "codex"}}));
  EXPECT_EQ(pids(all.helpers), (std::vector<std::int32_t>{90, 91}));

  // Once there are sessions, the choice narrows the helpers too, unlike in the empty layout above.
  const LiveListLook chosen = present(five, "codex");
  EXPECT_EQ(pids(chosen.shown), (std::vector<std::int32_t>{6}));
  EXPECT_EQ(pids(chosen.helpers), (std::vector<std::int32_t>{91}));
  EXPECT_TRUE(chosen.pills[2].on);

  // The chosen tool has a helper but no session left. The choice still filters, so nothing is
  // shown although a Claude Code session runs, and no pill is on, not even "All".
  const LiveListLook ended =
      present({.sessions = {session(1, Activity::idle)}, .helpers = noSessions.helpers}, "codex");
  EXPECT_TRUE(ended.shown.empty());
  EXPECT_EQ(ended.pills.size(), 2u) << "the ended tool's pill is gone";
  EXPECT_TRUE(std::ranges::none_of(ended.pills, &LiveListLook::Pill::on));
  EXPECT_EQ(pids(ended.helpers), (std::vector<std::int32_t>{91}));
  EXPECT_EQ(ended.running.value, "1") << "the readouts count every session";
}

TEST(LiveSessionsPresenterTests, Readouts) {
  LiveSession noFolder = session(2, Activity::waiting);
  noFolder.process.cwd.reset();
  LiveSession shop = session(3, Activity::waiting);
  shop.lastActivity = now - 3min;
  shop.cpuPercent = 40;  // its tile comes first, but the caption names the area's first
  // The folderless session stands before shop in the input, so the waiting caption names it,
  // despite shop's 40% CPU.
  LiveListLook look = present({.sessions = {session(1, Activity::working), noFolder, shop, session(4, Activity::idle)},
                               .cpuHistory = {10, 40}});
  EXPECT_EQ(look.running, (LiveReadoutLook{"Running", "4", "", "1 working, 2 waiting, 1 idle", false}));
  EXPECT_EQ(look.waiting, (LiveReadoutLook{"Waiting on you", "2", "", "Unknown folder", true}));
  EXPECT_EQ(look.tokens, (LiveReadoutLook{"Tokens today", "…", "", "Reading transcripts…", false}));
  EXPECT_EQ(look.cpu, (LiveReadoutLook{"CPU", "40", "%", "All agents together", false}));
  EXPECT_TRUE(look.dailyTokens.empty());
  EXPECT_EQ(look.cpuHistory, (std::vector<double>{10, 40}));

  // With shop now ahead of the folderless session, the caption takes shop's name and its three
  // minutes. A total of zero tokens reads "0", where a missing total read "…".
  look = present({.sessions = {session(1, Activity::working), shop, noFolder},
                  .today = UsageTotal{"all", "All", 0, 0, false, 0},
                  .summaries = std::vector<TranscriptSummary>{}});
  EXPECT_EQ(look.waiting.caption, "shop, for 3m");
  EXPECT_EQ(look.tokens, (LiveReadoutLook{"Tokens today", "0", "", "No priced tokens yet", false}));

  TranscriptSummary summary;
  summary.tool = "claude-code";
  // The days have gaps on purpose: the sparkline gets three points, with no zeros for the days
  // between.
  for (const char* day : {"2025-06-01", "2025-06-05", "2025-06-09"}) {
    UsageRow row;
    row.day = day;
    row.model = "claude-x";
    row.input = 3'000'000;
    summary.rows.push_back(row);
  }
  // Today's total drives the readout: 3'000'000 splits into "3" and "M", although the three rows
  // add up to 9'000'000.
  look = present({.sessions = {session(1, Activity::working)},
                  .today = UsageTotal{"all", "All", 3'000'000, 3, false, 1},
                  .summaries = std::vector<TranscriptSummary>{summary}});
  EXPECT_EQ(look.tokens.caption, "About $3 at API prices");
  EXPECT_EQ(look.tokens.value, "3");
  EXPECT_EQ(look.tokens.unit, "M");
  EXPECT_EQ(look.dailyTokens.size(), 3u) << "a point per used day";
  EXPECT_EQ(look.waiting, (LiveReadoutLook{"Waiting on you", "0", "", "Nobody's waiting", false}));
  EXPECT_EQ(look.cpu.value, "0") << "no CPU known";
}

TEST(LiveSessionsPresenterTests, TheTokenSparklineKeepsTheLast14UsedDays) {
  struct Case {
    int days;
    int firstShown;
  };
  // Both sides of the limit: 13 and 14 days fit whole, 15 drops day 1, and 20 starts at 20 - 14 +
  // 1 = 7.
  for (const Case& c : {Case{13, 1}, Case{14, 1}, Case{15, 2}, Case{20, 7}}) {
    SCOPED_TRACE(std::to_string(c.days) + " days");
    TranscriptSummary summary;
    summary.tool = "claude-code";
    for (int day = 1; day <= c.days; ++day) {
      UsageRow row;
      // The zero keeps the day at two digits, so "2025-05-09" sorts before "2025-05-10" as text
      // too.
      row.day = "2025-05-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
      row.model = "claude-x";
      // A different amount for each day, so a point tells which day it came from: for 20 days the
      // line runs from 7000 to 20000.
      row.input = day * 1000;
      summary.rows.push_back(row);
    }
    std::vector<double> expected;
    for (int day = c.firstShown; day <= c.days; ++day) expected.push_back(day * 1000.0);
    // Today's total is left unset, so the sparkline has to come from the summaries alone.
    const ListFacts facts{.sessions = {session(1, Activity::working)},  // the readouts show with a session
                          .summaries = std::vector<TranscriptSummary>{summary}};
    EXPECT_EQ(present(facts).dailyTokens, expected);
  }
}

}  // namespace
}  // namespace lanternwick
