#include "LanternwickKit/System/SystemTrash.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace lanternwick {
namespace {

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool exists(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A home folder whose data home is set explicitly, so the outside trash
// tools (which read XDG_DATA_HOME) and this code agree on the home trash.
// The outside tools never reach the user's own desktop session: no session
// bus is inherited, and the runtime folder is the test's.
struct TrashFixture {
  TemporaryHome home;
  ScopedVariable dataHome{"XDG_DATA_HOME", home / "data"};
  ScopedVariable runtime{"XDG_RUNTIME_DIR", home / "runtime"};
  ScopedVariable bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  std::string trash = home / "data/Trash";
  std::string work = home / "work";
  TrashFixture() {
    std::filesystem::create_directories(work);
    ::mkdir((home / "runtime").c_str(), 0700);
  }

  // Runs an outside tool through sh, so input can be piped in; nothing when
  // the tool is missing.
  std::optional<ProcessRunner::Output> tool(const std::string& program, const std::string& script,
                                            const std::vector<std::string>& arguments = {}) const {
    if (::access(("/usr/bin/" + program).c_str(), X_OK) != 0) return std::nullopt;
    std::vector<std::string> all = {"-c", script, "sh"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto output = ProcessRunner::run("/bin/sh", all, work, std::nullopt, 30);
    if (!output) return std::nullopt;
    return std::move(*output);
  }
};

#define SKIP_WITHOUT(program, output)                                                                    \
  if (!(output)) GTEST_SKIP() << program << " is not installed (Debian package in scripts/install-deps test)"

TEST(SystemTrashTests, PercentEncodingIsByteWise) {
  struct Case {
    std::string path;
    std::string encoded;
  };
  const std::vector<Case> cases = {
      {"/home/a/notes.txt", "/home/a/notes.txt"},
      {"/a b/100%.md", "/a%20b/100%25.md"},
      {"/caf\xC3\xA9/x", "/caf%C3%A9/x"},
      {"/bad\xFF.txt", "/bad%FF.txt"},
      {"/q?#&=+[]", "/q%3F%23%26%3D%2B%5B%5D"},
      {"/line\nbreak", "/line%0Abreak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SystemTrash::percentEncoded(c.path), c.encoded);
    EXPECT_EQ(SystemTrash::percentDecoded(c.encoded), c.path);
  }
  for (std::string bad : {"/a%2", "/a%zz", "/a%00b"}) EXPECT_FALSE(SystemTrash::percentDecoded(bad)) << bad;
}

TEST(SystemTrashTests, TrashesFilesAndFoldersWithOddNamesIntoTheHomeTrash) {
  TrashFixture f;
  const std::vector<std::string> names = {"plain.txt", "with space.json", "100% sure.md", "latin\xE9-byte.toml",
                                          "folder"};
  for (const auto& name : names) {
    if (name == "folder") {
      std::filesystem::create_directories(f.work + "/folder/inner");
      writeText(f.work + "/folder/inner/file", "deep");
    } else {
      writeText(f.work + "/" + name, name);
    }
  }
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto trashed = SystemTrash{}.trash(f.work + "/" + name);
    ASSERT_TRUE(trashed) << trashed.error().message;
    EXPECT_EQ(trashed->value_or(""), f.trash + "/files/" + name);
    EXPECT_FALSE(exists(f.work + "/" + name));
    auto info = readFile(f.trash + "/info/" + name + ".trashinfo").value_or("");
    EXPECT_TRUE(std::regex_match(info, std::regex("\\[Trash Info\\]\nPath=/[^ %]*(%[0-9A-F]{2}[^ %]*)*\n"
                                                  "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;
  }
  EXPECT_EQ(readFile(f.trash + "/files/folder/inner/file").value_or(""), "deep");
  EXPECT_EQ(modeOf(f.trash), 0700u);
  EXPECT_EQ(modeOf(f.trash + "/files"), 0700u);

  auto entries = SystemTrash::entries(f.trash);
  ASSERT_EQ(entries.size(), names.size());
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.originalPath, f.work + "/" + entry.name);
    EXPECT_EQ(SystemTrash::entryForTrashedPath(entry.trashedPath()), entry);
  }

  // trash-cli reads every entry back with its original path.
  auto listed = f.tool("trash-list", "trash-list");
  SKIP_WITHOUT("trash-cli", listed);
  for (const auto& name : names) {
    if (name.find('\xE9') != std::string::npos) continue;  // shown in the tool's own form of a bad byte
    EXPECT_NE(listed->standardOutput.find(" " + f.work + "/" + name + "\n"), std::string::npos) << listed->standardOutput;
  }
}

TEST(SystemTrashTests, ACollisionGetsANumberedNameAndBothComeBack) {
  TrashFixture f;
  const std::vector<std::string> names = {"settings.json", ".gitignore", "Makefile"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    std::vector<std::string> trashedPaths;
    for (int round = 0; round < 3; ++round) {
      writeText(f.work + "/" + name, "round " + std::to_string(round));
      auto trashed = SystemTrash{}.trash(f.work + "/" + name);
      ASSERT_TRUE(trashed) << trashed.error().message;
      trashedPaths.push_back(trashed->value_or(""));
    }
    const std::string dotted = name.rfind('.') == 0 || name.find('.') == std::string::npos ? "" : ".json";
    const std::string stem = dotted.empty() ? name : "settings";
    EXPECT_EQ(trashedPaths, (std::vector<std::string>{f.trash + "/files/" + name,
                                                       f.trash + "/files/" + stem + ".2" + dotted,
                                                       f.trash + "/files/" + stem + ".3" + dotted}));
    // Put back refuses to replace what is there now, then succeeds once it's gone.
    auto second = SystemTrash::entryForTrashedPath(trashedPaths[1]);
    ASSERT_TRUE(second);
    writeText(f.work + "/" + name, "new");
    auto refused = SystemTrash::putBack(*second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Couldn't put " + f.work + "/" + name + " back: something else is there now, so it was left in the Trash.");
    EXPECT_EQ(readFile(f.work + "/" + name).value_or(""), "new");
    ::unlink((f.work + "/" + name).c_str());
    ASSERT_EQ(SystemTrash::putBack(*second).value_or(""), f.work + "/" + name);
    EXPECT_EQ(readFile(f.work + "/" + name).value_or(""), "round 1");
    EXPECT_FALSE(exists(second->infoPath()));
    ::unlink((f.work + "/" + name).c_str());
  }
}

TEST(SystemTrashTests, ANameTooLongForItsInfoFileIsShortenedInTheTrash) {
  TrashFixture f;
  const std::string name = std::string(250, 'n') + ".json";  // 255 bytes, the most a name may have
  for (int round = 0; round < 2; ++round) {
    writeText(f.work + "/" + name, std::to_string(round));
    auto trashed = SystemTrash{}.trash(f.work + "/" + name);
    ASSERT_TRUE(trashed) << trashed.error().message;
    EXPECT_TRUE(trashed->value_or("").ends_with(round == 0 ? "n.json" : "n.2.json"));
  }
  auto entries = SystemTrash::entries(f.trash);
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.originalPath, f.work + "/" + name);
    EXPECT_LE(entry.name.size() + std::string(".trashinfo").size(), 255u);
  }
  EXPECT_EQ(SystemTrash::putBack(entries[1]).value_or(""), f.work + "/" + name);
}

TEST(SystemTrashTests, RefusalsMoveNothing) {
  TrashFixture f;
  auto trashed = SystemTrash{}.trash(f.work + "/missing.json");
  ASSERT_FALSE(trashed);
  EXPECT_EQ(trashed.error().message,
            "Couldn't move " + f.work + "/missing.json to the Trash: No such file or directory.");
  EXPECT_TRUE(SystemTrash::entries(f.trash).empty());
  EXPECT_FALSE(SystemTrash{}.trash("relative/path"));

  // The trash, and any folder holding it, stay where they are.
  std::filesystem::create_directories(f.trash);
  for (const std::string& path : {f.trash, f.home / "data", f.trash + "/"}) {
    auto refused = SystemTrash{}.trash(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().message, "Couldn't move " + path + " to the Trash: Invalid argument.");
    EXPECT_TRUE(std::filesystem::is_directory(f.trash));
  }
}

TEST(SystemTrashTests, OurEntriesAreRestoredByTrashCli) {
  TrashFixture f;
  std::filesystem::create_directories(f.work + "/project");
  writeText(f.work + "/project/odd 100%.txt", "ours");
  ASSERT_TRUE(SystemTrash{}.trash(f.work + "/project/odd 100%.txt"));
  ASSERT_EQ(::rmdir((f.work + "/project").c_str()), 0);
  auto restored = f.tool("trash-restore", "echo 0 | trash-restore \"$1\"", {f.work + "/project"});
  SKIP_WITHOUT("trash-cli", restored);
  EXPECT_EQ(readFile(f.work + "/project/odd 100%.txt").value_or(""), "ours") << restored->standardOutput << restored->standardError;
  EXPECT_TRUE(SystemTrash::entries(f.trash).empty());
}

TEST(SystemTrashTests, ItemsTrashedByOtherToolsArePutBackByUs) {
  TrashFixture f;
  struct Tool {
    std::string program;
    std::string script;
    std::string name;
  };
  // trash-put cannot name a file whose name is not UTF-8 (it fails before
  // moving anything), so only gio gets the stray byte.
  const std::vector<Tool> tools = {{"gio", "GIO_USE_VFS=local gio trash \"$1\"", "by gio 50%\xE9.json"},
                                   {"trash-put", "trash-put \"$1\"", "by trash-put 50% caf\xC3\xA9.json"}};
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.program);
    const std::string path = f.work + "/" + t.name;
    writeText(path, t.program);
    auto moved = f.tool(t.program, t.script, {path});
    if (!moved) {
      ADD_FAILURE() << t.program << " is not installed (Debian package in scripts/install-deps test)";
      continue;
    }
    ASSERT_EQ(moved->status, 0) << moved->standardError;
    auto entries = SystemTrash::entries(f.trash);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].originalPath, path);
    ASSERT_EQ(SystemTrash::putBack(entries[0]).value_or(""), path);
    EXPECT_EQ(readFile(path).value_or(""), t.program);
    EXPECT_TRUE(SystemTrash::entries(f.trash).empty());
  }
}

