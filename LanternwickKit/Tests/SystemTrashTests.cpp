/*
 * Checks moving items to the desktop Trash and putting them back, using real files, real
 * environment variables and, where installed, real desktop tools. A typical test builds a
 * TrashFixture, which points the process at a temporary home. It then trashes a file, finds the
 * entry again by listing the trash folder or by its trashed path, and puts it back. The fixture's
 * variables and the time zone belong to the whole process, so each is set by a scoped object and
 * lasts only as long as that object. Tests on a second volume need a mount and skip without one,
 * and tests that need an outside tool skip or fail when it is missing.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "LanternwickKit/Tests/Support/OtherVolume.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace lanternwick {
namespace {

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// for the next call. The parent folder must exist: a failed open is silent and would only show in
// a later check.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Uses lstat, so a link counts as existing even when its target is gone. Every failure of the
// call, not just a missing file, reads as false.
bool exists(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A home folder whose data home is set explicitly, so the outside trash
// tools (which read XDG_DATA_HOME) and this code agree on the home trash.
// The outside tools never reach the user's own desktop session: no session
// bus is inherited, and the runtime folder is the test's.
struct TrashFixture {
  // Declared first because the members below build their values from it. Members are destroyed in
  // reverse order, so the home outlives the variables that point into it.
  TemporaryHome home;
  ScopedVariable dataHome{"XDG_DATA_HOME", home / "data"};
  ScopedVariable runtime{"XDG_RUNTIME_DIR", home / "runtime"};
  ScopedVariable bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  // Only the path is set here. No folder is made, so the first successful trash has to create it.
  std::string trash = home / "data/Trash";
  std::string work = home / "work";
  TrashFixture() {
    // Nothing else makes the work folder, and writeText needs it. The runtime folder gets mode
    // 0700 because the XDG rules want it open to its user alone.
    std::filesystem::create_directories(work);
    ::mkdir((home / "runtime").c_str(), 0700);
  }

  // Runs an outside tool through sh, so input can be piped in; nothing when
  // the tool is missing.
  std::optional<ProcessRunner::Output> tool(const std::string& program, const std::string& script,
                                            const std::vector<std::string>& arguments = {}) const {
    // Only /usr/bin is checked, while the script itself finds the program through PATH. A tool
    // installed elsewhere therefore counts as missing.
    if (::access(("/usr/bin/" + program).c_str(), X_OK) != 0) return std::nullopt;
    // With sh -c, the word after the script becomes $0, so the first of the arguments is "$1" in
    // the script. Paths with spaces or percent signs pass through without any quoting here.
    std::vector<std::string> all = {"-c", script, "sh"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto output = ProcessRunner::run("/bin/sh", all, work, std::nullopt, 30);
    // A shell that couldn't be run gives the same empty result as a missing tool. A tool that ran
    // and failed still returns its output, so callers have to check the status or the effect.
    if (!output) return std::nullopt;
    return std::move(*output);
  }
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test body itself. Checks placed after it don't run when the tool is missing, so put those that
// need no tool before it.
#define SKIP_WITHOUT(program, output) \
  if (!(output)) GTEST_SKIP() << program << " is not installed (Debian package in scripts/install-deps test)"

TEST(SystemTrashTests, PercentEncodingIsByteWise) {
  struct Case {
    std::string path;
    std::string encoded;
  };
  // Slashes stay as separators and other special bytes become %XX in capitals. The two bytes of an
  // accented letter are encoded one by one, C3 A9 giving %C3%A9, and a lone FF, which is not valid
  // UTF-8, still makes the round trip.
  const std::vector<Case> cases = {
      {"/home/a/notes.txt", "/home/a/notes.txt"}, {"/a b/100%.md", "/a%20b/100%25.md"},
      {"/caf\xC3\xA9/x", "/caf%C3%A9/x"},         {"/bad\xFF.txt", "/bad%FF.txt"},
      {"/q?#&=+[]", "/q%3F%23%26%3D%2B%5B%5D"},   {"/line\nbreak", "/line%0Abreak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SystemTrash::percentEncoded(c.path), c.encoded);
    EXPECT_EQ(SystemTrash::percentDecoded(c.encoded), c.path);
  }
  // An escape cut short, one with digits that aren't hexadecimal, and an encoded zero byte, which
  // would end the path early in C calls.
  for (std::string bad : {"/a%2", "/a%zz", "/a%00b"}) EXPECT_FALSE(SystemTrash::percentDecoded(bad)) << bad;
}

TEST(SystemTrashTests, TrashesFilesAndFoldersWithOddNamesIntoTheHomeTrash) {
  TrashFixture f;
  // The hyphen after \xE9 matters: a hexadecimal escape takes every hex digit that follows, so a
  // "b" directly after it would become part of the number.
  const std::vector<std::string> names = {"plain.txt", "with space.json", "100% sure.md", "latin\xE9-byte.toml",
                                          "folder"};
  for (const auto& name : names) {
    // The folder has something nested in it, so the check after the loop can show that the whole
    // tree moved.
    if (name == "folder") {
      std::filesystem::create_directories(f.work + "/folder/inner");
      writeText(f.work + "/folder/inner/file", "deep");
    } else {
      writeText(f.work + "/" + name, name);
    }
  }
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // There are two layers here: the outer result holds an error or a success, and the success
    // holds an optional path. The value_or below opens the inner one, so a success without a path
    // fails the comparison and is not dereferenced.
    auto trashed = SystemTrash{}.trash(f.work + "/" + name);
    ASSERT_TRUE(trashed) << trashed.error().message;
    EXPECT_EQ(trashed->value_or(""), f.trash + "/files/" + name);
    EXPECT_FALSE(exists(f.work + "/" + name));
    auto info = readFile(f.trash + "/info/" + name + ".trashinfo").value_or("");
    // The match covers the text from the header to the newline after the date. In the path a raw
    // space fails, and so does a percent sign without two capital hex digits: "with space.json"
    // has to appear as with%20space.json.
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
    // Nothing collided, so each item kept its name in the trash and the expected path can be built
    // from the entry itself. That way the order of the list doesn't matter.
    EXPECT_EQ(entry.originalPath, f.work + "/" + entry.name);
    EXPECT_EQ(SystemTrash::entryForTrashedPath(entry.trashedPath()), entry);
  }

  // trash-cli reads every entry back with its original path.
  auto listed = f.tool("trash-list", "trash-list");
  SKIP_WITHOUT("trash-cli", listed);
  for (const auto& name : names) {
    if (name.find('\xE9') != std::string::npos) continue;  // shown in the tool's own form of a bad byte
    // The space before and the newline after pin down the whole path, so a longer path that merely
    // contains this one doesn't count.
    EXPECT_NE(listed->standardOutput.find(" " + f.work + "/" + name + "\n"), std::string::npos)
        << listed->standardOutput;
  }
}

// The zone in force for one scope: the C library reads TZ again only when
// asked, on the way in and on the way out.
class ScopedTimeZone {
 public:
  // The members are set before this body runs, so tzset already sees the new TZ.
  explicit ScopedTimeZone(const std::string& zone) : zone_("TZ", zone) { ::tzset(); }

 private:
  struct ReadAgain {
    ~ReadAgain() { ::tzset(); }
  } readAgain_;  // destroyed last, once TZ is back
  // Must stay below readAgain_. Destruction runs in reverse, so TZ is restored first and tzset
  // then reads the restored value. The other way round, the C library would keep this zone for the
  // tests that follow.
  ScopedVariable zone_;
};

// "DeletionDate" is local time without a zone, as every Trash reader takes
// it; the tests run in UTC, where a date written in UTC would pass unseen.
TEST(SystemTrashTests, TheDeletionDateIsLocalTime) {
  TrashFixture f;
  // POSIX zone strings count hours west of UTC as positive, so -5:30 means five and a half hours
  // ahead.
  ScopedTimeZone kolkata("IST-5:30");  // Asia/Kolkata's rule, without needing the zone files
  constexpr std::time_t offset = 5 * 3600 + 30 * 60;
  writeText(f.work + "/dated.txt", "x");
  // The clock is read on both sides of the call, because the second may change while the item is
  // being moved.
  const std::time_t before = ::time(nullptr);
  ASSERT_TRUE(SystemTrash{}.trash(f.work + "/dated.txt"));
  const std::time_t after = ::time(nullptr);
  auto entries = SystemTrash::entries(f.trash);
  ASSERT_EQ(entries.size(), 1u);
  std::vector<std::string> expected;
  // One accepted text for each second from before to after, usually just one.
  for (std::time_t second = before; second <= after; ++second) {
    // Shifting the time and formatting it as UTC gives the local time without the C library's zone
    // conversion, so the expected value is worked out independently. For example, 20:00:00 UTC
    // plus 19800 seconds reads 01:30:00 on the next day.
    const std::time_t shifted = second + offset;
    struct tm wall = {};
    ASSERT_TRUE(::gmtime_r(&shifted, &wall));
    // The text takes 19 characters and a closing zero.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &wall);
    expected.push_back(text);
  }
  EXPECT_NE(std::find(expected.begin(), expected.end(), entries[0].deletionDate), expected.end())
      << entries[0].deletionDate << " is not " << expected.front() << " (UTC+05:30)";
}

TEST(SystemTrashTests, ACollisionGetsANumberedNameAndBothComeBack) {
  TrashFixture f;
  // One name with an extension, one whose only dot comes first, and one without a dot. The last
  // two have no extension to keep at the end.
  const std::vector<std::string> names = {"settings.json", ".gitignore", "Makefile"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    std::vector<std::string> trashedPaths;
    for (int round = 0; round < 3; ++round) {
      // The text records the round, so that a restored file shows which of the three it is.
      writeText(f.work + "/" + name, "round " + std::to_string(round));
      auto trashed = SystemTrash{}.trash(f.work + "/" + name);
      ASSERT_TRUE(trashed) << trashed.error().message;
      trashedPaths.push_back(trashed->value_or(""));
    }
    // The number goes before an extension, otherwise at the end. settings.json gives
    // settings.2.json, while .gitignore, with its last dot at position 0, gives .gitignore.2, and
    // Makefile gives Makefile.2. The first item keeps its plain name, so numbering starts at 2.
    const std::string dotted = name.rfind('.') == 0 || name.find('.') == std::string::npos ? "" : ".json";
    const std::string stem = dotted.empty() ? name : "settings";
    EXPECT_EQ(trashedPaths,
              (std::vector<std::string>{f.trash + "/files/" + name, f.trash + "/files/" + stem + ".2" + dotted,
                                        f.trash + "/files/" + stem + ".3" + dotted}));
    // Put back refuses to replace what is there now, then succeeds once it's gone.
    auto second = SystemTrash::entryForTrashedPath(trashedPaths[1]);
    ASSERT_TRUE(second);
    writeText(f.work + "/" + name, "new");
    auto refused = SystemTrash::putBack(*second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Couldn't put " + f.work + "/" + name +
                                           " back: something else is there now, so it was left in the Trash.");
    EXPECT_EQ(readFile(f.work + "/" + name).value_or(""), "new");
    ::unlink((f.work + "/" + name).c_str());
    // The same entry is used again, which works only if the refusal left both the item and its
    // info file in place.
    ASSERT_EQ(SystemTrash::putBack(*second).value_or(""), f.work + "/" + name);
    // Round 1 is the second file trashed, so this is the ".2" item and not the oldest or the
    // newest.
    EXPECT_EQ(readFile(f.work + "/" + name).value_or(""), "round 1");
    EXPECT_FALSE(exists(second->infoPath()));
    ::unlink((f.work + "/" + name).c_str());
  }
}

TEST(SystemTrashTests, ANameTooLongForItsInfoFileIsShortenedInTheTrash) {
  struct Case {
    std::string name;  // 255 bytes, the most a name may have
    std::string first;
    std::string second;
  };
  const std::string early = "a." + std::string(253, 'b');  // its last dot comes early
  // ".trashinfo" takes 10 of the 255 bytes, which leaves 245 for the name. The first case keeps
  // its extension: 240 + 5, then 238 + 2 + 5 with the number. In the second, the part after the
  // dot is itself too long to keep, so the name is cut at the end: 245, then 243 + 2.
  const std::vector<Case> cases = {
      {std::string(250, 'n') + ".json", std::string(240, 'n') + ".json", std::string(238, 'n') + ".2.json"},
      {early, early.substr(0, 245), early.substr(0, 243) + ".2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12));
    TrashFixture f;
    for (int round = 0; round < 2; ++round) {
      writeText(f.work + "/" + c.name, std::to_string(round));
      auto trashed = SystemTrash{}.trash(f.work + "/" + c.name);
      ASSERT_TRUE(trashed) << trashed.error().message;
      EXPECT_EQ(trashed->value_or(""), f.trash + "/files/" + (round == 0 ? c.first : c.second));
    }
    auto entries = SystemTrash::entries(f.trash);
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
      // The full name survives in the info file, so shortening the name in the trash loses nothing
      // when the item is put back.
      EXPECT_EQ(entry.originalPath, f.work + "/" + c.name);
      EXPECT_LE(entry.name.size() + std::string(".trashinfo").size(), 255u);
    }
    EXPECT_EQ(SystemTrash::putBack(entries[1]).value_or(""), f.work + "/" + c.name);
    // The list may come in either order, so the expected text is picked by the entry's name: the
    // unnumbered one holds round 0.
    EXPECT_EQ(readFile(f.work + "/" + c.name).value_or(""), entries[1].name == c.first ? "0" : "1");
  }
}

TEST(SystemTrashTests, PutBackNeverFollowsALinkAboveTheOldPlace) {
  TrashFixture f;
  std::filesystem::create_directories(f.work + "/project");
  std::filesystem::create_directories(f.work + "/elsewhere");
  writeText(f.work + "/project/notes.txt", "notes");
  auto trashed = SystemTrash{}.trash(f.work + "/project/notes.txt");
  // Both layers must hold a value, since the path is read below with a double dereference.
  ASSERT_TRUE(trashed && *trashed);
  // The project folder becomes a link to another folder meanwhile.
  std::filesystem::remove(f.work + "/project");
  // A relative link target is resolved from the folder holding the link, so this leads to
  // work/elsewhere. Following it would put the file there, which is checked below.
  ASSERT_EQ(::symlink("elsewhere", (f.work + "/project").c_str()), 0);
  auto entry = SystemTrash::entryForTrashedPath(**trashed);
  ASSERT_TRUE(entry);
  auto refused = SystemTrash::putBack(*entry);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Couldn't put " + f.work +
                                         "/project/notes.txt back: a folder above its old place is a link now, so it "
                                         "was left in the Trash.");
  EXPECT_FALSE(exists(f.work + "/elsewhere/notes.txt"));
  EXPECT_EQ(readFile(**trashed).value_or(""), "notes");
  EXPECT_TRUE(exists(entry->infoPath()));

  // Links at or above the home folder are the system's own: a home reached
  // through one still gets its items back, and missing folders are made.
  std::filesystem::remove(f.work + "/project");
  // The link sits beside the temporary home, not inside it, so it is removed by hand afterwards.
  const std::string linkedHome = f.home.path() + "-link";
  ASSERT_EQ(::symlink(f.home.path().c_str(), linkedHome.c_str()), 0);
  {
    ScopedVariable home("HOME", linkedHome);
    SystemTrash::Entry throughLink = *entry;
    // The same place as before, spelled through the link. The project folder was just removed, so
    // putting the item back must also create it.
    throughLink.originalPath = linkedHome + "/work/project/notes.txt";
    EXPECT_EQ(SystemTrash::putBack(throughLink).value_or(""), throughLink.originalPath);
  }
  ::unlink(linkedHome.c_str());
  // Read through the real path, to show that the file arrived in the actual home folder.
  EXPECT_EQ(readFile(f.work + "/project/notes.txt").value_or(""), "notes");
  EXPECT_FALSE(exists(entry->infoPath()));
}
TEST(SystemTrashTests, RefusalsMoveNothing) {
  TrashFixture f;
  auto trashed = SystemTrash{}.trash(f.work + "/missing.json");
  ASSERT_FALSE(trashed);
  EXPECT_EQ(trashed.error().message,
            "Couldn't move " + f.work + "/missing.json to the Trash: No such file or directory.");
  // A refused move must not leave an info file behind, which would list an item that doesn't
  // exist.
  EXPECT_TRUE(SystemTrash::entries(f.trash).empty());
  EXPECT_FALSE(SystemTrash{}.trash("relative/path"));

  // The trash, and any folder holding it, stay where they are.
  std::filesystem::create_directories(f.trash);
  // The trash itself, a folder above it, and the trash spelled with a trailing slash, which a
  // plain comparison of path texts would miss. A folder can't be moved into itself, hence "Invalid
  // argument".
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
  // rmdir works only on an empty folder, so this confirms the file has left. It also means the
  // tool has to make the folder again.
  ASSERT_EQ(::rmdir((f.work + "/project").c_str()), 0);
  // trash-restore lists the items from the given folder and asks for a number. There is just one,
  // so 0 picks it.
  auto restored = f.tool("trash-restore", "echo 0 | trash-restore \"$1\"", {f.work + "/project"});
  SKIP_WITHOUT("trash-cli", restored);
  EXPECT_EQ(readFile(f.work + "/project/odd 100%.txt").value_or(""), "ours")
      << restored->standardOutput << restored->standardError;
  EXPECT_TRUE(SystemTrash::entries(f.trash).empty());
}

TEST(SystemTrashTests, ItemsTrashedByOtherToolsArePutBackByUs) {
  TrashFixture f;
  // The script receives the file's path as "$1". In gio's script, GIO_USE_VFS=local keeps it on
  // plain file access, so no desktop service is needed.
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
    // A missing tool is a failure here, not a skip, because a skip would leave the test before the
    // other tool had its turn.
    if (!moved) {
      ADD_FAILURE() << t.program << " is not installed (Debian package in scripts/install-deps test)";
      continue;
    }
    ASSERT_EQ(moved->status, 0) << moved->standardError;
    auto entries = SystemTrash::entries(f.trash);
    // The count holds for the second tool only because the first one's item was put back, which
    // the last check of the loop confirms.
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
  // Two shells are nested: the single quotes keep the outer one from expanding the inner "$1", and
  // the outer "$1" is handed on as an argument. The name is percent-encoded because it becomes
  // part of a trash: address, as restored%20100%25.txt. The && makes status 0 mean that both
  // commands worked.
  auto run = f.tool("gio",
                    "dbus-run-session -- sh -c 'gio trash --list && gio trash --restore \"trash:///$1\"' sh \"$1\" "
                    "2>/dev/null",
                    {SystemTrash::percentEncoded("restored 100%.txt")});
  SKIP_WITHOUT("gio", run);
  EXPECT_EQ(run->status, 0);
  // Both files are expected, because the listing is printed before the restore runs.
  EXPECT_NE(run->standardOutput.find("\t" + f.work + "/listed file.txt\n"), std::string::npos) << run->standardOutput;
  EXPECT_NE(run->standardOutput.find("\t" + f.work + "/restored 100%.txt\n"), std::string::npos) << run->standardOutput;
  EXPECT_EQ(readFile(f.work + "/restored 100%.txt").value_or(""), "restored");
  auto left = SystemTrash::entries(f.trash);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "listed file.txt");
}

TEST(SystemTrashTests, OtherVolumesUseTheirTopFolderTrashAndNeverCopy) {
  TrashFixture f;
  const std::string top = f.home / "volume";
  // Declared after the fixture and so destroyed before it, while the home folder holding the mount
  // point still exists.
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
  // The info file holds only project/a.json, so the volume's top folder must have been put in
  // front when the entry was read.
  EXPECT_EQ(entries[0].originalPath, top + "/project/a.json");
  // Puts the file back for the next step, which trashes it again.
  EXPECT_TRUE(SystemTrash::putBack(entries[0]));
  EXPECT_EQ(readFile(top + "/project/a.json").value_or(""), "a");

  // A sticky shared ".Trash" gets a folder per user.
  ASSERT_EQ(::mkdir((top + "/.Trash").c_str(), 01777), 0);
  // mkdir's mode is cut down by the umask, so chmod sets the exact bits, including write for
  // everyone.
  ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 01777), 0);
  auto second = SystemTrash{}.trash(top + "/project/a.json");
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->value_or(""), top + "/.Trash/" + uid + "/files/a.json");

  // A shared ".Trash" that isn't sticky is passed over, and when the user's
  // own trash can't be made either, nothing moves: no copy to the home trash.
  ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 0777), 0);
  std::filesystem::remove_all(top + "/.Trash-" + uid);
  // A plain file in the folder's place blocks its creation even for root, whom permission bits
  // wouldn't stop.
  writeText(top + "/.Trash-" + uid, "in the way");
  writeText(top + "/project/b.json", "b");
  auto refused = SystemTrash{}.trash(top + "/project/b.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Lanternwick couldn't find a Trash it can use on the volume of " + top +
                                         "/project/b.json, so it was left where it is.");
  EXPECT_EQ(readFile(top + "/project/b.json").value_or(""), "b");
  EXPECT_FALSE(exists(f.trash + "/files/b.json"));
}

// Counts the direct children only. A folder that is missing or can't be opened counts as 0, so a
// zero alone doesn't prove that the folder exists.
std::size_t entryCount(const std::string& folder) {
  std::error_code error;
  auto it = std::filesystem::directory_iterator(folder, error);
  return error ? 0 : static_cast<std::size_t>(std::distance(it, std::filesystem::directory_iterator{}));
}

TEST(SystemTrashTests, ASharedTrashFolderThatIsNotTheUsersOwnIsPassedOver) {
  struct Case {
    std::string name;
    // Runs once the shared trash and the trap folder are set up, and spoils one thing. A failed
    // ASSERT inside it leaves only the lambda; the test itself goes on.
    std::function<void(const std::string& shared, const std::string& trap)> prepare;
    bool fallbackUsable = true;  // else nothing moves
  };
  const std::string uid = std::to_string(::geteuid());
  // The first five cases keep a sticky shared trash and spoil the user's folder in it, so the item
  // should land in .Trash-<uid> instead. The last two remove the shared trash and spoil
  // .Trash-<uid>, which leaves nowhere to go.
  const std::vector<Case> cases = {
      {"a link to another user's folder",
       [&](const std::string& shared, const std::string& trap) {
         ASSERT_EQ(::symlink(trap.c_str(), (shared + "/" + uid).c_str()), 0);
       }},
      {"another user's folder",
       [&](const std::string& shared, const std::string&) {
         makeOthersFolder(shared + "/" + uid, 0777);
       }},
      {"the user's folder, writable by everyone",
       [&](const std::string& shared, const std::string&) {
         ASSERT_EQ(::mkdir((shared + "/" + uid).c_str(), 0700), 0);
         // Set separately because the umask would take the write bits out of mkdir's mode. Without
         // them the folder would be a usable one and the case would test nothing.
         ASSERT_EQ(::chmod((shared + "/" + uid).c_str(), 0777), 0);
       }},
      {"the user's folder whose files folder is a link",
       [&](const std::string& shared, const std::string& trap) {
         // The user's folder itself is in order, so only a check of the files folder inside it can
         // notice the link.
         ASSERT_EQ(::mkdir((shared + "/" + uid).c_str(), 0700), 0);
         ASSERT_EQ(::symlink((trap + "/files").c_str(), (shared + "/" + uid + "/files").c_str()), 0);
       }},
      {"the user's folder whose info folder is writable by everyone",
       [&](const std::string& shared, const std::string&) {
         std::filesystem::create_directories(shared + "/" + uid + "/info");
         ASSERT_EQ(::chmod((shared + "/" + uid + "/info").c_str(), 0777), 0);
       }},
      {"no shared trash, and the user's own is a link",
       [&](const std::string& shared, const std::string& trap) {
         std::filesystem::remove_all(shared);
         ASSERT_EQ(::symlink(trap.c_str(), (parentFolder(shared) + "/.Trash-" + uid).c_str()), 0);
       },
       false},
      {"no shared trash, and the user's own is writable by everyone",
       [&](const std::string& shared, const std::string&) {
         std::filesystem::remove_all(shared);
         ASSERT_EQ(::mkdir((parentFolder(shared) + "/.Trash-" + uid).c_str(), 0777), 0);
         ASSERT_EQ(::chmod((parentFolder(shared) + "/.Trash-" + uid).c_str(), 0777), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrashFixture f;
    const std::string top = f.home / "volume";
    OtherVolume volume(top);
    if (!volume.mounted()) GTEST_SKIP() << "mounting a test volume and handing folders to another user need root";
    const std::string shared = top + "/.Trash";
    const std::string trap = top + "/theirs";
    // Sticky, as a shared trash has to be, so a refusal comes from what the case prepared and not
    // from this folder.
    makeOthersFolder(shared, 01777);
    makeOthersFolder(trap, 0777);
    makeOthersFolder(trap + "/files", 0777);
    makeOthersFolder(trap + "/info", 0777);
    c.prepare(shared, trap);
    std::filesystem::create_directories(top + "/project");
    writeText(top + "/project/a.json", "a");

    auto trashed = SystemTrash{}.trash(top + "/project/a.json");
    // Holds for every case, whether the item was moved or refused: nothing may land in the other
    // user's folders.
    EXPECT_EQ(entryCount(trap + "/files") + entryCount(trap + "/info"), 0u);
    if (c.fallbackUsable) {
      ASSERT_TRUE(trashed) << trashed.error().message;
      EXPECT_EQ(trashed->value_or(""), top + "/.Trash-" + uid + "/files/a.json");
    } else {
      ASSERT_FALSE(trashed);
      EXPECT_TRUE(trashed.error().noTrashOnVolume);
      EXPECT_EQ(readFile(top + "/project/a.json").value_or(""), "a");
    }
  }
}

// The folder ".Trash/<uid>" is swapped back and forth with a link into
// another user's folder while items are trashed (the owner of a sticky folder
// may rename what is in it): no item, and no info file, may land there.
TEST(SystemTrashTests, ALinkSwappedInForTheUsersSharedTrashCapturesNothing) {
  TrashFixture f;
  const std::string top = f.home / "volume";
  OtherVolume volume(top);
  if (!volume.mounted()) GTEST_SKIP() << "mounting a test volume and handing folders to another user need root";
  const std::string uid = std::to_string(::geteuid());
  const std::string shared = top + "/.Trash";
  const std::string trap = top + "/theirs";
  makeOthersFolder(shared, 01777);
  makeOthersFolder(trap, 0777);
  makeOthersFolder(trap + "/files", 0777);
  makeOthersFolder(trap + "/info", 0777);
  std::filesystem::create_directories(top + "/project");
  writeText(top + "/project/first", "first");
  // Trashing one item first creates .Trash/<uid>, because exchanging two names needs both to
  // exist. The first value_or opens the result, the second the optional path.
  ASSERT_EQ(SystemTrash{}.trash(top + "/project/first").value_or("").value_or(""), shared + "/" + uid + "/files/first");
  ASSERT_EQ(::symlink(trap.c_str(), (shared + "/swap").c_str()), 0);

  constexpr int count = 400;
  for (int index = 0; index < count; ++index) writeText(top + "/project/" + std::to_string(index), "x");
  std::atomic<bool> stop = false;
  std::atomic<int> swaps = 0;
  // The thread uses locals by reference and must be joined before they go. No ASSERT may stand
  // between here and the join: it would return early, and destroying a running thread object ends
  // the program.
  std::thread swapper([&] {
    while (!stop) {
      ::renameat2(AT_FDCWD, (shared + "/" + uid).c_str(), AT_FDCWD, (shared + "/swap").c_str(), RENAME_EXCHANGE);
      // Counts attempts, since the result of the exchange isn't looked at.
      ++swaps;
    }
  });
  // Results are dropped on purpose: depending on the moment, an item may be moved or refused, and
  // both are fine. What counts is where the items are afterwards.
  for (int index = 0; index < count; ++index) (void)SystemTrash{}.trash(top + "/project/" + std::to_string(index));
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  struct stat info = {};
  // The swapper may stop with the link in the user's place. One more exchange brings the real
  // folder back, otherwise the count below would look through the link into the other user's
  // folder.
  if (::lstat((shared + "/" + uid).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    ASSERT_EQ(
        ::renameat2(AT_FDCWD, (shared + "/" + uid).c_str(), AT_FDCWD, (shared + "/swap").c_str(), RENAME_EXCHANGE), 0);
  }

  EXPECT_EQ(entryCount(trap + "/files"), 0u);
  EXPECT_EQ(entryCount(trap + "/info"), 0u);
  // Every item is where it was or in one of the user's own trashes.
  const std::size_t kept = entryCount(top + "/project") + entryCount(shared + "/" + uid + "/files") +
                           entryCount(top + "/.Trash-" + uid + "/files");
  // The 400 numbered files plus "first", which stayed in the shared trash from the start. A lower
  // sum means an item was lost or went elsewhere.
  EXPECT_EQ(kept, static_cast<std::size_t>(count) + 1);
}

}  // namespace
}  // namespace lanternwick
