/*
 * Tests ConfigHistory, which keeps saved copies of configuration files in a folder: one .txt per
 * version and an index.json that describes them. Save adds a version on request, snapshot adds one
 * when the text differs from the newest version and then trims the history to its limits, and
 * restore copies the current file, writes the old text back and records that as a version too.
 * Lists come newest first, so index 0 is the latest. Tests open a second ConfigHistory on the same
 * folder to show that the index on disk matches what the first one holds in memory.
 */
#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONParser.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace lanternwick {
namespace {

// Rewrites a file in place: its inode, its mode and other links to it stay as they are, and a
// symbolic link is followed. Several tests below depend on that.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string contentsOf(const std::string& path) { return readFile(path).value_or("<unreadable>"); }

// Keeps the order of the list, so one comparison checks both the reasons and newest first.
std::vector<std::string> reasonsOf(const std::vector<ConfigHistory::Version>& versions) {
  std::vector<std::string> reasons;
  for (const auto& version : versions) reasons.push_back(version.reason);
  return reasons;
}

// A history in a temporary state folder, with one configuration file beside it.
struct HistoryFixture {
  // Declared first because folder, file and history are built from it in this order; it is also
  // destroyed last.
  TemporaryHome home;
  std::string folder = home / ".local/share/Lanternwick/ConfigHistory";
  std::string file = home / "settings.json";
  ConfigHistory history{folder};
};

TEST(ConfigHistoryTests, ContentHashAndLineCount) {
  struct Case {
    std::string text;
    std::string hash;
    int64_t lines;
  };
  // The number after the colon is the length in bytes: "\xC3\xA9" is one character but gives 2.
  // Lines are the line feeds plus one, so "a\nb\n" has 3, but a line feed that follows a carriage
  // return does not count, which leaves the last text with 1.
  const std::vector<Case> cases = {
      {"", "cbf29ce484222325:0", 1},
      {"abc", "e71fa2190541574b:3", 1},
      {"\xC3\xA9", "ac21707b7181e01:2", 1},  // no leading zero is added
      {"a\nb\n", "", 3},
      {"a\r\nb\r\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.hash.empty()) {
      EXPECT_EQ(ConfigHistory::contentHash(c.text), c.hash);
    }
    EXPECT_EQ(ConfigHistory::lineCount(c.text), c.lines);
  }
}

TEST(ConfigHistoryTests, ReadTextTakesAtMostFourMebibytesOfUTF8) {
  TemporaryFolder folder;
  // The limit itself still passes and one byte more does not. A lone 0xE9 opens a three-byte UTF-8
  // sequence that never follows, so "latin1" is refused for its encoding, not its size.
  writeText(folder / "exact", std::string(ConfigHistory::maximumFileSize, 'a'));
  writeText(folder / "over", std::string(ConfigHistory::maximumFileSize + 1, 'a'));
  writeText(folder / "latin1", "caf\xE9");
  // A failed read would count as size 0 here and fail the comparison.
  EXPECT_EQ(ConfigHistory::readText(folder / "exact").value_or("").size(), size_t(ConfigHistory::maximumFileSize));
  EXPECT_FALSE(ConfigHistory::readText(folder / "over"));
  EXPECT_FALSE(ConfigHistory::readText(folder / "latin1"));
  EXPECT_FALSE(ConfigHistory::readText(folder / "missing"));
  EXPECT_FALSE(ConfigHistory::readText(folder.path()));
}

TEST(ConfigHistoryTests, SnapshotSavesOnlyChangesWithTheirReasons) {
  HistoryFixture f;
  writeText(f.file, "{\"a\": 1}\n");
  const TextMap<std::string> versions{{"claude-code", "2.1.0"}};
  const TextMap<std::string> updated{{"Claude Code", "2.1.0"}};
  auto first = f.history.snapshot({f.file}, versions, updated, ConfigHistory::readText);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].reason, "First saved");  // whatever the updated tools say
  EXPECT_EQ(first[0].toolVersions, versions);
  EXPECT_EQ(first[0].lines, 2);
  // The text is the same as in the newest version, so nothing is saved.
  EXPECT_TRUE(f.history.snapshot({f.file}, versions, {}, ConfigHistory::readText).empty());

  writeText(f.file, "{\"a\": 2}\n");
  // Now there is an earlier version to compare with, so the updated tool becomes the reason, as
  // the list of reasons below shows.
  ASSERT_EQ(f.history.snapshot({f.file}, versions, updated, ConfigHistory::readText).size(), 1u);
  writeText(f.file, "{\"a\": 1}\n");
  // The text goes from 1 to 2 and back to 1. It is compared with the newest version only, so going
  // back is a change and gets a version, with the same hash as the first. The path that doesn't
  // exist is passed over without an error.
  auto back = f.history.snapshot({f.file, f.home / "missing.json"}, versions, {}, ConfigHistory::readText);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].hash, first[0].hash);
  ASSERT_EQ(reasonsOf(f.history.versionsForPath(f.file)),
            (std::vector<std::string>{"Changed", "After Claude Code updated to 2.1.0", "First saved"}));

  // Saving always adds a version, and the index reads back whole.
  auto saved = f.history.save(f.file, "Before fixing: Old key", {});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->hash, first[0].hash);
  EXPECT_EQ(f.history.savedText(*saved), "{\"a\": 1}\n");
  EXPECT_EQ(ConfigHistory(f.folder).versions(), f.history.versions());
  // After the save the list reads saved, "Changed", "After Claude Code updated to 2.1.0", "First
  // saved", so index 1 is the version just before it. The oldest one has none.
  EXPECT_EQ(f.history.previousVersion(*saved), f.history.versionsForPath(f.file)[1]);
  EXPECT_FALSE(f.history.previousVersion(first[0]));
}

