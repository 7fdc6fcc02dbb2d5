/*
 * Runs the file helpers against a real file system: atomic replacement, limited reads, path
 * resolution, private folders and writes that must stay inside a project. Most tests build a small
 * tree in a temporary folder or home, make one call, then check the result or exact error text
 * together with what is left on disk. The umask, the file-size limit and the signal handling
 * belong to the whole process, so tests that change them put them back right after the call,
 * before an assertion can return early. Tables of cases use SCOPED_TRACE to name the failing row.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace lanternwick {
namespace {

// The mode is set by chmod because the one given at creation depends on the umask. A failed ASSERT
// returns only from this helper, so the calling test records the failure and runs on.
void writePlain(const std::string& path, const std::string& contents, mode_t mode) {
  // The stream is a temporary, so the file is flushed and closed before the chmod.
  std::ofstream(path) << contents;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Directory iteration has no fixed order, hence the sort. It includes names that begin with a dot,
// so a hidden temporary file left behind shows up too.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FilesTests, AtomicWriteKeepsTheModeOfTheReplacedFile) {
  TemporaryFolder folder;
  // Each of these modes lets the owner write, so writePlain can open the file left by the round
  // before.
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
    SCOPED_TRACE(mode);
    std::string path = folder / "settings.json";
    writePlain(path, "{\"key\": \"old\"}", mode);
    ASSERT_TRUE(writeFileAtomically(path, "{\"key\": \"new\"}"));
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(readFile(path).value(), "{\"key\": \"new\"}");
  }
  // After three replacements only the target may remain, so no temporary file was left beside it.
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.json"});
}

TEST(FilesTests, AtomicWriteCreatesNewFilesPrivateWhateverTheUmask) {
  TemporaryFolder folder;
  // A umask of 0 takes no bits away, so the 0600 expected below has to come from the write itself.
  mode_t oldMask = ::umask(0);
  auto written = writeFileAtomically(folder / "state.json", "[]");
  ::umask(oldMask);
  ASSERT_TRUE(written);
  EXPECT_EQ(modeOf(folder / "state.json"), 0600);
}

TEST(FilesTests, FailedWriteLeavesTheOldContentAndNoTemporaryFile) {
  TemporaryFolder folder;
  std::string path = folder / "config.toml";
  writePlain(path, "model = \"old\"\n", 0600);

  // A file-size limit makes the write itself fail half-way, which works even
  // when the tests run as root (where permissions would not stop it).
  struct sigaction ignore = {}, old = {};
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with EFBIG, the "File too large" below.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit oldLimit = {};
  ::getrlimit(RLIMIT_FSIZE, &oldLimit);
  // Only the soft limit drops to 8 bytes. Keeping the hard limit lets the test raise the soft one
  // again without privileges. Until then the limit holds for each file the process writes.
  rlimit small = {8, oldLimit.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto written = writeFileAtomically(path, std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  ::sigaction(SIGXFSZ, &old, nullptr);

  ASSERT_FALSE(written);
  // The message names the path the caller gave, not a temporary file.
  EXPECT_EQ(written.error().message, "Could not write " + path + ": File too large.");
  EXPECT_EQ(readFile(path).value(), "model = \"old\"\n");
  EXPECT_EQ(modeOf(path), 0600);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"config.toml"});
}

TEST(FilesTests, WriteIntoAMissingFolderFailsWithItsReason) {
  TemporaryFolder folder;
  std::string path = folder / "missing/file.json";
  // The missing parent folder is not created on the way; the write fails instead.
  auto written = writeFileAtomically(path, "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "Could not write " + path + ": No such file or directory.");
}

TEST(FilesTests, AtomicWriteThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "dotfiles");
  writePlain(folder / "dotfiles/settings.json", "old", 0600);
  // A relative target is resolved from the folder that holds the link, not from the working
  // directory.
  std::filesystem::create_symlink("dotfiles/settings.json", folder / "settings.json");

  // Renaming a new file onto the link's own name would replace the link, so the write has to find
  // the linked file first and replace that.
  ASSERT_TRUE(writeFileAtomically(folder / "settings.json", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json"));
  EXPECT_EQ(readFile(folder / "dotfiles/settings.json").value(), "new");
  EXPECT_EQ(modeOf(folder / "dotfiles/settings.json"), 0600);
  // Looks in the linked file's folder, where a leftover temporary file would lie if it was made
  // next to the real target.
  EXPECT_EQ(namesIn(folder / "dotfiles"), std::vector<std::string>{"settings.json"});
}

TEST(FilesTests, StateAndCacheFoldersAreCreatedPrivate) {
  TemporaryHome home;
  auto history = makeStateFolder("ConfigHistory");
  ASSERT_TRUE(history);
  EXPECT_EQ(*history, home / ".local/share/Lanternwick/ConfigHistory");
  // Each missing level on the way must be private, not just the last one.
  for (const char* created :
       {".local", ".local/share", ".local/share/Lanternwick", ".local/share/Lanternwick/ConfigHistory"}) {
    SCOPED_TRACE(created);
    EXPECT_EQ(modeOf(home / created), 0700);
  }
  auto cache = makeCacheFolder();
  ASSERT_TRUE(cache);
  EXPECT_EQ(*cache, home / ".cache/Lanternwick");
  EXPECT_EQ(modeOf(*cache), 0700);

  ASSERT_TRUE(writeFileAtomically(*history + "/index.json", "{}"));
  EXPECT_EQ(modeOf(*history + "/index.json"), 0600);
}

TEST(FilesTests, CreatingAFolderWhereAFileIsFails) {
  TemporaryFolder folder;
  writePlain(folder / "file", "", 0600);
  auto made = createFolders(folder / "file/inner");
  ASSERT_FALSE(made);
  // The error names the whole folder asked for, though it is the file in the middle of the path
  // that stops it.
  EXPECT_EQ(made.error().message, "Could not create the folder " + (folder / "file/inner") + ": Not a directory.");
}

TEST(FilesTests, ReadFileReadsOnlyRegularFilesUpToItsLimit) {
  TemporaryFolder folder;
  writePlain(folder / "CLAUDE.md", "# notes\n", 0644);
  writePlain(folder / "big.json", std::string(100, 'x'), 0644);
  std::filesystem::create_symlink(folder / "CLAUDE.md", folder / "linked.md");
  std::filesystem::create_symlink("/dev/zero", folder / "zero.md");
  // The pipe doesn't exist yet; a symbolic link can be made before its target.
  std::filesystem::create_symlink(folder / "pipe", folder / "linked-pipe.md");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "skills");
  struct Case {
    std::string path;
    std::size_t limit;
    // A row with plain text expects success; one with std::unexpected expects that message.
    std::expected<std::string, std::string> expected;  // the content, or the message
  };
  // The limit is inclusive: the 100-byte big.json is read with a limit of 100 and refused with 99.
  // Links to regular files are followed, and for other kinds the error names the link, not its
  // target.
  const Case cases[] = {
      {folder / "CLAUDE.md", defaultReadLimit, "# notes\n"},
      {folder / "linked.md", defaultReadLimit, "# notes\n"},
      {folder / "big.json", 100, std::string(100, 'x')},
      {folder / "big.json", 99,
       std::unexpected("Could not read " + (folder / "big.json") + ": The file is larger than 99 bytes.")},
      // An endless device behind a link: refused before a byte is read.
      {folder / "zero.md", defaultReadLimit,
       std::unexpected("Could not read " + (folder / "zero.md") + ": Not a regular file.")},
      // A FIFO without a writer would block an ordinary open forever.
      {folder / "pipe", defaultReadLimit,
       std::unexpected("Could not read " + (folder / "pipe") + ": Not a regular file.")},
      {folder / "linked-pipe.md", defaultReadLimit,
       std::unexpected("Could not read " + (folder / "linked-pipe.md") + ": Not a regular file.")},
      {folder / "skills", defaultReadLimit,
       std::unexpected("Could not read " + (folder / "skills") + ": Is a directory.")},
      // Files that measure 0 bytes and hold more, as one that grows after it
      // was measured: read whole within the limit, refused past it, never cut.
      {"/proc/sys/kernel/ostype", 100, "Linux\n"},
      {"/proc/self/maps", 100, std::unexpected("Could not read /proc/self/maps: The file is larger than 100 bytes.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with limit " + std::to_string(c.limit));
    auto contents = readFile(c.path, c.limit);
    if (c.expected) {
      // The argument of value_or is evaluated even on success, and error() may not be called then,
      // so the inner condition guards it.
      EXPECT_EQ(contents.value_or("(failed: " + (contents ? "" : contents.error().message) + ")"), *c.expected);
    } else {
      ASSERT_FALSE(contents);
      EXPECT_EQ(contents.error().message, c.expected.error());
    }
  }
}

TEST(FilesTests, AtomicWriteWorksForNamesAtTheFileSystemsLimit) {
  TemporaryFolder folder;
  std::string accented;
  while (accented.size() < 254) accented += "\xC3\xA9";  // é, two bytes each
  // Both names are 255 bytes: the second is 127 two-byte letters and an "a", so 128 characters. A
  // temporary name made by adding a suffix to either would be too long for the file system.
  const std::string names[] = {std::string(255, 'n'), accented + "a"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(name.size(), 255u);
    std::string path = folder / name;
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    // The first write creates the file and this one replaces it, so both ways are tried at the
    // limit.
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readFile(path).value(), "second");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{name});
    // The next round expects its own name to be the only one in the folder.
    std::filesystem::remove(path);
  }
}

TEST(FilesTests, RealPathResolvesLinksAndDotsAndRefusesANulByte) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "real/inner");
  writePlain(folder / "real/file", "x", 0600);
  std::filesystem::create_symlink(folder / "real", folder / "link");
  // The temporary folder may itself lie behind a link, so the expected paths are built on its
  // resolved form.
  const auto base = realPath(folder.path());
  ASSERT_TRUE(base) << base.error().message;
  struct Case {
    std::string path;
    std::string expected;  // empty: no such file
  };
  // In the first row ".." applies after the link is followed: link/inner is real/inner, its parent
  // is real, which gives real/file. The explicit length 11 (4 + 1 + 6) keeps the bytes after the
  // NUL in the string.
  const Case cases[] = {
      {folder / "link/inner/../file", *base + "/real/file"},
      {folder / "real/./inner/", *base + "/real/inner"},
      {folder / "missing", ""},
      // Cut short at the NUL, the text would name the existing folder.
      {folder / std::string("real\0/inner", 11), ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto real = realPath(c.path);
    if (c.expected.empty()) {
      ASSERT_FALSE(real);
      // A missing name, an embedded NUL and an empty path all give the same error number.
      EXPECT_EQ(real.error().errorNumber, ENOENT);
    } else {
      ASSERT_TRUE(real) << real.error().message;
      EXPECT_EQ(*real, c.expected);
    }
  }
}

TEST(FilesTests, ReadFileReportsAMissingFile) {
  TemporaryFolder folder;
  auto contents = readFile(folder / "none");
  ASSERT_FALSE(contents);
  EXPECT_EQ(contents.error().message, "Could not read " + (folder / "none") + ": No such file or directory.");
}

TEST(FilesTests, UserFileWritesNeverReplaceALinkOrAReadOnlyFile) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "dotfiles");
  struct Case {
    std::string name;
    std::string linkTarget;  // empty: a plain file
    // 0 means that the link's target is not created, so the link dangles.
    mode_t mode;
    bool written;
    std::string writtenTo;
  };
  // A rename needs write permission on the folder, not on the file, so it would replace a
  // read-only file without complaint. The refusal must therefore come from a look at the file's
  // mode. A dangling link is written through only if its target's folder exists.
  const std::vector<Case> cases = {
      {"plain file", "", 0644, true, "config"},
      {"read-only file", "", 0444, false, ""},
      {"link to a file", "dotfiles/present", 0600, true, "dotfiles/present"},
      {"link to a read-only file", "dotfiles/locked", 0400, false, ""},
      {"dangling link, folder there", "dotfiles/missing", 0, true, "dotfiles/missing"},
      {"dangling link, folder gone", "gone/missing", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "config";
    // Removes the link itself and not its target. Targets from earlier rows stay, but each row has
    // its own.
    std::filesystem::remove(path);
    if (c.linkTarget.empty()) {
      writePlain(path, "old", c.mode);
    } else {
      if (c.mode != 0) writePlain(folder / c.linkTarget, "old", c.mode);
      std::filesystem::create_symlink(c.linkTarget, path);
    }
    auto written = writeUserFileAtomically(path, "new");
    EXPECT_EQ(written.has_value(), c.written);
    if (c.written) {
      EXPECT_EQ(readFile(folder / c.writtenTo).value_or(""), "new");
    } else if (c.mode != 0 && (c.mode & S_IWUSR) == 0) {
      // The message names the path as given, even when it is the linked file that is read-only.
      EXPECT_EQ(written.error().message, path + " is read-only, so Lanternwick left it alone.");
      EXPECT_EQ(readFile(path).value_or(""), "old");
    }
    // Checked after success and failure alike: a link stays a link, and a plain file doesn't turn
    // into one.
    EXPECT_EQ(std::filesystem::is_symlink(path), !c.linkTarget.empty());
  }
}

TEST(FilesTests, ProjectWritesStayInsideTheResolvedProject) {
  TemporaryFolder folder;
  const std::string project = folder / "project";
  std::filesystem::create_directories(project + "/docs");
  std::filesystem::create_directories(folder / "outside");
  writePlain(project + "/docs/real.md", "old", 0644);
  writePlain(folder / "outside/victim", "old", 0644);
  std::filesystem::create_symlink("docs/real.md", project + "/inside.md");
  std::filesystem::create_symlink("../outside/victim", project + "/relative.md");
  std::filesystem::create_symlink(folder / "outside", project + "/linked");
  std::filesystem::create_symlink("docs", project + "/docs-link");
  // Two hops: chain.md leads to inside.md, which leads to docs/real.md.
  std::filesystem::create_symlink("inside.md", project + "/chain.md");
  std::filesystem::create_symlink(folder / "project", folder / "project-link");
  struct Case {
    std::string name;
    std::string path;         // below the folder
    std::string destination;  // below the folder; empty: refused
  };
  // The row that climbs out begins with the project's path, so comparing text alone would accept
  // it: missing/.. is the project, the next .. is the folder above, and from there it reaches
  // outside/victim.
  const std::vector<Case> cases = {
      {"plain new file", "project/new.md", "project/new.md"},
      {"link inside", "project/inside.md", "project/docs/real.md"},
      {"chain of links inside", "project/chain.md", "project/docs/real.md"},
      {"new file below a folder link inside", "project/docs-link/new.md", "project/docs/new.md"},
      {"new folders inside", "project/a/b/new.md", "project/a/b/new.md"},
      {"project given through a link", "project-link/inside.md", "project/docs/real.md"},
      {"relative link out", "project/relative.md", ""},
      {"new file below a folder link out", "project/linked/new.md", ""},
      {"missing names climbing out", "project/missing/../../outside/victim", ""},
      {"not in the project", "outside/victim", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The root is handed over as the link here, while the expected destination lies below the real
    // project, so the root has to be resolved as well as the path.
    const std::string root = c.path.starts_with("project-link") ? folder / "project-link" : project;
    auto destination = projectWriteDestination(folder / c.path, root);
    if (c.destination.empty()) {
      ASSERT_FALSE(destination);
      EXPECT_EQ(destination.error().errorNumber, leavesProjectErrorNumber);
      // Refused paths are also tried with a real write, which must fail with the very same error
      // as the question about the destination.
      auto written = writeProjectFileAtomically(folder / c.path, "new", root);
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error(), destination.error());
    } else {
      ASSERT_TRUE(destination) << destination.error().message;
      EXPECT_EQ(*destination, folder / c.destination);
    }
  }
  // Looks at the disk after all rows: neither the linked file nor the linked folder outside was
  // written to.
  EXPECT_EQ(readFile(folder / "outside/victim").value_or(""), "old");
  EXPECT_FALSE(std::filesystem::exists(folder / "outside/new.md"));
}

// A file written into a project is the project's: one there keeps its mode
// (a hook script stays executable), a new one gets what an editor would give
// it.
TEST(FilesTests, ProjectWritesKeepAFilesModeAndGiveANewOneTheUmasks) {
  struct Case {
    std::string name;
    std::optional<mode_t> existing;  // none: a new file
    mode_t umask;
    mode_t expected;
  };
  // An existing file keeps its mode whatever the umask: 0664 stays 0664 under 077. A new one gets
  // 0666 without the umask's bits: 022 gives 0644, 077 gives 0600 and 002 gives 0664.
  const std::vector<Case> cases = {
      {"executable hook script", 0755, 022, 0755},
      {"file shared with the group, private umask", 0664, 077, 0664},
      {"group-readable file", 0640, 022, 0640},
      {"private file, open umask", 0600, 002, 0600},
      {"new file, usual umask", std::nullopt, 022, 0644},
      {"new file, private umask", std::nullopt, 077, 0600},
      {"new file, group umask", std::nullopt, 002, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each row, so that the rows for a new file find none there.
    TemporaryFolder folder;
    const std::string project = folder / "project";
    const std::string path = project + "/.claude/hooks/check.sh";
    std::filesystem::create_directories(project + "/.claude/hooks");
    if (c.existing) writePlain(path, "old", *c.existing);
    // Set only after the tree is built, so it acts on nothing but the write under test.
    const mode_t oldMask = ::umask(c.umask);
    auto written = writeProjectFileAtomically(path, "new", project);
    ::umask(oldMask);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(modeOf(path), c.expected);
    EXPECT_EQ(readFile(path).value_or(""), "new");
  }
}

// The walk looks at each folder before it opens it: a folder swapped for a
// link at that very moment must be met as a link, every time.
TEST(FilesTests, AFolderSwappedForALinkBetweenTheLookAndTheOpenIsMetAsALink) {
  struct Case {
    std::string name;
    std::string swapped;     // below the home folder: the folder made a link
    std::string linkTarget;  // relative, or below the home folder when absolute is set
    bool absolute;
    bool fromHomeFolder;
    std::string message;
  };
  // The relative target starts from code/app, so ../../.claude is the home folder's .claude. In
  // the last row code becomes a link to own, which turns the path into
  // own/app/.claude/settings.json.
  const std::vector<Case> cases = {
      {"the agent folder, for a relative link to the user's", "code/app/.claude", "../../.claude", false, false,
       "~/code/app/.claude/settings.json leads through a link out of the project ~/code/app, so Lanternwick left it "
       "alone."},
      {"the agent folder, for an absolute link to the user's", "code/app/.claude", ".claude", true, false,
       "~/code/app/.claude/settings.json leads through a link out of the project ~/code/app, so Lanternwick left it "
       "alone."},
      {"a folder above the project, walked from the home folder", "code", "own", false, true,
       "~/code is a link now, so Lanternwick left ~/code/app/.claude/settings.json alone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryHome home;
    const std::string project = home / "code/app";
    const std::string path = project + "/.claude/settings.json";
    writeTestFile(path, "project's settings");
    writeTestFile(home / ".claude/settings.json", "user's settings");
    // The file has to exist below own too, so that following the swapped link would find a
    // complete path and the test would notice the write.
    writeTestFile(home / "own/app/.claude/settings.json", "user's settings");
    const std::string swapped = home / c.swapped;
    int swaps = 0;
    ProjectWalk walk;
    // Set for the row that swaps code, a folder above the project.
    walk.fromHomeFolder = c.fromHomeFolder;
    walk.betweenLookAndOpen = [&](const std::string& name) {
      // The counter rises only when the name matches, so the first match makes the swap, and a
      // second would only raise the count and fail the check for 1 below.
      if (name != lastPathComponent(swapped) || swaps++ > 0) return;
      // The real folder is moved aside and the link takes its name, both before the walk opens it.
      std::filesystem::rename(swapped, swapped + "-away");
      std::filesystem::create_symlink(c.absolute ? home / c.linkTarget : c.linkTarget, swapped);
    };
    auto written = writeProjectFileAtomically(path, "written", project, walk);
    // Without this, a hook that never ran would leave the test with no swap to judge.
    EXPECT_EQ(swaps, 1);
    ASSERT_FALSE(written) << "written through the link";
    EXPECT_EQ(written.error().message, c.message);
    EXPECT_EQ(written.error().errorNumber, leavesProjectErrorNumber);
    // Both files a link could lead to are read back, so an error returned after a write would
    // still be caught.
    EXPECT_EQ(readFile(home / ".claude/settings.json").value_or(""), "user's settings");
    EXPECT_EQ(readFile(home / "own/app/.claude/settings.json").value_or(""), "user's settings");
  }
}

TEST(FilesTests, ProjectHoldingAPathIsToldFromThePath) {
  TemporaryHome home;
  std::filesystem::create_directories(home / "code/app/.git");
  std::filesystem::create_directories(home / "code/app/src");
  struct Case {
    std::string path;  // below the home folder
    std::optional<std::string> project;
  };
  // Files directly in the home folder or in its dot folders belong to no project. Below code/app
  // the .git folder marks the project, even for a file in src. code/loose is never created and has
  // no .git, yet it is still the answer for a file directly in it.
  const std::vector<Case> cases = {
      {".claude/CLAUDE.md", std::nullopt},    {".claude.json", std::nullopt},
      {"settings.json", std::nullopt},        {".config/tool/settings.json", std::nullopt},
      {"code/app/CLAUDE.md", "code/app"},     {"code/app/src/CLAUDE.md", "code/app"},
      {"code/loose/CLAUDE.md", "code/loose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Stays empty for rows without a project, so one comparison covers both outcomes.
    std::optional<std::string> expected;
    if (c.project) expected = home / *c.project;
    EXPECT_EQ(projectFolderHolding(home / c.path), expected);
  }
}

}  // namespace
}  // namespace lanternwick
