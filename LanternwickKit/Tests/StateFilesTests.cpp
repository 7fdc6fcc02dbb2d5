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
#include "LanternwickKit/System/SettingsStore.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// One owner and the file it keeps. The tests run write twice on the same folder, so it has to work
// with a file or a link already there.
struct StateFile {
  std::string name;
  std::string fileName;  // inside the state folder of the case
  // Makes the owner write its file in `folder` (`home` is a temporary home).
  std::function<void(const std::string& folder, const std::string& home)> write;
  bool rewritesUnchanged = true;  // false: writes only when what it holds changed
};

// Results of the writes are dropped on purpose, as an owner may refuse a link; the tests look at
// the disk instead. A new kind of state file needs an entry here to be covered by both tests that
// use this list.
std::vector<StateFile> stateFiles() {
  return {
      {"size cache", "sizes-3.json",
       [](const std::string& folder, const std::string& home) {
         SizeCache cache(folder + "/sizes-3.json");
         (void)cache.size(home, {std::chrono::system_clock::now(), std::chrono::minutes(30)});
         // Forgetting a path counts as a change, so save() writes on the second run too, when the
         // size may come straight from the file.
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
         // An empty rule pack and a bare home are enough to make refresh() write its file. A
         // second run finds nothing new and doesn't write, hence the false below.
         SessionStore store(RulePack{}, home, folder + "/sessions.json");
         (void)store.refresh();
       },
       false},
      {"history index", "index.json",
       [](const std::string& folder, const std::string& home) {
         // The history needs an existing settings file to keep a version of. It is given the
         // folder, not a file, and names index.json itself.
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

// Tries two links for each owner: one to an existing file, whose contents must survive, and one to
// a missing file, which must not appear.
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

    // The link must still be there as well: replacing it by renaming a new file over it would
    // spare the target but fail here.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), home / ".bashrc");
    EXPECT_EQ(readFile(home / ".bashrc").value(), "victim\n");

    fs::remove(path);
    // The target's folder has to exist, or the target would stay missing merely because it
    // couldn't be created.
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

    // A mask would hide a mode that is too wide: under 077 a file created with 0666 ends up as
    // 0600 and would pass. With no mask the owner has to ask for 0600 itself. The mask belongs to
    // the whole process, so it is put back right after the write.
    const mode_t oldMask = ::umask(0);
    file.write(folder, home.path());
    ::umask(oldMask);
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(modeOf(path), 0600);

    // One left readable by others (by hand, or by an older version) is made
    // private by the next write.
    if (!file.rewritesUnchanged) continue;
    // With 0644 in place, a writer that kept the old file's mode or wrote into the old file would
    // leave it readable by others.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    file.write(folder, home.path());
    EXPECT_EQ(modeOf(path), 0600);
  }
}

// A stored path: what each owner reads back from its file after saving
// `path` (a folder that exists) into it.
struct PathStore {
  // roundTrip saves with one object and reads with another, so the answer comes from the file and
  // not from memory. It returns nothing when what surrounds the path didn't come back as saved.
  std::string name;
  std::string fileName;
  std::function<std::optional<std::string>(const std::string& file, const std::string& path)> roundTrip;
};

std::vector<PathStore> pathStores() {
  return {
      {"size cache", "sizes-3.json",
       [](const std::string& file, const std::string& path) -> std::optional<std::string> {
         const SizeCache::Reuse kept{std::chrono::system_clock::now(), std::chrono::minutes(30)};
         // The size to compare with, taken before the folder grows.
         const int64_t measured = SizeCache(file).size(path, kept);
         {
           SizeCache cache(file);
           (void)cache.size(path, kept);
           cache.invalidate(path + "/unmeasured");
           cache.save();
         }
         // A change two levels down doesn't change the signature: only the
         // stored size answers with the old figure.
         std::ofstream(path + "/lib/deep/added.bin") << std::string(4096, 'x');
         // The path can't be read out of the cache, so it is proven indirectly: the old size is
         // found only if the key in the file matches the path byte for byte. With other bytes the
         // folder would be measured afresh, 4096 bytes larger.
         const bool stored = SizeCache(file).size(path, kept) == measured;
         fs::remove(path + "/lib/deep/added.bin");
         if (!stored) return std::nullopt;
         return path;
       }},
      {"history index", "history/index.json",
       [](const std::string& file, const std::string& path) -> std::optional<std::string> {
         std::ofstream(path + "/settings.json") << "{}\n";
         (void)ConfigHistory(parentFolder(file)).save(path + "/settings.json", "Changed", {});
         auto versions = ConfigHistory(parentFolder(file)).versions();
         if (versions.size() != 1) return std::nullopt;
         // The index stores the path of the settings file, so its ending is cut off to get back
         // the folder that was passed in.
         return versions[0].path.substr(0, versions[0].path.size() - std::string("/settings.json").size());
       }},
      {"action log", "actions.jsonl",
       [](const std::string& file, const std::string& path) -> std::optional<std::string> {
         // The unusual name goes into three fields: target, detail and the middle of the outcome.
         // The first and last are compared below, and detail is returned for the caller to
         // compare.
         ActionLog(file).append({std::chrono::system_clock::now(), "cleanup-buildOutput", lastPathComponent(path), path,
                                 "Moved " + lastPathComponent(path) + " to the Trash"});
         auto entries = ActionLog(file).read();
         if (entries.size() != 1 || entries[0].target != lastPathComponent(path) ||
             entries[0].outcome != "Moved " + lastPathComponent(path) + " to the Trash") {
           return std::nullopt;
         }
         return entries[0].detail;
       }},
      {"settings", "defaults.json",
       [](const std::string& file, const std::string& path) -> std::optional<std::string> {
         AppSettings settings;
         // The second folder shows that an odd path doesn't disturb its neighbour and that "~" is
         // stored as typed, not expanded.
         settings.watchedFolders = {path, "~/Projects"};
         {
           // The block ends the first UserDefaults before a second one is opened on the same file.
           UserDefaults defaults(file);
           SettingsStore(defaults).save(settings);
         }
         UserDefaults defaults(file);
         auto loaded = SettingsStore(defaults).load();
         if (!loaded || loaded->watchedFolders.size() != 2 || loaded->watchedFolders[1] != "~/Projects") {
           return std::nullopt;
         }
         return loaded->watchedFolders[0];
       }},
  };
}

// A byte that isn't UTF-8, a line feed, and the longest name a folder holds.
std::string unusualName() {
  // The byte 0xff can't occur in UTF-8. The start is 6 bytes long, and resize adds 249 times 'b'
  // to reach 255, the limit for a name on common Linux file systems.
  std::string name = "\xff\nname";
  name.resize(255, 'b');
  return name;
}

// Runs each store with both names, in a new home each time. The name has to come back byte for
// byte, while the file itself must be valid UTF-8 even when the name isn't, so such bytes have to
// be stored in some escaped form.
TEST(StateFilesTests, AStoredPathReadsBackAsTheSameBytes) {
  for (const PathStore& store : pathStores()) {
    for (const auto& [label, name] :
         {std::pair{"not UTF-8", unusualName()}, std::pair{"UTF-8", std::string("app é 100%")}}) {
      SCOPED_TRACE(store.name + ", " + label);
      TemporaryHome home;
      const std::string path = home / name;
      fs::create_directories(path + "/lib/deep");
      const std::string file = home / ("state/" + store.fileName);
      // The history index lies one folder deeper than the other files, so the parent is taken from
      // the file's path.
      fs::create_directories(parentFolder(file));

      EXPECT_EQ(store.roundTrip(file, path), path);
      const std::string text = readFile(file).value_or("");
      EXPECT_TRUE(isValidUTF8(text));
      if (isValidUTF8(path)) {
        // Written exactly as before, so older files and older readers agree.
        const std::string quoted = quotedJSONString(path);
        // The quotes are cut off because the path may be just the start of a longer string, as in
        // the history index, where /settings.json follows it.
        EXPECT_NE(text.find(quoted.substr(1, quoted.size() - 2)), std::string::npos) << text;
      }
    }
  }
}

TEST(StateFilesTests, TheStateFileWriterRefusesALinkWithASentence) {
  TemporaryFolder folder;
  std::ofstream(folder / "elsewhere") << "kept";
  fs::create_symlink(folder / "elsewhere", folder / "state.json");
  // Calls the writer directly, since most owners above hide its result. The error has to be a full
  // sentence that names the path.
  auto written = writeStateFileAtomically(folder / "state.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message,
            folder / "state.json" + " is a symbolic link, so Lanternwick didn't write through it.");
  EXPECT_EQ(readFile(folder / "elsewhere").value(), "kept");
  // The listing must hold exactly these two names, so a refused write leaves no temporary file
  // behind. It is sorted because directory_iterator gives entries in no fixed order.
  EXPECT_EQ(std::vector<std::string>({"elsewhere", "state.json"}), [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }());
}

}  // namespace
}  // namespace lanternwick
