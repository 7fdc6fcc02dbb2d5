// The built-in rule pack is data the whole app trusts: these tests hold it to
// what validation checks and to what validation leaves open (patterns that
// compile, globs, selectors, versions, template values).

#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Version/VersionRange.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// The placeholder names of a template, read the way templates are filled:
// the text between "{" and the next "}" when it is a name.
std::vector<std::string> placeholders(std::string_view text) {
  // Resulting names keep their order and repeats. For "Run {path} on {a b} {x" the result is just
  // "path": "a b" holds a space, and "{x" has no closing brace, which ends the scan. An empty "{}"
  // passes the loop below and yields an empty name, which no set from suppliedValues contains, so
  // the template test rejects it.
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = text.find('{', at)) != std::string_view::npos) {
    auto close = text.find('}', at + 1);
    if (close == std::string_view::npos) break;
    auto inside = text.substr(at + 1, close - at - 1);
    bool isName = true;
    for (char c : inside) {
      // The cast matters because isalnum is undefined for negative values, which the bytes of
      // non-ASCII text have where char is signed.
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) isName = false;
    }
    if (isName) names.emplace_back(inside);
    // The scan resumes after the closing brace, so a brace inside a rejected span isn't tried
    // again: "{a{b}" yields nothing, not "b".
    at = close + 1;
  }
  return names;
}

// The values each check puts into its hits.
std::set<std::string> suppliedValues(const Rule& rule) {
  // Used by the regex case alone: a regex rule with a select parameter may also name "key" in its
  // templates.
  bool selects = rule.params && rule.params->select;
  // These sets are written out by hand. When a check starts to supply another value, add it here,
  // or a template that uses it fails TemplatesNameOnlyValuesTheirCheckSupplies. A kind without a
  // case reaches the empty set at the end, which allows no placeholder at all.
  switch (rule.check) {
    case CheckType::parse: return {"detail"};
    case CheckType::jsonSchema: return {"detail", "key"};
    case CheckType::keyDeprecated: return {"key", "value"};
    case CheckType::keyRenamed: return {"key", "to", "value"};
    case CheckType::keyAllowed: return {"key", "suggestion", "tool"};
    case CheckType::pathExists:
    case CheckType::executable: return {"detail", "value", "path", "resolved", "key"};
    case CheckType::commandOnPath: return {"detail", "value", "key", "name"};
    case CheckType::duplicateAcrossTools: return {"key", "name", "tool", "tools", "value", "detail"};
    case CheckType::regex:
      if (selects) return {"match", "value", "key"};
      return {"match", "value"};
    case CheckType::filesDrift: return {"detail", "other", "key"};
    case CheckType::gitignored: return {"detail", "key"};
    case CheckType::present: return {"key"};
    case CheckType::size: return {"detail", "key", "value"};
    case CheckType::markdownImports: return {"value", "key", "detail"};
    case CheckType::frontMatterAtEnd: return {"key", "value"};
  }
  return {};
}

// Walks the schema depth first and appends patterns to `out` without clearing it, so the recursive
// calls share one list. The walk ends only where a schema has no children, so it relies on schemas
// forming a finite tree.
void collectSchemaPatterns(const Schema& schema, std::vector<std::string>& out) {
  if (schema.pattern) out.push_back(schema.pattern->text);
  if (schema.properties) {
    for (const auto& [name, child] : *schema.properties) collectSchemaPatterns(*child, out);
  }
  if (schema.additionalProperties) {
    // additionalProperties is a variant, and only its schema alternative has patterns to collect.
    // get_if takes a pointer and returns null for another alternative, hence the `&*` on the
    // optional.
    if (auto* child = std::get_if<SharedSchema>(&*schema.additionalProperties)) collectSchemaPatterns(**child, out);
  }
  if (schema.items) collectSchemaPatterns(**schema.items, out);
}

