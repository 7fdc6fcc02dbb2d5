/*
 * Checks the measured size of folder trees and the short signature that tells whether a folder
 * changed. Trees are built on disk in a temporary folder and the result is compared with du, or
 * with the blocks lstat reports where a single entry is measured. Hard links are the exception: du
 * counts a file in full, while the code under test counts the share of its links found in the
 * tree. Signature tests set modification times by hand, and the order of those calls matters,
 * because creating an entry changes the time of its parent folder.
 */
#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// What `du -s -B1` (with -x: on one file system) says the path takes.
int64_t duBytes(const std::string& path, bool oneFileSystem = false) {
  // The path stands between single quotes for the shell, so it may hold spaces and commas but no
  // single quote. The -- keeps a path that starts with a dash from being read as an option.
  std::string command = std::string("du -s -B1 ") + (oneFileSystem ? "-x " : "") + "-- '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  // Minus one stands for any failure here, a value that no real size can equal.
  if (!pipe) return -1;
  long long bytes = -1;
  if (::fscanf(pipe, "%lld", &bytes) != 1) bytes = -1;
  ::pclose(pipe);
  return bytes;
}

void writeBytes(const std::string& path, std::size_t count, char fill = 'x') {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before
  // anything measures it.
  std::ofstream(path, std::ios::binary) << std::string(count, fill);
}

int64_t allocatedBytes(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  // st_blocks counts units of 512 bytes on Linux, whatever the file system's own block size.
  return static_cast<int64_t>(info.st_blocks) * 512;
}

