/*
 * Runs ConfigDiscovery over temporary folder trees and compares complete results, order included.
 * projectRoots turns watched folders into project roots, discover expands the pack's path patterns
 * under those roots and merges the hits by path, and classify answers for a single path from the
 * patterns alone. FolderGlob is tested directly and also serves as the plain,
 * one-pattern-at-a-time reference for the threaded walk. Several tests depend on file times:
 * listings are kept between walks only once a folder has settled, so pauses and the settling time
 * are part of the setup.
 */
#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// The parent folders come first because an ofstream doesn't create them. The stream is a
// temporary, so it is closed and its contents written out by the end of the statement, before a
// test looks at the tree. An existing file is overwritten.
void touch(const std::string& path, const std::string& contents = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << contents;
}

// The target comes first, as in create_symlink, and need not exist, which is how a dangling link
// can be made. Something already standing at the path makes the call throw.
void link(const std::string& target, const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  fs::create_symlink(target, path);
}

// Two tools; "~/.shared/AGENTS.md" is claimed by both, and by a leftover of
// the first, which discovery never searches.
std::string toolsJSON(const std::string& managedPath) {
  // The raw string is interrupted to splice in managedPath, which isn't escaped: a quote or
  // backslash in it would spoil the JSON. The specs "one-managed" and "two-shared" state no
  // format, so their records get one from the path, such as json for policy.json.
  return R"([
    {"id":"one","name":"One","hookEvents":[],
     "configFiles":[
       {"id":"one-global","path":"~/.shared/AGENTS.md","kind":"instructions","scope":"global","format":"markdown"},
       {"id":"one-settings","path":"{project}/.tool/*.json","kind":"settings","scope":"project","format":"json"},
       {"id":"one-notes","path":"{project}/**/NOTES.md","kind":"instructions","scope":"project","format":"markdown"},
       {"id":"one-managed","path":")" +
         managedPath + R"(","kind":"settings","scope":"managed"}],
     "leftovers":[
       {"id":"one-left","path":"~/.shared/AGENTS.md","kind":"logs","scope":"global"}]},
    {"id":"two","name":"Two","hookEvents":[],
     "configFiles":[
       {"id":"two-shared","path":"~/.shared/*.md","kind":"rules","scope":"global"},
       {"id":"two-notes","path":"{project}/NOTES.md","kind":"rules","scope":"project","format":"text"}],
     "leftovers":[]}])";
}

// Arguments go by position. specIDs and tools have the same type, so swapping them would still
// compile and only show up as a failed comparison. The root stays empty for global and managed
// records.
DiscoveredFile file(std::string path, std::vector<std::string> specIDs, std::vector<std::string> tools, PathKind kind,
                    FileFormat format, PathScope scope, std::optional<std::string> root = std::nullopt) {
  return {std::move(path), std::move(specIDs), std::move(tools), kind, format, scope, std::move(root)};
}

// A watched folder "~/code" with repositories where the search must and must
// not find them, links that loop back, and files in folders "**" must skip.
class ConfigDiscoveryHome : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home / "code/alpha/.git");
    touch(home / "code/group/beta/.git", "gitdir: /elsewhere/.git/worktrees/beta\n");  // a linked worktree
    fs::create_directories(home / "code/a/b/three/.git");                              // three levels down: found
    fs::create_directories(home / "code/a/b/c/deep/.git");                             // four levels down: not found
    fs::create_directories(home / "code/node_modules/gamma/.git");                     // skipped folder name
    fs::create_directories(home / "code/.hidden/delta/.git");                          // hidden folder
    fs::create_directories(home / "code/alpha/sub/.git");                              // inside a repository
    fs::create_directories(home / "elsewhere/repo/.git");
    link(home / "elsewhere/repo", home / "code/linked");  // reached only through a link
    link(home / "code", home / "code/cycle");             // a link cycle for the search
    link(home / "code/alpha", home / "code/alpha/loop");  // and one for "**"

    // From here on come the files to be listed, mixed with ones that must stay out: NOTES.md under
    // node_modules, build and .cache is barred by the folder rules of "**", and .hidden.json by
    // "*" passing over hidden names.
    touch(home / ".shared/AGENTS.md");
    touch(home / "code/alpha/.tool/settings.json");
    touch(home / "code/alpha/NOTES.md");
    touch(home / "code/alpha/docs/NOTES.md");
    touch(home / "code/alpha/node_modules/pkg/NOTES.md");
    touch(home / "code/alpha/build/NOTES.md");
    touch(home / "code/alpha/.cache/NOTES.md");
    touch(home / "code/group/beta/.tool/settings.json");
    touch(home / "code/group/beta/.tool/.hidden.json");
    touch(home / "etc-managed/policy.json");
    // The managed path is absolute rather than relative to "~", and it points into the temporary
    // tree, so the managed case needs no file elsewhere on the machine.
    pack = packWithTools(toolsJSON(home / "etc-managed/policy.json"));
  }

  // In path order, as projectRoots returns them: "a/b/three" precedes "alpha" because a slash
  // sorts before a letter. Tests of discover pass this list directly and so don't depend on the
  // repository search.
  std::vector<std::string> roots() const {
    return {home / "code/a/b/three", home / "code/alpha", home / "code/group/beta"};
  }

  // GoogleTest builds a new fixture for each test, so changes one test makes to its tree don't
  // reach the next.
  TemporaryHome home;
  RulePack pack;
};

