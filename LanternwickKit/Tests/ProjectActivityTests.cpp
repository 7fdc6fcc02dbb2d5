/*
 * Checks how sessions, servers, worktrees, findings, disk items and usage rows are shared out
 * among project roots, and how the resulting projects are ordered for display. Small builders fill
 * in only the fields that matter for placing an item, and the tests compare counts, totals or root
 * order with literal values. An item belongs to the deepest root that contains it, or to no
 * project when none does. Links are resolved for that comparison, while each project keeps the
 * root as it was given.
 */
#include "LanternwickKit/Attention/ProjectActivity.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// A session is placed by the working folder of its process alone, so one without a folder belongs
// to no project.
LiveSession session(std::optional<std::string> cwd, LiveSession::Activity activity = LiveSession::Activity::working) {
  LiveSession result;
  result.process.cwd = std::move(cwd);
  result.activity = activity;
  return result;
}

// A server can be placed by its project's root or by its working folder, and the tests give one,
// the other or neither. Passing false for isDevServer makes a process that must not be listed at
// all.
DevServer server(std::optional<std::string> cwd, std::optional<std::string> projectRoot, bool isDevServer = true) {
  DevServer result;
  result.process.cwd = std::move(cwd);
  if (projectRoot) result.project = ProjectRef{*projectRoot, lastPathComponent(*projectRoot), std::nullopt};
  result.isDevServer = isDevServer;
  return result;
}

// The repository is what ties a worktree to a project when the worktree's own path lies outside
// the roots.
WorktreeInfo worktree(std::string path, std::optional<std::string> repo) {
  WorktreeInfo info;
  info.path = std::move(path);
  info.status.repo = std::move(repo);
  return info;
}

// Severity defaults to error, which counts as an issue; findings of severity info are listed but
// not counted.
Finding finding(std::string path, Severity severity = Severity::error) {
  Finding result;
  result.path = std::move(path);
  result.severity = severity;
  return result;
}

DiskItem item(std::string id, Removal removal, std::int64_t bytes = 10) {
  DiskItem result;
  result.id = std::move(id);
  result.removal = std::move(removal);
  result.bytes = bytes;
  return result;
}

// Which root each input went to, as "root: count" over the six lists.
std::vector<std::size_t> counts(const ProjectActivity& project) {
  // The expected lists below read in this order: sessions, servers, worktrees, findings, disk
  // items.
  return {project.sessions.size(), project.servers.size(), project.worktrees.size(), project.findings.size(),
          project.diskItems.size()};
}

TEST(ProjectActivityTests, EachItemGoesToTheLongestRootItLiesIn) {
  // "/code/app" is a parent of the second root and only a textual prefix of the third, so the
  // inputs catch both a match on the wrong depth and one that ignores path separators. The last
  // root receives nothing and must still appear.
  const std::vector<std::string> roots{"/code/app", "/code/app/web", "/code/application", "/code/empty"};
  CachedEnvironment outside{"/cache/env-link", "/cache/env", {}, {}};
  // One path of this environment lies in a project and the other in a shared cache. The one in the
  // project is enough to place the item there.
  CachedEnvironment inside{"/code/app/web/.venv-link", "/cache/env2", {}, {}};
  auto projects = ProjectActivity::collect(
      roots, {session("/code/app/web/src"), session("/code/app"), session("/code/applications"), session(std::nullopt)},
      {server(std::nullopt, "/code/application"), server("/code/app/x", std::nullopt, false),
       server(std::nullopt, std::nullopt)},
      {worktree("/wt/agent-1", "/code/app"), worktree("/code/app/web/.wt/b", std::nullopt),
       worktree("/code/application/.wt/c", "/elsewhere/repo"), worktree("/wt/lost", std::nullopt)},
      {finding("/home/me/.claude/settings.json"), finding("/code/app/.mcp.json"),
       finding("/code/app/web/CLAUDE.md", Severity::info)},
      std::nullopt,
      {item("cmd", Removal::command({"/code/app/clean"})), item("git", Removal::gitWorktree("/wt/x", "/code/app")),
       item("trash", Removal::trash({"/tmp/a", "/code/application/node_modules", "/code/app/node_modules"})),
       item("envs", Removal::trashEnvironments({outside, inside}), 5)},
      UsagePricer());

  ASSERT_EQ(projects.size(), 4u);
  std::vector<std::pair<std::string, std::vector<std::size_t>>> placed;
  for (const ProjectActivity& project : projects) placed.emplace_back(project.root, counts(project));
  // The second server is missing from "/code/app" because it is not a dev server. The first
  // worktree goes there through its repository, while the third goes to "/code/application" by its
  // own path, although its repository is elsewhere. Of the trash paths, "/tmp/a" lies in no root
  // and the next one decides, so the item is not counted again under "/code/app". Items removed by
  // a command or through git are not placed.
  EXPECT_EQ(placed, (decltype(placed){{"/code/app", {1, 0, 1, 1, 0}},
                                      {"/code/app/web", {1, 0, 1, 1, 1}},
                                      {"/code/application", {0, 1, 1, 0, 1}},
                                      {"/code/empty", {0, 0, 0, 0, 0}}}));
  EXPECT_EQ(projects[0].worktrees[0].path, "/wt/agent-1");
  EXPECT_EQ(projects[1].diskItems[0].id, "envs");
  EXPECT_EQ(projects[1].diskBytes(), 5);
  // The only finding in this project has severity info, so it shows in the list but not in the
  // issue count.
  EXPECT_EQ(projects[1].issueCount(), 0u);
  EXPECT_EQ(projects[0].issueCount(), 1u);
  EXPECT_FALSE(projects[3].isActive());
  EXPECT_EQ(projects[3].diskBytes(), 0);
  EXPECT_EQ(projects[1].name(), "web");
  // No rows were passed, and a project without usage has no total at all instead of one full of
  // zeros.
  for (const ProjectActivity& project : projects) EXPECT_FALSE(project.usage);
}

