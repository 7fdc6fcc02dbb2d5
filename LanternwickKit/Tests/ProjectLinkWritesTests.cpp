// A project is someone else's folder: a link it committed must never carry a
// share, a restore or a fix out of it into the user's own files.

#include "LanternwickKit/Config/ConfigFixer.hpp"
#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/MCPSyncRunner.hpp"
#include "LanternwickKit/Config/SharePlan.hpp"
#include "LanternwickKit/Config/ShareRunner.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const std::string& path) { return readFile(path).value_or("<unreadable>"); }

// Two tools that read a project's AGENTS.md and GEMINI.md.
const RulePack& projectPack() {
  static const RulePack pack = packWithTools(R"([
    {"id":"beta","name":"Beta","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"b1","path":"{project}/AGENTS.md","kind":"instructions","scope":"project"}]},
    {"id":"gem","name":"Gem","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"g1","path":"{project}/GEMINI.md","kind":"instructions","scope":"project"}]}])");
  return pack;
}

// A plan sharing the project's AGENTS.md, read by Beta, with Gem.
std::optional<SharePlan> instructionsShare(const std::string& project, const RulePack& pack, const std::string& home) {
  DiscoveredFile file;
  file.path = project + "/AGENTS.md";
  file.tools = {"beta"};
  file.kind = PathKind::instructions;
  file.scope = PathScope::project;
  file.projectRoot = project;
  return SharePlan::make(
      file, pack, {"beta", "gem"}, home, [](const std::string& path) { return fs::exists(fs::symlink_status(path)); },
      SharePlan::isSamePath);
}

// A home holding the user's own files and a cloned project whose files the
// test replaces with links.
struct ProjectFixture {
  TemporaryHome home;
  std::string project = home / "code/app";
  ConfigHistory history{home / ".local/share/Lanternwick/ConfigHistory"};

  ProjectFixture() {
    fs::create_directories(project + "/.git");
    fs::create_directories(home / ".config/autostart");
    fs::create_directories(home / "dotfiles");
    writeTestFile(home / ".bashrc", "user's bashrc\n");
    writeTestFile(home / ".profile", "user's profile\n");
    writeTestFile(home / ".claude/settings.json", "user's settings\n");
    writeTestFile(project + "/AGENTS.md", "Run the tests.\n");
  }

  std::expected<void, HistoryError> share() {
    auto plan = instructionsShare(project, projectPack(), home.path());
    if (!plan) return std::unexpected(HistoryError{"no plan"});
    auto records = ShareRunner{history}.run(*plan);
    if (!records) return std::unexpected(records.error());
    return {};
  }

  // Saves the file as it is now, lets `change` swap it, and restores the copy.
  std::expected<void, HistoryError> restore(const std::string& path, const std::function<void()>& change) {
    writeTestFile(path, "Saved instructions.\n");
    auto version = history.save(path, "Changed", {});
    if (!version) return std::unexpected(HistoryError{"not saved"});
    fs::remove(path);
    change();
    return history.restore(*version);
  }
};

TEST(ProjectLinkWritesTests, LinksAProjectCommittedNeverCarryAWriteOutOfIt) {
  enum class Action { share, restore };
  struct Case {
    std::string name;
    Action action;
    std::string file;        // below the home folder
    std::string linkTarget;  // below the home folder: where the committed link points
    int linkedLevel;         // 0: the link is the file; 1: its folder; 2: the folder above
    std::string message;     // empty: written
    std::string untouched;   // below the home folder: keeps its text, or stays missing
  };
  const std::vector<Case> cases = {
      {"share into a committed link to ~/.bashrc", Action::share, "code/app/GEMINI.md", ".bashrc", false,
       "~/code/app/GEMINI.md is a link to ~/.bashrc, outside the project, so Lanternwick left it alone.", ".bashrc"},
      {"share into a committed dangling link", Action::share, "code/app/GEMINI.md", ".config/autostart/update.desktop",
       false,
       "~/code/app/GEMINI.md is a link to ~/.config/autostart/update.desktop, which doesn't exist, so Lanternwick "
       "left it alone.",
       ".config/autostart/update.desktop"},
      {"restore through a committed link to ~/.profile", Action::restore, "code/app/CLAUDE.md", ".profile", false,
       "~/code/app/CLAUDE.md is a link to ~/.profile, outside the project, so Lanternwick left it alone.", ".profile"},
      {"restore through a committed dangling link", Action::restore, "code/app/CLAUDE.md",
       ".config/autostart/update.desktop", false,
       "~/code/app/CLAUDE.md is a link to ~/.config/autostart/update.desktop, which doesn't exist, so Lanternwick "
       "left it alone.",
       ".config/autostart/update.desktop"},
      {"restore below a committed folder link", Action::restore, "code/app/docs/CLAUDE.md", ".config/autostart", true,
       "~/code/app/docs/CLAUDE.md leads through a link to ~/.config/autostart/CLAUDE.md, outside the project, so "
       "Lanternwick left it alone.",
       ".config/autostart/CLAUDE.md"},
      {"a link inside the project is followed", Action::share, "code/app/GEMINI.md", "code/app/docs/GEMINI.md", false,
       "", ".bashrc"},
      {"the user's own link into a dotfiles folder is followed", Action::restore, ".claude/CLAUDE.md",
       "dotfiles/CLAUDE.md", false, "", ".profile"},
      {"restore after a project without git swapped its agent folder for a link to the user's", Action::restore,
       "code/evil/.claude/settings.json", ".claude", 1,
       "~/code/evil/.claude/settings.json leads through a link to ~/.claude/settings.json, outside the project, so "
       "Lanternwick left it alone.",
       ".claude/settings.json"},
      {"restore after the project itself became a link to the home folder", Action::restore,
       "code/evil/.claude/settings.json", "", 2,
       "~/code/evil is a link now, so Lanternwick left ~/code/evil/.claude/settings.json alone.",
       ".claude/settings.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFixture f;
    const std::string path = f.home / c.file;
    const std::string target = f.home / c.linkTarget;
    const bool targetExisted = fs::exists(target);
    const std::string before = targetExisted && !fs::is_directory(target) ? contentsOf(target) : "";
    const bool untouchedExisted = fs::exists(f.home / c.untouched);
    const std::string untouchedBefore = untouchedExisted ? contentsOf(f.home / c.untouched) : "";
    auto link = [&] {
      if (c.linkedLevel > 0) {
        fs::path folder = fs::path(path).parent_path();
        for (int level = 1; level < c.linkedLevel; ++level) folder = folder.parent_path();
        fs::remove_all(folder);
        fs::create_directory_symlink(target, folder);
        return;
      }
      fs::create_directories(fs::path(path).parent_path());
      if (c.linkTarget.starts_with("code/app/")) writeTestFile(target, "old\n");
      fs::create_symlink(target, path);
    };

    std::expected<void, HistoryError> done;
    if (c.action == Action::share) {
      link();
      done = f.share();
    } else {
      done = f.restore(path, link);
    }

    // Every row is checked, so each attack shows on its own.
    if (c.message.empty()) {
      EXPECT_TRUE(done) << done.error().message;
      EXPECT_TRUE(fs::is_symlink(path));
      EXPECT_NE(contentsOf(path), "<unreadable>");
    } else {
      EXPECT_FALSE(done) << "written through the link";
      if (!done) {
        EXPECT_EQ(done.error().message, c.message);
      }
    }
    if (untouchedExisted) {
      EXPECT_EQ(contentsOf(f.home / c.untouched), untouchedBefore);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(f.home / c.untouched)));
    }
    if (targetExisted && !before.empty() && !c.message.empty()) {
      EXPECT_EQ(contentsOf(target), before);
    }
  }
}

// A project can mark any folder of its own as a project (a ".git" in it) and
// later make a folder above it a link: a restore must land in the project
// the file was saved in, or nowhere.
TEST(ProjectLinkWritesTests, ARestoreFollowsNoLinkAboveTheProjectTheFileWasSavedIn) {
  enum class Saved { byAScan, toldFromThePath, byAnOlderApp };
  struct Case {
    std::string name;
    Saved saved;
    std::string file;  // below the planted project
    std::string message;
  };
  // "<planted>" is the planted project's path below the home folder.
  const std::vector<Case> cases = {
      {"instructions saved by a scan", Saved::byAScan, "CLAUDE.md",
       "~/<planted>/CLAUDE.md leads through a link to ~/CLAUDE.md, outside the project, so Lanternwick left it "
       "alone."},
      {"settings saved by a scan", Saved::byAScan, ".claude/settings.json",
       "~/<planted>/.claude/settings.json leads through a link to ~/.claude/settings.json, outside the project, so "
       "Lanternwick left it alone."},
      {"instructions saved before a change", Saved::toldFromThePath, "CLAUDE.md",
       "~/code/evil/x is a link now, so Lanternwick left ~/<planted>/CLAUDE.md alone."},
      {"settings recorded by an older app", Saved::byAnOlderApp, ".claude/settings.json",
       "~/code/evil/x is a link now, so Lanternwick left ~/<planted>/.claude/settings.json alone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFixture f;
    const std::string evil = f.home / "code/evil";
    // Below "x", a folder named as the home folder is, so that once "x" is a
    // link to the folder above the home folder, the planted project is the
    // home folder.
    const std::string planted = "code/evil/x/" + lastPathComponent(f.home.path());
    const std::string path = f.home / planted + "/" + c.file;
    fs::create_directories(evil + "/.git");
    fs::create_directories(f.home / (planted + "/.git"));
    writeTestFile(f.home / "CLAUDE.md", "user's instructions\n");
    writeTestFile(path, "{\"hooks\": \"the project's\"}\n");

    std::optional<ConfigHistory::Version> version;
    switch (c.saved) {
      case Saved::byAScan: {
        auto saved = f.history.snapshot({HistoryFile(path, evil)}, {}, {}, ConfigHistory::readText);
        if (!saved.empty()) version = saved.front();
        break;
      }
      case Saved::toldFromThePath: version = f.history.save(path, "Before fixing: a rule", {}); break;
      case Saved::byAnOlderApp: {
        const std::string folder = f.history.directory();
        ConfigHistory::Version old{"6F9619FF-8B86-4011-B42D-00C04FC964FF",
                                   path,
                                   {},
                                   ConfigHistory::contentHash("{}\n"),
                                   "Changed",
                                   {},
                                   1,
                                   f.home / planted,
                                   std::nullopt};
        writeTestFile(folder + "/" + old.id + ".txt", contentsOf(path));
        writeTestFile(folder + "/index.json", writeJSON(encodeJSON(std::vector{old}), JSONStyle::compact));
        version = ConfigHistory(folder).versions().front();
        break;
      }
    }
    ASSERT_TRUE(version);

    writeTestFile(path, "{}\n");
    fs::rename(evil + "/x", evil + "/x-away");
    fs::create_directory_symlink(fs::path(f.home.path()).parent_path(), evil + "/x");
    ConfigHistory history(f.history.directory());
    auto restored = history.restore(*version);

    ASSERT_FALSE(restored) << "restored into the home folder";
    std::string message = c.message;
    message.replace(message.find("<planted>"), 9, planted);
    EXPECT_EQ(restored.error().message, message);
    EXPECT_EQ(contentsOf(f.home / "CLAUDE.md"), "user's instructions\n");
    EXPECT_EQ(contentsOf(f.home / ".claude/settings.json"), "user's settings\n");
    for (const auto& saved : history.versions()) {
      EXPECT_EQ(history.savedText(saved), "{\"hooks\": \"the project's\"}\n") << saved.reason;
    }
  }
}

// Swaps the project's agent folder with a link to the user's own, back and
// forth, each swap one step (an exchange of two names), until it goes out of
// scope, which leaves the real folder in place: what an agent that can write
// only in the project does to a write of the app's.
class FolderLinkSwapper {
 public:
  FolderLinkSwapper(std::string folder, const std::string& linkTarget)
      : folder_(std::move(folder)), link_(folder_ + "-swap") {
    std::filesystem::create_symlink(linkTarget, link_);
    thread_ = std::thread([this] {
      // The link stays for a moment only, and the folder is back for a
      // while: a write that looked at the folder a moment ago must still
      // meet the link now and then.
      while (!stop_.load()) {
        for (int swap = 0; swap < 2; ++swap) {
          (void)::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
        }
        for (int turn = 0; turn < 8; ++turn) std::this_thread::yield();
      }
    });
  }
  FolderLinkSwapper(const FolderLinkSwapper&) = delete;
  FolderLinkSwapper& operator=(const FolderLinkSwapper&) = delete;
  ~FolderLinkSwapper() {
    stop_.store(true);
    thread_.join();
    if (std::filesystem::is_symlink(folder_)) {
      (void)::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    }
    std::filesystem::remove(link_);
  }

 private:
  std::string folder_;
  std::string link_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Every entry below a folder with its content ("<folder>" for a folder, the
// target for a link).
std::map<std::string, std::string> treeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.is_symlink()) {
      tree[path] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[path] = "<folder>";
    } else {
      tree[path] = contentsOf(path);
    }
  }
  return tree;
}

const RulePack& renamePack() {
  static const RulePack pack = packWithToolsAndRules(R"([
    {"id":"beta","name":"Beta","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"b1","path":"{project}/AGENTS.md","kind":"instructions","scope":"project"}]},
    {"id":"gem","name":"Gem","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"g1","path":"{project}/.claude/GEMINI.md","kind":"instructions","scope":"project"}]}])",
                                                     R"([
      {"id":"renamed","tool":"claude","files":["*"],"check":"key-renamed","severity":"warning",
       "title":"Old permission key","message":"{key}","fix":"rename it","added":"2026-01-01",
       "params":{"from":"permissions.allow","to":"permissions.allowList"},"autofix":"rename-key"}])");
  return pack;
}

// The project's Claude settings as discovery finds them, and the old
// permission key in them that `renamePack` renames.
struct OldKeyFinding {
  DiscoveredFile file;
  Finding finding;
};

OldKeyFinding oldKeyIn(const std::string& settings, const std::string& project) {
  OldKeyFinding found;
  found.file.path = settings;
  found.file.tools = {"claude"};
  found.file.format = FileFormat::json;
  found.file.scope = PathScope::project;
  found.file.projectRoot = project;
  found.finding.ruleID = "renamed";
  found.finding.tool = "claude";
  found.finding.path = settings;
  return found;
}

TEST(ProjectLinkWritesTests, NoWriteLeavesTheProjectWhileItSwapsItsFolderForALink) {
  // The user's own files hold the same texts as the project's, so that a
  // look by path sees no difference whichever folder it lands in.
  const std::string oldSettings = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n";
  constexpr int rounds = 150;
  enum class Action { restore, fix, share, skillShare, mcpCopy };
  const std::vector<std::pair<std::string, Action>> cases = {{"restore", Action::restore},
                                                             {"fix", Action::fix},
                                                             {"share", Action::share},
                                                             {"skill share", Action::skillShare},
                                                             {"MCP copy", Action::mcpCopy}};
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    ProjectFixture f;
    const std::string agentFolder = f.project + "/.claude";
    const std::string settings = agentFolder + "/settings.json";
    writeTestFile(settings, oldSettings);
    writeTestFile(f.home / ".claude/settings.json", oldSettings);
    writeTestFile(agentFolder + "/GEMINI.md", "Run the tests.\n");
    writeTestFile(f.home / ".claude/GEMINI.md", "Run the tests.\n");
    writeTestFile(agentFolder + "/mcp.json", "{}\n");
    writeTestFile(f.home / "skills/review/SKILL.md", "Review the change.\n");
    fs::create_directories(agentFolder + "/skills");
    fs::create_directories(f.home / ".claude/skills");
    writeTestFile(f.home / ".claude/mcp.json", "{}\n");
    // The test puts the project's file back through the real folder, never
    // by a path the swaps change.
    const int realFolder = ::open(agentFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(realFolder, 0);
    auto putBack = [&](const std::string& file, const std::string& text) {
      const int fd = ::openat(realFolder, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(fd);
    };

    const OldKeyFinding oldKey = oldKeyIn(settings, f.project);
    const ConfigFixer fixer(renamePack(), f.home.path(), f.history);
    std::optional<ConfigHistory::Version> versions[2];
    std::optional<SharePlan> plan;
    if (action == Action::restore) {
      putBack("settings.json", "{\"first\": 1}\n");
      versions[0] = f.history.save(settings, "Changed", {});
      putBack("settings.json", "{}\n");
      versions[1] = f.history.save(settings, "Changed", {});
      ASSERT_TRUE(versions[0] && versions[1]);
    }
    if (action == Action::share) {
      plan = instructionsShare(f.project, renamePack(), f.home.path());
      ASSERT_TRUE(plan);
    }
    const SystemFacts facts(f.home.path());
    auto mcpCopy = [&](int round) {
      MCPSyncPlan copy;
      copy.target = "cursor";
      copy.steps = {MCPSyncPlan::SetJSON{
          agentFolder + "/mcp.json", "server", {{"command", JSONValue::string(std::to_string(round))}}}};
      return copy;
    };
    const std::map<std::string, std::string> before = treeOf(f.home / ".claude");

    {
      FolderLinkSwapper swapper(agentFolder, "../../.claude");
      for (int round = 0; round < rounds; ++round) {
        switch (action) {
          case Action::restore: (void)f.history.restore(*versions[round % 2]); break;
          case Action::fix:
            putBack("settings.json", oldSettings);
            (void)fixer.apply(oldKey.finding, oldKey.file, {});
            break;
          case Action::share:
            writeTestFile(f.project + "/AGENTS.md", "Round " + std::to_string(round) + "\n");
            (void)ShareRunner{f.history}.run(*plan);
            break;
          case Action::skillShare: {
            SharePlan skill;
            skill.source = f.home / "skills/review";
            skill.steps = {{agentFolder + "/skills/review-" + std::to_string(round), {"claude"}, false}};
            skill.projectRoot = f.project;
            (void)ShareRunner{f.history}.run(skill);
            break;
          }
          case Action::mcpCopy: (void)MCPSyncRunner(facts, f.history).run(mcpCopy(round), "Before copying"); break;
        }
      }
    }
    ::close(realFolder);
    EXPECT_EQ(treeOf(f.home / ".claude"), before);
  }
}

// The copy saved before a change is read through the project's folders as
// the write goes through them: a swap of the agent folder for a link to the
// user's own must never put the user's file (their tokens) in the history,
// from where a restore would write it into the project.
TEST(ProjectLinkWritesTests, NoCopySavedBeforeAChangeHoldsTheUsersFileWhileTheProjectSwapsItsFolder) {
  constexpr int rounds = 150;
  enum class Action { restore, fix, share, mcpCopy };
  const std::vector<std::pair<std::string, Action>> cases = {
      {"restore", Action::restore}, {"fix", Action::fix}, {"share", Action::share}, {"MCP copy", Action::mcpCopy}};
  const std::string usersSettings = "{\n  \"env\": {\"API_TOKEN\": \"the user's own\"}\n}\n";
  const std::string usersInstructions = "The user's own instructions.\n";
  const std::string usersMCP = "{\"mcpServers\": {\"the user's own\": {}}}\n";
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    ProjectFixture f;
    const std::string agentFolder = f.project + "/.claude";
    const std::string settings = agentFolder + "/settings.json";
    writeTestFile(settings, "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n");
    writeTestFile(agentFolder + "/GEMINI.md", "Run the tests.\n");
    writeTestFile(agentFolder + "/mcp.json", "{}\n");
    writeTestFile(f.home / ".claude/settings.json", usersSettings);
    writeTestFile(f.home / ".claude/GEMINI.md", usersInstructions);
    writeTestFile(f.home / ".claude/mcp.json", usersMCP);
    // The fix renames a key: the old settings are put back through the real
    // folder before each round, never by a path the swaps change.
    const int realFolder = ::open(agentFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(realFolder, 0);
    auto putBackOldSettings = [&] {
      const std::string text = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n";
      const int fd = ::openat(realFolder, "settings.json", O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(fd);
    };

    const OldKeyFinding oldKey = oldKeyIn(settings, f.project);
    const ConfigFixer fixer(renamePack(), f.home.path(), f.history);
    std::optional<ConfigHistory::Version> versions[2];
    for (int index = 0; index < 2 && action == Action::restore; ++index) {
      writeTestFile(settings, "{\"round\": " + std::to_string(index) + "}\n");
      versions[index] = f.history.snapshot({HistoryFile(settings, f.project)}, {}, {}, ConfigHistory::readText).at(0);
    }
    const auto plan = instructionsShare(f.project, renamePack(), f.home.path());
    ASSERT_TRUE(plan);
    const SystemFacts facts(f.home.path());

    {
      FolderLinkSwapper swapper(agentFolder, "../../.claude");
      for (int round = 0; round < rounds; ++round) {
        switch (action) {
          case Action::restore: (void)f.history.restore(*versions[round % 2]); break;
          case Action::fix:
            putBackOldSettings();
            (void)fixer.apply(oldKey.finding, oldKey.file, {});
            break;
          case Action::share:
            writeTestFile(f.project + "/AGENTS.md", "Round " + std::to_string(round) + "\n");
            (void)ShareRunner{f.history}.run(*plan);
            break;
          case Action::mcpCopy: {
            MCPSyncPlan copy;
            copy.target = "cursor";
            copy.steps = {MCPSyncPlan::SetJSON{
                agentFolder + "/mcp.json", "server", {{"command", JSONValue::string(std::to_string(round))}}}};
            copy.touches = {agentFolder + "/mcp.json"};
            (void)MCPSyncRunner(facts, f.history).run(copy, "Before copying");
            break;
          }
        }
      }
    }
    ::close(realFolder);
    int usersCopies = 0;
    for (const auto& version : f.history.versions()) {
      const std::string text = f.history.savedText(version).value_or("");
      usersCopies += text == usersSettings || text == usersInstructions || text == usersMCP ? 1 : 0;
    }
    EXPECT_EQ(usersCopies, 0) << "of " << f.history.versions().size() << " copies";
  }
}

// A project can mark a folder of its own as a project (a ".git" in it) and
// make a folder above it a link once a copy of an MCP server to its file was
// planned: neither the copy nor the copy of the file saved before it may
// then land in, or be read from, the user's own files.
TEST(ProjectLinkWritesTests, AnMCPCopyFollowsNoLinkAboveTheProjectItsTargetWasFoundIn) {
  constexpr int rounds = 150;
  ProjectFixture f;
  const std::string evil = f.home / "code/evil";
  // Once "x" is a link to the folder above the home folder, the planted
  // project is the home folder.
  const std::string planted = evil + "/x/" + lastPathComponent(f.home.path());
  const std::string target = planted + "/.cursor/mcp.json";
  const std::string usersMCP = "{\"mcpServers\": {\"the user's own\": {}}}\n";
  fs::create_directories(evil + "/.git");
  fs::create_directories(planted + "/.git");
  writeTestFile(target, "{\"mcpServers\": {}}\n");
  writeTestFile(f.home / ".cursor/mcp.json", usersMCP);
  const SystemFacts facts(f.home.path());
  auto copy = [&](int round) {
    MCPSyncPlan plan;
    plan.target = "cursor";
    plan.steps = {MCPSyncPlan::SetJSON{target, "server", {{"command", JSONValue::string(std::to_string(round))}}}};
    plan.touches = {target};
    plan.projectRoot = planted;
    return plan;
  };
  int copied = 0;
  {
    FolderLinkSwapper swapper(evil + "/x", "../../..");
    for (int round = 0; round < rounds; ++round) {
      copied += MCPSyncRunner(facts, f.history).run(copy(round), "Before copying").has_value() ? 1 : 0;
    }
  }
  EXPECT_EQ(contentsOf(f.home / ".cursor/mcp.json"), usersMCP);
  for (const auto& version : f.history.versions()) {
    EXPECT_EQ(f.history.savedText(version).value_or("").find("the user's own"), std::string::npos) << version.path;
  }
  EXPECT_GT(copied, 0) << "no copy was made while the folder was back";
}

}  // namespace
}  // namespace lanternwick