TEST(ConfigHistoryTests, CopiesAndIndexAreOnlyTheUsers) {
  HistoryFixture f;
  // The folder is made beforehand and opened to 0755, so the 0700 below shows that saving tightens
  // a folder that already exists, not just one it creates.
  ASSERT_TRUE(createFolders(f.folder));
  ASSERT_EQ(::chmod(f.folder.c_str(), 0755), 0);
  writeText(f.file, "x");
  auto version = f.history.save(f.file, "Changed", {});
  ASSERT_TRUE(version);
  EXPECT_EQ(modeOf(f.folder), 0700u);
  EXPECT_EQ(modeOf(f.folder + "/index.json"), 0600u);
  EXPECT_EQ(modeOf(f.folder + "/" + version->id + ".txt"), 0600u);
  // The id is a UUID of version 4 in upper case. Index 14 follows 8 digits, a hyphen, 4 digits and
  // another hyphen, which is where the version digit stands.
  ASSERT_EQ(version->id.size(), 36u);
  EXPECT_EQ(version->id[14], '4');
  for (char c : version->id) EXPECT_TRUE(c == '-' || std::isdigit(c) || (c >= 'A' && c <= 'F')) << version->id;
}

TEST(ConfigHistoryTests, IndexWithAnIncompleteRecordIsIgnored) {
  TemporaryFolder folder;
  const std::vector<std::pair<std::string, std::string>> members = {{"id", "\"6F9619FF-8B86-4011-B42D-00C04FC964FF\""},
                                                                    {"path", "\"\\/a\""},
                                                                    {"date", "1.5"},
                                                                    {"hash", "\"0:0\""},
                                                                    {"reason", "\"Changed\""},
                                                                    {"toolVersions", "{\"codex\":\"1.0.0\"}"},
                                                                    {"lines", "1"}};
  // Writes an index of one record without the member of the given name; a name that no member has
  // gives the complete record.
  auto indexWithout = [&](const std::string& left) {
    std::string text = "[{";
    for (const auto& [key, value] : members) {
      if (key == left) continue;
      // The text starts as "[{", two characters long, so a comma goes in only once a member has
      // been written. This holds whichever member is left out, the first included.
      if (text.size() > 2) text += ",";
      text += "\"" + key + "\":" + value;
    }
    return text + "}]";
  };
  // The complete record has to load first. Otherwise the loop below would also pass if the index
  // were unreadable for some other reason.
  writeText(folder / "index.json", indexWithout(""));
  auto complete = ConfigHistory(folder.path()).versions();
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(complete[0].path, "/a");  // an escaped slash reads as a slash
  EXPECT_EQ(complete[0].toolVersions, (TextMap<std::string>{{"codex", "1.0.0"}}));
  for (const auto& [key, value] : members) {
    SCOPED_TRACE(key);
    writeText(folder / "index.json", indexWithout(key));
    EXPECT_TRUE(ConfigHistory(folder.path()).versions().empty());
  }
}