// A tool path as a glob: a project path is tried under a sample project root.
std::string pathAsGlob(const std::string& path) {
  // For example "{project}/.mcp.json" becomes "/home/me/code/app/.mcp.json". The placeholder is
  // replaced only at the start; other paths, such as those beginning with "~/", are returned
  // unchanged.
  constexpr std::string_view project = "{project}";
  if (path.starts_with(project)) return "/home/me/code/app" + path.substr(project.size());
  return path;
}

// Problems are joined into one message, so a single run shows the whole list and not just the
// first. Decoding has to be an ASSERT, because validate() is called on the decoded value.
TEST(RulePackContentTests, DecodesAndValidatesWithoutProblems) {
  auto decoded = RulePack::decode(readPackText());
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  std::vector<std::string> problems = decoded->validate();
  std::string listed;
  for (const auto& problem : problems) listed += "\n- " + problem;
  EXPECT_TRUE(problems.empty()) << "The rule pack has problems:" << listed;
}

TEST(RulePackContentTests, PackVersionsParse) {
  const RulePack& pack = builtInPack();
  EXPECT_TRUE(SemVer::parse(pack.version).has_value()) << pack.version;
  // An ASSERT, since the next line dereferences the optional. The two version fields of a rule may
  // be absent and are parsed only when set.
  ASSERT_TRUE(pack.minAppVersion.has_value());
  EXPECT_TRUE(SemVer::parse(*pack.minAppVersion).has_value()) << *pack.minAppVersion;
  for (const auto& rule : pack.rules) {
    SCOPED_TRACE(rule.id);
    if (rule.versions) {
      EXPECT_TRUE(VersionRange::parse(*rule.versions).has_value());
    }
    if (rule.changedIn) {
      EXPECT_TRUE(SemVer::parse(*rule.changedIn).has_value());
    }
  }
}

// Comparing vectors checks order as well as membership, so adding, removing or moving a tool in
// the pack means changing this list too.
TEST(RulePackContentTests, CarriesTheSevenToolsTheAppKnows) {
  std::vector<std::string> ids;
  for (const auto& tool : builtInPack().tools) ids.push_back(tool.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"claude-code", "codex", "cursor", "gemini-cli", "antigravity", "devin",
                                           "opencode"}));
  for (const auto& tool : builtInPack().tools) {
    SCOPED_TRACE(tool.id);
    EXPECT_FALSE(tool.name.empty());
    EXPECT_TRUE(tool.docs.has_value());
    EXPECT_FALSE(tool.configFiles.empty());
    // A failed ASSERT leaves the whole test, so the tools after the failing one aren't looked at
    // in that run.
    ASSERT_TRUE(tool.versionProbe && tool.versionProbe->commands);
    EXPECT_FALSE(tool.versionProbe->commands->empty());
    // Linux has no app bundles to read a version from.
    EXPECT_FALSE(tool.versionProbe->appBundles.has_value());
    ASSERT_TRUE(tool.process && tool.process->names);
    for (const auto& name : *tool.process->names) {
      // /proc keeps 15 characters of a process name.
      EXPECT_LE(name.size(), 15u) << name;
    }
  }
}

// Works from both ends: the kinds in use are gathered first, then each entry of allCheckTypes is
// looked up. A kind added to allCheckTypes fails here until some rule uses it.
TEST(RulePackContentTests, EveryCheckKindHasARule) {
  std::set<CheckType> used;
  for (const auto& rule : builtInPack().rules) used.insert(rule.check);
  for (CheckType check : allCheckTypes) EXPECT_TRUE(used.contains(check)) << toText(check);
}

TEST(RulePackContentTests, EveryRuleIsSourcedAndDated) {
  for (const auto& rule : builtInPack().rules) {
    SCOPED_TRACE(rule.id);
    ASSERT_TRUE(rule.source.has_value());
    EXPECT_TRUE(rule.source->starts_with("https://"));
    // One value is expected of all rules, so a rule with a different added date fails until this
    // expectation changes.
    EXPECT_EQ(rule.added, "2026-12-16");
    EXPECT_FALSE(rule.title.empty());
    // Two endings pass: a full stop, or the characters "?]]". A message that ends in a bare
    // question mark fails.
    EXPECT_TRUE(rule.message.ends_with(".") || rule.message.ends_with("?]]")) << rule.message;
  }
}