TEST(SystemTrashTests, OurEntriesAreListedAndRestoredByGio) {
  TrashFixture f;
  // gio reads the trash through the desktop's virtual file system, which
  // runs on a session bus: the test starts a private one for the run.
  if (::access("/usr/bin/dbus-run-session", X_OK) != 0 || ::access("/usr/libexec/gvfsd", X_OK) != 0) {
    GTEST_SKIP() << "gio lists the trash only with gvfs and dbus-run-session (scripts/install-deps test)";
  }
  writeText(f.work + "/listed file.txt", "listed");
  writeText(f.work + "/restored 100%.txt", "restored");
  ASSERT_TRUE(SystemTrash{}.trash(f.work + "/listed file.txt"));
  ASSERT_TRUE(SystemTrash{}.trash(f.work + "/restored 100%.txt"));
  auto run = f.tool("gio",
                    "dbus-run-session -- sh -c 'gio trash --list && gio trash --restore \"trash:///$1\"' sh \"$1\" "
                    "2>/dev/null",
                    {SystemTrash::percentEncoded("restored 100%.txt")});
  SKIP_WITHOUT("gio", run);
  EXPECT_EQ(run->status, 0);
  EXPECT_NE(run->standardOutput.find("\t" + f.work + "/listed file.txt\n"), std::string::npos) << run->standardOutput;
  EXPECT_NE(run->standardOutput.find("\t" + f.work + "/restored 100%.txt\n"), std::string::npos) << run->standardOutput;
  EXPECT_EQ(readFile(f.work + "/restored 100%.txt").value_or(""), "restored");
  auto left = SystemTrash::entries(f.trash);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "listed file.txt");
}