TEST(ConfigHistoryTests, RestoreSavesTheCurrentFileFirstAndRecordsTheRestore) {
  HistoryFixture f;
  writeText(f.file, "old\n");
  // The tool version is given so that the check below can tell that the restore's record takes it
  // over from the version restored.
  auto old = f.history.save(f.file, "Changed", {{"codex", "0.9.0"}});
  ASSERT_TRUE(old);
  writeText(f.file, "new\n");
  ASSERT_TRUE(f.history.restore(*old));
  EXPECT_EQ(contentsOf(f.file), "old\n");
  auto versions = f.history.versions();
  // The three are the first save, the safety copy of "new" and the record of the restore, here
  // counted from oldest to newest.
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_TRUE(versions[0].reason.starts_with("Restored the version from ")) << versions[0].reason;
  EXPECT_EQ(versions[0].toolVersions, old->toolVersions);
  EXPECT_EQ(versions[1].reason, "Before restoring an earlier version");
  EXPECT_EQ(f.history.savedText(versions[1]), "new\n");

  // A file that no longer exists is written without a safety copy.
  ::unlink(f.file.c_str());
  // With no current file there is nothing to copy, so this restore adds one version and the count
  // goes from 3 to 4.
  ASSERT_TRUE(f.history.restore(*old));
  EXPECT_EQ(contentsOf(f.file), "old\n");
  EXPECT_EQ(f.history.versions().size(), 4u);
}

