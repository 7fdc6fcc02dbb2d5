#include "RuleEngine/Document/Glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace lanternwick {
namespace {

using namespace std::string_literals;

TEST(Glob, TranslatesToAnchoredExpressions) {
  struct Case {
    const char* pattern;
    std::string source;
  };
  const Case cases[] = {
      {"*.json", R"(^(?:.*/)?[^/]*\.json$)"},
      {"/etc/{hosts,hostname}", R"(^/etc/(?:hosts|hostname)$)"},
      {"~/.claude/**/*.md", "^"s + std::string(Glob::homeToken) + R"(/\.claude/(?:[^/]*/)*[^/]*\.md$)"},
      {"~**/x", "^"s + std::string(Glob::homeToken) + R"((?:[^/]*/)*x$)"},
      {"", "^(?:.*/)?$"},
      {"a?b**", R"(^(?:.*/)?a[^/]b.*$)"},
      {"[!.]*", R"(^(?:.*/)?[^.][^/]*$)"},
      {R"([a\b])", R"(^(?:.*/)?[a\\b]$)"},
      {"a}b,c", R"(^(?:.*/)?a\}b,c$)"},
      {"x~(1)+$", R"(^(?:.*/)?x\~\(1\)\+\$$)"},
      {"{a,{b,c}}", R"(^(?:.*/)?(?:a|(?:b|c))$)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::expected<std::string, GlobError> source = Glob::regexSource(c.pattern);
    ASSERT_TRUE(source.has_value());
    std::expected<Glob, GlobError> glob = Glob::compile(c.pattern);
    ASSERT_TRUE(glob.has_value());
    EXPECT_EQ(glob->pattern(), c.pattern);
    EXPECT_EQ(glob->regexSource(), *source);
    EXPECT_EQ(*source, c.source);
  }
  // A NUL of the pattern's own is escaped, never taken for a home token.
  const std::string withNul = "a\0HOME\0"s;
  EXPECT_EQ(*Glob::regexSource(withNul), R"(^(?:.*/)?a\x00HOME\x00$)");
  const Glob::Matcher matcher = Glob::compile(withNul)->matcher("/home/me");
  EXPECT_TRUE(matcher.matches("/a\0HOME\0"s));
  EXPECT_FALSE(matcher.matches("/a/home/me"));
}

TEST(Glob, MatchesPaths) {
  struct Case {
    const char* pattern;
    const char* home;
    std::vector<const char*> matching;
    std::vector<const char*> other;
  };
  const Case cases[] = {
      {"~/.claude/settings.json", "/Users/me",
       {"/Users/me/.claude/settings.json"},
       {"/Users/me/.claude/settings.jsonc", "/Users/me/x/.claude/settings.json", "/x/Users/me/.claude/settings.json",
        "/Users/me/.claudeXsettings.json", "/Users/me/.claude/settings.json\n"}},
      {"~/.claude/settings.json", "/Users/me/", {"/Users/me/.claude/settings.json"}, {"/Users/me//.claude/settings.json"}},
      {"~/.claude/settings.json", "/Users/me.x", {"/Users/me.x/.claude/settings.json"}, {"/Users/meyx/.claude/settings.json"}},
      // Every metacharacter in the home folder stands for itself.
      {"~/*.toml", "/home/a+b (c)$[d]{2}^|\\e*?.f",
       {"/home/a+b (c)$[d]{2}^|\\e*?.f/config.toml"},
       {"/home/aab (c)$[d]{2}^|\\e*?.f/config.toml", "/home/a+b c$d2e.f/config.toml",
        "/home/a+b (c)$[d]{2}^|\\e*?xf/config.toml"}},
      {"~", "/Users/me", {"/Users/me"}, {"/Users/me/", "/Users/me/x"}},
      {"~user", "/Users/me", {"/Users/meuser"}, {"/Users/me/user"}},
      {"~/**/*.md", "/h", {"/h/a.md", "/h/x/y/a.md"}, {"/a.md", "/hx/a.md"}},
      {"settings.json", "/h", {"/settings.json", "/a/b/settings.json"}, {"/a/mysettings.json", "settings.jsonx"}},
      {"**/*.md", "/h", {"/README.md", "/x/y/README.md"}, {"/README.mdx"}},
      {"/docs/**", "/h", {"/docs/a/b.txt", "/docs/"}, {"/doc/a"}},
      {"x**y", "/h", {"/x/z/y", "/a/xy"}, {"/x/z/yz"}},
      {"/etc/*", "/h", {"/etc/hosts", "/etc/.hidden"}, {"/etc/ssh/ssh_config", "/etc"}},
      {"*", "/h", {"/a", "/.profile", "/a/b/c"}, {}},
      {"*.{json,jsonc}", "/h", {"/a/b.json", "/a/b.jsonc"}, {"/a/b.jso", "/a/b.{json,jsonc}"}},
      {"a,b", "/h", {"/x/a,b"}, {"/x/a", "/x/b"}},
      {"a}b", "/h", {"/x/a}b"}, {"/x/ab"}},
      {"[!.]*", "/h", {"/a/readme"}, {"/a/.hidden"}},
      {"[a-c].txt", "/h", {"/b.txt"}, {"/d.txt", "/bb.txt"}},
      {"*.JSON", "/h", {"/a/b.JSON"}, {"/a/b.json"}},
      {"/a?c", "/h", {"/abc", "/a\xC3\xA9" "c"}, {"/a/c", "/ac"}},
      {"/etc/{hosts,hostname}", "/h", {"/etc/hosts", "/etc/hostname"}, {"/etc/hostnames", "/x/etc/hosts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " with home " + c.home);
    std::expected<Glob, GlobError> glob = Glob::compile(c.pattern);
    ASSERT_TRUE(glob.has_value());
    const Glob::Matcher matcher = glob->matcher(c.home);
    for (const char* path : c.matching) {
      SCOPED_TRACE(path);
      EXPECT_TRUE(matcher.matches(path));
    }
    for (const char* path : c.other) {
      SCOPED_TRACE(path);
      EXPECT_FALSE(matcher.matches(path));
    }
  }
}

TEST(Glob, RejectsUnclosedOrInvalidPatterns) {
  const char* patterns[] = {"a[bc", "{a,b", "{{a}", "[]", "[z-a]", "[!]", "~/{x", "x]["};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    std::expected<Glob, GlobError> glob = Glob::compile(pattern);
    ASSERT_FALSE(glob.has_value());
    EXPECT_EQ(glob.error().pattern, pattern);
    EXPECT_EQ(glob.error().message(), "Invalid file glob \"" + std::string(pattern) + "\"");
  }
  EXPECT_FALSE(Glob::regexSource("a[bc").has_value());
  EXPECT_FALSE(Glob::regexSource("{a,b").has_value());
  // Only the compile step rejects a class the expression syntax refuses.
  EXPECT_TRUE(Glob::regexSource("[z-a]").has_value());
}

TEST(Glob, MatcherIsBuiltOnceAndShared) {
  // A glob without "~" compiles once; every matcher shares that expression.
  const Glob relative = *Glob::compile("*.md");
  const Glob::Matcher first = relative.matcher("/home/a");
  const Glob::Matcher second = relative.matcher("/home/b");
  ASSERT_TRUE(first.regex().has_value());
  EXPECT_EQ(&first.regex()->pattern(), &second.regex()->pattern());

  const Glob::Matcher empty;
  EXPECT_FALSE(empty.matches("/anything"));
  EXPECT_FALSE(empty.matches(""));
}

TEST(Glob, EqualityCoversPatternAndSource) {
  EXPECT_EQ(*Glob::compile("*.md"), *Glob::compile("*.md"));
  EXPECT_NE(*Glob::compile("*.md"), *Glob::compile("**.md"));
  std::unordered_set<Glob> globs{*Glob::compile("a"), *Glob::compile("a"), *Glob::compile("/a")};
  EXPECT_EQ(globs.size(), 2u);
}

}  // namespace
}  // namespace lanternwick