TEST(ProjectActivityTests, UsageIsOnePricedTotalPerProject) {
  const UsagePricer pricer({ModelPrice{"opus", "Opus", 15, 75, std::nullopt, std::nullopt, std::nullopt},
                            ModelPrice{"sonnet", "Sonnet", 3, 15, std::nullopt, std::nullopt, std::nullopt}});
  // The first row lies in a folder below the root, the second at the root itself and the third
  // outside both roots, so exactly two rows make up the total.
  const std::vector<UsageRow> rows{
      {.day = "2026-03-01",
       .tool = "claude-code",
       .model = "claude-opus-4",
       .project = "/code/app/src",
       .input = 1000,
       .output = 200,
       .messages = 2},
      {.day = "2026-03-02",
       .tool = "claude-code",
       .model = "claude-sonnet-4",
       .project = "/code/app",
       .input = 500,
       .output = 100,
       .cacheRead = 50,
       .messages = 1},
      {.day = "2026-03-02", .tool = "codex", .model = "gpt", .project = "/elsewhere", .input = 7, .messages = 1},
  };
  auto projects = ProjectActivity::collect({"/code/app", "/code/quiet"}, {}, {}, {}, {}, rows, {}, pricer);
  ASSERT_TRUE(projects[0].usage);
  EXPECT_EQ(projects[0].usage->id, "all");
  // Cached reads count as tokens too: 1000 + 200 from the first row and 500 + 100 + 50 from the
  // second make 1850.
  EXPECT_EQ(projects[0].usage->tokens, 1850);
  EXPECT_EQ(projects[0].usage->messages, 3);
  // Each row is priced by its own model before the sum is taken, since the two models have
  // different rates.
  EXPECT_DOUBLE_EQ(projects[0].usage->cost, *pricer.cost(rows[0]) + *pricer.cost(rows[1]));
  EXPECT_FALSE(projects[1].usage);
}

TEST(ProjectActivityTests, ARootReachedThroughALinkMeetsTheRealWorkingFolder) {
  TemporaryHome home;
  // The temporary folder may itself be reached through a link, so it is resolved first. Only then
  // is the "/real/shop" path the one a process would report as its working folder.
  const std::string real = fs::canonical(home.path()).string() + "/real/shop";
  fs::create_directories(real + "/src");
  fs::create_symlink(real, home / "shop");
  const std::string linked = home / "shop";

  // The session and the server use the real path, the worktree and the finding the linked one. All
  // four must land in the single root, whichever way they were written.
  auto projects = ProjectActivity::collect({linked}, {session(real + "/src")}, {server(real, std::nullopt)},
                                           {worktree(linked + "/wt", std::nullopt)}, {finding(linked + "/a.json")},
                                           std::nullopt, {}, UsagePricer());
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0].root, linked);
  EXPECT_EQ(counts(projects[0]), (std::vector<std::size_t>{1, 1, 1, 1, 0}));
  // The result is keyed by the root as passed in, not by its resolved form, so the caller can look
  // it up with the text it already has.
  EXPECT_EQ(ProjectActivity::groupUsage({linked}, {UsageRow{.project = real}, UsageRow{.project = "/other"}})
                .at(linked)
                .size(),
            1u);
}

TEST(ProjectActivityTests, DisplayOrderPutsWaitingFirstThenCountsThenNames) {
  auto project = [](std::string root, std::size_t working, std::size_t waiting, std::size_t servers,
                    std::size_t issues) {
    ProjectActivity result{.root = std::move(root)};
    for (std::size_t i = 0; i < working; ++i) result.sessions.push_back(session("/x"));
    for (std::size_t i = 0; i < waiting; ++i) result.sessions.push_back(session("/x", LiveSession::Activity::waiting));
    for (std::size_t i = 0; i < servers; ++i) result.servers.push_back(server("/x", std::nullopt));
    for (std::size_t i = 0; i < issues; ++i) result.findings.push_back(finding("/x"));
    // Each project also gets an info finding, so the order expected below holds only if such
    // findings are not taken for issues.
    result.findings.push_back(finding("/x", Severity::info));
    return result;
  };
  ProjectActivity used = project("/p/used", 0, 0, 0, 0);
  // Usage alone, with no session, server or issue, is enough to rank this project above the quiet
  // ones.
  used.usage = UsageTotal{.id = "all", .label = "All", .tokens = 10};
  std::vector<ProjectActivity> projects{
      project("/p/gamma", 0, 0, 0, 0),  project("/p/busy", 5, 0, 0, 0),    project("/q/Beta", 0, 0, 0, 0),
      project("/p/served", 0, 0, 1, 0), project("/p/waiting", 0, 1, 0, 0), project("/p/alpha", 0, 0, 0, 0),
      project("/p/broken", 0, 0, 0, 2), project("/r/beta", 0, 0, 0, 0),    used,
  };
  std::vector<std::string> order;
  for (const ProjectActivity& p : ProjectActivity::sortForDisplay(projects)) order.push_back(p.root);
  // One waiting session outranks five working ones. After the projects with something to show, the
  // quiet ones follow by name without regard to case: comparing plain bytes would put "Beta"
  // before "alpha", and comparing whole roots would put "/p/gamma" before "/q/Beta".
  EXPECT_EQ(order, (std::vector<std::string>{"/p/waiting", "/p/busy", "/p/served", "/p/broken", "/p/used", "/p/alpha",
                                             "/q/Beta", "/r/beta", "/p/gamma"}));
}

}  // namespace
}  // namespace lanternwick
