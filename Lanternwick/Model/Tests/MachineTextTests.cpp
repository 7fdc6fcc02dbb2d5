// Text from outside (a folder, a command, a container, a disk item, a branch,
// a project, a model, an MCP server, a skill, a transcript) as every
// presenter hands it to a label, a tooltip, an accessible name or a dialog:
// a right-to-left override, a zero-width space or a line feed in it shows as
// U+FFFD rather than reordering, hiding or breaking what a reader sees.

#include "Lanternwick/Model/Disk/CleanupPresenters.hpp"
#include "Lanternwick/Model/Disk/DiskItemRowPresenter.hpp"
#include "Lanternwick/Model/Disk/RecentlyCleanedPresenter.hpp"
#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"
#include "Lanternwick/Model/Overview/OverviewCards.hpp"
#include "Lanternwick/Model/Overview/OverviewPage.hpp"
#include "Lanternwick/Model/Panel/PanelPresenter.hpp"
#include "Lanternwick/Model/Servers/ContainerRows.hpp"
#include "Lanternwick/Model/Servers/ListenerApps.hpp"
#include "Lanternwick/Model/Servers/ServerRowPresenter.hpp"
#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"
#include "Lanternwick/Model/Sessions/SearchPresenter.hpp"
#include "Lanternwick/Model/Sessions/UsageChartsPresenter.hpp"
#include "Lanternwick/Model/Worktrees/WorktreeRowPresenter.hpp"
#include "Lanternwick/Model/Worktrees/WorktreesScreenPresenter.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace lanternwick {
namespace {

// Reads "shop.exe" reversed after the override, hides a character, and
// breaks the line.
const std::string hostile = "shop\u202Eexe.\u200Bpos\nrm";

// A fixed instant rather than the clock, so the ages and start times worked out from it are the
// same on every run.
const Date now = Date{std::chrono::seconds(1'750'000'000)};

// The first character a reader wouldn't see as it is, or none.
std::optional<char32_t> firstHidden(std::string_view text) {
  // The loop header has no step of its own: decodeUTF8 takes the offset and has to move it past
  // the character it read, or the loop would never end. On the hostile text it passes over the
  // four letters of "shop" and stops at the override.
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t c = decodeUTF8(text, offset);
    // Returns the character rather than a bool, so a failed comparison can print which one got
    // through.
    if (isUnsafeToDisplay(c)) return c;
  }
  // Empty text ends here too, which is why the test also asks for U+FFFD in each string.
  return std::nullopt;
}

// The folder is the only hostile value in this session, so a label that passes the test must have
// taken its text from there.
LiveSession session() {
  LiveSession made;
  made.process.pid = 41;
  made.process.startTime = now - std::chrono::hours(1);
  // The hostile text holds no slash, so it stays whole as the last part of the path and becomes
  // the folder name.
  made.process.cwd = "/home/u/" + hostile;
  made.toolID = "claude-code";
  made.toolName = "Claude Code";
  made.activity = LiveSession::Activity::waiting;
  made.lastActivity = now - std::chrono::minutes(5);
  return made;
}

// Without a project name the project stays unset, and the command is then the only outside text a
// label can draw on. The project's path is kept plain, so the name alone carries the hostile part.
DevServer server(std::optional<std::string> projectName) {
  DevServer made;
  made.process.pid = 42;
  made.process.startTime = now - std::chrono::hours(3);
  made.ports = {5173};
  made.command = "vite " + hostile;
  made.status = DevServer::Status::orphaned;
  made.isDevServer = true;
  if (projectName) made.project = ProjectRef{"/home/u/shop", *projectName, std::nullopt};
  return made;
}

// Hostile text goes into the title, subtitle, notes and blocked reason, while the id stays plain.
// The item is blocked by default, so a case that needs it on the overview card must clear
// blockedReason first.
DiskItem diskItem(Removal removal, DiskItem::Safety safety = DiskItem::Safety::safe) {
  DiskItem made;
  made.id = "worktree:/home/u/w";
  made.category = DiskCategory::worktrees;
  made.title = "shop / " + hostile;
  made.subtitle = "~/w/" + hostile;
  made.bytes = 2'000'000;
  made.safety = safety;
  // Both notes carry hostile text because the test checks each note of the row by itself, and a
  // plain one would fail the search for U+FFFD.
  made.notes = {"Clean, with commits on " + hostile, "Kept on " + hostile};
  made.blockedReason = hostile + " is running. Quit it to clear this.";
  made.removal = std::move(removal);
  return made;
}

// The path, the repository and the base branch are hostile, and the worktree's own branch is
// plain. Being 2 commits behind gives the row something to say in behindText, which must carry
// outside text.
WorktreeInfo worktree() {
  WorktreeInfo made;
  made.path = "/home/u/w/" + hostile;
  made.toolID = "claude-code";
  made.status.path = made.path;
  made.status.repo = "/home/u/" + hostile;
  made.status.branch = "work";
  made.base = hostile;
  made.behind = 2;
  return made;
}

// Stands in for the real tool names: an id names itself, and a list is named by its first id.
const ToolNaming naming{[](std::string_view id) { return std::string(id); },
                        [](const std::vector<std::string>& ids) {
                          // Calling front() on an empty vector is undefined, so an empty list
                          // gives an empty string instead.
                          return ids.empty() ? std::string() : ids.front();
                        }};

// Every string a case returns has to pass two checks: no character is left that a reader wouldn't
// see as it is, and U+FFFD stands somewhere in it. A new presenter of outside text needs a case
// here, returning each field that shows that text.
TEST(MachineTextTests, EveryPresenterShowsWhatHidesInOutsideText) {
  struct Case {
    std::string name;
    // Returns strings by value, since the look they come from is gone once the lambda ends.
    std::function<std::vector<std::string>()> shown;
  };
  const Case cases[] = {
      {"session tile",
       [] {
         const SessionTileLook look = presentSessionTile(session(), {}, "/home/u", now);
         return std::vector{look.folderName, look.spoken};
       }},
      {"sessions waiting readout",
       [] {
         // The one session given is waiting and only its folder is hostile, so the caption passes
         // only if it names that folder.
         const LiveListLook look = presentLiveList({session()}, {}, true, {}, std::nullopt, std::nullopt, UsagePricer(),
                                                   std::nullopt, now, "en_US");
         return std::vector{look.waiting.caption};
       }},
      {"tray panel agent row",
       [] {
         // at(0) throws when no row came back, so a dropped session fails the test instead of
         // reading past the end.
         return std::vector{agentRows({session()}).at(0).folder};
       }},
      {"overview agent chip",
       [] {
         return std::vector{agentChips({session()}).at(0).folder};
       }},
      {"overview folder suggestion",
       [] {
         const SuggestionLook look = suggestionLook({"/srv/" + hostile, 3});
         return std::vector{look.title, look.watchName, look.dismissName};
       }},
      {"ports row",
       [] {
         const ServerRowLook look = presentServerRow(server(hostile), {}, {}, std::nullopt);
         return std::vector{look.command, look.spokenDescription};
       }},
      {"tray panel server left behind",
       [] {
         // The hostile text arrives by two routes: firstLine shows the command, and detail starts
         // with the project's name.
         const StrayLineLook look = presentStrayLine(server(hostile), {}, now);
         return std::vector{look.firstLine, look.projectName, look.detail, look.spokenDescription};
       }},
      {"overview servers card",
       [] {
         // Covers both sources of a row title: the first server has no project and shows its
         // command, the second shows its project's name. Both are orphaned, so they rank equally
         // and stay in this order.
         const SummaryCardLook look = serversCard({server(std::nullopt), server(hostile)}, 2, true);
         return std::vector{look.rows.at(0).title, look.rows.at(1).title};
       }},
      {"container row",
       [] {
         const Container container{"abc",        hostile,      "node:" + hostile, {8080}, {},
                                   std::nullopt, std::nullopt, std::nullopt,      false};
         const ContainerRowLook look = presentContainerRow(container, "/home/u", std::nullopt);
         return std::vector{look.name, look.detail};
       }},
      {"other listening app",
       [] {
         const ListenerApp app{hostile, std::nullopt, std::nullopt, {631}, 1};
         const ListenerRowLook look = presentListenerRow(app);
         // The preview's candidates are lists of names, so the first name of the first list is
         // held to the same rule as the row.
         return std::vector{look.name, look.accessibleName, listenerPreviewCandidates({app}).at(0).at(0)};
       }},
      {"disk row",
       [] {
         const DiskItemRowLook look =
             presentDiskItemRow(diskItem(Removal::trash({"/home/u/w"})), {}, 1, "/home/u", now, "en_US");
         // A missing lock line turns into an empty string here, which then fails the search for
         // U+FFFD rather than being skipped.
         std::vector texts{look.title, look.subtitle, look.lockLine.value_or(""), look.accessibleLabel};
         texts.insert(texts.end(), look.notes.begin(), look.notes.end());
         return texts;
       }},
      {"overview disk card",
       [] {
         DiskItem item = diskItem(Removal::trash({"/home/u/w"}));
         // The overview card leaves blocked items out, so without this reset it would have no row
         // and at(0) would throw.
         item.blockedReason.reset();
         return std::vector{diskCard(DiskReport{{item}, now, 1.0}, 1, 1).rows.at(0).title};
       }},
      {"cleanup review",
       [] {
         // The first item keeps the default of safe and the second is risky. The checks below need
         // at least one section and one confirmation from the pair.
         const CleanupReviewLook look =
             presentCleanupReview({diskItem(Removal::trash({"/home/u/a"})),
                                   diskItem(Removal::trash({"/home/u/b"}), DiskItem::Safety::risky)},
                                  {});
         std::vector texts{look.sections.at(0).lines.at(0).title, look.confirmations.at(0).label};
         texts.insert(texts.end(), look.confirmations.at(0).notes.begin(), look.confirmations.at(0).notes.end());
         return texts;
       }},
      {"cleanup progress",
       [] {
         const CleanupProgressLook look =
             presentCleanupProgress({diskItem(Removal::command({"npm", "cache", hostile}))}, {}, 0, false, 0);
         return std::vector{look.rows.at(0).title, look.rows.at(0).status};
       }},
      {"cleanup results",
       [] {
         // Failed and skipped outcomes each carry a reason in outside words, so the detail of both
         // problems is checked.
         const CleanupResultsLook look = presentCleanupResults(
             {CleanupResult{diskItem(Removal::trash({"/home/u/a"})), CleanupResult::Outcome::failed(hostile), {}},
              CleanupResult{diskItem(Removal::trash({"/home/u/b"})), CleanupResult::Outcome::skipped(hostile), {}}});
         return std::vector{look.problems.at(0).title, look.problems.at(0).detail, look.problems.at(1).detail};
       }},
      {"recently cleaned",
       [] {
         RecentlyCleaned::Entry entry;
         entry.title = "shop / " + hostile;
         entry.subtitle = "~/w/" + hostile;
         // The folder that the item came from is hostile as well, not just the title and subtitle.
         entry.moved = {{"/home/u/w", "/trash/w", "/home/u/" + hostile, "work"}};
         const RecentlyCleanedRowLook look =
             presentRecentlyCleanedRow(entry, RecentlyCleaned::State::putBack, now, false, false, "en_US");
         return std::vector{look.title, look.subtitle, look.stateText, look.accessibleLabel};
       }},
      {"worktree row",
       [] {
         // The lookup's reason for being unavailable is outside text too, and it has to come back
         // cleaned in the pull request's message.
         const WorktreeRowLook look =
             presentWorktreeRow(worktree(), PullRequestLookup::unavailable(hostile), now, "en_US");
         return std::vector{look.name, look.behindText, look.pullRequest.value().message};
       }},
      {"worktrees repository card",
       [] {
         const WorktreesScreenLook look =
             presentWorktreesScreen(std::vector{worktree()}, {}, {}, false, false, "/home/u");
         return std::vector{look.cards.at(0).name};
       }},
      {"usage project and model",
       [] {
         const std::vector<RankRowLook> rows = presentRankRows(
             {{"~/" + hostile, "~/" + hostile, 10, 1.0, false, 1}, {"model", "claude-" + hostile, 10, 1.0, false, 1}},
             {});
         return std::vector{rows.at(0).label, rows.at(1).label};
       }},
      {"session search result",
       [] {
         SessionStore::SearchResult result;
         result.path = "/home/u/t.jsonl";
         result.tool = "claude-code";
         result.cwd = "/home/u/" + hostile;
         result.matches = {{"user", "said " + hostile, std::nullopt}};
         const SearchResultLook look = presentSearchResult(result, "Claude Code", "/home/u");
         return std::vector{look.projectName, look.matches.at(0).snippet};
       }},
      {"MCP server check",
       [] {
         return std::vector{mcpWorksText(MCPCheckResult::passed(hostile, "1.0", 2))};
       }},
      {"MCP server scope",
       [] {
         const Inventory::MCPServer entry{"gh", "claude-code",        "npx gh", "/home/u/.claude.json",
                                          1,    "/home/u/" + hostile, {}};
         return std::vector{mcpScope(entry, "/home/u").text};
       }},
      {"sharing a skill",
       [] {
         // Only the skill's name is hostile. Its path and the plan's target are plain, so the
         // dialog title must take U+FFFD from the name.
         const Inventory::Item skill{hostile, "", {"claude-code"}, "/home/u/.claude/skills/x"};
         const SharePlan plan{
             SharePlan::Kind::skill, skill.path, {{"/home/u/.codex/skills/x", {"codex"}, false}}, std::nullopt};
         return std::vector{shareDialogText(plan, skill, naming, "/home/u", std::nullopt).title};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each lambda must return at least one string, as an empty vector would run no check at all.
    for (const std::string& text : c.shown()) {
      SCOPED_TRACE(text);
      // Both checks apply to the same string, so U+FFFD itself must not count as unsafe to
      // display.
      EXPECT_EQ(firstHidden(text), std::nullopt);
      // Without this, a presenter that dropped the outside text or returned an empty string would
      // pass the check above.
      EXPECT_NE(text.find("\uFFFD"), std::string::npos) << "the outside text reaches the label";
    }
  }
}

}  // namespace
}  // namespace lanternwick
