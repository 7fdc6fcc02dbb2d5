#pragma once

// A rule as the pack's JSON gives it, its parameters, and the small
// enumerations the rule pack, the engine and the checks share.

#include "RuleEngine/RulePack/JSONDecoding.hpp"
#include "RuleEngine/RulePack/Schema.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
};

inline constexpr std::array<CheckType, 15> allCheckTypes{
    CheckType::parse,         CheckType::jsonSchema,    CheckType::keyDeprecated, CheckType::keyRenamed,
    CheckType::keyAllowed,    CheckType::pathExists,    CheckType::executable,    CheckType::commandOnPath,
    CheckType::duplicateAcrossTools, CheckType::regex,  CheckType::filesDrift,    CheckType::gitignored,
    CheckType::present,       CheckType::size,          CheckType::markdownImports,
};

std::string_view toText(CheckType check);
std::optional<CheckType> checkTypeFromText(std::string_view text);

// Ordered by case: sorting ascending puts errors first.
enum class Severity { error, warning, info };

inline constexpr std::array<Severity, 3> allSeverities{Severity::error, Severity::warning, Severity::info};

std::string_view toText(Severity severity);
std::optional<Severity> severityFromText(std::string_view text);

// "rename-key" goes with "key-renamed", "gitignore" with "gitignored".
enum class AutoFix { renameKey, gitignore };

inline constexpr std::array<AutoFix, 2> allAutoFixes{AutoFix::renameKey, AutoFix::gitignore};

std::string_view toText(AutoFix fix);
std::optional<AutoFix> autoFixFromText(std::string_view text);

// Whether a path check takes the selected text as the path, or reads it as a
// command line and takes the program's path out of it.
enum class ExtractMode { value, command };

std::string_view toText(ExtractMode mode);
std::optional<ExtractMode> extractModeFromText(std::string_view text);

// The parameters of a check. Every field may be absent; which check needs which
// is the pack validation's business, and each check says what it does without one.
struct RuleParams {
  std::optional<std::string> select;  // a selector
  std::optional<SharedSchema> schema;
  std::optional<std::vector<std::string>> keys;  // selectors
  std::optional<std::string> from;               // a selector
  std::optional<std::string> to;                 // the new key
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
  std::optional<int64_t> maxLines;
  std::optional<int64_t> maxBytes;
  std::optional<TextMap<std::vector<std::string>>> selectors;  // tool id -> selectors
  std::optional<std::vector<std::string>> compare;
  std::optional<std::vector<std::string>> pair;
  std::optional<std::vector<std::string>> linkedIf;

  bool operator==(const RuleParams&) const = default;
};

struct Rule {
  std::string id;
  std::string tool;                      // a tool id, or "any"
  std::optional<std::string> versions;   // a version range of the tool
  std::vector<std::string> files;        // file globs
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

void decodeInto(const DecodingNode& node, CheckType& out);
void decodeInto(const DecodingNode& node, Severity& out);
void decodeInto(const DecodingNode& node, AutoFix& out);
void decodeInto(const DecodingNode& node, ExtractMode& out);
void decodeInto(const DecodingNode& node, RuleParams& out);
void decodeInto(const DecodingNode& node, Rule& out);

Value encodeJSON(CheckType check);
Value encodeJSON(Severity severity);
Value encodeJSON(AutoFix fix);
Value encodeJSON(ExtractMode mode);
Value encodeJSON(const RuleParams& params);
Value encodeJSON(const Rule& rule);

}  // namespace lanternwick