// Writing back the text the file holds would change nothing and only add two
// versions of the same content.
TEST(ConfigHistoryTests, RestoringTheContentTheFileHoldsWritesNothingAndAddsNoVersion) {
  HistoryFixture f;
  writeText(f.file, "same\n");
  auto current = f.history.save(f.file, "First saved", {});
  ASSERT_TRUE(current);
  struct stat before = {};
  ASSERT_EQ(::stat(f.file.c_str(), &before), 0);
  ASSERT_TRUE(f.history.restore(*current));
  struct stat after = {};
  // An atomic write renames a new file into place, which changes the inode even when the text is
  // equal. Comparing the contents alone would miss such a write.
  ASSERT_EQ(::stat(f.file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "an atomic write would have replaced the file";
  EXPECT_EQ(contentsOf(f.file), "same\n");
  EXPECT_EQ(f.history.versions().size(), 1u);
}

TEST(ConfigHistoryTests, RestoreFailuresChangeNothing) {
  HistoryFixture f;
  writeText(f.file, "saved\n");
  auto version = f.history.save(f.file, "Changed", {});
  ASSERT_TRUE(version);
  auto count = [&] {
    return f.history.versions().size();
  };

  // The saved copy is gone.
  ConfigHistory::Version missing = *version;
  // The id has the proper shape, so the refusal comes from the missing copy and not from the form
  // of the id.
  missing.id = "00000000-0000-4000-8000-000000000000";
  writeText(f.file, "current\n");
  EXPECT_EQ(f.history.restore(missing).error().message, "That saved version is missing.");

  // The current file cannot be copied (not UTF-8).
  writeText(f.file, "caf\xE9");
  // The safety copy comes before the write. Text that can't be saved stops the restore, or the
  // only copy of it would be lost.
  EXPECT_EQ(f.history.restore(*version).error().message,
            "Couldn't save a copy of the file first, so nothing was changed.");
  EXPECT_EQ(contentsOf(f.file), "caf\xE9");

  // The user made it read-only.
  writeText(f.file, "current\n");
  // The valid text written just before clears the encoding problem, so the mode is the only
  // obstacle left.
  ASSERT_EQ(::chmod(f.file.c_str(), 0444), 0);
  EXPECT_EQ(f.history.restore(*version).error().message, f.file + " is read-only, so Lanternwick left it alone.");
  EXPECT_EQ(contentsOf(f.file), "current\n");

  // Its folder is gone: the write's error, and the history unchanged.
  ConfigHistory::Version elsewhere = *version;
  // Nothing exists at this path, so the safety copy is skipped and the write itself fails. Outside
  // a project, restore does not make the missing folder.
  elsewhere.path = f.home / "gone/settings.json";
  auto failed = f.history.restore(elsewhere);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("No such file or directory"), std::string::npos) << failed.error().message;
  // Still the one version from the start: none of the four attempts left a safety copy or a
  // restore record behind.
  EXPECT_EQ(count(), 1u);
}

// An edited index may name any id: one shaped like a UUID, with other
// characters where hex digits belong, would lead a read out of the folder.
TEST(ConfigHistoryTests, AnIdThatIsNoUUIDReadsNothingOutsideTheFolder) {
  HistoryFixture f;
  writeText(f.file, "current\n");
  ASSERT_TRUE(f.history.save(f.file, "Changed", {}));
  // Both ids have 36 characters with hyphens at 8, 13, 18 and 23, so a check of length and hyphens
  // would let them through. In the first, "./../../" fills the first eight places and leads from
  // ConfigHistory up to the share folder; "../Elsew" in the second leads to the Lanternwick
  // folder.
  const std::vector<std::string> ids = {
      "./../../-aaaa-bbbb-cccc-dddddddddddd",  // two folders up
      "../Elsew-aaaa-bbbb-cccc-dddddddddddd",  // the folder above
  };
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    ASSERT_EQ(id.size(), 36u);
    // The file such an id names, so a read that follows it has something to find.
    writeText(f.folder + "/" + id + ".txt", "secret from outside\n");
    // Through an edited index, as the app meets it, and as a version given directly.
    writeText(f.folder + "/index.json",
              R"([{"id":")" + id + R"(","path":")" + f.file +
                  R"(","date":1.5,"hash":"0:0","reason":"Changed","toolVersions":{},"lines":1}])");
    // This loop may run zero times if the index is turned down when it is read. The version built
    // by hand below makes sure that savedText and restore are reached with the id as well.
    for (const ConfigHistory::Version& version : ConfigHistory(f.folder).versions()) {
      EXPECT_EQ(ConfigHistory(f.folder).savedText(version), std::nullopt);
    }
    const ConfigHistory::Version forged{id, f.file, {}, "0:0", "Changed", {}, 1};
    EXPECT_EQ(f.history.savedText(forged), std::nullopt);
    auto restored = f.history.restore(forged);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().message, "That saved version is missing.");
    // The file still holds its own text, so the refusal came before the write.
    EXPECT_EQ(contentsOf(f.file), "current\n");
  }
}

TEST(ConfigHistoryTests, RestoreThroughALinkKeepsTheLink) {
  HistoryFixture f;
  std::filesystem::create_directories(f.home / "dotfiles");
  writeText(f.home / "dotfiles/settings.json", "v1\n");
  std::filesystem::create_symlink(f.home / "dotfiles/settings.json", f.file);
  // The text is read through the link, but the version records the path of the link and not that
  // of its target.
  auto version = f.history.save(f.file, "Changed", {});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->path, f.file);

  // A link whose target is gone gets its target back; the link stays a link.
  ::unlink((f.home / "dotfiles/settings.json").c_str());
  ASSERT_TRUE(f.history.restore(*version));
  // Renaming a new file over the path would have replaced the link with a plain file. The target
  // has to be written instead, even though the link dangles at that moment.
  EXPECT_TRUE(std::filesystem::is_symlink(f.file));
  EXPECT_EQ(contentsOf(f.home / "dotfiles/settings.json"), "v1\n");
}