TEST(RulePackContentTests, EveryPatternCompiles) {
  const RulePack& pack = builtInPack();
  for (const auto& rule : pack.rules) {
    SCOPED_TRACE(rule.id);
    if (!rule.params) continue;
    if (rule.params->pattern) {
      // The pattern is compiled with the case setting of its own rule; a rule that says nothing is
      // case-sensitive.
      bool caseInsensitive = rule.params->caseInsensitive.value_or(false);
      auto compiled = Regex::compile(*rule.params->pattern, caseInsensitive);
      EXPECT_TRUE(compiled.has_value()) << *rule.params->pattern;
    }
    if (rule.params->schema) {
      // A fresh list for each rule, because collectSchemaPatterns only appends. A rule may carry
      // both a pattern and a schema, and then both are compiled.
      std::vector<std::string> patterns;
      collectSchemaPatterns(**rule.params->schema, patterns);
      for (const auto& pattern : patterns) EXPECT_TRUE(Regex::compile(pattern).has_value()) << pattern;
    }
  }
  ASSERT_TRUE(pack.defaults.modelPrices.has_value());
  for (const auto& price : *pack.defaults.modelPrices) {
    // The second argument is the same case-insensitive flag as for the rules above, here fixed to
    // true for model prices.
    EXPECT_TRUE(Regex::compile(price.match, true).has_value()) << price.name << ": " << price.match;
  }
  ASSERT_TRUE(pack.defaults.packageCaches.has_value());
  for (const auto& cache : *pack.defaults.packageCaches) {
    if (cache.sizePattern) {
      auto compiled = Regex::compile(*cache.sizePattern);
      // Must hold before the group count is read through the result. The count has to be exactly
      // one: zero and two both fail.
      ASSERT_TRUE(compiled.has_value()) << cache.id;
      EXPECT_EQ(compiled->groupCount(), 1u) << cache.id;
    }
  }
  for (const auto& tool : pack.tools) {
    if (tool.versionProbe && tool.versionProbe->pattern) {
      EXPECT_TRUE(Regex::compile(*tool.versionProbe->pattern).has_value()) << tool.id;
    }
    for (const auto& spec : tool.leftovers) {
      if (spec.cwdPattern) {
        EXPECT_TRUE(Regex::compile(*spec.cwdPattern).has_value()) << spec.id;
      }
    }
  }
}

TEST(RulePackContentTests, InventorySelectorsParse) {
  for (const auto& tool : builtInPack().tools) {
    SCOPED_TRACE(tool.id);
    if (!tool.inventory) continue;
    // The server and hook selectors go into one list, so a failure prints the selector text to
    // show which one it was.
    std::vector<std::string> texts;
    if (tool.inventory->mcpServers)
      texts.insert(texts.end(), tool.inventory->mcpServers->begin(), tool.inventory->mcpServers->end());
    if (tool.inventory->hookEvents)
      texts.insert(texts.end(), tool.inventory->hookEvents->begin(), tool.inventory->hookEvents->end());
    if (tool.inventory->hookCommands) texts.push_back(*tool.inventory->hookCommands);
    for (const auto& text : texts) EXPECT_TRUE(Selector::parse(text).has_value()) << text;
    // Hook selectors without hook events would count nothing.
    if (tool.inventory->hookEvents) {
      EXPECT_FALSE(tool.hookEvents.empty());
    }
  }
}