TEST_F(ConfigDiscoveryHome, ProjectRootsAreTheRepositoriesWithinThreeLevelsOutsideSkippedFoldersAndLinks) {
  // The trailing slash on the home folder must not show in the results, which are compared with
  // paths built without it.
  ConfigDiscovery discovery(pack, {.home = home.path() + "/"});
  // The same repositories reached from two watched folders are listed once.
  EXPECT_EQ(discovery.projectRoots({"~/code", home / "code/group", "~/missing"}), roots());
  // A watched folder that is a repository is its only project.
  EXPECT_EQ(discovery.projectRoots({"~/code/alpha/"}), std::vector<std::string>{home / "code/alpha"});
  // One more level lets in a/b/c/deep. It sorts ahead of a/b/three, as "c" comes before "t", so
  // looking at the front is enough to see that it was found.
  const ConfigDiscovery deeper(pack, {.home = home.path(), .projectSearchDepth = 4});
  EXPECT_EQ(deeper.projectRoots({"~/code"}).front(), home / "code/a/b/c/deep");
}

TEST_F(ConfigDiscoveryHome, DiscoverListsGlobalProjectAndManagedFilesSortedByPathWithEveryClaimingTool) {
  ConfigDiscovery discovery(pack, {.home = home.path()});
  const std::string alpha = home / "code/alpha";
  const std::string beta = home / "code/group/beta";
  // A path claimed by several specs gives one record that lists them all but takes kind and format
  // from the first. alpha/NOTES.md is therefore instructions in markdown, from "one-notes",
  // although "two-notes" calls it rules in text format. "one-left" is absent from the AGENTS.md
  // record because it is a leftover.
  EXPECT_EQ(discovery.discover(roots(), true, true),
            (std::vector<DiscoveredFile>{
                file(home / ".shared/AGENTS.md", {"one-global", "two-shared"}, {"one", "two"}, PathKind::instructions,
                     FileFormat::markdown, PathScope::global),
                file(alpha + "/.tool/settings.json", {"one-settings"}, {"one"}, PathKind::settings, FileFormat::json,
                     PathScope::project, alpha),
                file(alpha + "/NOTES.md", {"one-notes", "two-notes"}, {"one", "two"}, PathKind::instructions,
                     FileFormat::markdown, PathScope::project, alpha),
                file(alpha + "/docs/NOTES.md", {"one-notes"}, {"one"}, PathKind::instructions, FileFormat::markdown,
                     PathScope::project, alpha),
                file(beta + "/.tool/settings.json", {"one-settings"}, {"one"}, PathKind::settings, FileFormat::json,
                     PathScope::project, beta),
                file(home / "etc-managed/policy.json", {"one-managed"}, {"one"}, PathKind::settings, FileFormat::json,
                     PathScope::managed),
            }));

  // The two flags stand in the order discover takes them, managed before global. Both are plain
  // bools, so a swap would compile and switch the wrong scope on.
  struct Case {
    const char* name;
    std::vector<std::string> roots;
    bool managed;
    bool global;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"projects only",
       roots(),
       false,
       false,
       {alpha + "/.tool/settings.json", alpha + "/NOTES.md", alpha + "/docs/NOTES.md", beta + "/.tool/settings.json"}},
      {"no projects, global only", {}, false, true, {home / ".shared/AGENTS.md"}},
      {"no projects, managed only", {}, true, false, {home / "etc-managed/policy.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    for (const DiscoveredFile& found : discovery.discover(c.roots, c.managed, c.global)) paths.push_back(found.path);
    EXPECT_EQ(paths, c.paths);
  }
}

// One value discovers again and again while the tree changes under it: each
// time it must find what a new value finds. Listings are kept at once here
// (no settling time), so every change waits a few clock ticks first.
TEST_F(ConfigDiscoveryHome, KeptListingsFollowEveryChangeToTheTree) {
  ConfigDiscovery kept(pack, {.home = home.path(), .listingSettleSeconds = 0});
  const std::string alpha = home / "code/alpha";
  // The first pause gives the change a later file time than the listing kept from the previous
  // walk. The second separates the change from the walk that follows.
  auto afterAWhile = [](auto change) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    change();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  };
  // The reference is a ConfigDiscovery made on the spot, which has no listings from earlier walks
  // to go by. A difference therefore means that the long-lived value relied on a listing that no
  // longer holds.
  auto expectSameAsNew = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(kept.discover(roots(), true, true),
              ConfigDiscovery(pack, {.home = home.path()}).discover(roots(), true, true));
  };

  // SetUp has only just written the tree. Without this pause its folders could still share a clock
  // tick with the first walk, and their listings might not be kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  expectSameAsNew("first walk");
  // Guards the rest of the test: if no listings were kept, each step would read the tree afresh
  // and pass without testing anything.
  EXPECT_GT(kept.keptListingCount(), 5u);
  expectSameAsNew("nothing changed");

  struct Step {
    const char* name;
    std::function<void()> change;
  };
  // The steps run in order on one tree and build on each other: the swap renames docs to old-docs,
  // and the link step later replaces that same old-docs. Moving a step means checking what the
  // later ones expect to find.
  const Step steps[] = {
      {"a file added to a listed folder",
       [&] {
         touch(alpha + "/docs/more/NOTES.md");
       }},
      {"a file removed",
       [&] {
         fs::remove(alpha + "/docs/NOTES.md");
       }},
      {"a folder swapped for another of that name",
       [&] {
         // The path docs now names a different folder, so a listing remembered for it under that
         // name is wrong. docs/guide/NOTES.md has to appear, and more/NOTES.md, added in the first
         // step, has to turn up under old-docs instead.
         fs::rename(alpha + "/docs", alpha + "/old-docs");
         touch(alpha + "/docs/guide/NOTES.md");
       }},
      {"a file replaced by a folder",
       [&] {
         // The file has to go first, since touch can't create a folder where a file stands. The
         // name still matches "*.json", so only the kind of entry has changed.
         fs::remove(alpha + "/.tool/settings.json");
         touch(alpha + "/.tool/settings.json/inner");
       }},
      {"a folder replaced by a link to one",
       [&] {
         // "**" doesn't go through links, so the notes once listed under old-docs must vanish even
         // though a folder can still be reached by that name.
         fs::remove_all(alpha + "/old-docs");
         link(alpha + "/docs", alpha + "/old-docs");
       }},
      {"a settings file added beside a kept listing",
       [&] {
         // The earlier steps left beta alone, so its .tool folder may have been answered from the
         // same kept listing since the first walk. Now one more name in it must be noticed.
         touch(home / "code/group/beta/.tool/extra.json");
       }},
  };
  for (const Step& step : steps) {
    afterAWhile(step.change);
    expectSameAsNew(step.name);
  }
}

