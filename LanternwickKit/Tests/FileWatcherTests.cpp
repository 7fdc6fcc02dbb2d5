/*
 * Drives FileWatcher with real changes in temporary folders and compares the batches of paths it
 * hands over with exact lists. The watcher calls its handler on a thread of its own, so Batches
 * stores what comes under a mutex while the test thread blocks in waitFor. waitFor returns
 * everything collected so far, so a test asks for a running total (1, then 2, then 3) and looks at
 * the newest batch. Batches is declared before the watchers that use it, so it is destroyed after
 * them.
 */
#include "LanternwickKit/System/FileWatcher.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: the machine running the tests is shared and loaded.
constexpr auto patience = 20s;

// Collects what a watcher hands over.
class Batches {
 public:
  // The returned function captures this, so the Batches object must stay in place and outlive each
  // watcher that holds the handler.
  FileWatcher::Handler handler() {
    return [this](std::vector<std::string> paths) {
      std::lock_guard guard(lock_);
      batches_.push_back(std::move(paths));
      arrived_.notify_all();
    };
  }

  // Waits until `count` batches have come, or the patience is spent.
  std::vector<std::vector<std::string>> waitFor(std::size_t count, std::chrono::duration<double> limit = patience) {
    std::unique_lock guard(lock_);
    // The condition is tested before the first sleep and on each wake, so batches that came before
    // the call count and a spurious wake doesn't end the wait. A timeout shows only as a short
    // list, so callers check the size before they index.
    arrived_.wait_for(guard, limit, [&] { return batches_.size() >= count; });
    // The copy is made while the lock is still held, so the handler can't grow the vector
    // meanwhile.
    return batches_;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::vector<std::string>> batches_;
};

// The filter answers true for a path to keep.
bool notText(const std::string& path) { return !path.ends_with(".txt"); }

TEST(FileWatcherTests, OneBurstOfChangesIsOneSortedBatchWithoutNoise) {
  TemporaryFolder root;
  fs::create_directories(root / "sub");
  fs::create_directories(root / "node_modules/pkg");
  fs::create_directories(root / ".git");
  // Exists before the start, so the later writes to it are changes to a known file and not a
  // creation.
  writeTestFile(root / "b.json", "0");
  Batches batches;
  // The whole burst below is meant to fall within this one-second latency; a much shorter one
  // could split it on a slow machine.
  FileWatcher watcher({root.path()}, notText, batches.handler(), 1s);
  watcher.start();
  ASSERT_TRUE(watcher.isWatching());

  for (const char* text : {"1", "2", "3"}) writeTestFile(root / "b.json", text);
  writeTestFile(root / "sub/c.json", "{}");
  writeTestFile(root / "a.json", "{}");
  writeTestFile(root / "node_modules/pkg/index.js", "");
  writeTestFile(root / ".git/HEAD", "ref: refs/heads/main");
  writeTestFile(root / ".a.json.swp", "");
  writeTestFile(root / "a.json~", "");
  writeTestFile(root / "notes.txt", "left out by the filter");

  auto seen = batches.waitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  // Three writes to b.json give one entry, and the order is by path, not by time: sub/c.json was
  // written before a.json.
  EXPECT_EQ(seen[0], (std::vector<std::string>{root / "a.json", root / "b.json", root / "sub/c.json"}));
  // Nothing was left over for a second batch.
  EXPECT_EQ(batches.waitFor(2, 2.5s).size(), 1u);
}

TEST(FileWatcherTests, FoldersMadeOrMovedInAfterStartAreWatchedWithWhatTheyHold) {
  TemporaryFolder root;
  TemporaryFolder outside;
  Batches batches;
  // With no filter, folders are reported as well as files.
  FileWatcher watcher({root.path()}, nullptr, batches.handler(), 0.5s);
  watcher.start();

  // Made and filled at once, so early.json may exist before its folder can be watched; it has to
  // be reported all the same.
  fs::create_directories(root / "new/deeper");
  writeTestFile(root / "new/deeper/early.json", "{}");
  fs::create_directories(root / "new/node_modules/pkg");
  writeTestFile(root / "new/node_modules/pkg/index.js", "");
  // Filled outside the root and renamed in, so the kernel reports only the folder's arrival.
  // inside.json can be found only by looking into it.
  fs::create_directories(outside / "moved");
  writeTestFile(outside / "moved/inside.json", "{}");
  fs::rename(outside / "moved", root / "moved");
  auto first = batches.waitFor(1);
  ASSERT_EQ(first.size(), 1u);
  // new/node_modules itself is listed, because only what lies below such a folder is noise; its
  // index.js is missing here.
  EXPECT_EQ(first[0],
            (std::vector<std::string>{root / "moved", root / "moved/inside.json", root / "new", root / "new/deeper",
                                      root / "new/deeper/early.json", root / "new/node_modules"}));

  // The new folders are watched themselves now.
  writeTestFile(root / "new/deeper/later.json", "{}");
  writeTestFile(root / "moved/later.json", "{}");
  auto second = batches.waitFor(2);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1], (std::vector<std::string>{root / "moved/later.json", root / "new/deeper/later.json"}));
}

