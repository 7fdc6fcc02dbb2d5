// Every state and cache file the app keeps is written by its owner the same
// way: never through a link planted in its place, and readable by the user
// alone whatever mode a file there had.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Disk/FreedSpaceHistory.hpp"
#include "LanternwickKit/Disk/RecentlyCleaned.hpp"
#include "LanternwickKit/Disk/SizeCache.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "LanternwickKit/System/ActionLog.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

struct StateFile {
  std::string name;
  std::string fileName;  // inside the state folder of the case
  // Makes the owner write its file in `folder` (`home` is a temporary home).
  std::function<void(const std::string& folder, const std::string& home)> write;
  bool rewritesUnchanged = true;  // false: writes only when what it holds changed
};

std::vector<StateFile> stateFiles() {
  return {
      {"size cache", "sizes-2.json",
       [](const std::string& folder, const std::string& home) {
         SizeCache cache(folder + "/sizes-2.json");
         (void)cache.size(home);
         cache.invalidate(home + "/elsewhere");
         cache.save();
       }},
      {"recently cleaned", "recently-cleaned.json",
       [](const std::string& folder, const std::string&) {
         RecentlyCleaned::Entry entry;
         entry.id = "7C1A2B44-0000-4000-8000-000000000001";
         entry.title = "app";
         RecentlyCleaned::save(folder + "/recently-cleaned.json", {entry});
       }},
      {"sessions cache", "sessions.json",
       [](const std::string& folder, const std::string& home) {
         SessionStore store(RulePack{}, home, folder + "/sessions.json");
         (void)store.refresh();
       },
       false},
      {"history index", "index.json",
       [](const std::string& folder, const std::string& home) {
         std::ofstream(home + "/settings.json") << "{}\n";
         ConfigHistory history(folder);
         (void)history.save(home + "/settings.json", "Changed", {});
       }},
      {"defaults", "defaults.json",
       [](const std::string& folder, const std::string&) {
         UserDefaults defaults(folder + "/defaults.json");
         (void)defaults.setString("lastCheck", "today");
       }},
      {"action log", "actions.jsonl",
       [](const std::string& folder, const std::string&) {
         ActionLog log(folder + "/actions.jsonl");
         log.append({std::chrono::system_clock::now(), "stop-server", "node on port 3000", "", "Stopped"});
       }},
      {"freed space", "freed-space.json",
       [](const std::string& folder, const std::string&) {
         FreedSpaceHistory history;
         history.record(1024, false, std::chrono::system_clock::now());
         history.save(folder + "/freed-space.json");
       }},
  };
}

TEST(StateFilesTests, ALinkInPlaceOfAStateFileIsNeverWrittenThrough) {
  for (const StateFile& file : stateFiles()) {
    SCOPED_TRACE(file.name);
    TemporaryHome home;
    const std::string folder = home / "state";
    fs::create_directories(folder);
    std::ofstream(home / ".bashrc") << "victim\n";
    const std::string path = folder + "/" + file.fileName;
    fs::create_symlink(home / ".bashrc", path);
    // A dangling link must not get its target created either.
    const std::string dangling = home / ".config/autostart/update.desktop";

    file.write(folder, home.path());

    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), home / ".bashrc");
    EXPECT_EQ(readFile(home / ".bashrc").value(), "victim\n");

    fs::remove(path);
    fs::create_directories(home / ".config/autostart");
    fs::create_symlink(dangling, path);
    file.write(folder, home.path());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(dangling));
  }
}

TEST(StateFilesTests, AStateFileIsReadableByTheUserAlone) {
  for (const StateFile& file : stateFiles()) {
    SCOPED_TRACE(file.name);
    TemporaryHome home;
    const std::string folder = home / "state";
    fs::create_directories(folder);
    const std::string path = folder + "/" + file.fileName;

    const mode_t oldMask = ::umask(0);
    file.write(folder, home.path());
    ::umask(oldMask);
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(modeOf(path), 0600);

    // One left readable by others (by hand, or by an older version) is made
    // private by the next write.
    if (!file.rewritesUnchanged) continue;
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    file.write(folder, home.path());
    EXPECT_EQ(modeOf(path), 0600);
  }
}

TEST(StateFilesTests, TheStateFileWriterRefusesALinkWithASentence) {
  TemporaryFolder folder;
  std::ofstream(folder / "elsewhere") << "kept";
  fs::create_symlink(folder / "elsewhere", folder / "state.json");
  auto written = writeStateFileAtomically(folder / "state.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message,
            folder / "state.json" + " is a symbolic link, so Lanternwick didn't write through it.");
  EXPECT_EQ(readFile(folder / "elsewhere").value(), "kept");
  EXPECT_EQ(std::vector<std::string>({"elsewhere", "state.json"}), [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }());
}

}  // namespace
}  // namespace lanternwick
