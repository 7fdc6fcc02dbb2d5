/*
 * Checks that file globs are translated into regular expressions and then match paths as intended.
 * A pattern goes through `Glob::regexSource` or `Glob::compile`, and a compiled glob gives a
 * `Matcher` bound to one home folder, which is where "~" gets its meaning. A matcher can answer
 * natively or by its expression, and the later tests treat the expression as the reference for the
 * native form. The native form may also decline to answer, so those tests count its answers;
 * otherwise they would pass even if it never ran.
 */
#include "RuleEngine/Document/Glob.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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
  // Commas and "}" are special only inside an open brace group: "a}b,c" becomes `a\}b,c` with a
  // literal comma, while "{a,{b,c}}" becomes the nested groups `(?:a|(?:b|c))`. A "~" stands for
  // the home folder only at the start, so the one in "x~(1)+$" is escaped.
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
    // ASSERT rather than EXPECT: reading `*source` from a result that holds an error is undefined,
    // so the test has to stop here.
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
  // The compiled glob is a temporary that is gone after this statement, so the matcher must hold
  // or share whatever it needs to answer below.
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
  // A trailing slash on the home folder is dropped, so "/Users/me/" with "~/.claude/settings.json"
  // gives no double slash. "~user" puts the home text directly before "user", hence
  // "/Users/meuser". The path ending in "\n" checks that `$` doesn't match before a final line
  // break. For "/a?c", "?" takes the two bytes of "é" as one character; that literal is split
  // because "\xA9c" would be read as a single hex escape.
  const Case cases[] = {
      {"~/.claude/settings.json",
       "/Users/me",
       {"/Users/me/.claude/settings.json"},
       {"/Users/me/.claude/settings.jsonc", "/Users/me/x/.claude/settings.json", "/x/Users/me/.claude/settings.json",
        "/Users/me/.claudeXsettings.json", "/Users/me/.claude/settings.json\n"}},
      {"~/.claude/settings.json",
       "/Users/me/",
       {"/Users/me/.claude/settings.json"},
       {"/Users/me//.claude/settings.json"}},
      {"~/.claude/settings.json",
       "/Users/me.x",
       {"/Users/me.x/.claude/settings.json"},
       {"/Users/meyx/.claude/settings.json"}},
      // Every metacharacter in the home folder stands for itself.
      {"~/*.toml",
       "/home/a+b (c)$[d]{2}^|\\e*?.f",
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
      {"/a?c",
       "/h",
       {"/abc",
        "/a\xC3\xA9"
        "c"},
       {"/a/c", "/ac"}},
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

// Covers classes and brace groups left open, classes without members ("[]", "[!]") and a range
// that runs backwards ("[z-a]"). In "{{a}" the only "}" closes the inner group, which leaves the
// outer one open.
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
  // Compares addresses, not text: two equal copies of the expression would pass a comparison by
  // value, but only a shared object has the same address.
  EXPECT_EQ(&first.regex()->pattern(), &second.regex()->pattern());

  // A default-constructed matcher rejects even the empty path, which a matcher compiled from the
  // pattern "" would accept.
  const Glob::Matcher empty;
  EXPECT_FALSE(empty.matches("/anything"));
  EXPECT_FALSE(empty.matches(""));
}

// "*.md" and "**.md" are unequal although both accept a path such as "/a/b.md": equality looks at
// what was written and translated, not at the paths accepted.
TEST(Glob, EqualityCoversPatternAndSource) {
  EXPECT_EQ(*Glob::compile("*.md"), *Glob::compile("*.md"));
  EXPECT_NE(*Glob::compile("*.md"), *Glob::compile("**.md"));
  // Three globs go in with "a" twice, so two remain. This needs equal globs to have equal hashes
  // as well.
  std::unordered_set<Glob> globs{*Glob::compile("a"), *Glob::compile("a"), *Glob::compile("/a")};
  EXPECT_EQ(globs.size(), 2u);
}

// The native form against the expression: both must give the same answer, and
// `matches` must give it too. Counts the answers the native form gave.
void expectSameAnswer(const Glob::Matcher& matcher, std::string_view path, int& nativeAnswers) {
  SCOPED_TRACE("path \"" + std::string(path) + "\"");
  const bool expected = matcher.matchesByExpression(path);
  EXPECT_EQ(matcher.matches(path), expected);
  // An empty optional means that the native form leaves this path to the expression. That is no
  // failure here, so the counter is the caller's only sign of it. The counter is added to, not
  // reset.
  if (std::optional<bool> native = matcher.matchesNatively(path)) {
    EXPECT_EQ(*native, expected);
    ++nativeAnswers;
  }
}

TEST(Glob, NativeFormAnswersAsTheExpression) {
  // The rule pack's globs, discovery's path patterns (whole, below the project
  // root, and as one wildcard folder entry) and the file names never touched.
  const std::vector<std::string> covered = {
      "**/.claude/agents/*.md", "**/.claude/commands/**/*.md", "**/.claude/rules/**/*.md", "**/.claude/settings.json",
      "**/.claude/settings.local.json", "**/.claude/skills/*/SKILL.md", "**/.cursor/hooks.json", "**/.cursor/mcp.json",
      "**/.cursor/rules/**/*.mdc", "**/.cursorrules", "**/.gemini/settings.json", "**/.mcp.json",
      "**/.windsurf/hooks.json", "**/.windsurf/rules/*.md", "**/.windsurfrules", "**/AGENTS.md", "**/CLAUDE.local.md",
      "**/CLAUDE.md", "**/GEMINI.md", "**/opencode.json", "**/opencode.jsonc", "/etc/claude-code/managed-mcp.json",
      "/etc/claude-code/managed-settings.json", "/etc/cursor/hooks.json", "/etc/gemini-cli/settings.json",
      "/etc/gemini-cli/system-defaults.json", "~/.claude.json", "~/.claude/plugins/**/hooks/hooks.json",
      "~/.codeium/windsurf/mcp_config.json", "~/.codex/config.toml", "~/.config/opencode/opencode.json",
      "~/.cursor/cli-config.json", "~/.cursor/mcp.json", "~/.gemini/settings.json", "{project}/**/AGENTS.md",
      "{project}/.cursor/rules/**/*.{md,mdc}", "/.cursor/rules/**/*.{md,mdc}", "/.claude/skills/*/SKILL.md",
      "~/.gemini/extensions/*/gemini-extension.json", "~/.cursor/worktrees/*/*", "~/.gemini/tmp/*/chats",
      "~/.claude/projects/*", "/*.md", "/*", "/*.{md,mdc}", ".env.*", "*.pem", "id_rsa*", "*service-account*.json",
      "secrets.*",
      // Edge cases: braces nested and empty, "**" away from a folder start,
      // classes, non-ASCII, line breaks, a NUL and regex-special literals.
      "{a,{b,c}d}", "{}", "x{,y}", "{,}", "a/**b", "a**/b", "x**", "**", "/**", "**/", "~**", "~/**", "~", "~x",
      "{**/a,b}", "{a/,b/}**/c", "/x/**/", "[!x]", "[!.]*", "/etc/[!.]*", "*.{json,jsonc}", "[a-c]?", "[é!]*", "é*/?",
      "[\\]", "a/", "a\nb", "*\n*", "a\0b"s, "[\0]"s, "~/a+b(c)$^|#", "*\xEF\xBF\xBD.md", "/.x/[aA0-9_.]*",
      "[|()*+?#~]"};
  // Classes whose contents the native form leaves to the expression.
  const std::vector<std::string> leftToExpression = {"[a-é]", "[a&b]", "[ ]",  "[a^]", "[$]",
                                                     "[\n]",  "[a:b]", "[-a]", "[b-]"};
  struct Path {
    std::string text;  // "~" at the start for the home folder
    // False for paths that end in a line break or hold ill-formed bytes. For these only agreement
    // is checked, since the native form may decline or may still rule the path out by a literal.
    bool nativeDecides = true;
  };
  std::vector<Path> paths = {{"~/.claude/settings.json"},
                             {"~/.claude.json"},
                             {"~/.claude/agents/x.md"},
                             {"~/.claude/commands/a/b/c.md"},
                             {"~/.claude/plugins/p/q/hooks/hooks.json"},
                             {"~/.claude/plugins/hooks/hooks.json"},
                             {"~/code/group5/project95/AGENTS.md"},
                             {"~/code/p/.windsurf/rules/a.md"},
                             {"~/code/p/.windsurf/rules/s/a.md"},
                             {"~/code/p/.cursor/rules/x/y.mdc"},
                             {"~/code/p/.claude/skills/s/SKILL.md"},
                             {"~/.claude/skills/SKILL.md"},
                             {"~/.cursor/worktrees/a/b"},
                             {"~/.gemini/tmp/x/chats"},
                             {"~/.env.local"},
                             {"~/.ssh/id_rsa.pub"},
                             {"/etc/claude-code/managed-settings.json"},
                             {"/etc/.hidden"},
                             {"/etc/hosts"},
                             {"/project/AGENTS.md"},
                             {"/tmp/lanternwick-bench-abcdef/code/group5/project95/AGENTS.md"},
                             {"/"},
                             {""},
                             {"a"},
                             {"~"},
                             {"~/"},
                             {"/a/"},
                             {"/a//b"},
                             {"/a/b.json"},
                             {"/a/b.jsonc"},
                             {"/a/bd"},
                             {"/a/b/c"},
                             {"/x/y/a/c"},
                             {"/x"},
                             {"/\xC3\xA9/\xC3\xBC.md"},
                             {"/\xC3\xA9x/a"},
                             {"/|"},
                             {"/+"},
                             {"/\\"},
                             {"/.x/Az9_.q"},
                             {"/a\nb/AGENTS.md"},
                             {"/x/a\nb"},
                             {"/a\xC2\x85"
                              "b/c.md"},
                             {"/a\xE2\x80\xA8/AGENTS.md"},
                             {"/a\0b"s},
                             {"/a/b\n", false},
                             {"/x/CLAUDE.md\r\n", false},
                             {"/x/a\xE2\x80\xA9", false},
                             {"/x/\xFF.md", false},
                             {"/x/\xC0\xAF.md", false},
                             {"/home/\xFF/.claude.json", false}};
  // Past 64 and 512 bytes, where the offsets take more than one word and more than the inline store.
  std::string deep = "~";
  for (int folder = 0; folder < 150; ++folder) deep += "/d" + std::to_string(folder % 10);
  paths.push_back({deep + "/.claude/commands/q/r.md"});
  // The first 100 characters are the "~" and 33 whole folders of three bytes (1 + 33 * 3), so the
  // cut falls between folders.
  paths.push_back({deep.substr(0, 100) + "/.windsurf/rules/a.md"});
  // U+FFFD in a literal or the home folder also stands for ill-formed bytes.
  const char* const homes[] = {"/home/me",          "/home/me/", "/home/\xC3\xA9", "/", "/home/a+b (c)$[d]{2}^|\\e*?.f",
                               "/home/\xEF\xBF\xBD"};

  // Takes one pattern through all homes and paths. The ASSERT inside returns from this lambda
  // alone, so a pattern that fails to compile doesn't keep the next ones from running.
  auto run = [&](const std::string& pattern, bool native) {
    SCOPED_TRACE("pattern \"" + pattern + "\"");
    std::expected<Glob, GlobError> glob = Glob::compile(pattern);
    ASSERT_TRUE(glob.has_value());
    for (std::string_view home : homes) {
      SCOPED_TRACE("home \"" + std::string(home) + "\"");
      const Glob::Matcher matcher = glob->matcher(home);
      // `home` is a copy of the view, so trimming leaves `homes` alone. It mirrors the matcher's
      // own rule for a trailing slash: with "/home/me/", "~/.env.local" has to become
      // "/home/me/.env.local", and with "/" the home part becomes empty. The matcher is built
      // first so that it still gets the slash.
      if (home.ends_with('/')) home.remove_suffix(1);
      for (const Path& path : paths) {
        const std::string text = path.text.starts_with('~') ? std::string(home) + path.text.substr(1) : path.text;
        int nativeAnswers = 0;
        expectSameAnswer(matcher, text, nativeAnswers);
        // Where the native form can't be sure, it answers only when a literal rules the path out.
        if (!native) {
          // These patterns are a single class without literals, so nothing can rule a path out and
          // the native form must decline.
          EXPECT_EQ(nativeAnswers, 0) << text;
        } else if (path.nativeDecides) {
          EXPECT_EQ(nativeAnswers, 1) << text;
        }
      }
    }
  };
  for (const std::string& pattern : covered) run(pattern, true);
  for (const std::string& pattern : leftToExpression) run(pattern, false);

  // A home folder holding control characters or ill-formed bytes is left to the expression.
  for (const char* home : {"/home/a\nb", "/home/\xFF"}) {
    const Glob::Matcher matcher = Glob::compile("~/*.md")->matcher(home);
    // The native form declines even for the plain name "a.md" here, while `matches` still finds
    // the answer through the expression.
    EXPECT_FALSE(matcher.matchesNatively(std::string(home) + "/a.md").has_value());
    EXPECT_TRUE(matcher.matches(std::string(home) + "/a.md"));
  }
}

TEST(Glob, ClassMembersMeanThemselves) {
  // Every member the native form reads itself, one at a time and negated,
  // against every one of them as a file name.
  std::vector<std::string> members = {"\xC3\xA9",         "\xC2\xA0", "\xE2\x80\xA8", "\xE3\x80\x80",
                                      "\xF0\x9F\x98\x80", "\\",       "\0"s};
  for (char c : std::string_view("!\"%'()*+,./;<=>?@_`|~#aZ5")) members.emplace_back(1, c);
  int nativeAnswers = 0;
  for (const std::string& member : members) {
    for (const std::string negation : {"", "!"}) {
      if (negation.empty() && member == "!") continue;  // "[!]" is no class
      const std::string pattern = "/["s + negation + member + "]";
      SCOPED_TRACE(pattern);
      std::expected<Glob, GlobError> glob = Glob::compile(pattern);
      ASSERT_TRUE(glob.has_value());
      const Glob::Matcher matcher = glob->matcher("/h");
      for (const std::string& name : members) expectSameAnswer(matcher, "/" + name, nativeAnswers);
    }
  }
  // A name ending in a line break is left to the expression.
  EXPECT_EQ(nativeAnswers, static_cast<int>((2 * members.size() - 1) * (members.size() - 1)));
}

TEST(Glob, NativeFormAnswersAsTheExpressionOnRandomGlobs) {
  // Small globs and paths over a few characters that mean most to either side
  // (U+FFFD in a glob also matches an ill-formed byte such as 0xFF).
  const std::vector<std::string> patternParts = {"a", "/", ".", "*", "?",        "{",  ",",
                                                 "}", "[", "!", "]", "\xC3\xA9", "\n", "\xEF\xBF\xBD"};
  const std::vector<std::string> pathParts = {"a", "/", ".", "\xC3\xA9", "\n", "!", "*", "{", "\xFF"};
  // A fixed seed gives the same globs and paths on each run, so a failure can be repeated. Adding
  // or reordering draws changes the cases that follow.
  std::mt19937 random(20261216);
  // Joins between 0 and `maximumLength` parts; the length counts parts, not bytes, as "é" takes
  // two. With `withHome`, about one text in six starts with "~"; without it, that draw is skipped.
  auto pick = [&](const std::vector<std::string>& parts, std::size_t maximumLength, bool withHome) {
    std::string text = withHome && random() % 6 == 0 ? "~" : "";
    for (std::size_t length = random() % (maximumLength + 1); length > 0; --length)
      text += parts[random() % parts.size()];
    return text;
  };
  int compiled = 0;
  int nativeAnswers = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string pattern = pick(patternParts, 7, true);
    std::expected<Glob, GlobError> glob = Glob::compile(pattern);
    // A random pattern may leave a "[" or "{" open. Such patterns are skipped rather than failed,
    // and the check on `compiled` guards against skipping too many.
    if (!glob) continue;
    ++compiled;
    SCOPED_TRACE("pattern \"" + pattern + "\"");
    const Glob::Matcher matcher = glob->matcher("/a");
    for (int index = 0; index < 8; ++index) {
      std::string path = pick(pathParts, 8, false);
      // Half the paths start with the home folder "/a", as patterns with "~" would seldom match
      // otherwise.
      if (index % 2 == 0) path = "/a" + path;
      expectSameAnswer(matcher, path, nativeAnswers);
    }
  }
  // Most globs compile, and the native form answers for most of them.
  EXPECT_GT(compiled, 1500);
  // With 8 paths per compiled glob, a factor of 4 asks for more than half: 2000 compiled globs
  // would need over 8000 native answers out of 16000.
  EXPECT_GT(nativeAnswers, compiled * 4);
}

}  // namespace
}  // namespace lanternwick
