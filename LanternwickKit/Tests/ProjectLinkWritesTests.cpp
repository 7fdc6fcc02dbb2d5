// A project is someone else's folder: a link it committed must never carry a
// share, a restore or a fix out of it into the user's own files.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/SharePlan.hpp"
#include "LanternwickKit/Config/ShareRunner.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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
    DiscoveredFile file;
    file.path = project + "/AGENTS.md";
    file.tools = {"beta"};
    file.kind = PathKind::instructions;
    file.scope = PathScope::project;
    file.projectRoot = project;
    auto plan = SharePlan::make(file, projectPack(), {"beta", "gem"}, home.path(),
                                [](const std::string& path) { return fs::exists(fs::symlink_status(path)); },
                                SharePlan::isSamePath);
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
      {"share into a committed dangling link", Action::share, "code/app/GEMINI.md",
       ".config/autostart/update.desktop", false,
       "~/code/app/GEMINI.md is a link to ~/.config/autostart/update.desktop, which doesn't exist, so Lanternwick "
       "left it alone.",
       ".config/autostart/update.desktop"},
      {"restore through a committed link to ~/.profile", Action::restore, "code/app/CLAUDE.md", ".profile", false,
       "~/code/app/CLAUDE.md is a link to ~/.profile, outside the project, so Lanternwick left it alone.",
       ".profile"},
      {"restore through a committed dangling link", Action::restore, "code/app/CLAUDE.md",
       ".config/autostart/update.desktop", false,
       "~/code/app/CLAUDE.md is a link to ~/.config/autostart/update.desktop, which doesn't exist, so Lanternwick "
       "left it alone.",
       ".config/autostart/update.desktop"},
      {"restore below a committed folder link", Action::restore, "code/app/docs/CLAUDE.md", ".config/autostart", true,
       "~/code/app/docs/CLAUDE.md leads through a link to ~/.config/autostart/CLAUDE.md, outside the project, so "
       "Lanternwick left it alone.",
       ".config/autostart/CLAUDE.md"},
      {"a link inside the project is followed", Action::share, "code/app/GEMINI.md", "code/app/docs/GEMINI.md", false, "",
       ".bashrc"},
      {"the user's own link into a dotfiles folder is followed", Action::restore, ".claude/CLAUDE.md",
       "dotfiles/CLAUDE.md", false, "", ".profile"},
      {"restore after a project without git swapped its agent folder for a link to the user's",
       Action::restore, "code/evil/.claude/settings.json", ".claude", 1,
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

}  // namespace
}  // namespace lanternwick