TEST_F(ConfigDiscoveryHome, AFolderThatChangedJustBeforeTheWalkIsListedAgainNextTime) {
  ConfigDiscovery discovery(pack, {.home = home.path()});
  // Everything was made a moment ago: nothing has settled, so nothing is kept
  // and a change made within the same clock tick is still seen.
  discovery.discover(roots(), true, true);
  // Zero shows that the default settling time was at work. The next comparison then covers folders
  // that were read and changed in quick succession.
  EXPECT_EQ(discovery.keptListingCount(), 0u);
  // NOTES2.md and the folder NOTES.md.d only resemble the name searched for and must add nothing.
  // The removal below is the change that alters the result.
  touch(home / "code/alpha/docs/NOTES2.md");
  touch(home / "code/alpha/NOTES.md.d/x");
  fs::remove(home / "code/alpha/docs/NOTES.md");
  EXPECT_EQ(discovery.discover(roots(), true, true),
            ConfigDiscovery(pack, {.home = home.path()}).discover(roots(), true, true));
}

TEST(ConfigDiscoveryTests, BuiltInPackListsAnInstructionFileWithEveryToolThatReadsIt) {
  TemporaryHome home;
  const std::string project = home / "code/app";
  fs::create_directories(project + "/.git");
  touch(project + "/AGENTS.md");
  touch(project + "/packages/web/AGENTS.md");
  touch(project + "/.claude/settings.json");
  touch(home / ".claude/settings.json");
  ConfigDiscovery discovery(builtInPack(), {.home = home.path()});
  const std::vector<std::string> roots = discovery.projectRoots({"~/code"});
  // Stops the test here if the search went wrong, as the records below carry this project as their
  // root.
  ASSERT_EQ(roots, std::vector<std::string>{project});
  // Codex claims the top AGENTS.md through two specs, so four spec ids come with just three tools.
  // The nested AGENTS.md matches only the Codex pattern that reaches into subfolders. Managed
  // files are switched off by the first flag.
  EXPECT_EQ(discovery.discover(roots, false, true),
            (std::vector<DiscoveredFile>{
                file(home / ".claude/settings.json", {"claude-user-settings"}, {"claude-code"}, PathKind::settings,
                     FileFormat::json, PathScope::global),
                file(project + "/.claude/settings.json", {"claude-project-settings"}, {"claude-code"},
                     PathKind::settings, FileFormat::json, PathScope::project, project),
                file(project + "/AGENTS.md",
                     {"codex-project-instructions", "codex-nested-instructions", "cursor-project-agents-md",
                      "opencode-project-instructions"},
                     {"codex", "cursor", "opencode"}, PathKind::instructions, FileFormat::markdown, PathScope::project,
                     project),
                file(project + "/packages/web/AGENTS.md", {"codex-nested-instructions"}, {"codex"},
                     PathKind::instructions, FileFormat::markdown, PathScope::project, project),
            }));
}

