/*
 * Turns the transcripts agents leave behind into folders worth watching, and checks the whole path
 * as well as its steps. The newest files of each pack entry give working folders, each of these is
 * traced up to the nearest repository, and the parent of that repository is suggested with the
 * number of different repositories found under it. The fixture ties a small pack to a temporary
 * home, and the tests put real files and ".git" entries there before they ask for suggestions. The
 * sorting helper is tested by itself on plain records.
 */
#include "LanternwickKit/Config/FolderSuggestions.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// Sets the access time and the modification time alike. A failed assertion here returns from this
// helper only; the calling test goes on and is marked as failed.
void setModified(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The first group is the folder, ending at the next quote. Slashes written as "\/" are matched as
// they stand, so they have to be unescaped after the match.
constexpr std::string_view cwdPattern = R"re("cwd"\s*:\s*"([^"]+)")re";

// The pattern as a JSON string.
std::string jsonString(std::string_view text) {
  // Only quotes and backslashes are escaped, which is enough for a pattern without control
  // characters: "\s" becomes "\\s". The surrounding quotes are left to the caller.
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// alpha keeps transcripts one folder per project, beta in dated folders;
// entries without a pattern, or with one that doesn't compile, are passed over.
RulePack suggestionPack() {
  // Escaped once and used in two entries; the raw strings below supply the quotes on both sides of
  // it.
  const std::string pattern = jsonString(cwdPattern);
  return packWithTools(R"([
    {"id":"alpha","name":"Alpha","hookEvents":[],"configFiles":[],"leftovers":[
      {"id":"l1","path":"~/.alpha/projects/*","kind":"transcripts","scope":"global","sampleFiles":"*.jsonl",
       "cwdPattern":")" +
                       pattern + R"("},
      {"id":"l2","path":"~/.alpha/todos","kind":"logs","scope":"global","sampleFiles":"*.json"},
      {"id":"l3","path":"~/.alpha/broken","kind":"logs","scope":"global","sampleFiles":"*.json","cwdPattern":"(["}]},
    {"id":"beta","name":"Beta","hookEvents":[],"configFiles":[],"leftovers":[
      {"id":"l4","path":"~/.beta/sessions","kind":"transcripts","scope":"global","sampleFiles":"**/rollout-*.jsonl",
       "cwdPattern":")" +
                       pattern + R"("}]}])");
}

// The folder goes into the JSON unescaped, so a test can pass "\/" to imitate a writer that
// escapes slashes.
std::string transcript(const std::string& folder) { return "{\"type\":\"start\",\"cwd\":\"" + folder + "\"}\n"; }

// The order of the members matters: suggestions is built from the path of home. The slash added to
// that path checks that a trailing one doesn't show up in the results.
struct SuggestionFixture {
  TemporaryHome home;
  FolderSuggestions suggestions{suggestionPack(), home.path() + "/"};
  int count = 0;

  void repository(const std::string& relative) { fs::create_directories(home / relative + "/.git"); }
  // An alpha transcript naming `folder`.
  void ranIn(const std::string& folder) {
    // The running number gives each transcript a file of its own, and its remainder by 3 spreads
    // them over the folders p0, p1 and p2.
    writeTestFile(home / ".alpha/projects/p" + std::to_string(count % 3) + "/" + std::to_string(count) + ".jsonl",
                  transcript(folder));
    ++count;
  }
};

TEST(FolderSuggestionsTests, SuggestsTheFoldersHoldingTheRepositoriesAgentsWorkedIn) {
  SuggestionFixture f;
  const std::string& home = f.home.path();
  for (const char* repo : {"code/app", "code/client/web", "work/app", "solo", ".hidden/x/r", "Library/y/r",
                           "nested/outer", "nested/outer/inner", "Zeta/r", "alpha/r", "late/r"}) {
    f.repository(repo);
  }
  writeTestFile(home + "/code/lib/.git", "gitdir: /elsewhere\n");  // a worktree's ".git" is a file
  TemporaryFolder outside;
  fs::create_directories(outside / "repo/.git");

  for (int i = 0; i < 3; ++i) f.ranIn(home + "/code/app");  // counted once
  // A folder deep inside a repository leads to the same root, so "~/code" still counts code/app
  // once. With code/lib it reaches 2.
  f.ranIn(home + "/code/app/src/deep");
  f.ranIn("~\\/code\\/lib");  // not absolute: never looked up
  f.ranIn(home + "/code/lib/");
  f.ranIn(home + "/code/client/web");
  f.ranIn(home + "/work/app");
  // The parent of this repository is the home folder, which is never suggested.
  f.ranIn(home + "/solo");
  f.ranIn(home);
  f.ranIn(home + "/plain/folder");
  f.ranIn(home + "/.hidden/x/r");
  f.ranIn(home + "/Library/y/r");
  // The nearest repository wins: the root is nested/outer/inner, so its parent "~/nested/outer" is
  // suggested and not "~/nested".
  f.ranIn(home + "/nested/outer/inner/sub");
  f.ranIn(outside / "repo");
  // Only the first slash is escaped, and the folder must still come out as an ordinary absolute
  // path.
  writeTestFile(home + "/.beta/sessions/2026/12/rollout-1.jsonl",
                transcript(std::string(home + "/Zeta/r").replace(0, 1, "\\/")));
  writeTestFile(home + "/.beta/sessions/2026/12/rollout-2.jsonl", transcript(home + "/alpha/r"));
  // The spaces fill the first 64 KiB, so the folder lies past the part that is read and "~/late"
  // is missing from the result.
  writeTestFile(home + "/.beta/sessions/rollout-late.jsonl", std::string(65536, ' ') + transcript(home + "/late/r"));
  writeTestFile(home + "/.alpha/todos/t.json", transcript(home + "/code/todo"));
  // The name matches the entry's sample pattern, and opening a pipe without a writer for reading
  // would block. The folder p0 exists because the first transcript went there.
  ASSERT_EQ(::mkfifo((home + "/.alpha/projects/p0/pipe.jsonl").c_str(), 0600), 0);  // must not hang the reader

  // The highest count comes first, then names in byte order, which puts "~/Zeta" before "~/alpha".
  EXPECT_EQ(
      f.suggestions.suggest({}),
      (std::vector<FolderSuggestion>{
          {"~/code", 2}, {"~/Zeta", 1}, {"~/alpha", 1}, {"~/code/client", 1}, {"~/nested/outer", 1}, {"~/work", 1}}));
  // Inside a watched folder is dropped; a folder holding one stays.
  EXPECT_EQ(f.suggestions.suggest({"~/code", "~/work/app", home + "/alpha"}),
            (std::vector<FolderSuggestion>{{"~/Zeta", 1}, {"~/nested/outer", 1}, {"~/work", 1}}));
}

TEST(FolderSuggestionsTests, ReadsOnlyTheNewestFilesOfEachEntry) {
  SuggestionFixture f;
  const std::string& home = f.home.path();
  f.repository("fresh/a");
  f.repository("stale/b");
  // The oldest come first in the listing, so only sorting by date leaves them out.
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "rollout-%03d.jsonl", i);
    const std::string path = home + "/.beta/sessions/2026/" + name;
    // Files 0 to 99 name stale/b and the 400 newer ones name fresh/a, so reading the newest 400
    // finds a single folder.
    writeTestFile(path, transcript(home + (i < 100 ? "/stale/b" : "/fresh/a")));
    setModified(path, 1'700'000'000 + i);
  }
  EXPECT_EQ(f.suggestions.recentWorkingFolders(), (std::set<std::string>{home + "/fresh/a"}));
  // One more file reaches number 99, the newest that names stale/b.
  f.suggestions.maxFilesPerTool = 401;
  EXPECT_EQ(f.suggestions.recentWorkingFolders(), (std::set<std::string>{home + "/fresh/a", home + "/stale/b"}));
}

TEST(FolderSuggestionsTests, WorkingFolderOfOneFile) {
  SuggestionFixture f;
  const Regex pattern = *Regex::compile(cwdPattern);
  // When "start" matches, the group takes no part, which must give no folder instead of an empty
  // one.
  const Regex optionalGroup = *Regex::compile("cwd=(x)|start");
  struct Case {
    std::string name;
    std::string content;
    const Regex* pattern;
    std::optional<std::string> folder;
  };
  // In the last case 65530 spaces leave room for just six bytes of the transcript within 64 KiB,
  // so its "cwd" is never seen.
  const std::vector<Case> cases = {
      {"escaped slashes", transcript("\\/Users\\/me\\/app"), &pattern, "/Users/me/app"},
      {"bad bytes before the match", "\xff\xfe\n" + transcript("/a b/c"), &pattern, "/a b/c"},
      {"no match", "{}", &pattern, std::nullopt},
      {"group not taking part", "start", &optionalGroup, std::nullopt},
      {"match only past the first 64 KiB", std::string(65530, ' ') + transcript("/late"), &pattern, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeTestFile(f.home / "file", c.content);
    EXPECT_EQ(f.suggestions.workingFolder(f.home / "file", *c.pattern), c.folder);
  }
  // Neither a pipe without a writer nor an endless device may hold up the reader; both give no
  // folder, as a missing file does.
  ASSERT_EQ(::mkfifo((f.home / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(f.suggestions.workingFolder(f.home / "fifo", pattern), std::nullopt);
  EXPECT_EQ(f.suggestions.workingFolder(f.home / "missing", pattern), std::nullopt);
  EXPECT_EQ(f.suggestions.workingFolder("/dev/zero", pattern), std::nullopt);
}

TEST(FolderSuggestionsTests, RootsAndSuggestibleFolders) {
  SuggestionFixture f;
  const std::string& home = f.home.path();
  f.repository("src/app");
  fs::create_directories(home + "/Library2");
  fs::create_directories(home + "/a/.b/c");
  fs::create_directories(home + "/.git");  // the home folder itself is never a root
  // The folders x and y were never created: the search goes up the path and doesn't need its lower
  // levels to exist.
  EXPECT_EQ(f.suggestions.repositoryRoot(home + "/src/app/x/y"), home + "/src/app");
  EXPECT_EQ(f.suggestions.repositoryRoot(home + "/src"), std::nullopt);
  EXPECT_EQ(f.suggestions.repositoryRoot(home), std::nullopt);
  EXPECT_EQ(f.suggestions.repositoryRoot("/"), std::nullopt);

  // Names are compared whole: "Library2" is allowed, and a path that merely starts with the text
  // of the home path isn't inside it. A hidden folder anywhere below home rules out what it holds.
  const std::vector<std::pair<std::string, bool>> cases = {
      {home + "/src", true},      {home + "/Library2", true}, {home, false},   {home + "/missing", false},
      {home + "/Library", false}, {home + "/a/.b/c", false},  {"/tmp", false}, {home + "x", false},
  };
  for (const auto& [folder, suggestible] : cases) EXPECT_EQ(f.suggestions.isSuggestible(folder), suggestible) << folder;
}

TEST(FolderSuggestionsTests, SortByCountThenNameIsStable) {
  struct Record {
    std::string name;
    int64_t count;
    int tag;
  };
  // "z" leads with its count of 3. The others tie at 1 and go in byte order, "B", "a", "a", "b",
  // and the two "a" records keep their order, tag 1 before tag 4.
  std::vector<Record> records = {{"b", 1, 0}, {"a", 1, 1}, {"B", 1, 2}, {"z", 3, 3}, {"a", 1, 4}};
  sortByCountThenName(
      records, [](const Record& r) { return r.name; }, [](const Record& r) { return r.count; });
  std::vector<int> order;
  for (const Record& r : records) order.push_back(r.tag);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 4, 0}));
}

}  // namespace
}  // namespace lanternwick
