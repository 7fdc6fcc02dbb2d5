#pragma once

// A rule as the pack's JSON gives it, its parameters, and the small
// enumerations the rule pack, the engine and the checks share.

#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/RulePack/Schema.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

// The kind of check a rule runs; the pack writes each as its text ("json-schema").
enum class CheckType {
  parse,
  jsonSchema,
  keyDeprecated,
  keyRenamed,
  keyAllowed,
  pathExists,
  executable,
  commandOnPath,
  duplicateAcrossTools,
  regex,
  filesDrift,
  gitignored,
  present,
  size,
  markdownImports,
  frontMatterAtEnd,
};

constexpr auto textTable(CheckType) {
  return enumTexts<CheckType>({
      {CheckType::parse, "parse"},
      {CheckType::jsonSchema, "json-schema"},
      {CheckType::keyDeprecated, "key-deprecated"},
      {CheckType::keyRenamed, "key-renamed"},
      {CheckType::keyAllowed, "key-allowed"},
      {CheckType::pathExists, "path-exists"},
      {CheckType::executable, "executable"},
      {CheckType::commandOnPath, "command-on-path"},
      {CheckType::duplicateAcrossTools, "duplicate-across-tools"},
      {CheckType::regex, "regex"},
      {CheckType::filesDrift, "files-drift"},
      {CheckType::gitignored, "gitignored"},
      {CheckType::present, "present"},
      {CheckType::size, "size"},
      {CheckType::markdownImports, "markdown-imports"},
      {CheckType::frontMatterAtEnd, "front-matter-at-end"},
  });
}

inline constexpr auto allCheckTypes = allCases<CheckType>();

// Ordered by case: sorting ascending puts errors first.
enum class Severity { error, warning, info };

constexpr auto textTable(Severity) {
  return enumTexts<Severity>({{Severity::error, "error"}, {Severity::warning, "warning"}, {Severity::info, "info"}});
}

// "rename-key" goes with "key-renamed", "gitignore" with "gitignored".
enum class AutoFix { renameKey, gitignore };

constexpr auto textTable(AutoFix) {
  return enumTexts<AutoFix>({{AutoFix::renameKey, "rename-key"}, {AutoFix::gitignore, "gitignore"}});
}

// Whether a path check takes the selected text as the path, or reads it as a
// command line and takes the program's path out of it.
enum class ExtractMode { value, command };

constexpr auto textTable(ExtractMode) {
  return enumTexts<ExtractMode>({{ExtractMode::value, "value"}, {ExtractMode::command, "command"}});
}

// The parameters of a check. Every field may be absent; which check needs which
// is the pack validation's business, and each check says what it does without one.
struct RuleParams {
  std::optional<std::string> select;  // a selector
  std::optional<SharedSchema> schema;
  // Selectors; for "front-matter-at-end" the names of the settings.
  std::optional<std::vector<std::string>> keys;
  std::optional<std::string> from;  // a selector
  std::optional<std::string> to;    // the new key
  std::optional<std::vector<std::string>> allowed;
  std::optional<std::string> allowedFrom;  // "hookEvents": the tool's hook events
  std::optional<std::vector<std::string>> ignoreKeys;
  std::optional<TextMap<std::string>> aliases;
  std::optional<ExtractMode> extract;
  std::optional<std::string> relativeTo;
  std::optional<std::string> pattern;  // a regular expression
  std::optional<bool> caseInsensitive;
  std::optional<bool> onlyGitTracked;
  std::optional<bool> skipGitTracked;
  // "regex" without `select`: match each string of a JSON or TOML file as it
  // reads once its escapes are decoded, after its key, instead of the raw text.
  std::optional<bool> decodedStrings;
  // "regex" over a Markdown file's whole text: a match that starts inside
  // code (a fenced block, or inline code between backquotes) counts for
  // nothing. Known from the text in one pass, where a pattern would look
  // around each candidate as far as the code could reach.
  std::optional<bool> skipCode;
  // Path checks: pass over a value inside an entry the file switches off
  // (`"enabled": false`), which the tool never starts.
  std::optional<bool> skipDisabled;
  std::optional<int64_t> maxLines;
  std::optional<int64_t> maxBytes;
  std::optional<TextMap<std::vector<std::string>>> selectors;  // tool id -> selectors
  std::optional<std::vector<std::string>> compare;
  std::optional<std::vector<std::string>> pair;
  std::optional<std::vector<std::string>> linkedIf;
  // Paths relative to a file's folder: a file with any of them beside it is
  // passed over (an `.mcp.json` next to `.claude-plugin/plugin.json` is a
  // plugin's own, where the plugin's variables are set).
  std::optional<std::vector<std::string>> skipBeside;