// The roots are walked side by side: what they find must be what walking
// each configured path's pattern under each root one after the other finds,
// with each record's kind, format and root from the first path (in pack order, then
// root order) that names it, however the threads took turns.
TEST(ConfigDiscoveryTests, ThreadedWalkGivesWhatEachPatternWalkedAloneGives) {
  TemporaryHome home;
  // The remainders give the projects different mixtures. Project 0 gets all the optional files,
  // while project 7 gets none and has only its two AGENTS.md files, the second in src/module1. The
  // copy under node_modules is there to be left out.
  for (int index = 0; index < 40; ++index) {
    const std::string project = home / ("code/group" + std::to_string(index % 4) + "/p" + std::to_string(index));
    fs::create_directories(project + "/.git");
    touch(project + "/AGENTS.md");
    if (index % 2 == 0) touch(project + "/CLAUDE.md");
    if (index % 3 == 0) touch(project + "/.claude/settings.json");
    if (index % 5 == 0) touch(project + "/.cursor/rules/style.mdc");
    touch(project + "/src/module" + std::to_string(index % 3) + "/AGENTS.md");
    touch(project + "/node_modules/x/AGENTS.md");
  }
  touch(home / ".claude/settings.json");
  touch(home / ".claude/agents/review.md");
  const RulePack pack = builtInPack();
  ConfigDiscovery discovery(pack, {.home = home.path()});
  std::vector<std::string> roots = discovery.projectRoots({"~/code"});
  ASSERT_EQ(roots.size(), 40u);
  // A root named twice, and one inside another, are walked as given.
  roots.push_back(roots.front());
  // group0 contains p0, p4 and so on, so their files can be reached from two roots. It is added
  // last: within one spec the project's own root comes first and is the one recorded.
  roots.push_back(home / "code/group0");

  std::vector<DiscoveredFile> expected;
  for (const ToolSpec& tool : pack.tools) {
    for (const PathSpec& spec : tool.configFiles) {
      const bool isProject = spec.scope == PathScope::project;
      // Global and managed specs don't depend on a project and run once, without a root. Running
      // them for each root would only find the same paths again.
      const std::size_t runs = isProject ? roots.size() : 1;
      for (std::size_t index = 0; index < runs; ++index) {
        const std::optional<std::string> root = isProject ? std::optional(roots[index]) : std::nullopt;
        // resolvePattern puts the root into the pattern as plain text. That works here because the
        // folder names this test creates contain no glob characters.
        for (const std::string& path :
             FolderGlob({.home = discovery.home()}).glob(discovery.resolvePattern(spec.path, root))) {
          auto found = std::find_if(expected.begin(), expected.end(),
                                    [&](const DiscoveredFile& record) { return record.path == path; });
          if (found == expected.end()) {
            // Whoever names a path first settles its kind, format, scope and root. Later claims
            // only add their ids, so the loop order of tools, then specs, then roots is part of
            // the expected result.
            expected.push_back(file(path, {spec.id}, {tool.id}, spec.kind, spec.format.value_or(detectFileFormat(path)),
                                    spec.scope, root));
            continue;
          }
          // One spec can reach a path several times, through the repeated root or through group0,
          // yet its id must appear once.
          if (std::find(found->specIDs.begin(), found->specIDs.end(), spec.id) == found->specIDs.end()) {
            found->specIDs.push_back(spec.id);
          }
          // Checked apart from the spec id, because two different specs of one tool can claim the
          // same file.
          if (std::find(found->tools.begin(), found->tools.end(), tool.id) == found->tools.end()) {
            found->tools.push_back(tool.id);
          }
        }
      }
    }
  }
  // Paths are unique after the merging above, so sorting by path alone leaves just one possible
  // order.
  std::sort(expected.begin(), expected.end(),
            [](const DiscoveredFile& a, const DiscoveredFile& b) { return a.path < b.path; });
  // Outside node_modules the projects hold 40 + 40 + 20 + 14 + 8 = 122 files. The bound keeps the
  // comparisons below from passing on two nearly empty lists.
  ASSERT_GT(expected.size(), 100u);

  // One thread gives the sequential case, while three and eight let the walks overlap. Each value
  // is asked three times, so an order that depends on timing, or on what an earlier walk left
  // behind, has more chances to show.
  for (std::size_t threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    const ConfigDiscovery walking(pack, {.home = home.path(), .walkThreads = threads});
    for (int repeat = 0; repeat < 3; ++repeat) EXPECT_EQ(walking.discover(roots, true, true), expected);
  }
}

