/*
 * Checks when SizeCache answers with a stored folder size and when it measures again, and what its
 * JSON file holds. Most cases follow one path: build a small project, let the cache measure it,
 * change a file too deep for the signature to notice, then ask again. An unchanged answer means
 * the stored size was used, and a new one means the folder was measured, with DirectorySize as the
 * yardstick. Times are passed in through SizeCache::Reuse, so nothing depends on the clock.
 */
#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "LanternwickKit/Disk/SizeCache.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONParser.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is closed and its bytes are written by the end of the
// statement. An existing file is replaced, not added to.
void writeBytes(const std::string& path, std::size_t count) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

// Sets both access and modification time, and on a link itself rather than on its target. A failed
// ASSERT here leaves just this helper; the calling test goes on.
void setTime(const std::string& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder whose signature stays the same when a file is added two levels
// down, so a cache hit shows as the old size.
std::string makeProject(const TemporaryFolder& folder, const std::string& name) {
  const std::string root = folder / name;
  writeBytes(root + "/index.js", 10'000);
  fs::create_directories(root + "/lib/deep");
  // The times come last because creating index.js, lib and deep updates the folders that hold
  // them.
  setTime(root + "/lib", 1'700'000'000);
  setTime(root, 1'700'000'000);
  return root;
}

// Adding the file alters the time of lib/deep alone; root and lib keep theirs, so the signature of
// root holds while its size grows.
void changeDeepDown(const std::string& root) { writeBytes(root + "/lib/deep/added.js", 200'000); }

// A fixed instant, midnight UTC, which is a whole number of seconds and can be written to JSON and
// read back exactly.
const Date now = std::chrono::sys_days(std::chrono::year(2026) / 3 / 1);
// What an automatic scan takes: sizes measured in the last half hour.
const SizeCache::Reuse kept{now, std::chrono::minutes(30)};

// The signature covers the folder's own time and its direct entries with their times, as the cases
// alter one of these at a time.
TEST(SizeCacheTests, MeasuresAgainOnlyWhenTheSignatureChangesOrThePathIsForgotten) {
  TemporaryFolder folder;
  struct Case {
    std::string name;
    std::function<void(SizeCache&, const std::string&)> action;
    bool measuresAgain;
  };
  const Case cases[] = {
      {"unchanged", [](SizeCache&, const std::string&) {}, false},
      {"folder touched", [](SizeCache&, const std::string& root) { setTime(root, 1'700'000'100); }, true},
      {"new entry",
       [](SizeCache&, const std::string& root) {
         writeBytes(root + "/new.txt", 1);
         // Puts back the folder's time, which adding the file changed, so the new name alone has
         // to change the signature.
         setTime(root, 1'700'000'000);
       },
       true},
      {"direct entry touched", [](SizeCache&, const std::string& root) { setTime(root + "/index.js", 1'800'000'000); },
       true},
      {"invalidated", [](SizeCache& cache, const std::string& root) { cache.invalidate(root); }, true},
      {"another path invalidated", [](SizeCache& cache, const std::string& root) { cache.invalidate(root + "/lib"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a location the cache lives in memory, so one case can't leave sizes for the next.
    SizeCache cache(std::nullopt);
    const std::string root = makeProject(folder, c.name);
    const int64_t first = cache.size(root, kept);
    EXPECT_EQ(first, DirectorySize::size(root));
    // Done before the action, so that a hit still gives the first size and a new measurement gives
    // a larger one.
    changeDeepDown(root);
    c.action(cache, root);
    EXPECT_EQ(cache.size(root, kept), c.measuresAgain ? DirectorySize::size(root) : first);
    // If both sizes were equal, the check above would pass whether or not the folder was measured
    // again.
    EXPECT_NE(DirectorySize::size(root), first);
  }
}

// The signature misses a change below the direct entries, so only the age
// bounds how long a stored size outlives what it measured.
TEST(SizeCacheTests, AStoredSizeStandsInOnlyWhileYoungerThanTheReuseAllows) {
  TemporaryFolder folder;
  using std::chrono::minutes;
  struct Case {
    std::string name;
    SizeCache::Reuse reuse;
    bool measuresAgain;
  };
  // The entry is stored at now. At 29 minutes it is used, at exactly 30 it is not, so the limit
  // itself is outside. A size stamped later than the time asked about, as after a clock is set
  // back, isn't used either.
  const Case cases[] = {
      {"at once", kept, false},
      {"within the limit", {now + minutes(29), minutes(30)}, false},
      {"at the limit", {now + minutes(30), minutes(30)}, true},
      {"measured later than now", {now - minutes(1), minutes(30)}, true},
      {"nothing kept: afresh", {now + minutes(1), minutes(0)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SizeCache cache(std::nullopt);
    const std::string root = makeProject(folder, c.name);
    const int64_t first = cache.size(root, kept);
    changeDeepDown(root);
    const int64_t second = cache.size(root, c.reuse);
    EXPECT_EQ(second, c.measuresAgain ? DirectorySize::size(root) : first);
    // A new measurement is kept as of its own time.
    EXPECT_EQ(cache.size(root, {c.reuse.now, minutes(30)}), second);
  }
}

TEST(SizeCacheTests, SavesOnlyWhenSomethingChangedAndANewCacheReadsItBack) {
  TemporaryFolder folder;
  // The cache folder doesn't exist yet; save() has to create it.
  const std::string location = folder / "cache/sizes-3.json";
  const std::string root = makeProject(folder, "app");

  SizeCache cache(location);
  cache.save();
  EXPECT_FALSE(fs::exists(location)) << "nothing to write right after loading";

  const int64_t measured = cache.size(root, kept);
  cache.save();
  ASSERT_TRUE(fs::exists(location));
  EXPECT_EQ(modeOf(location), 0600);
  auto stored = JSONParser{}.parse(readFile(location).value());
  ASSERT_TRUE(stored);
  // The file is one object keyed by path, and an entry has exactly the three members checked here.
  // Numbers come back from the parser as doubles, hence the cast.
  const Node* entry = stored->value.lookup(root);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry->value.lookup("signature")->value.stringValue(), DirectorySize::signature(root));
  EXPECT_EQ(entry->value.lookup("bytes")->value.numberValue(), static_cast<double>(measured));
  EXPECT_EQ(entry->value.lookup("measured")->value.numberValue(), secondsSinceReferenceDate(now));
  EXPECT_EQ(entry->value.objectMembers()->size(), 3u);

  // With the file removed, a write shows as the file coming back.
  fs::remove(location);
  cache.size(root, kept);  // a hit changes nothing
  cache.save();
  EXPECT_FALSE(fs::exists(location)) << "a second save has nothing to write";

  cache.invalidate(root + "/gone");
  cache.save();
  EXPECT_TRUE(fs::exists(location)) << "forgetting a path is a change";

  // Comes after the last save, so the file still holds the old size and an equal answer can't come
  // from a new measurement.
  changeDeepDown(root);
  SizeCache reopened(location);
  EXPECT_EQ(reopened.size(root, kept), measured) << "the stored size is used while the signature holds";
}

TEST(SizeCacheTests, AFileNotAsSavedGivesAnEmptyCacheThatTheNextSaveReplaces) {
  TemporaryFolder folder;
  const std::string root = makeProject(folder, "app");
  const std::string signature = DirectorySize::signature(root);
  const std::string measured = std::to_string(static_cast<int64_t>(secondsSinceReferenceDate(now)));
  // 42 can't be the real size, as index.js alone has 10'000 bytes, so getting 42 proves that the
  // stored entry was used.
  const std::string good = "{\"signature\":\"" + signature + "\",\"bytes\":42,\"measured\":" + measured + "}";
  struct Case {
    std::string name;
    std::string contents;
    bool usesStoredSize;
  };
  // Loading is all or nothing: an "/other" entry without bytes also discards the good entry for
  // root. Additional keys do no harm, but a missing time, a text or a fraction in bytes does.
  const Case cases[] = {
      {"as saved", "{\"" + root + "\":" + good + "}", true},
      {"other keys ignored",
       "{\"" + root + "\":{\"signature\":\"" + signature + "\",\"bytes\":42,\"measured\":" + measured + ",\"x\":1}}",
       true},
      {"as saved before sizes kept their time", "{\"" + root + "\":{\"signature\":\"" + signature + "\",\"bytes\":42}}",
       false},
      {"invalid JSON", "{\"" + root + "\":" + good, false},
      {"one entry lacking a key", "{\"" + root + "\":" + good + ",\"/other\":{\"signature\":\"s\"}}", false},
      {"bytes as text", "{\"" + root + "\":{\"signature\":\"" + signature + "\",\"bytes\":\"42\"}}", false},
      {"bytes with a fraction", "{\"" + root + "\":{\"signature\":\"" + signature + "\",\"bytes\":42.5}}", false},
      {"not an object", "[" + good + "]", false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string location = folder / "sizes-3.json";
    ASSERT_TRUE(writeFileAtomically(location, c.contents));
    SizeCache cache(location);
    EXPECT_EQ(cache.size(root, kept), c.usesStoredSize ? 42 : DirectorySize::size(root));
    cache.save();
    if (!c.usesStoredSize) {
      // A rejected file has been overwritten by the save above. After the deep change, an answer
      // that is neither 42 nor the present size must be the one measured before it, read from the
      // new file.
      SizeCache reread(location);
      changeDeepDown(root);
      EXPECT_NE(reread.size(root, kept), 42);
      EXPECT_NE(reread.size(root, kept), DirectorySize::size(root)) << "the replaced file holds the measured size";
      // Without this, the next case's changeDeepDown would write the same bytes again, leave the
      // size as it is, and fail the comparison above. The signature taken before the loop still
      // holds, as root and lib aren't touched.
      fs::remove(root + "/lib/deep/added.js");
    }
  }
}

TEST(SizeCacheTests, TheStandardCacheLivesInTheCacheFolder) {
  TemporaryHome home;
  SizeCache cache;
  EXPECT_EQ(cache.location(), home.path() + "/.cache/Lanternwick/sizes-3.json");
  // Something has to be measured first, as save() writes nothing for an unchanged cache.
  cache.size(home.path(), kept);
  cache.save();
  EXPECT_TRUE(fs::exists(home.path() + "/.cache/Lanternwick/sizes-3.json"));
}

}  // namespace
}  // namespace lanternwick
