// Removing a folder someone else controls: nothing on another mount is
// entered, a folder put in the checked one's place is left alone, and the
// caller's own read-only folders inside are emptied.

#include "LanternwickKit/Platform/FolderRemoval.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// A bind mount of a folder of the same file system inside the folder removed
// has the device of the folders around it. It is made in a mount namespace
// of one thread of its own, so nothing outside the test ever sees it.
TEST(FolderRemoval, NeverEntersABindMountOfTheSameFileSystem) {
  TemporaryFolder temporary;
  const std::string root = temporary.path();
  writeText(root + "/documents/keep.txt", "mine\n");
  writeText(root + "/worktree/file.txt", "work\n");
  fs::create_directories(root + "/worktree/inner/documents");

  std::string skipped;
  std::expected<void, SystemError> removed;
  bool kept = false;
  std::thread([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((root + "/documents").c_str(), (root + "/worktree/inner/documents").c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
      skipped = std::string("a private bind mount needs root: ") + std::strerror(errno);
      return;
    }
    auto parent = openAt(AT_FDCWD, root, O_RDONLY | O_DIRECTORY);
    if (!parent) return;
    removed = removeFolderAt(parent->get(), "worktree");
    kept = fs::exists(root + "/worktree/inner/documents/keep.txt");
  }).join();
  if (!skipped.empty()) GTEST_SKIP() << skipped;

  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().errorNumber, EXDEV);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(fs::exists(root + "/documents/keep.txt"));
}

// The folder checked is open; another folder moved to its name before the
// removal (the checked one moved away) is never touched, and the open one
// is neither emptied nor reported removed.
TEST(FolderRemoval, AFolderPutInTheCheckedOnesPlaceIsLeftAlone) {
  TemporaryFolder temporary;
  const std::string root = temporary.path();
  writeText(root + "/worktree/file.txt", "work\n");
  writeText(root + "/decoy/keep.txt", "mine\n");
  auto parent = openAt(AT_FDCWD, root, O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(parent);
  auto checked = openAt(parent->get(), "worktree", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  ASSERT_TRUE(checked);

  fs::rename(root + "/worktree", root + "/moved");
  fs::rename(root + "/decoy", root + "/worktree");
  const auto removed = removeFolderAt(parent->get(), "worktree", checked->get());
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().errorNumber, ENOTDIR);
  EXPECT_TRUE(fs::exists(root + "/worktree/keep.txt"));
  EXPECT_TRUE(fs::exists(root + "/moved/file.txt"));

  // Put back, the same descriptor removes it.
  fs::rename(root + "/worktree", root + "/decoy");
  fs::rename(root + "/moved", root + "/worktree");
  EXPECT_TRUE(removeFolderAt(parent->get(), "worktree", checked->get()));
  EXPECT_FALSE(fs::exists(root + "/worktree"));
  EXPECT_TRUE(fs::exists(root + "/decoy/keep.txt"));
}

// Drops, for the calling thread alone, what lets root write where the modes
// forbid it, so that the modes count as for any user.
bool dropPermissionOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[capability / 32].effective &= ~(1u << (capability % 32));
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Folders of the caller's own that forbid writing (a read-only checkout, a
// package cache) are made writable before their entries go.
TEST(FolderRemoval, EmptiesTheCallersOwnReadOnlyFolders) {
  TemporaryFolder temporary;
  const std::string root = temporary.path();
  writeText(root + "/worktree/locked/file.txt", "a\n");
  writeText(root + "/worktree/locked/deeper/file.txt", "b\n");
  ASSERT_EQ(::chmod((root + "/worktree/locked/deeper").c_str(), 0500), 0);
  ASSERT_EQ(::chmod((root + "/worktree/locked").c_str(), 0555), 0);
  ASSERT_EQ(::chmod((root + "/worktree").c_str(), 0500), 0);

  bool dropped = true;
  std::expected<void, SystemError> removed;
  std::thread([&] {
    if (::geteuid() == 0) dropped = dropPermissionOverrides();
    auto parent = openAt(AT_FDCWD, root, O_RDONLY | O_DIRECTORY);
    if (parent) removed = removeFolderAt(parent->get(), "worktree");
  }).join();
  ASSERT_TRUE(dropped) << "root's permission overrides couldn't be dropped";
  EXPECT_TRUE(removed) << removed.error().message;
  EXPECT_FALSE(fs::exists(root + "/worktree"));
}

}  // namespace
}  // namespace lanternwick