TEST(ConfigDiscoveryTests, FoldersNamedWithGlobCharactersAreFoldersNotPatterns) {
  TemporaryFolder tree;
  // Read as patterns, "h[1]" would match h1 and "p{a,b}" would match pa. Both names are created as
  // decoys, so treating the home or a root as a pattern would bring in the wrong files or miss the
  // right ones.
  const std::string home = tree / "h[1]";
  const std::string project = home + "/code/p{a,b}";
  touch(home + "/.shared/AGENTS.md");
  touch(tree / "h1/.shared/AGENTS.md");  // what "h[1]" would match as a pattern
  fs::create_directories(project + "/.git");
  touch(project + "/NOTES.md");
  touch(home + "/code/pa/NOTES.md");
  RulePack pack = packWithTools(toolsJSON("/nonexistent/policy.json"));
  ConfigDiscovery discovery(pack, {.home = home});
  const std::vector<std::string> roots = discovery.projectRoots({"~/code"});
  ASSERT_EQ(roots, std::vector<std::string>{project});
  std::vector<std::string> paths;
  for (const DiscoveredFile& found : discovery.discover(roots, false, true)) paths.push_back(found.path);
  // Neither decoy appears. NOTES.md is claimed by two specs but is still a single record, so it
  // gives one path.
  EXPECT_EQ(paths, (std::vector<std::string>{home + "/.shared/AGENTS.md", project + "/NOTES.md"}));
}