// A tree of the kinds of entry a project holds: nested folders, hidden and
// empty files, a sparse file, links to files and folders (one dangling), and a pipe.
void buildMixedTree(const std::string& root) {
  writeBytes(root + "/package.json", 300);
  writeBytes(root + "/.hidden/config", 5000);
  writeBytes(root + "/node_modules/a/index.js", 100'000);
  writeBytes(root + "/node_modules/a/lib/deep/deeper/file.js", 40'000);
  writeBytes(root + "/node_modules/b/empty", 0);
  fs::create_directories(root + "/node_modules/empty-folder");
  {
    // Seeking past the end leaves a hole: the length is 10,000,001 bytes, but on a file system
    // with sparse files little more than the last byte takes up space. A measure that added up
    // lengths would be far too large.
    std::ofstream sparse(root + "/sparse.bin", std::ios::binary);
    sparse.seekp(10'000'000);
    sparse << 'x';
  }
  fs::create_symlink("a/index.js", root + "/node_modules/link-to-file");
  // Following this link would count the folder a a second time.
  fs::create_directory_symlink(root + "/node_modules/a", root + "/node_modules/link-to-folder");
  fs::create_symlink("/nowhere/at/all", root + "/dangling");
  fs::create_symlink(std::string(300, 'p'), root + "/long-link");  // a link with a block of its own
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
}

TEST(DirectorySizeTests, MatchesDuOnTreesWithoutHardLinks) {
  TemporaryFolder folder;
  struct Case {
    std::string name;
    std::function<void(const std::string&)> build;
  };
  const Case cases[] = {
      {"empty folder",
       [](const std::string&) {
       }},
      {"mixed tree", buildMixedTree},
      {"wide folder",
       [](const std::string& root) {
         // Sizes run from 0 to 13,993 bytes, so the files end at many different points within a
         // block.
         for (int index = 0; index < 2000; ++index) writeBytes(root + "/f" + std::to_string(index), index * 7);
       }},
      {"many folders, walked by several threads",
       [](const std::string& root) {
         // Makes 30 × 12 = 360 modules, each with two files, a subfolder and a link. index.js runs
         // from 0 bytes to 100 × (29 + 11) = 4000.
         for (int a = 0; a < 30; ++a) {
           for (int b = 0; b < 12; ++b) {
             const std::string module = root + "/p" + std::to_string(a) + "/m" + std::to_string(b);
             writeBytes(module + "/index.js", 100 * (a + b));
             writeBytes(module + "/lib/x.js", 5000);
             fs::create_symlink("index.js", module + "/alias.js");
           }
         }
       }},
      {"deep chain",
       [](const std::string& root) {
         std::string path = root;
         for (int depth = 0; depth < 200; ++depth) path += "/d";
         writeBytes(path + "/leaf", 9000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is also the folder name, so names must differ and hold no slash or single
    // quote.
    std::string root = folder / c.name;
    fs::create_directories(root);
    c.build(root);
    EXPECT_EQ(DirectorySize::size(root), duBytes(root));
    // Even the empty folder must count for its own blocks. This also stops two failed measurements
    // of zero from passing as a match.
    EXPECT_GT(DirectorySize::size(root), 0);
    // A caller measuring several trees at once gives each fewer walkers.
    for (unsigned walkers : {0u, 1u, 3u}) {
      SCOPED_TRACE(walkers);
      EXPECT_EQ(DirectorySize::size(root, walkers), duBytes(root));
    }
  }
}

TEST(DirectorySizeTests, HardLinksCountByTheirShareOfTheLinks) {
  TemporaryFolder folder;
  // Three blocks of data, so a third of them is a whole number of bytes.
  const std::string store = folder / "store";
  writeBytes(store + "/blob", 3 * 4096);
  const int64_t blob = allocatedBytes(store + "/blob");
  // Divisible by 6 means both the third and the half used below are whole: 12,288 bytes give 4096
  // and 6144. A file system that allocates differently stops the test here.
  ASSERT_EQ(blob % 6, 0);

  // Three links inside one tree add up to the file once, as du counts it.
  const std::string inside = folder / "inside";
  fs::create_directories(inside + "/x");
  // Moving the file rather than linking it leaves no name in the store, so all three links lie
  // inside the tree.
  fs::rename(store + "/blob", inside + "/one");
  fs::create_hard_link(inside + "/one", inside + "/two");
  fs::create_hard_link(inside + "/one", inside + "/x/three");
  EXPECT_EQ(DirectorySize::size(inside), duBytes(inside));
  // Measured alone, one name of three gets a third, although the other two are not part of this
  // measurement.
  EXPECT_EQ(DirectorySize::size(inside + "/x/three"), blob / 3);

  // Two links, one of them outside the tree: the tree gets half.
  const std::string half = folder / "half";
  fs::create_directories(half);
  writeBytes(half + "/plain", 5000);
  // Taken before the link is added, as the baseline. The check below relies on the folder's own
  // blocks staying the same with one more entry.
  const int64_t withoutLink = DirectorySize::size(half);
  writeBytes(store + "/shared", 3 * 4096);
  fs::create_hard_link(store + "/shared", half + "/shared");
  // blob still fits here because the shared file has the same length as the first one. With 12,288
  // bytes and two links, 6144 are added, where du adds all 12,288.
  EXPECT_EQ(DirectorySize::size(half), withoutLink + blob / 2);
  EXPECT_EQ(DirectorySize::size(half), duBytes(half) - blob / 2);
}

TEST(DirectorySizeTests, ARootThatIsNoFolderMeasuresItself) {
  TemporaryFolder folder;
  buildMixedTree(folder / "big");
  fs::create_directory_symlink(folder / "big", folder / "link-to-big");
  // / binds tighter than +, so the target is a 200-character name inside big. Nothing exists
  // there; the length is what matters, as a long target may need a block outside the inode.
  fs::create_symlink(folder / "big" + "/" + std::string(200, 'n'), folder / "long-link-to-big");
  writeBytes(folder / "file", 70'000);

  struct Case {
    std::string name;
    std::string path;
    int64_t expected;
  };
  const Case cases[] = {
      {"symlinked root counts the link only", folder / "link-to-big", allocatedBytes(folder / "link-to-big")},
      {"a long link's own block", folder / "long-link-to-big", allocatedBytes(folder / "long-link-to-big")},
      {"a regular file", folder / "file", allocatedBytes(folder / "file")},
      {"a missing path", folder / "missing", 0},
      {"inside a missing folder", folder / "missing/deeper", 0},
      {"an empty path", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DirectorySize::size(c.path), c.expected);
    // du prints no size for a missing path, which duBytes turns into -1, so rows expecting zero
    // skip this comparison. A short link stored in its inode can also take zero blocks.
    if (c.expected > 0) {
      EXPECT_EQ(DirectorySize::size(c.path), duBytes(c.path));
    }
  }
  EXPECT_LT(DirectorySize::size(folder / "long-link-to-big"), DirectorySize::size(folder / "big"));
}

// The walk stays on the root's file system: a mount inside the tree adds only
// the folder it appears as. Needs the right to mount a tmpfs.
TEST(DirectorySizeTests, DoesNotEnterAnotherFileSystem) {
  TemporaryFolder folder;
  const std::string root = folder / "tree";
  writeBytes(root + "/own", 20'000);
  fs::create_directories(root + "/mnt");
  if (::mount("lanternwick-test", (root + "/mnt").c_str(), "tmpfs", 0, "size=8m") != 0) {
    GTEST_SKIP() << "Can't mount a tmpfs here (" << std::strerror(errno) << "), so a second file system is not tested.";
  }
  // Declared after the temporary folder and so destroyed before it, which takes the mount away
  // before the folder goes. It also runs when a failed assertion or a skip leaves the test early.
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{root + "/mnt"};
  struct stat rootInfo = {}, mountInfo = {};
  ASSERT_EQ(::stat(root.c_str(), &rootInfo), 0);
  ASSERT_EQ(::stat((root + "/mnt").c_str(), &mountInfo), 0);
  // The device number is how a walk can tell two file systems apart, so without a difference there
  // is nothing to test.
  if (rootInfo.st_dev == mountInfo.st_dev) GTEST_SKIP() << "The tmpfs has the same device number as its parent.";

  writeBytes(root + "/mnt/big", 2'000'000);
  const int64_t measured = DirectorySize::size(root);
  EXPECT_EQ(measured, duBytes(root, true));
  EXPECT_LT(measured, 2'000'000);
  EXPECT_GE(DirectorySize::size(root + "/mnt"), 2'000'000);  // measured on its own, it is entered
}

TEST(DirectorySizeTests, SignatureReadsTheFolderAndItsDirectEntriesOnly) {
  TemporaryFolder folder;
  const std::string root = folder / "project";
  writeBytes(root + "/a", 10);
  writeBytes(root + "/.b", 10);
  writeBytes(root + "/sub/deep", 10);
  fs::create_symlink("/nowhere", root + "/dangling");
  // Sets the time on a link itself, not on its target; otherwise the dangling link would make the
  // call fail.
  auto setTime = [](const std::string& path, time_t seconds, long nanoseconds) {
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  };
  setTime(root + "/a", 1712345600, 500'000'000);
  setTime(root + "/.b", 1700000000, 0);
  setTime(root + "/sub", 1600000000, 0);
  setTime(root + "/dangling", 1600000000, 0);
  // The root's time is set last, after its entries exist, since adding an entry would overwrite
  // it.
  setTime(root, 1712345678, 250'000'000);
  // The parts are the folder's own time, the number of direct entries and the latest time among
  // them. The four entries are a, .b, sub and dangling, and the latest is a with its half second.
  EXPECT_EQ(DirectorySize::signature(root), "1712345678.25|4|1712345600.5");

  // A change two levels down leaves the signature as it was.
  writeBytes(root + "/sub/deeper/new", 10);
  // Creating deeper changed the time of sub, a direct entry that the signature reads, so it is put
  // back to leave just the deeper change.
  setTime(root + "/sub", 1600000000, 0);
  EXPECT_EQ(DirectorySize::signature(root), "1712345678.25|4|1712345600.5");

  setTime(root, 1712345679, 0);
  EXPECT_EQ(DirectorySize::signature(root), "1712345679.0|4|1712345600.5");
  EXPECT_EQ(DirectorySize::signature(folder / "missing"), "0.0|0|0.0");

  // A large folder, whose entries are read in parts: the latest entry counts
  // wherever it lies.
  const std::string large = folder / "node_modules";
  for (int index = 0; index < 300; ++index) {
    writeBytes(large + "/package-" + std::to_string(index) + "/index.js", 1);
    // Done after the file is written, which changes the package's time. The remainder keeps the
    // times between 1,600,000,000 and 1,600,000,006, below any of the latest times used next.
    setTime(large + "/package-" + std::to_string(index), 1'600'000'000 + index % 7, 0);
  }
  for (int latest : {0, 150, 299}) {
    SCOPED_TRACE(latest);
    setTime(large + "/package-" + std::to_string(latest), 1'700'000'000 + latest, 0);
    setTime(large, 1'650'000'000, 0);
    EXPECT_EQ(DirectorySize::signature(large), "1650000000.0|300|" + std::to_string(1'700'000'000 + latest) + ".0");
    // Takes this entry back to the low times, so each round has a single latest entry, whatever
    // order the rounds run in.
    setTime(large + "/package-" + std::to_string(latest), 1'600'000'000, 0);
  }
  // A plain file gives its own time, with no entries and a zero latest time.
  EXPECT_EQ(DirectorySize::signature(root + "/a"), "1712345600.5|0|0.0");
}

}  // namespace
}  // namespace lanternwick