  bool operator==(const RuleParams&) const = default;
};

struct Rule {
  std::string id;
  std::string tool;                     // a tool id, or "any"
  std::optional<std::string> versions;  // a version range of the tool
  std::vector<std::string> files;       // file globs
  CheckType check = CheckType::parse;
  std::optional<RuleParams> params;
  Severity severity = Severity::error;
  std::string title;
  std::string message;  // template
  std::string fix;      // template
  std::optional<std::string> source;
  std::string added;
  std::optional<std::string> changedIn;
  std::optional<AutoFix> autofix;

  bool operator==(const Rule&) const = default;
};

constexpr auto jsonFields(std::type_identity<RuleParams>) {
  return std::tuple{
      optionalKey("select", &RuleParams::select),
      optionalKey("schema", &RuleParams::schema),
      optionalKey("keys", &RuleParams::keys),
      optionalKey("from", &RuleParams::from),
      optionalKey("to", &RuleParams::to),
      optionalKey("allowed", &RuleParams::allowed),
      optionalKey("allowedFrom", &RuleParams::allowedFrom),
      optionalKey("ignoreKeys", &RuleParams::ignoreKeys),
      optionalKey("aliases", &RuleParams::aliases),
      optionalKey("extract", &RuleParams::extract),
      optionalKey("relativeTo", &RuleParams::relativeTo),
      optionalKey("pattern", &RuleParams::pattern),
      optionalKey("caseInsensitive", &RuleParams::caseInsensitive),
      optionalKey("onlyGitTracked", &RuleParams::onlyGitTracked),
      optionalKey("skipGitTracked", &RuleParams::skipGitTracked),
      optionalKey("decodedStrings", &RuleParams::decodedStrings),
      optionalKey("skipCode", &RuleParams::skipCode),
      optionalKey("skipDisabled", &RuleParams::skipDisabled),
      optionalKey("maxLines", &RuleParams::maxLines),
      optionalKey("maxBytes", &RuleParams::maxBytes),
      optionalKey("selectors", &RuleParams::selectors),
      optionalKey("compare", &RuleParams::compare),
      optionalKey("pair", &RuleParams::pair),
      optionalKey("linkedIf", &RuleParams::linkedIf),
      optionalKey("skipBeside", &RuleParams::skipBeside),
  };
}

constexpr auto jsonFields(std::type_identity<Rule>) {
  return std::tuple{
      requiredKey("id", &Rule::id),
      requiredKey("tool", &Rule::tool),
      optionalKey("versions", &Rule::versions),
      requiredKey("files", &Rule::files),
      requiredKey("check", &Rule::check),
      optionalKey("params", &Rule::params),
      requiredKey("severity", &Rule::severity),
      requiredKey("title", &Rule::title),
      requiredKey("message", &Rule::message),
      requiredKey("fix", &Rule::fix),
      optionalKey("source", &Rule::source),
      requiredKey("added", &Rule::added),
      optionalKey("changedIn", &Rule::changedIn),
      optionalKey("autofix", &Rule::autofix),
  };
}

}  // namespace lanternwick