TEST(ConfigDiscoveryTests, GlobWalksTheTreeWithinItsBounds) {
  TemporaryFolder tree;
  const std::string g = tree / "g";
  for (const char* name :
       {"a.md", ".h.md", "b.txt", "sub/c.md", "sub/deeper/d.md", "node_modules/e.md", "build/e.md", ".git/e.md"}) {
    touch(g + "/" + name);
  }
  touch(tree / "other/f.md");
  link(tree / "other", g + "/link");
  link(g, g + "/sub/up");                  // a cycle "**" must not follow
  link(tree / "nowhere.md", g + "/z.md");  // a dangling link names nothing that exists
  link(g + "/a.md", g + "/sub/a-link.md");
  // y.md has six folders between "deep" and itself, x.md seven. They stand on either side of the
  // depth limit of "**".
  touch(tree / "deep/1/2/3/4/5/6/y.md");
  touch(tree / "deep/1/2/3/4/5/6/7/x.md");

  // The patterns below are absolute or empty, so the home folder plays no part and needn't exist.
  const FolderGlob folders({.home = "/nonexistent-home"});
  struct Case {
    const char* name;
    std::string pattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"star skips hidden names", g + "/*.md", {g + "/a.md"}},
      {"a dotted segment matches hidden names", g + "/.*.md", {g + "/.h.md"}},
      {"braces", g + "/{a,b}.*", {g + "/a.md", g + "/b.txt"}},
      {"case-sensitive", g + "/A.md", {}},
      {"a literal name that is a dangling link", g + "/z.md", {}},
      {"a literal name that is a link to a file", g + "/sub/a-link.md", {g + "/sub/a-link.md"}},
      {"double star: shallow first, no hidden, skipped or linked folders",
       g + "/**/*.md",
       {g + "/a.md", g + "/sub/a-link.md", g + "/sub/c.md", g + "/sub/deeper/d.md"}},
      {"double star at the end finds folders only", g + "/**", {g, g + "/sub", g + "/sub/deeper"}},
      {"a wildcard segment follows a link to a folder", g + "/*/f.md", {g + "/link/f.md"}},
      {"six levels deep", tree / "deep/**/y.md", {tree / "deep/1/2/3/4/5/6/y.md"}},
      {"seven levels deep", tree / "deep/**/x.md", {}},
      {"two double stars share the budget and repeat matches", g + "/**/**/c.md", {g + "/sub/c.md", g + "/sub/c.md"}},
      {"doubled and trailing slashes vanish", "/" + tree.path() + "//g//a.md/", {g + "/a.md"}},
      {"unclosed bracket", g + "/[ab", {}},
      {"empty", "", {}},
      {"a file can't be listed", g + "/a.md/*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folders.glob(c.pattern), c.expected);
  }
}