// A project's version goes back into the project folder it was saved in:
// the one of the identity it recorded or, for a version an older app saved
// without one and for a project cloned again since, the one reached from the
// home folder without a link.
TEST(ConfigHistoryTests, AProjectsVersionIsRestoredIntoItsProject) {
  enum class Since { changed, savedByAnOlderApp, clonedAgain };
  const std::vector<std::pair<std::string, Since>> cases = {{"the file changed", Since::changed},
                                                            {"saved by an older app", Since::savedByAnOlderApp},
                                                            {"the project cloned again", Since::clonedAgain}};
  for (const auto& [name, since] : cases) {
    SCOPED_TRACE(name);
    HistoryFixture f;
    const std::string project = f.home / "code/app";
    const std::string path = project + "/.claude/settings.json";
    std::filesystem::create_directories(project + "/.git");
    writeTestFile(path, "saved\n");
    // Passing the project folder with the path is what gives the version a projectRoot and a
    // projectIdentity.
    auto saved = f.history.snapshot({HistoryFile(path, project)}, {}, {}, ConfigHistory::readText);
    ASSERT_EQ(saved.size(), 1u);
    ConfigHistory::Version version = saved[0];
    EXPECT_EQ(version.projectRoot, project);
    EXPECT_TRUE(version.projectIdentity);
    // Read back from disk, the versions are equal to those returned, so the project's members
    // survive the index too.
    EXPECT_EQ(ConfigHistory(f.folder).versions(), saved);

    if (since == Since::savedByAnOlderApp) version.projectIdentity.reset();
    if (since == Since::clonedAgain) {
      // The folder that was saved from lives on under another name, and the old path now leads to
      // a new folder. The text must arrive at the path, not in app-old.
      std::filesystem::rename(project, f.home / "code/app-old");
      // Only .git is made, so there is no .claude folder in the new clone. Inside a project,
      // restore has to create it on the way to the file.
      std::filesystem::create_directories(project + "/.git");
    } else {
      writeText(path, "changed\n");
    }
    auto restored = f.history.restore(version);
    ASSERT_TRUE(restored) << restored.error().message;
    EXPECT_EQ(contentsOf(path), "saved\n");
  }
}

// A file restored into a project is the project's: a deleted one comes back
// as an editor would make it, one there keeps its mode.
TEST(ConfigHistoryTests, ARestoredProjectFileKeepsItsModeOrGetsTheUsualOne) {
  struct Case {
    std::string name;
    std::string file;
    std::optional<mode_t> modeAtRestore;  // none: deleted
    mode_t expected;
  };
  const std::vector<Case> cases = {
      {"a deleted .mcp.json", ".mcp.json", std::nullopt, 0644},
      {"an executable hook script", ".claude/hooks/check.sh", 0755, 0755},
  };
  // With this mask a file created with mode 0666 gets 0644, whatever mask the tests were started
  // with. The mask belongs to the whole process, so it is put back after the loop.
  const mode_t oldMask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryFixture f;
    const std::string project = f.home / "code/app";
    const std::string path = project + "/" + c.file;
    std::filesystem::create_directories(project + "/.git");
    writeTestFile(path, "saved\n");
    auto saved = f.history.snapshot({HistoryFile(path, project)}, {}, {}, ConfigHistory::readText);
    ASSERT_EQ(saved.size(), 1u);
    if (c.modeAtRestore) {
      // The text has to differ from the saved one, because restoring what the file already holds
      // writes nothing and would not test the mode.
      writeText(path, "changed\n");
      ASSERT_EQ(::chmod(path.c_str(), *c.modeAtRestore), 0);
    } else {
      ASSERT_EQ(::unlink(path.c_str()), 0);
    }
    auto restored = f.history.restore(saved[0]);
    ASSERT_TRUE(restored) << restored.error().message;
    // The stored copy has mode 0600. Neither case may pass that on to the project's file.
    EXPECT_EQ(modeOf(path), c.expected);
  }
  ::umask(oldMask);
}