TEST(FileWatcherTests, AWatchedFileIsSeenThroughItsFolderAcrossAtomicSaves) {
  TemporaryFolder folder;
  writeTestFile(folder / "settings.json", "{}");
  Batches batches;
  FileWatcher watcher({folder / "settings.json"}, nullptr, batches.handler(), 0.3s);
  watcher.start();

  // Each rename puts a different inode under the name. A watch tied to the first file would pass
  // round one and miss the save in round two.
  for (std::size_t save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    writeTestFile(folder / "other.json", "not watched");
    writeTestFile(folder / "settings.json.tmp", "{\"save\": " + std::to_string(save) + "}");
    fs::rename(folder / "settings.json.tmp", folder / "settings.json");
    auto seen = batches.waitFor(save);
    ASSERT_EQ(seen.size(), save);
    EXPECT_EQ(seen.back(), std::vector<std::string>{folder / "settings.json"});
  }
}

TEST(FileWatcherTests, StartsOnlyOnceForPathsThatExistAndStopsAtOnce) {
  TemporaryFolder root;
  Batches batches;
  // Neither path exists, so nothing is left to watch and start has no effect.
  FileWatcher nothing({root / "missing", root / "also/missing"}, nullptr, batches.handler());
  EXPECT_TRUE(nothing.paths().empty());
  nothing.start();
  EXPECT_FALSE(nothing.isWatching());

  // A latency far longer than the test: stop must wake the thread, not wait.
  FileWatcher watcher({root / "missing", root.path()}, nullptr, batches.handler(), 600s);
  EXPECT_EQ(watcher.paths(), std::vector<std::string>{root.path()});
  watcher.start();
  // A second start on a running watcher is allowed.
  watcher.start();
  EXPECT_TRUE(watcher.isWatching());
  writeTestFile(root / "pending.json", "{}");
  // Gives the watcher time to take in the change, so that stop meets a pending batch and not an
  // idle thread.
  std::this_thread::sleep_for(200ms);
  const auto stopping = std::chrono::steady_clock::now();
  watcher.stop();
  // Loose enough for a loaded machine, yet far below the 600 s latency that a plain wait would
  // take.
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 10s);
  EXPECT_FALSE(watcher.isWatching());
  watcher.stop();

  // Stopped: the pending change and later ones are never handed over.
  writeTestFile(root / "after.json", "{}");
  EXPECT_TRUE(batches.waitFor(1, 1s).empty());
}

TEST(FileWatcherTests, AnOverflowingQueueReportsEveryWatchedPath) {
  // If the file can't be read, the limit stays 0 and the test is skipped.
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  long queueLimit = 0;
  limitFile >> queueLimit;
  if (queueLimit <= 0 || queueLimit > 1'000'000) GTEST_SKIP() << "the kernel's queue limit is unknown or too large";

  TemporaryFolder root;
  TemporaryFolder other;
  writeTestFile(other / "watched.json", "{}");
  // The filter keeps only files named first.json, so the overflow's batch
  // shows that it does not go through the filter.
  auto onlyFirst = [](const std::string& path) {
    return path.ends_with("/first.json");
  };
  std::mutex gate;
  // Locked before the watcher starts, so the first call of the handler is sure to block.
  std::unique_lock closed(gate);
  Batches batches;
  auto handler = batches.handler();
  FileWatcher watcher(
      {root.path(), other / "watched.json"}, onlyFirst,
      [&](std::vector<std::string> paths) {
        // Recorded before blocking at the gate, so waitFor(1) can return while the watcher's
        // thread is still held.
        handler(std::move(paths));
        // The first batch holds the watcher's thread while the queue overflows.
        std::lock_guard wait(gate);
      },
      0.2s);
  watcher.start();
  writeTestFile(root / "first.json", "{}");
  ASSERT_EQ(batches.waitFor(1).size(), 1u);

  // Changes to two files in turn, so the kernel can't merge them into one.
  std::ofstream a(root / "a.log");
  std::ofstream b(root / "b.log");
  // The kernel merges an event only with an identical one at the tail of the queue. With a limit
  // of 16384, this makes 16484 one-byte writes, 8242 to each file.
  for (long change = 0; change < queueLimit + 100; ++change) {
    (change % 2 == 0 ? a : b) << 'x' << std::flush;
  }
  // Made while the queue is full: its own creation is lost.
  fs::create_directories(root / "unseen");
  closed.unlock();
  auto seen = batches.waitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  std::vector<std::string> roots{root.path(), other / "watched.json"};
  std::ranges::sort(roots);
  // After lost events nobody can tell what changed, so the batch names the watched paths
  // themselves. They are sorted first because the temporary folders' names come in no fixed order.
  EXPECT_EQ(seen[1], roots);

  // The folder made during the overflow is watched all the same.
  writeTestFile(root / "unseen/first.json", "{}");
  auto third = batches.waitFor(3);
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(third[2], std::vector<std::string>{root / "unseen/first.json"});
}

TEST(FileWatcherTests, NoiseIsExactAndCaseSensitive) {
  struct Case {
    const char* path;
    bool noise;
  };
  // A folder name counts only as a whole component with something below it: /p/.git/config is
  // noise, /p/.git and /p/my.git/config are not. The .swp must end the name.
  const Case cases[] = {
      {"/p/node_modules/x/package.json", true},
      {"/p/.git/config", true},
      {"/p/.next/cache/a", true},
      {"/p/DerivedData/b", true},
      {"/p/.build/c", true},
      {"/p/.x.json.swp", true},
      {"/p/settings.json~", true},
      {"/p/.git", false},
      {"/p/Node_Modules/x", false},
      {"/p/derivedData/b", false},
      {"/p/my.git/config", false},
      {"/p/x.swp.json", false},
      {"/p/.claude/settings.json", false},
      {"/p/build/output", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileWatcher::isNoise(c.path), c.noise);
  }
}

}  // namespace
}  // namespace lanternwick
