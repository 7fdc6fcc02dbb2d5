// What the Projects screen's list and a project's page show, on the
// harness's pinned clock (Monday 2025-06-09, 15:41 UTC).

#include "Lanternwick/Model/Projects/ProjectsPresenter.hpp"

#include <QLocale>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using Activity = LiveSession::Activity;
using Tint = ProjectChipLook::Tint;
using Tone = ProjectDetailRowLook::Tone;
using namespace std::chrono_literals;

// Every start time and waiting time below is an offset from this fixed instant, which is also
// passed to the detail presenter, so a text such as "waiting 3m" does not depend on when the tests
// run.
const Date now = std::chrono::sys_days{std::chrono::June / 9 / 2025} + 15h + 41min;
// The folder that the presenters shorten to a tilde: "/home/u/code/shop" is expected back as
// "~/code/shop".
const std::string home = "/home/u";

// Leaves lastActivity untouched and starts the process two hours before now. A test that expects a
// particular waiting time must therefore set one of those two times itself.
LiveSession session(std::int32_t pid, Activity activity) {
  LiveSession made;
  made.process.pid = pid;
  made.process.startTime = now - 2h;
  made.process.cwd = "/home/u/code/shop";
  made.toolID = "claude-code";
  made.toolName = "Claude Code";
  made.activity = activity;
  return made;
}

// The command becomes the title of the server's row on the detail page, while ports and status
// together make up its value. The list may be empty, which one detail case relies on.
DevServer server(std::int32_t pid, std::vector<std::int64_t> ports, DevServer::Status status) {
  DevServer made;
  made.process.pid = pid;
  made.process.startTime = now - 1h;
  made.ports = std::move(ports);
  made.command = "next dev";
  made.status = status;
  made.isDevServer = true;
  return made;
}

// The title has a default because most cases only care about rule and severity. The rule ID
// matters on the detail page, where it comes back as the row's focus group.
Finding finding(std::string rule, Severity severity, std::string title = "Hook command not found") {
  Finding made;
  made.ruleID = std::move(rule);
  made.severity = severity;
  made.title = std::move(title);
  made.path = "/home/u/code/shop/.claude/settings.json";
  return made;
}

// Items differ only in id and size; the fixed title is what the Disk card shows for a row.
DiskItem diskItem(std::string id, std::int64_t bytes) {
  DiskItem made;
  made.id = std::move(id);
  made.title = "node_modules";
  made.bytes = bytes;
  return made;
}

// Both states can be set at once, so a test can check which one the row reports: 2 changed files
// on a merged worktree read "2 changed", not "merged".
WorktreeInfo worktree(std::string path, std::int64_t changed, bool merged) {
  WorktreeInfo made;
  made.path = std::move(path);
  made.toolID = "codex";
  made.status.changedFiles = changed;
  made.status.isMerged = merged;
  return made;
}

// Sets the root alone, which makes an idle project: no sessions, servers, findings, usage or disk
// items.
ProjectActivity project(std::string root) { return ProjectActivity{.root = std::move(root)}; }

// One working session is enough for the project to count towards the "1 active" part of the list's
// subtitle.
ProjectActivity active(std::string root) {
  ProjectActivity made = project(std::move(root));
  made.sessions = {session(1, Activity::working)};
  return made;
}

// Keeps the chips in display order, so comparing the result with a vector checks their order and
// that no extra chip appears, not just their presence.
std::vector<std::string> chipTexts(const ProjectRowLook& look) {
  std::vector<std::string> found;
  for (const ProjectChipLook& chip : look.chips) found.push_back(chip.text);
  return found;
}

// Returns a pointer into the look's own chips, so the look must outlive it. The first chip with
// exactly this text wins, and null means there is none, which callers must check before reading
// the tint.
const ProjectChipLook* chip(const ProjectRowLook& look, const std::string& text) {
  for (const ProjectChipLook& shown : look.chips)
    if (shown.text == text) return &shown;
  return nullptr;
}