TEST(ConfigDiscoveryTests, ClassifyMatchesByPatternAloneWithTheRootTakenLiterally) {
  RulePack pack = packWithTools(toolsJSON("/etc/one/policy.json"));
  // Nothing is created on disk for this test: the paths are only compared with patterns, so a file
  // that doesn't exist can still be classified.
  ConfigDiscovery discovery(pack, {.home = "/home/u"});
  const std::string root = "/w/p[1]";
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> root;
    std::optional<DiscoveredFile> expected;
  };
  // The rules are wider than those of a walk: leftovers count, "*" takes hidden names and "**"
  // crosses node_modules. For .shared/AGENTS.md the claims run "one-global", "one-left",
  // "two-shared", and the first sets the kind. A root must match up to a slash, so "/w/p[1]x"
  // isn't inside "/w/p[1]", and the record returns the root as it was given, trailing slash
  // included.
  const Case cases[] = {
      {"configuration files, then leftovers, tool by tool", "/home/u/.shared/AGENTS.md", std::nullopt,
       file("/home/u/.shared/AGENTS.md", {"one-global", "one-left", "two-shared"}, {"one", "two"},
            PathKind::instructions, FileFormat::markdown, PathScope::global)},
      {"a global spec keeps no root", "/home/u/.shared/x.md", root,
       file("/home/u/.shared/x.md", {"two-shared"}, {"two"}, PathKind::rules, FileFormat::markdown, PathScope::global)},
      {"double star spans skipped folders", root + "/node_modules/x/NOTES.md", root,
       file(root + "/node_modules/x/NOTES.md", {"one-notes"}, {"one"}, PathKind::instructions, FileFormat::markdown,
            PathScope::project, root)},
      {"star matches hidden names", root + "/.tool/.hidden.json", root,
       file(root + "/.tool/.hidden.json", {"one-settings"}, {"one"}, PathKind::settings, FileFormat::json,
            PathScope::project, root)},
      {"a root with a trailing slash", root + "/NOTES.md", root + "/",
       file(root + "/NOTES.md", {"one-notes", "two-notes"}, {"one", "two"}, PathKind::instructions,
            FileFormat::markdown, PathScope::project, root + "/")},
      {"project specs need a root", root + "/NOTES.md", std::nullopt, std::nullopt},
      {"brackets in the root are no pattern", "/w/p1/NOTES.md", root, std::nullopt},
      {"a path outside the root", "/w/p[1]x/NOTES.md", root, std::nullopt},
      {"managed", "/etc/one/policy.json", std::nullopt,
       file("/etc/one/policy.json", {"one-managed"}, {"one"}, PathKind::settings, FileFormat::json,
            PathScope::managed)},
      {"case-sensitive", "/home/u/.shared/agents.MD", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(discovery.classify(c.path, c.root), c.expected);
  }

  // Specs that name the home folder or the project root themselves.
  RulePack folders = packWithTools(R"([{"id":"h","name":"H","hookEvents":[],"configFiles":[],"leftovers":[
      {"id":"h-home","path":"~","kind":"appState","scope":"global","format":"directory"},
      {"id":"h-root","path":"{project}","kind":"worktrees","scope":"project","format":"directory"}]}])");
  // The trailing slash of the home folder has to be dropped for "~" to equal "/home/u". The
  // directory format comes from the spec, as there is no folder on disk to inspect.
  ConfigDiscovery folderDiscovery(folders, {.home = "/home/u/"});
  EXPECT_EQ(folderDiscovery.classify("/home/u", std::nullopt),
            file("/home/u", {"h-home"}, {"h"}, PathKind::appState, FileFormat::directory, PathScope::global));
  EXPECT_EQ(folderDiscovery.classify(root, root),
            file(root, {"h-root"}, {"h"}, PathKind::worktrees, FileFormat::directory, PathScope::project, root));
  // "{project}" with nothing after it covers the root itself and not what lies inside it.
  EXPECT_EQ(folderDiscovery.classify(root + "/x", root), std::nullopt);
}

TEST(ConfigDiscoveryTests, HomeFolderAndPatternsExpandOnlyALeadingTilde) {
  // An empty pack is enough, since only the home folder and text substitution are tested.
  RulePack pack;
  struct HomeCase {
    std::string given;
    std::string stored;
  };
  // Trailing slashes are removed however many there are, except that "/" must stay itself rather
  // than become empty.
  for (const HomeCase& c : {HomeCase{"/home/u/", "/home/u"}, HomeCase{"/home/u//", "/home/u"}, HomeCase{"/", "/"}}) {
    EXPECT_EQ(ConfigDiscovery(pack, {.home = c.given}).home(), c.stored) << c.given;
  }
  ConfigDiscovery discovery(pack, {.home = "/home/u/"});
  struct Case {
    std::string path;
    std::optional<std::string> root;
    std::string expected;
  };
  // The project root goes in first and a leading tilde is expanded after that: "{project}/x" with
  // root "~/r" becomes "~/r/x" and then "/home/u/r/x". Without a root the placeholder stays as
  // written. "~bob" is left alone, because the tilde counts only when it is the whole path or is
  // followed by a slash.
  const Case cases[] = {
      {"~", std::nullopt, "/home/u"},        {"~/x", std::nullopt, "/home/u/x"},
      {"~bob/x", std::nullopt, "~bob/x"},    {"a/~/x", std::nullopt, "a/~/x"},
      {"{project}/x", "/r", "/r/x"},         {"{project}/x", std::nullopt, "{project}/x"},
      {"{project}/x", "~/r", "/home/u/r/x"}, {"~/x", "/r", "/home/u/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(discovery.resolvePattern(c.path, c.root), c.expected) << c.path;
    // expandTilde takes no root, so the two functions can be compared only where none is given.
    // There they must agree, even on "{project}/x", which both leave unchanged.
    if (!c.root) {
      EXPECT_EQ(discovery.expandTilde(c.path), c.expected) << c.path;
    }
  }
}

}  // namespace
}  // namespace lanternwick
