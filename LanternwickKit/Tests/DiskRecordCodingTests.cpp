// Disk records as the screen kit's fixtures give them: each removal case
// reads back as written, and a removal naming two cases is refused.

#include "LanternwickKit/Disk/DiskRecordCoding.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Parses the text and decodes the result as T. The text must be well-formed JSON, because the
// parsed root is used straight after the expectation; the error handed back is about decoding, not
// syntax.
template <typename T>
std::expected<T, DecodingError> read(std::string_view text) {
  auto root = JSONParser{}.parse(text);
  EXPECT_TRUE(root.has_value());
  return decodeJSON<T>(*root);
}

// Fills optional fields such as the notes, blocked reason, tool and last use, so that a field lost
// in writing or reading has a value to be missed in the comparison. Just the removal differs
// between items.
DiskItem itemWith(Removal removal) {
  DiskItem item;
  item.id = "x";
  item.category = DiskCategory::packageCaches;
  item.title = "npm cache";
  item.subtitle = "~/.npm";
  item.bytes = 1234;
  item.safety = DiskItem::Safety::risky;
  item.notes = {"a", "b"};
  item.blockedReason = "busy";
  item.toolID = "codex";
  item.lastUsed = dateFromReferenceSeconds(771176460);
  item.removal = std::move(removal);
  return item;
}

TEST(DiskRecordCodingTests, EveryRemovalReadsBackAsWritten) {
  CachedEnvironment environment{"/h/.local/bin/tool", "/h/.cache/envs/tool", {"tool"}, dateFromReferenceSeconds(5)};
  // One removal of each kind, since each carries different data: path lists, a worktree with its
  // repository, command words, or environments with a nested date.
  const Removal removals[] = {Removal::trash({"/h/p/node_modules", "/h/p/.next"}),
                              Removal::gitWorktree("/h/wt", "/h/repo"), Removal::trashWorktree("/h/wt2", "/h/repo"),
                              Removal::command({"npm", "cache", "clean", "--force"}),
                              Removal::trashEnvironments({environment})};
  for (const Removal& removal : removals) {
    SCOPED_TRACE(removal.kind.index());
    const DiskItem written = itemWith(removal);
    // Goes through real JSON text rather than just the encoded value, so the writer and parser are
    // part of the round trip.
    auto back = read<DiskItem>(writeJSON(encodeJSON(written)));
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, written);
  }
}

TEST(DiskRecordCodingTests, ReportsResultsAndRefusals) {
  // The item leaves out its size, subtitle, notes and last use, and must decode without them.
  auto report = read<DiskReport>(
      R"({"duration": 4.27, "items": [{"id": "a", "category": "models", "title": "m", "safety": "safe",
          "removal": {"command": ["ollama", "rm", "m"]}}]})");
  ASSERT_TRUE(report.has_value()) << report.error().message;
  EXPECT_EQ(report->duration, 4.27);
  ASSERT_EQ(report->items.size(), 1u);
  EXPECT_EQ(report->items[0].removal, Removal::command({"ollama", "rm", "m"}));
  EXPECT_FALSE(report->items[0].lastUsed.has_value());

  auto result = read<CleanupResult>(
      R"({"item": {"id": "a", "category": "models", "title": "m", "safety": "review", "removal": {"trash": ["/m"]}},
          "outcome": {"kind": "partly", "text": "One stayed."}})");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // The outcome is stored as a kind with a text beside it, and the two must come back as one
  // value.
  EXPECT_EQ(result->outcome, CleanupResult::Outcome::partly("One stayed."));

  // Each removal would be a valid form alone; together they leave open which to carry out, so
  // decoding fails instead of picking one.
  auto two = read<DiskItem>(R"({"id": "a", "category": "models", "title": "m", "safety": "safe",
                                 "removal": {"trash": ["/m"], "command": ["x"]}})");
  ASSERT_FALSE(two.has_value());
  EXPECT_NE(two.error().message.find("exactly one"), std::string::npos) << two.error().message;
  // An unknown category must fail the whole item rather than fall back to some default.
  EXPECT_FALSE(read<DiskItem>(R"({"id": "a", "category": "nope", "title": "m", "safety": "safe",
                                  "removal": {"trash": []}})")
                   .has_value());
}

}  // namespace
}  // namespace lanternwick