class ProjectsPresenterTests : public ::testing::Test {
 protected:
  // The default locale is process-wide. Setting it before each test keeps text built from a
  // default QLocale the same whatever the machine's language; nothing restores the former value
  // afterwards.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// The active count is added only when there is more than one project and at least one is active: a
// single active project reads "1 project", while one active out of two reads "2 projects, 1
// active".
TEST_F(ProjectsPresenterTests, SubtitleAndContent) {
  using Content = ProjectsListLook::Content;
  struct Case {
    const char* name;
    bool hasReport;
    std::vector<ProjectActivity> projects;
    std::string subtitle;
    Content content;
  };
  const Case cases[] = {
      {"no report yet", false, {}, "0 projects", Content::loading},
      {"one active project", true, {active("/a/shop")}, "1 project", Content::list},
      {"one idle project", true, {project("/a/shop")}, "1 project", Content::list},
      {"two, one active", true, {active("/a/shop"), project("/a/atlas")}, "2 projects, 1 active", Content::list},
      {"two idle", true, {project("/a/shop"), project("/a/atlas")}, "2 projects", Content::list},
      {"no project at all", true, {}, "0 projects", Content::noProjects},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The search is empty here, so the whole list is expected back, and noMatches must stay false
    // even for an empty project list: having no projects is a different state from a search that
    // found none.
    const ProjectsListLook look = presentProjectsList(c.hasReport, c.projects, "");
    EXPECT_EQ(look.subtitle, c.subtitle);
    EXPECT_EQ(look.content, c.content);
    EXPECT_EQ(look.shown.size(), c.content == Content::list ? c.projects.size() : 0u);
    EXPECT_FALSE(look.noMatches);
  }
}

// U+202E reverses the text after it and U+200B is invisible, so either could make a folder look
// like another one. Each is expected as the visible replacement character U+FFFD, in the name as
// well as in the path.
TEST_F(ProjectsPresenterTests, AFolderNameShowsWhatWouldHideOrReorderIt) {
  struct Case {
    const char* name;
    std::string root;
    std::string shownName;
    std::string shownPath;
  };
  const Case cases[] = {
      {"a bidi override", "/h/code/shop\u202Egpj", "shop\uFFFDgpj", "~/code/shop\uFFFDgpj"},
      {"a zero-width character", "/srv/sh\u200Bop", "sh\uFFFDop", "/srv/sh\uFFFDop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Home is "/h" in this test, so the first root is shortened to a tilde path while the one
    // under "/srv" stays absolute.
    const ProjectRowLook look = presentProjectRow(project(c.root), "/h");
    EXPECT_EQ(look.name, c.shownName);
    EXPECT_EQ(look.path, c.shownPath);
  }
}

// The search text is matched as a plain substring of the root, ignoring case and without trimming.
// "code/" finds both projects below that folder although neither folder name contains it, and
// "shop " with its trailing space finds nothing.
TEST_F(ProjectsPresenterTests, SearchLooksAtTheWholeRootAsTyped) {
  // Exactly one of the four is active, which fixes the subtitle expected for each search, and only
  // one root contains a space.
  const std::vector<ProjectActivity> projects = {active("/home/u/code/shop"), project("/home/u/code/atlas"),
                                                 project("/home/u/My Notes"), project("/srv/ledger")};
  struct Case {
    const char* name;
    std::string search;
    std::vector<std::string> roots;
  };
  const Case cases[] = {
      {"empty lists all", "", {"/home/u/code/shop", "/home/u/code/atlas", "/home/u/My Notes", "/srv/ledger"}},
      {"a parent folder lists every project below it", "code/", {"/home/u/code/shop", "/home/u/code/atlas"}},
      {"case is ignored", "ATLAS", {"/home/u/code/atlas"}},
      {"one space already filters", " ", {"/home/u/My Notes"}},
      {"untrimmed", "shop ", {}},
      {"nothing matches", "zzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectsListLook look = presentProjectsList(true, projects, c.search);
    std::vector<std::string> roots;
    for (const ProjectActivity& shown : look.shown) roots.push_back(shown.root);
    // Compares order too: the matches must come back in the order of the input.
    EXPECT_EQ(roots, c.roots);
    EXPECT_EQ(look.noMatches, c.roots.empty());
    // A search without matches still counts as list content; only noMatches tells it apart from a
    // filled list.
    EXPECT_EQ(look.content, ProjectsListLook::Content::list);
    EXPECT_EQ(look.subtitle, "4 projects, 1 active") << "the search never changes the subtitle";
  }
}

// Each project carries one kind of data, so its row shows which chips that data adds and how it
// changes the folder symbol and tile. The second table checks tint and font, and the last check
// the order of all chips together.
TEST_F(ProjectsPresenterTests, RowChips) {
  struct Case {
    const char* name;
    ProjectActivity project;
    std::vector<std::string> chips;
    std::string symbol;
    bool accentTile;
  };
  ProjectActivity oneAgent = active("/home/u/code/shop");
  ProjectActivity waiting = project("/home/u/code/shop");
  // The waiting session is counted twice, once in "1 waiting" and again in the total of "2
  // agents". It is also what turns the tile to the accent colour.
  waiting.sessions = {session(1, Activity::waiting), session(2, Activity::idle)};
  ProjectActivity leftBehind = project("/home/u/code/shop");
  // One server is left behind and one is running. The chip counts both as "2 servers", and the
  // single orphaned one is enough to give it the accent tint, though not the tile.
  leftBehind.servers = {server(7, {3000}, DevServer::Status::orphaned), server(8, {5173}, DevServer::Status::running)};
  ProjectActivity running = project("/home/u/code/shop");
  running.servers = {server(8, {5173}, DevServer::Status::running)};
  ProjectActivity issues = project("/home/u/code/shop");
  // Infos are left out of the count, so one error and two infos give "1 issue".
  issues.findings = {finding("a", Severity::error), finding("b", Severity::info), finding("c", Severity::info)};
  ProjectActivity tokens = project("/home/u/code/shop");
  tokens.usage = UsageTotal{.tokens = 1234};
  ProjectActivity noTokens = project("/home/u/code/shop");
  // The cost is set on purpose: the chip depends on the tokens alone, so zero tokens show nothing
  // even with a cost of 3.
  noTokens.usage = UsageTotal{.tokens = 0, .cost = 3};
  ProjectActivity disk = project("/home/u/code/shop");
  // The sizes are summed before formatting, in decimal units: 300,000,000 + 12,000,000 bytes give
  // "312 MB".
  disk.diskItems = {diskItem("a", 300'000'000), diskItem("b", 12'000'000)};
  ProjectActivity emptyDisk = project("/home/u/code/shop");
  // An item is present but the sum is zero, so the chip has to depend on the bytes and not on the
  // list being non-empty.
  emptyDisk.diskItems = {diskItem("a", 0)};
  // The filled folder stands for a session or a server in the project. Findings, tokens and disk
  // items leave the outline symbol.
  const Case cases[] = {
      {"one session, no server", oneAgent, {"1 agent"}, "folder.fill", false},
      {"a waiting session", waiting, {"1 waiting", "2 agents"}, "folder.fill", true},
      {"a left-behind server", leftBehind, {"2 servers"}, "folder.fill", false},
      {"a running server", running, {"1 server"}, "folder.fill", false},
      {"issues without infos", issues, {"1 issue"}, "folder", false},
      {"tokens", tokens, {"1.2K tokens"}, "folder", false},
      {"zero tokens", noTokens, {}, "folder", false},
      {"no usage", project("/home/u/code/shop"), {}, "folder", false},
      {"disk bytes", disk, {"312 MB"}, "folder", false},
      {"disk items of no size", emptyDisk, {}, "folder", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectRowLook look = presentProjectRow(c.project, home);
    EXPECT_EQ(chipTexts(look), c.chips);
    EXPECT_EQ(look.symbol, c.symbol);
    EXPECT_EQ(look.accentTile, c.accentTile);
    EXPECT_EQ(look.name, "shop");
    EXPECT_EQ(look.path, "~/code/shop");
  }

  struct Tinted {
    const char* name;
    ProjectActivity project;
    std::string text;
    Tint tint;
    bool monospaced;
  };
  const Tinted tinted[] = {
      {"waiting", waiting, "1 waiting", Tint::accent, false},
      {"agents", waiting, "2 agents", Tint::secondary, false},
      {"left-behind servers", leftBehind, "2 servers", Tint::accent, false},
      {"running servers", running, "1 server", Tint::secondary, false},
      {"issues", issues, "1 issue", Tint::red, false},
      {"tokens", tokens, "1.2K tokens", Tint::secondary, true},
      {"disk", disk, "312 MB", Tint::secondary, true},
  };
  for (const Tinted& c : tinted) {
    SCOPED_TRACE(c.name);
    const ProjectRowLook look = presentProjectRow(c.project, home);
    const ProjectChipLook* shown = chip(look, c.text);
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tint, c.tint);
    EXPECT_EQ(shown->monospaced, c.monospaced);
  }

  // Starts from the waiting project and borrows one kind of data from each of the others, so all
  // six chips appear at once and their fixed order can be checked.
  ProjectActivity everything = waiting;
  everything.servers = running.servers;
  everything.findings = issues.findings;
  everything.usage = tokens.usage;
  everything.diskItems = disk.diskItems;
  EXPECT_EQ(chipTexts(presentProjectRow(everything, home)),
            (std::vector<std::string>{"1 waiting", "2 agents", "1 server", "1 issue", "1.2K tokens", "312 MB"}));
}

// The texts of a card's rows, or its empty text.
std::vector<std::string> shown(const ProjectCardLook& card) {
  // A card without rows gives a single entry, so a test can compare empty text and row texts in
  // the same way.
  if (card.rows.empty()) return {card.emptyText};
  std::vector<std::string> found;
  // The separator is added even when the value is empty, which is why some expected texts end in a
  // bar and a space.
  for (const ProjectDetailRowLook& row : card.rows) found.push_back(row.title + " | " + row.value);
  return found;
}

// An empty card must say whether its data was looked for. The worktrees, usage and disk texts
// change with the load flags, while agents, servers and config have one empty text whatever the
// flags are.
TEST_F(ProjectsPresenterTests, DetailCardsAndTheirEmptyTexts) {
  const ProjectActivity bare = project("/home/u/code/shop");
  ProjectActivity zeroTokens = bare;
  // Usage that exists but holds zero tokens must read like no usage at all: still reading before
  // the summaries are loaded, no sessions after. The last case sets only the middle flag, and only
  // the usage text changes.
  zeroTokens.usage = UsageTotal{.tokens = 0};
  struct Case {
    const char* name;
    ProjectActivity project;
    ProjectLoads loads;
    std::vector<std::string> worktrees, usage, disk;
  };
  const Case cases[] = {
      {"nothing loaded",
       bare,
       {},
       {"Open Worktrees to look for them."},
       {"Reading transcripts…"},
       {"Open Disk to measure them."}},
      {"everything loaded",
       bare,
       {true, true, true},
       {"No extra worktrees for this project."},
       {"No agent sessions here in the last 30 days."},
       {"Nothing to clear here."}},
      {"zero tokens before the summaries",
       zeroTokens,
       {},
       {"Open Worktrees to look for them."},
       {"Reading transcripts…"},
       {"Open Disk to measure them."}},
      {"zero tokens after them",
       zeroTokens,
       {false, true, false},
       {"Open Worktrees to look for them."},
       {"No agent sessions here in the last 30 days."},
       {"Open Disk to measure them."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectDetailLook look = presentProjectDetail(c.project, {}, c.loads, home, now);
    EXPECT_EQ(look.title, "shop");
    EXPECT_EQ(look.subtitle, "~/code/shop");
    // Stops the test before the fixed indexes below could run past the end of the cards.
    ASSERT_EQ(look.cards.size(), 6u);
    EXPECT_EQ(shown(look.cards[0]), std::vector<std::string>{"No agents running here."});
    EXPECT_EQ(shown(look.cards[1]), std::vector<std::string>{"No dev servers running here."});
    EXPECT_EQ(shown(look.cards[2]), std::vector<std::string>{"No config issues in this project."});
    EXPECT_EQ(shown(look.cards[3]), c.worktrees);
    EXPECT_EQ(shown(look.cards[4]), c.usage);
    EXPECT_EQ(shown(look.cards[5]), c.disk);
  }

  // Every card keeps its button, rows or not.
  const ProjectDetailLook look = presentProjectDetail(bare, {}, {}, home, now);
  struct Header {
    std::string title;
    std::optional<std::string> detail;
    std::string button;
    Section target;
  };
  const Header headers[] = {
      {"Agents", "Running now", "Open Sessions", Section::sessions},
      {"Dev servers", std::nullopt, "Open Ports", Section::ports},
      {"Config", std::nullopt, "Open Config", Section::config},
      {"Worktrees", std::nullopt, "Open Worktrees", Section::worktrees},
      {"Token use", "Last 30 days, at API prices", "Open Sessions", Section::sessions},
      {"Disk", "Leftovers you could clear", "Open Disk", Section::disk},
  };
  // The table's order is the order of the cards on the page, so moving a card means moving its
  // entry here and the indexes used in the other checks.
  for (std::size_t index = 0; index < std::size(headers); ++index) {
    SCOPED_TRACE(headers[index].title);
    EXPECT_EQ(look.cards[index].title, headers[index].title);
    EXPECT_EQ(look.cards[index].detail, headers[index].detail);
    EXPECT_EQ(look.cards[index].buttonText, headers[index].button);
    EXPECT_EQ(look.cards[index].target, headers[index].target);
  }
}

TEST_F(ProjectsPresenterTests, DetailRowValuesAndMarks) {
  ProjectActivity shop = project("/home/u/code/shop");
  LiveSession waitingSince = session(1, Activity::waiting);
  // The last activity takes precedence over the start time: the process began two hours ago, but
  // the row reads "waiting 3m".
  waitingSince.lastActivity = now - 3min;
  LiveSession waitingFromStart = session(2, Activity::waiting);
  // Without a last activity the waiting time is counted from the process start, here 7 minutes
  // before now.
  waitingFromStart.process.startTime = now - 7min;
  shop.sessions = {waitingSince, waitingFromStart, session(3, Activity::working), session(4, Activity::idle)};
  // Covers several ports, one port and none. Orphaned and detached servers both read "left
  // behind", and the two spaces before those words stay even when there are no ports to list.
  shop.servers = {server(7, {3000, 3001}, DevServer::Status::orphaned), server(8, {5173}, DevServer::Status::running),
                  server(9, {}, DevServer::Status::detached)};
  shop.worktrees = {worktree("/w/.codex/worktrees/fix-login", 2, true), worktree("/w/.codex/worktrees/old", 0, true),
                    worktree("/w/.codex/worktrees/spike", 0, false)};
  // Expected as rounded text: 1,234,567 tokens become "1.2M tokens" and 12.4 becomes "about $12".
  shop.usage = UsageTotal{.tokens = 1'234'567, .cost = 12.4};
  shop.diskItems = {diskItem("shop-modules", 312'000'000)};
  // The Config card is built from these groups and not from the project's own findings, which stay
  // empty here. Each group gives one row with its first finding's title, and a count only when it
  // has more than one: the four "deny" findings read "4×".
  const std::vector<std::vector<Finding>> groups = {
      {finding("hook", Severity::error)},
      {finding("deny", Severity::warning, "Deny rule doesn't cover search tools"), finding("deny", Severity::warning),
       finding("deny", Severity::warning), finding("deny", Severity::warning)},
      {finding("note", Severity::info, "A note")},
  };
  const ProjectDetailLook look = presentProjectDetail(shop, groups, {true, true, true}, home, now);

  EXPECT_EQ(shown(look.cards[0]), (std::vector<std::string>{"Claude Code | waiting 3m", "Claude Code | waiting 7m",
                                                            "Claude Code | working", "Claude Code | idle"}));
  EXPECT_EQ(look.cards[0].rows[0].mark, ProjectDetailRowLook::Mark::tool);
  EXPECT_EQ(look.cards[0].rows[0].markName, "claude-code");

  EXPECT_EQ(shown(look.cards[1]), (std::vector<std::string>{"next dev | :3000 :3001  left behind", "next dev | :5173",
                                                            "next dev |   left behind"}));
  EXPECT_EQ(look.cards[1].rows[0].markName, "server.rack");
  EXPECT_EQ(look.cards[1].rows[0].tone, Tone::accent);
  EXPECT_EQ(look.cards[1].rows[1].tone, Tone::ink3);

  EXPECT_EQ(shown(look.cards[2]), (std::vector<std::string>{"Hook command not found | ",
                                                            "Deny rule doesn't cover search tools | 4×", "A note | "}));
  const Tone tones[] = {Tone::red, Tone::accent, Tone::blue};
  const char* marks[] = {"xmark.octagon.fill", "exclamationmark.triangle.fill", "info.circle.fill"};
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(look.cards[2].rows[index].tone, tones[index]);
    EXPECT_EQ(look.cards[2].rows[index].markName, marks[index]);
    EXPECT_EQ(look.cards[2].rows[index].target, Section::config);
  }
  // The row carries the rule ID shared by its group, not the title the user sees.
  EXPECT_EQ(look.cards[2].rows[1].focusGroup, "deny");

  EXPECT_EQ(shown(look.cards[3]), (std::vector<std::string>{"fix-login | 2 changed", "old | merged", "spike | "}));
  EXPECT_EQ(look.cards[3].rows[0].markName, "codex");
  EXPECT_EQ(shown(look.cards[4]), std::vector<std::string>{"1.2M tokens | about $12"});
  EXPECT_EQ(look.cards[4].rows[0].markName, "chart.bar.fill");
  EXPECT_EQ(shown(look.cards[5]), std::vector<std::string>{"node_modules | 312 MB"});
  EXPECT_EQ(look.cards[5].rows[0].markName, "internaldrive");

  // With a cost of zero the row stays and only its price text goes. No load flag is set in this
  // call, so token data already at hand is shown instead of the text about reading transcripts.
  shop.usage->cost = 0;
  EXPECT_EQ(shown(presentProjectDetail(shop, groups, {}, home, now).cards[4]),
            std::vector<std::string>{"1.2M tokens | "});
  for (const ProjectCardLook& card : look.cards) {
    for (const ProjectDetailRowLook& row : card.rows) {
      EXPECT_EQ(row.target, card.target) << row.title;
      // Only Config rows name a group to focus; rows on the other cards lead to their section
      // alone.
      EXPECT_EQ(row.focusGroup.has_value(), card.target == Section::config);
    }
  }
}

}  // namespace
}  // namespace lanternwick