TEST(RulePackContentTests, PathsAndSampleFilesAreValidGlobs) {
  const RulePack& pack = builtInPack();
  for (const auto& tool : pack.tools) {
    // Configuration files and leftovers go through the same path checks. The pointers refer to
    // elements of the constant pack, so they stay valid for the whole loop.
    std::vector<const PathSpec*> specs;
    for (const auto& spec : tool.configFiles) specs.push_back(&spec);
    for (const auto& spec : tool.leftovers) specs.push_back(&spec);
    for (const PathSpec* spec : specs) {
      SCOPED_TRACE(spec->id);
      EXPECT_TRUE(Glob::compile(pathAsGlob(spec->path)).has_value()) << spec->path;
      if (spec->sampleFiles) {
        EXPECT_TRUE(Glob::compile(*spec->sampleFiles).has_value()) << *spec->sampleFiles;
        EXPECT_FALSE(spec->sampleFiles->starts_with("/")) << "sample files lie below the path";
      }
    }
    if (tool.presence) {
      // Presence paths must be absolute or start at the home folder, so a "{project}" path fails
      // here although configFiles may use one.
      for (const auto& path : *tool.presence) EXPECT_TRUE(path.starts_with("~/") || path.starts_with("/")) << path;
    }
  }
  for (const auto& cache : *pack.defaults.packageCaches) {
    SCOPED_TRACE(cache.id);
    for (const auto& path : cache.paths) EXPECT_TRUE(path.starts_with("~/")) << path;
    if (cache.environments) {
      EXPECT_TRUE(Glob::compile(cache.environments->links).has_value());
      EXPECT_TRUE(Glob::compile(cache.environments->packages).has_value());
    }
    // A cache is either moved to the Trash or cleared by its own tool.
    EXPECT_NE(cache.trash.value_or(false), !cache.command.empty()) << cache.id;
  }
  ASSERT_TRUE(pack.defaults.neverTouch.has_value());
  for (const auto& name : pack.defaults.neverTouch->fileNames) EXPECT_TRUE(Glob::compile(name).has_value()) << name;
  for (const auto& folder : pack.defaults.watchedFolders) EXPECT_TRUE(folder.starts_with("~/")) << folder;
}

// A limit that is absent is fine, but one that is present must be at least 1.
TEST(RulePackContentTests, SizeLimitsArePositive) {
  for (const auto& rule : builtInPack().rules) {
    SCOPED_TRACE(rule.id);
    if (!rule.params) continue;
    if (rule.params->maxLines) {
      EXPECT_GT(*rule.params->maxLines, 0);
    }
    if (rule.params->maxBytes) {
      EXPECT_GT(*rule.params->maxBytes, 0);
    }
  }
}

// Joins placeholders and suppliedValues. A rule whose check is `present`, for instance, may use
// {key}, but {value} in its message or fix fails, because that check's set holds only "key".
TEST(RulePackContentTests, TemplatesNameOnlyValuesTheirCheckSupplies) {
  for (const auto& rule : builtInPack().rules) {
    SCOPED_TRACE(rule.id);
    std::set<std::string> supplied = suppliedValues(rule);
    for (const std::string* text : {&rule.message, &rule.fix}) {
      for (const auto& name : placeholders(*text)) {
        EXPECT_TRUE(supplied.contains(name)) << "{" << name << "} in: " << *text;
      }
    }
  }
}

// Stricter than the test above: a regex check also supplies "value", yet rules with "secret" in
// their id may name only "match" in the message and the fix. The id is the sole way a rule is
// picked, so one whose id lacks that word isn't held to this.
TEST(RulePackContentTests, SecretRulesNameOnlyTheMaskedMatch) {
  int secretRules = 0;
  for (const auto& rule : builtInPack().rules) {
    if (rule.id.find("secret") == std::string::npos) continue;
    SCOPED_TRACE(rule.id);
    ++secretRules;
    EXPECT_EQ(rule.check, CheckType::regex);
    for (const std::string* text : {&rule.message, &rule.fix}) {
      for (const auto& name : placeholders(*text)) EXPECT_EQ(name, "match") << *text;
    }
  }
  // Without this the test would pass with nothing checked if no id contained the word.
  EXPECT_GE(secretRules, 1);
}

}  // namespace
}  // namespace lanternwick
