#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

TEST(PathText, AbbreviatePathShowsTheHomeFolderAsTilde) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/Users/ann", "~"},
      {"/Users/ann/", "~/"},
      {"/Users/ann/.claude/settings.json", "~/.claude/settings.json"},
      {"/Users/anna/notes", "/Users/anna/notes"},
      {"/Users/an", "/Users/an"},
      {"/tmp/x", "/tmp/x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(abbreviatePath(c.path, "/Users/ann"), c.expected);
  }
}

TEST(PathText, ParentFolderAndLastComponent) {
  struct Case {
    const char* path;
    const char* parent;
    const char* last;
  };
  const Case cases[] = {
      {"/a/b/c", "/a/b", "c"}, {"/a/b/c/", "/a/b", "c"}, {"/a", "/", "a"},  {"/", "", "/"},
      {"a", "", "a"},          {"a/b", "a", "b"},        {"/a//b", "/a", "b"},
      {"/a/b/c.json", "/a/b", "c.json"}, {"/a/", "/", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(parentFolder(c.path), c.parent);
    EXPECT_EQ(lastPathComponent(c.path), c.last);
  }
}

}  // namespace
}  // namespace lanternwick
