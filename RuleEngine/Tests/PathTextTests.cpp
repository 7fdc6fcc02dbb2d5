/*
 * Pins the rules for reading and shortening paths as plain text, with results that follow from the
 * strings alone. Home folders become a tilde, paths split into parent and last component, dots are
 * resolved, and membership in a folder is decided by whole components. Most tests are tables whose
 * rows each hold an edge case, traced by the path under test.
 */
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

using namespace std::string_literals;

TEST(PathText, AbbreviatePathShowsTheHomeFolderAsTilde) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // The home folder must end at a slash or at the end of the path, so /Users/anna stays whole
  // although it begins with /Users/ann.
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

TEST(PathText, ShortenedHomeShowsEveryHomePathInATextWithTilde) {
  // In running text a home path is shortened only where a slash follows, so the bare /home/u at
  // the end stays.
  EXPECT_EQ(shortenedHome("node /home/u/a.js --root=/home/u/b /home/u", "/home/u"), "node ~/a.js --root=~/b /home/u");
  EXPECT_EQ(shortenedHome("/home/user/x", "/home/u"), "/home/user/x");
  EXPECT_EQ(shortenedHome("/home/u/a", ""), "/home/u/a");
}

TEST(PathText, ParentFolderAndLastComponent) {
  struct Case {
    const char* path;
    const char* parent;
    const char* last;
  };
  // The root has no parent and is its own last component. A bare name also has an empty parent,
  // while /a has the root.
  const Case cases[] = {
      {"/a/b/c", "/a/b", "c"}, {"/a/b/c/", "/a/b", "c"}, {"/a", "/", "a"},     {"/", "", "/"},
      {"a", "", "a"},          {"a/b", "a", "b"},        {"/a//b", "/a", "b"}, {"/a/b/c.json", "/a/b", "c.json"},
      {"/a/", "/", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(parentFolder(c.path), c.parent);
    EXPECT_EQ(lastPathComponent(c.path), c.last);
  }
}

TEST(NormalizePath, ResolvesDotsAndEmptyPiecesIntoAnAbsolutePath) {
  struct Case {
    std::string path;
    std::string expected;
  };
  // A relative path is taken from the root, and a step up from the root stays there: /a/../../b
  // enters a, leaves it, ignores the second step up and ends at /b.
  const Case cases[] = {
      {"a/./b/../c", "/a/c"},
      {"/..", "/"},
      {"", "/"},
      {".", "/"},
      {"//x//y/", "/x/y"},
      {"/a/b/../../..", "/"},
      {"/a/../../b", "/b"},
      {"/home/u/.claude/./x", "/home/u/.claude/x"},
      {"/a/...", "/a/..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(normalizePath(c.path), c.expected);
  }
}

// One table for the text rules every service leans on, with the edges that
// private copies used to get wrong: the root, doubled slashes, a sibling whose
// name begins with the folder's name, and a NUL byte.
TEST(PathText, TrailingSlashesMembershipAndComponents) {
  struct Case {
    std::string path;
    std::string folder;
    std::string trimmed;
    bool sameOrInside;
    bool inside;
    std::vector<std::string> components;
  };
  // Slashes at the end don't count, so /a// is the same as /a but not inside it. Doubled slashes
  // within a path survive trimming yet yield no empty component. An empty folder contains nothing,
  // and a NUL is part of a name: home followed by NUL is another folder than home.
  const Case cases[] = {
      {"/", "/", "/", true, false, {}},
      {"//", "/", "/", true, false, {}},
      {"/a//", "/a", "/a", true, false, {"a"}},
      {"/a//", "/", "/a", true, true, {"a"}},
      {"/home", "/", "/home", true, true, {"home"}},
      {"/home/ann", "/home//", "/home/ann", true, true, {"home", "ann"}},
      {"/home2", "/home", "/home2", false, false, {"home2"}},
      {"/home", "/home2", "/home", false, false, {"home"}},
      {"/home", "/home/ann", "/home", false, false, {"home"}},
      {"/a//b/", "/a", "/a//b", true, true, {"a", "b"}},
      {"a/b", "/", "a/b", false, false, {"a", "b"}},
      {"/x", "", "/x", false, false, {"x"}},
      {"", "/", "", false, false, {}},
      {"/home\0/x"s, "/home", "/home\0/x"s, false, false, {"home\0"s, "x"}},
      {"/home/\0"s, "/home", "/home/\0"s, true, true, {"home", "\0"s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.folder);
    EXPECT_EQ(withoutTrailingSlash(c.path), c.trimmed);
    EXPECT_EQ(isSameOrInside(c.path, c.folder), c.sameOrInside);
    EXPECT_EQ(isInside(c.path, c.folder), c.inside);
    EXPECT_EQ(pathComponents(c.path), c.components);
  }
}

}  // namespace
}  // namespace lanternwick