TEST(ConfigHistoryTests, ConcurrentSaversLeaveEveryVersionInTheIndex) {
  HistoryFixture f;
  constexpr int savers = 8;
  constexpr int savesEach = 12;
  for (int saver = 0; saver < savers; ++saver) writeText(f.home / ("file" + std::to_string(saver)), "text");
  std::vector<std::thread> threads;
  for (int saver = 0; saver < savers; ++saver) {
    // saver is captured by value because the loop changes it while the threads run. The other
    // names are references to objects that outlive the join below.
    threads.emplace_back([&, saver] {
      for (int round = 0; round < savesEach; ++round) {
        (void)f.history.save(f.home / ("file" + std::to_string(saver)), "Changed", {});
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 8 savers times 12 rounds make 96. If two threads read the index, each added a version and
  // wrote it back, one version would be lost and the count would fall short. The results of save
  // are not looked at in the threads, so a failed save shows up here too.
  EXPECT_EQ(f.history.versions().size(), size_t(savers * savesEach));
  auto reread = ConfigHistory(f.folder).versions();
  EXPECT_EQ(reread.size(), size_t(savers * savesEach));
  EXPECT_EQ(reread, f.history.versions());
}

// Device and inode together identify a file, so equal pairs mean that two versions share one
// stored file. The function returns a value, so it can use EXPECT but not ASSERT; a failed stat
// marks the test as failed and returns zeros.
std::pair<dev_t, ino_t> storedFileOf(const HistoryFixture& f, const ConfigHistory::Version& version) {
  struct stat info = {};
  EXPECT_EQ(::stat((f.folder + "/" + version.id + ".txt").c_str(), &info), 0);
  return {info.st_dev, info.st_ino};
}

TEST(ConfigHistoryTests, TheSameTextIsStoredOnce) {
  HistoryFixture f;
  const std::string text(100'000, 'x');
  std::vector<std::string> paths;
  for (int file = 0; file < 5; ++file) {
    paths.push_back(f.home / ("same" + std::to_string(file) + ".json"));
    writeText(paths.back(), text);
  }
  writeText(f.file, "other\n");
  paths.push_back(f.file);
  // Six versions from two texts: five files hold the long one and f.file holds the short one.
  const auto saved = f.history.snapshot({paths.begin(), paths.end()}, {}, {}, ConfigHistory::readText);
  ASSERT_EQ(saved.size(), 6u);
  const auto again = f.history.save(paths[0], "Before fixing: a rule", {});
  ASSERT_TRUE(again);
  // Seven versions exist by now, but the long text counts once: 100,000 bytes plus the 6 of
  // "other\n" make 100,006.
  EXPECT_EQ(f.history.storedSize(), int64_t(text.size()) + 6);
  for (const auto& version : saved) {
    SCOPED_TRACE(version.path);
    // The two sides are equal when a version shares its file with the new copy exactly if it is
    // not the one of f.file.
    EXPECT_EQ(storedFileOf(f, version) == storedFileOf(f, *again), version.path != f.file);
    EXPECT_EQ(f.history.savedText(version), version.path == f.file ? "other\n" : text);
  }
  // A copy changed by hand is no longer the same text: it is not linked to.
  writeText(f.folder + "/" + again->id + ".txt", "edited");
  writeText(f.home / "same-again.json", text);
  // The edit was made in place, so it changed the one file that the versions of the long text
  // share. The hash in the index still matches this text, but the stored bytes do not, so the save
  // has to write the text anew.
  const auto later = f.history.save(f.home / "same-again.json", "Changed", {});
  ASSERT_TRUE(later);
  EXPECT_EQ(f.history.savedText(*later), text);
}

TEST(ConfigHistoryTests, OverlappingSnapshotsSaveAChangeOnce) {
  HistoryFixture f;
  writeText(f.file, "{\"a\": 1}\n");
  std::vector<std::thread> scans;
  for (int scan = 0; scan < 8; ++scan) {
    // Comparing with the newest version and adding a new one must be a single step. If two scans
    // could both compare before either had saved, the same text would get two versions.
    scans.emplace_back([&] { (void)f.history.snapshot({f.file}, {}, {}, ConfigHistory::readText); });
  }
  for (auto& scan : scans) scan.join();
  EXPECT_EQ(f.history.versions().size(), 1u);
}

TEST(ConfigHistoryTests, AScanCopiesNoLargeProjectFile) {
  HistoryFixture f;
  // The snapshots below name no project folder, so where a file lies decides whether the project's
  // limit applies to it.
  std::filesystem::create_directories(f.home / "code/app/.git");
  std::filesystem::create_directories(f.home / "code/app/.claude");
  std::filesystem::create_directories(f.home / ".claude");
  struct Case {
    const char* name;
    std::string path;
    std::size_t size;
    bool saved;
  };
  // The limit is inclusive: a project file of exactly this size is saved, one byte more is not.
  // The user's own file is saved at twice the size.
  const std::size_t limit = ConfigHistory::maximumProjectSnapshotSize;
  const Case cases[] = {
      {"a project's file of the limit", f.home / "code/app/CLAUDE.md", limit, true},
      {"a project's file over the limit", f.home / "code/app/.claude/settings.json", limit + 1, false},
      {"the user's own file over it", f.home / ".claude/settings.json", 2 * limit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(c.path, std::string(c.size, 'a'));
    EXPECT_EQ(f.history.snapshot({c.path}, {}, {}, ConfigHistory::readText).size(), c.saved ? 1u : 0u);
  }
  // A copy before a change the app makes is saved whatever its size.
  EXPECT_TRUE(f.history.save(f.home / "code/app/.claude/settings.json", "Before fixing: a rule", {}));
}

TEST(ConfigHistoryTests, TheHistoryKeepsItsSizeLimitDroppingOldProjectCopiesFirst) {
  HistoryFixture f;
  std::filesystem::create_directories(f.home / "code/app/.git");
  std::filesystem::create_directories(f.home / ".claude");
  const std::string project = f.home / "code/app/CLAUDE.md";
  const std::string own = f.home / ".claude/CLAUDE.md";
  // Each version gets its own letter, so no two share a stored file and each adds a full 3000
  // bytes.
  auto text = [](char letter) {
    return std::string(3000, letter);
  };
  auto scan = [&](const std::string& path, char letter) {
    writeText(path, text(letter));
    EXPECT_EQ(f.history.snapshot({path}, {}, {}, ConfigHistory::readText).size(), 1u);
    // Leaves a gap between the versions, so that their dates can tell which one is older.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  scan(own, 'a');
  scan(project, 'b');
  scan(project, 'c');
  scan(own, 'd');
  scan(project, 'e');
  // The sixth version comes from save and not from a scan. That makes it a copy before a change,
  // which trimming must keep.
  writeText(project, text('f'));
  ASSERT_TRUE(f.history.save(project, "Before fixing: a rule", {}));
  auto reasonsAndTexts = [&] {
    std::vector<std::string> kept;
    for (const auto& version : f.history.versions())
      kept.push_back(f.history.savedText(version).value_or("?").substr(0, 1));
    return kept;
  };
  ASSERT_EQ(reasonsAndTexts(), (std::vector<std::string>{"f", "e", "d", "c", "b", "a"}));

  struct Case {
    const char* name;
    int64_t limit;
    std::vector<std::string> kept;  // newest first
  };
  // Six versions take 18,000 bytes. For 15,000 the project's oldest, b, goes. For 10,000, c goes
  // (12,000 left) and then e (9,000 left), while the older a stays because it is the user's. For
  // 0, a goes too, but d is the newest of its file and f a copy before a change, so 6000 bytes
  // stay above the limit.
  const Case cases[] = {
      {"within the limit", 18'000, {"f", "e", "d", "c", "b", "a"}},
      {"the oldest project copy goes first", 15'000, {"f", "e", "d", "c", "a"}},
      {"then every older project copy, before the user's", 10'000, {"f", "d", "a"}},
      {"never a copy before a change, nor a file's newest", 0, {"f", "d"}},
  };
  // Each case trims what the one before left, so the limits have to go down. A snapshot of no
  // files still applies the limit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)f.history.snapshot({}, {}, {}, ConfigHistory::readText, c.limit);
    EXPECT_EQ(reasonsAndTexts(), c.kept);
    EXPECT_EQ(ConfigHistory(f.folder).versions(), f.history.versions());
  }
  // Dropping a version must delete its copy as well, or the folder would grow although the index
  // shrinks. Two versions are left, so two .txt files.
  std::size_t copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(f.folder)) copies += entry.path().extension() == ".txt";
  EXPECT_EQ(copies, 2u);
}

TEST(ConfigHistoryTests, AProjectsCopiesStayWithinTheCapAndNeverSpendTheUsersOwn) {
  constexpr std::size_t fileSize = 100;
  constexpr int projectFiles = 10;
  struct Case {
    const char* name;
    int64_t cap;
    HistoryProjectLimits project;
    std::size_t projectKept;
  };
  // The user's three versions take 300 bytes. A cap of 800 leaves 500, so 5 of the project's 10
  // files fit. The next two cases set the project's own bounds: 400 bytes allow 4 files, and 3
  // copies allow 3. A cap of 300 is already full, so none is kept.
  const Case cases[] = {
      {"the cap alone: the project fills what the user's three versions leave", 800, {}, 5},
      {"the project's own bound in bytes", 100'000, {400, 100}, 4},
      {"the project's own bound in copies", 100'000, {100'000, 3}, 3},
      {"a cap the user's own fill", 300, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryFixture f;
    std::filesystem::create_directories(f.home / "code/app/.git");
    std::filesystem::create_directories(f.home / "code/app/docs");
    std::filesystem::create_directories(f.home / ".claude");
    const std::string own = f.home / ".claude/settings.json";
    // Three different texts in turn, so the user's file gets a version from each scan.
    for (char letter : {'a', 'b', 'c'}) {
      writeText(own, std::string(fileSize, letter));
      ASSERT_EQ(f.history.snapshot({own}, {}, {}, ConfigHistory::readText, c.cap, c.project).size(), 1u);
    }
    std::vector<std::string> projectPaths;
    for (int file = 0; file < projectFiles; ++file) {
      projectPaths.push_back(f.home / ("code/app/docs/" + std::to_string(file) + ".md"));
      // The letters run from d to m and so differ from the user's a, b and c. No text is shared,
      // and each copy costs its full 100 bytes.
      writeText(projectPaths.back(), std::string(fileSize, static_cast<char>('d' + file)));
    }
    std::vector<HistoryFile> scanned(projectPaths.begin(), projectPaths.end());
    // This file still holds its last saved text, so the scan adds nothing for it; it is there to
    // show that the project's files don't push its versions out.
    scanned.push_back(own);
    (void)f.history.snapshot(scanned, {}, {}, ConfigHistory::readText, c.cap, c.project);

    EXPECT_EQ(f.history.versionsForPath(own).size(), 3u);
    EXPECT_EQ(f.history.versions().size() - 3, c.projectKept);
    EXPECT_LE(f.history.storedSize(), c.cap);
    // The next scan finds the same files and neither saves nor drops any.
    const std::vector<ConfigHistory::Version> before = f.history.versions();
    // Some project files have no version now because there was no room for them. Scanning them
    // again must not save them and drop others in turn, or each scan would rewrite the history
    // without any file having changed.
    EXPECT_TRUE(f.history.snapshot(scanned, {}, {}, ConfigHistory::readText, c.cap, c.project).empty());
    EXPECT_EQ(f.history.versions(), before);
  }
}

}  // namespace
}  // namespace lanternwick
