/*
 * Checks the values behind disk cleanup: how byte counts are written and read, how a selection is
 * summed up in a sentence, and what an item's removal and blocked state imply. Most tests run a
 * table of inputs through one function, with rows placed on both sides of each rounding or range
 * limit. Disk items are built through their factory function, which settles the default selection
 * as well as filling the fields.
 */
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Disk/CleanupSummary.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lanternwick {
namespace {

// Builds an unblocked item in the build output category, where just the bytes, the removal and the
// id vary. Items share the id "item" unless a test has to tell them apart.
DiskItem itemWith(int64_t bytes, Removal removal, std::string id = "item") {
  return DiskItem::make(std::move(id), DiskCategory::buildOutput, "title", "subtitle", bytes, std::nullopt,
                        DiskItem::Safety::safe, false, {}, std::move(removal), std::nullopt, std::nullopt);
}

TEST(DiskModelTests, FormatBytesWritesDecimalMegabytesGigabytesAndTerabytes) {
  struct Case {
    int64_t bytes;
    std::string expected;
  };
  // Megabytes keep one decimal, gigabytes and terabytes two, with trailing zeros dropped and
  // halves rounded up: 12,350,000 is 12.35 MB and reads 12.4 MB. The 1.005 GB row catches
  // formatting through a double, which lies just below 1.005 and would print 1.00. The unit is
  // settled after rounding, so 999,995,000,000 becomes 1 TB rather than 1000 GB.
  const Case cases[] = {
      {0, "0 MB"},
      {-5, "0 MB"},
      {std::numeric_limits<int64_t>::min(), "0 MB"},
      {1, "< 0.1 MB"},  // a few bytes never read as nothing
      {49'999, "< 0.1 MB"},
      {50'000, "0.1 MB"},
      {999'999, "1 MB"},
      {300'000'000, "300 MB"},
      {12'340'000, "12.3 MB"},
      {12'350'000, "12.4 MB"},
      {999'949'999, "999.9 MB"},
      {999'950'000, "1 GB"},  // rounds to 1000 MB, so written in the next unit
      {1'200'000'000, "1.2 GB"},
      {1'500'000'000, "1.5 GB"},
      {2'000'000'000, "2 GB"},
      {1'234'567'890, "1.23 GB"},
      {1'005'000'000, "1.01 GB"},
      {999'994'999'999, "999.99 GB"},
      {999'995'000'000, "1 TB"},
      {2'000'000'000'000, "2 TB"},
      {1'250'000'000'000'000, "1250 TB"},
      {std::numeric_limits<int64_t>::max(), "9223372.04 TB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(formatBytes(c.bytes), c.expected);
  }
}

TEST(DiskModelTests, FormatMemoryWritesBinaryMegabytesAndGigabytes) {
  constexpr int64_t mebibyte = 1024 * 1024;
  constexpr int64_t gibibyte = 1024 * mebibyte;
  struct Case {
    int64_t bytes;
    std::string expected;
  };
  // mebibyte / 20 is cut to 52,428, just under a twentieth, so it stays below 0.1 MB while one
  // byte more rounds up to it. In the same way gibibyte / 200 is cut to 5,368,709, and the added
  // byte lifts it over half a hundredth. The largest count is just under 2^63 bytes, which divided
  // by 2^30 rounds to 2^33 GB.
  const Case cases[] = {
      {0, "0 MB"},
      {-5, "0 MB"},
      {1, "< 0.1 MB"},
      {mebibyte / 20, "< 0.1 MB"},
      {mebibyte / 20 + 1, "0.1 MB"},
      {mebibyte, "1 MB"},
      {1'000'000, "1 MB"},  // 0.95 MiB, not a decimal megabyte
      {300 * mebibyte + mebibyte / 4, "300.3 MB"},
      {1023 * mebibyte, "1023 MB"},
      {gibibyte - 1, "1 GB"},  // rounds to 1024 MB, so written in the next unit
      {gibibyte + gibibyte / 2, "1.5 GB"},
      {gibibyte + gibibyte / 100, "1.01 GB"},
      {gibibyte + gibibyte / 200 + 1, "1.01 GB"},  // half a hundredth rounds up
      {2048 * gibibyte, "2048 GB"},                // no terabytes
      {INT64_MAX, "8589934592 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(formatMemory(c.bytes), c.expected);
  }
}

TEST(DiskModelTests, ParseByteCountReadsToolSizeTexts) {
  struct Case {
    std::string text;
    std::optional<int64_t> expected;
  };
  // KiB and GiB are read as decimal units too, so 2.5GiB is 2,500,000,000 bytes. A unit is
  // required, and a decimal point needs digits on both sides. Of the prefixes, k may be lower case
  // but m may not. 1.9999 KB is 1999.9 bytes and loses its fraction. The limit lies between
  // 9223372036 and 9223372037 GB, since the largest signed count is 9,223,372,036,854,775,807.
  const Case cases[] = {
      {" 12 MB ", 12'000'000},
      {"\t12MB\t", 12'000'000},
      {"0.5TB", 500'000'000'000},
      {"1 KiB", 1000},
      {"2.5GiB", 2'500'000'000},
      {"512B", 512},
      {"3 kB", 3000},
      {"1.9999 KB", 1999},  // cut toward zero
      {"9223372036 GB", 9'223'372'036'000'000'000},
      {"1.5 kb", std::nullopt},  // the B must be upper case
      {"12", std::nullopt},
      {"12 mB", std::nullopt},
      {"12 iB", 12},
      {"-1 MB", std::nullopt},
      {".5 MB", std::nullopt},
      {"5. MB", std::nullopt},
      {"1,5 MB", std::nullopt},
      {"12 MB\n", std::nullopt},  // only spaces and tabs are trimmed
      {"12 PB", std::nullopt},
      {"12 MBs", std::nullopt},
      {"9223372037 GB", std::nullopt},  // beyond a signed 64-bit count
      {"99999999999999999999999 TB", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseByteCount(c.text), c.expected);
  }
}

TEST(DiskModelTests, DescribeJoinsUpToThreePhrasesWithAnOxfordComma) {
  CachedEnvironment environment{"/c/link", "/c/env", {}, {}};
  struct Case {
    std::string name;
    std::vector<DiskItem> items;
    std::string expected;
  };
  // The three removals that go to the Trash share one sum, while git worktrees and commands each
  // have a count and a sum of their own. In the three-phrase row, 1 GB and 200 MB make 1.2 GB for
  // the Trash, and three commands of 1 GB, 500 MB and 500 MB make "3 caches (2 GB)". A phrase
  // depends on having items, not bytes, so items of zero bytes are still announced.
  const Case cases[] = {
      {"nothing", {}, "Nothing selected"},
      {"one git worktree of nothing", {itemWith(0, Removal::gitWorktree("/w", "/r"))}, "Remove 1 worktree (0 MB)"},
      {"trash summing to nothing",
       {itemWith(0, Removal::trash({"/a"})), itemWith(0, Removal::trash({"/b"}))},
       "Move 0 MB to the Trash"},
      {"a worktree with changes goes with the Trash",
       {itemWith(700'000'000, Removal::trashWorktree("/w", "/r")),
        itemWith(500'000'000, Removal::trashEnvironments({environment}))},
       "Move 1.2 GB to the Trash"},
      {"two phrases",
       {itemWith(300'000'000, Removal::gitWorktree("/w1", "/r")), itemWith(1, Removal::command({"tool", "clean"}))},
       "Remove 1 worktree (300 MB) and clear 1 cache (< 0.1 MB)"},
      {"three phrases",
       {itemWith(1'000'000'000, Removal::trash({"/a"})), itemWith(200'000'000, Removal::trash({"/b"})),
        itemWith(300'000'000, Removal::gitWorktree("/w", "/r")), itemWith(1'000'000'000, Removal::command({"a"})),
        itemWith(500'000'000, Removal::command({"b"})), itemWith(500'000'000, Removal::command({"c"}))},
       "Move 1.2 GB to the Trash, remove 1 worktree (300 MB), and clear 3 caches (2 GB)"},
      {"plural worktrees",
       {itemWith(1, Removal::gitWorktree("/w1", "/r")), itemWith(2, Removal::gitWorktree("/w2", "/r"))},
       "Remove 2 worktrees (< 0.1 MB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CleanupSummary::describe(c.items), c.expected);
  }
}

TEST(DiskModelTests, ABlockedItemIsNeverSelected) {
  struct Case {
    bool selected;
    std::optional<std::string> blockedReason;
    bool expectedSelected;
  };
  const Case cases[] = {
      {true, std::nullopt, true},
      {false, std::nullopt, false},
      {true, "Something is running on it.", false},
      {true, "", false},  // an empty reason still blocks
      {false, "Something is running on it.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockedReason.value_or("(none)"));
    DiskItem item = DiskItem::make("id", DiskCategory::devTools, "t", "s", 10, std::nullopt, DiskItem::Safety::review,
                                   c.selected, {}, Removal::trash({"/x"}), c.blockedReason, std::nullopt);
    EXPECT_EQ(item.selectedByDefault, c.expectedSelected);
    // Tests whether a reason is present, not whether it has text, so the empty reason blocks as
    // well. An unselected item without a reason can still be cleaned.
    EXPECT_EQ(item.canClean(), !c.blockedReason);
    EXPECT_TRUE(item.blockingProcesses.empty());
    EXPECT_FALSE(item.inUseCheck);
    // The factory function must stamp the scan time; a time point left at its default would count
    // zero.
    EXPECT_GT(item.scannedAt.time_since_epoch().count(), 0);
  }
}

TEST(DiskModelTests, RemovalPathsComeInTheirOrderAndPermanenceFollowsTheKind) {
  const std::vector<CachedEnvironment> environments{{"/cache/l1", "/store/e1", {"black"}, {}},
                                                    {"/cache/l2", "/store/e2", {}, {}}};
  struct Case {
    std::string name;
    Removal removal;
    std::vector<std::string> paths;
    bool permanent;
  };
  // Trash paths stay in the order given, not sorted. Each environment gives its link and then its
  // folder before the next one starts. A command reports no paths, even though one of its
  // arguments looks like a path, and counts as permanent because nothing goes to the Trash.
  const Case cases[] = {
      {"trash", Removal::trash({"/b", "/a", "/c"}), {"/b", "/a", "/c"}, false},
      {"git worktree", Removal::gitWorktree("/w", "/repo"), {"/w"}, true},
      {"trash worktree", Removal::trashWorktree("/w", "/repo"), {"/w"}, false},
      {"command", Removal::command({"tool", "clean", "/x"}), {}, true},
      {"environments",
       Removal::trashEnvironments(environments),
       {"/cache/l1", "/store/e1", "/cache/l2", "/store/e2"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.removal.paths(), c.paths);
    EXPECT_EQ(itemWith(1, c.removal).isPermanent(), c.permanent);
  }
}

TEST(DiskModelTests, CategoriesAndSafetiesReadBackFromTheirStoredForms) {
  // Fixes the order of the categories as well as the full set. The parentheses around the array
  // keep the macro from splitting it at its commas.
  EXPECT_EQ(allCases<DiskCategory>(),
            (std::array{DiskCategory::worktrees, DiskCategory::buildOutput, DiskCategory::transcripts,
                        DiskCategory::packageCaches, DiskCategory::devTools, DiskCategory::models}));
  for (DiskCategory category : allCases<DiskCategory>()) {
    // Running over every category means a new one is checked for its stored text, title and
    // explanation as soon as it joins the list.
    EXPECT_EQ(enumFromText<DiskCategory>(toText(category)), category);
    EXPECT_FALSE(diskCategoryTitle(category).empty());
    EXPECT_FALSE(diskCategoryExplanation(category).empty());
  }
  EXPECT_EQ(toText(DiskCategory::buildOutput), "buildOutput");
  // Matching is by exact case, so the capital W is refused.
  EXPECT_EQ(enumFromText<DiskCategory>("Worktrees"), std::nullopt);
  EXPECT_EQ(enumFromText<DiskCategory>(""), std::nullopt);
  EXPECT_EQ(diskCategoryTitle(DiskCategory::packageCaches), "Package manager caches");
  EXPECT_EQ(diskCategoryExplanation(DiskCategory::devTools),
            "Caches that Docker, browsers for testing, and Python tools rebuild or download again when needed.");
  EXPECT_EQ(diskCategoryExplanation(DiskCategory::models),
            "Models you downloaded to run on this computer. They download again when you need them, which can take a "
            "while.");

  // Safety is read from a number, where 0 to 2 are valid; 3 and -1 lie just outside on either
  // side.
  EXPECT_EQ(DiskItem::safetyFromValue(0), DiskItem::Safety::safe);
  EXPECT_EQ(DiskItem::safetyFromValue(2), DiskItem::Safety::risky);
  EXPECT_EQ(DiskItem::safetyFromValue(3), std::nullopt);
  EXPECT_EQ(DiskItem::safetyFromValue(-1), std::nullopt);
  // Levels compare by rising risk, so code that sorts or limits by safety depends on this order.
  EXPECT_LT(DiskItem::Safety::safe, DiskItem::Safety::review);
  EXPECT_LT(DiskItem::Safety::review, DiskItem::Safety::risky);

  DiskItem cache = itemWith(1, Removal::command({"x"}), "a");
  cache.category = DiskCategory::packageCaches;
  // The item from the other category stands between the two that match, so the check shows that
  // filtering skips it and keeps the order of the rest.
  DiskReport report{{itemWith(1, Removal::trash({}), "b"), cache, itemWith(2, Removal::trash({}), "c")}, {}, 1.5};
  std::vector<std::string> ids;
  for (const DiskItem& item : report.itemsIn(DiskCategory::buildOutput)) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c"}));
}

}  // namespace
}  // namespace lanternwick
