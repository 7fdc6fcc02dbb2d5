/*
 * Loads the rule pack from a resource folder and checks both the result and the wording of
 * failures. The good case starts from the folder the running program finds for itself and compares
 * the loaded pack with the one the test support reads. The failing cases lay out a temporary
 * resource folder, call loadBundled on it, and look at which error alternative comes back and what
 * errorMessage makes of it.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/System/RulePackStore.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// A resource folder holding `text` as its rule pack.
void writePack(const TemporaryFolder& resources, const std::string& text) {
  // A failed ASSERT leaves only this helper, and the calling test goes on to its load.
  ASSERT_TRUE(createFolders(resources / "RulePack"));
  ASSERT_TRUE(writeFileAtomically(resources / "RulePack/rulepack.json", text));
}

TEST(RulePackStoreTests, BuiltInPackIsFoundBesideTheRunningProgram) {
  // The build folder holds the pack as an installed prefix does, so this
  // program finds it from its own path.
  const std::string resources = resourceFolder();
  ASSERT_TRUE(resources.ends_with("/share/lanternwick")) << resources;
  EXPECT_EQ(RulePackStore::builtInPackURL(resources), resources + "/RulePack/rulepack.json");

  auto pack = RulePackStore::loadBundled(resources);
  ASSERT_TRUE(pack) << errorMessage(pack.error());
  EXPECT_EQ(*pack, builtInPack());
  // Loading a second time must give an equal pack.
  auto again = RulePackStore::loadBundled(resources);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *pack);
}

TEST(RulePackStoreTests, MissingInvalidAndUnreadablePacksSayWhat) {
  RulePack invalid = builtInPack();
  invalid.schemaVersion = 2;
  ASSERT_FALSE(invalid.tools.empty());
  ASSERT_FALSE(invalid.tools[0].configFiles.empty());
  // Repeating the first path gives its id twice. Together with the schema version this makes two
  // problems, which the message must list in this order.
  invalid.tools[0].configFiles.push_back(invalid.tools[0].configFiles[0]);
  const std::string duplicateID = invalid.tools[0].configFiles[0].id;

  struct Case {
    const char* name;
    std::optional<std::string> packText;  // none: no pack file at all
    std::string message;
    std::size_t errorIndex;  // RulePackError, FileError, DecodingError
  };
  const Case cases[] = {
      {"no pack", std::nullopt, "The bundled rule pack is missing from the app", 0},
      {"two problems", writeJSON(invalid.jsonValue()),
       "The rule pack has problems:\n- Pack schema version 2 is newer than this app supports (1)\n- Duplicate path "
       "id " +
           duplicateID,
       0},
      {"not JSON", "{\"schemaVersion\": 1,", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no case finds the pack of an earlier one.
    TemporaryFolder resources;
    if (c.packText) writePack(resources, *c.packText);
    auto pack = RulePackStore::loadBundled(resources.path());
    ASSERT_FALSE(pack);
    EXPECT_EQ(pack.error().index(), c.errorIndex);
    // An empty message means that only the kind of error is checked, not its wording.
    if (!c.message.empty()) {
      EXPECT_EQ(errorMessage(pack.error()), c.message);
    }
  }
}

TEST(RulePackStoreTests, AFolderInPlaceOfThePackIsMissingAndAnUnreadableFileSaysWhy) {
  TemporaryFolder resources;
  // Creates a folder under the pack's file name. loadBundled reports that as a missing pack, while
  // load, given the same path directly, returns a FileError whose message contains the path.
  ASSERT_TRUE(createFolders(resources / "RulePack/rulepack.json"));
  auto missing = RulePackStore::loadBundled(resources.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(errorMessage(missing.error()), "The bundled rule pack is missing from the app");

  auto unreadable = RulePackStore::load(resources / "RulePack/rulepack.json");
  ASSERT_FALSE(unreadable);
  ASSERT_TRUE(std::holds_alternative<FileError>(unreadable.error()));
  EXPECT_NE(errorMessage(unreadable.error()).find(resources / "RulePack/rulepack.json"), std::string::npos);
}

}  // namespace
}  // namespace lanternwick