// A small volume of its own, mounted inside a temporary folder, for the
// rules of trashes on other volumes. Needs the right to mount (root).
class OtherVolume {
 public:
  explicit OtherVolume(const std::string& path) : path_(path) {
    std::filesystem::create_directories(path_);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
  }
  ~OtherVolume() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(SystemTrashTests, OtherVolumesUseTheirTopFolderTrashAndNeverCopy) {
  TrashFixture f;
  const std::string top = f.home / "volume";
  OtherVolume volume(top);
  if (!volume.mounted()) GTEST_SKIP() << "mounting a test volume needs root";
  const std::string uid = std::to_string(::geteuid());
  std::filesystem::create_directories(top + "/project");

  // No shared ".Trash": the user's own ".Trash-<uid>", with a relative Path=.
  writeText(top + "/project/a.json", "a");
  auto first = SystemTrash{}.trash(top + "/project/a.json");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->value_or(""), top + "/.Trash-" + uid + "/files/a.json");
  EXPECT_NE(readFile(top + "/.Trash-" + uid + "/info/a.json.trashinfo").value_or("").find("\nPath=project/a.json\n"),
            std::string::npos);
  auto entries = SystemTrash::entries(top + "/.Trash-" + uid);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].originalPath, top + "/project/a.json");
  EXPECT_TRUE(SystemTrash::putBack(entries[0]));
  EXPECT_EQ(readFile(top + "/project/a.json").value_or(""), "a");

  // A sticky shared ".Trash" gets a folder per user.
  ASSERT_EQ(::mkdir((top + "/.Trash").c_str(), 01777), 0);
  ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 01777), 0);
  auto second = SystemTrash{}.trash(top + "/project/a.json");
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->value_or(""), top + "/.Trash/" + uid + "/files/a.json");

  // A shared ".Trash" that isn't sticky is passed over, and when the user's
  // own trash can't be made either, nothing moves: no copy to the home trash.
  ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 0777), 0);
  std::filesystem::remove_all(top + "/.Trash-" + uid);
  writeText(top + "/.Trash-" + uid, "in the way");
  writeText(top + "/project/b.json", "b");
  auto refused = SystemTrash{}.trash(top + "/project/b.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Lanternwick couldn't find a Trash it can use on the volume of " + top +
                                         "/project/b.json, so it was left where it is.");
  EXPECT_EQ(readFile(top + "/project/b.json").value_or(""), "b");
  EXPECT_FALSE(exists(f.trash + "/files/b.json"));
}

}  // namespace
}  // namespace lanternwick
