/*
 * Converts rules, their parameters and four small enumerations between JSON and C++ values. Each
 * enumeration has one constant table of value and text pairs, and two templates search it in
 * either direction. The public `toText` and `FromText` functions wrap those searches, and the JSON
 * overloads build on these wrappers, so a text is spelled in one place for both reading and
 * writing. `Rule` and `RuleParams` are handled key by key instead, and reach the enumeration
 * overloads through the types of their fields.
 */
#include "RuleEngine/RulePack/Rule.hpp"

#include <utility>

namespace lanternwick {
namespace {

// Scans from the front and returns the first row that holds `value`. The returned view points at a
// string literal of the table, so it stays valid for the whole run of the program.
template <class E, std::size_t N>
std::string_view textIn(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  for (const auto& [entry, text] : table) {
    if (entry == value) return text;
  }
  // A value without a row gives an empty view, not an error; `encodeJSON` would turn that into an
  // empty JSON string.
  return {};
}

// The reverse search compares the texts exactly, with no trimming or case folding: "json-schema"
// gives `CheckType::jsonSchema`, while "JSON-Schema" gives nullopt.
template <class E, std::size_t N>
std::optional<E> valueIn(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view text) {
  for (const auto& [entry, name] : table) {
    if (name == text) return entry;
  }
  return std::nullopt;
}

// These texts are the pack's format: changing one changes both which packs can be read and what is
// written.
constexpr std::array<std::pair<CheckType, std::string_view>, 15> checkTypeTexts{{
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
}};

// The row count is part of the array's type. More rows than the count do not compile, but fewer
// leave value-initialised rows at the end, here `Severity::error` with an empty text, and
// `severityFromText("")` would then find an error. Change the count together with the rows.
constexpr std::array<std::pair<Severity, std::string_view>, 3> severityTexts{{
    {Severity::error, "error"},
    {Severity::warning, "warning"},
    {Severity::info, "info"},
}};

constexpr std::array<std::pair<AutoFix, std::string_view>, 2> autoFixTexts{{
    {AutoFix::renameKey, "rename-key"},
    {AutoFix::gitignore, "gitignore"},
}};

constexpr std::array<std::pair<ExtractMode, std::string_view>, 2> extractModeTexts{{
    {ExtractMode::value, "value"},
    {ExtractMode::command, "command"},
}};

// Copies the characters into a string of their own before building the value.
Value textValue(std::string_view text) { return Value::string(std::string(text)); }

}  // namespace

std::string_view toText(CheckType check) { return textIn(checkTypeTexts, check); }
// The reverse functions carry the type in their names because they all take a `string_view`, and
// C++ cannot overload on the return type alone. `toText` can share one name, since its argument
// differs.
std::optional<CheckType> checkTypeFromText(std::string_view text) { return valueIn(checkTypeTexts, text); }
std::string_view toText(Severity severity) { return textIn(severityTexts, severity); }
std::optional<Severity> severityFromText(std::string_view text) { return valueIn(severityTexts, text); }
std::string_view toText(AutoFix fix) { return textIn(autoFixTexts, fix); }
std::optional<AutoFix> autoFixFromText(std::string_view text) { return valueIn(autoFixTexts, text); }
std::string_view toText(ExtractMode mode) { return textIn(extractModeTexts, mode); }
std::optional<ExtractMode> extractModeFromText(std::string_view text) { return valueIn(extractModeTexts, text); }

// The decoder gets the text lookup as a function pointer, so these four overloads differ only in
// which table ends up being searched.
void decodeInto(const DecodingNode& node, CheckType& out) { decodeEnumeration(node, out, &checkTypeFromText); }
void decodeInto(const DecodingNode& node, Severity& out) { decodeEnumeration(node, out, &severityFromText); }
void decodeInto(const DecodingNode& node, AutoFix& out) { decodeEnumeration(node, out, &autoFixFromText); }
void decodeInto(const DecodingNode& node, ExtractMode& out) { decodeEnumeration(node, out, &extractModeFromText); }

Value encodeJSON(CheckType check) { return textValue(toText(check)); }
Value encodeJSON(Severity severity) { return textValue(toText(severity)); }
Value encodeJSON(AutoFix fix) { return textValue(toText(fix)); }
Value encodeJSON(ExtractMode mode) { return textValue(toText(mode)); }

// Every key is looked up as optional, so an empty object decodes without a missing key. Whether
// the parameters suit the rule's check is not tested here, as this function does not see the rule.
void decodeInto(const DecodingNode& node, RuleParams& out) {
  if (!node.expectObject()) return;
  using Texts = std::vector<std::string>;
  out.select = node.optional<std::string>("select");
  out.schema = node.optional<SharedSchema>("schema");
  out.keys = node.optional<Texts>("keys");
  out.from = node.optional<std::string>("from");
  out.to = node.optional<std::string>("to");
  out.allowed = node.optional<Texts>("allowed");
  out.allowedFrom = node.optional<std::string>("allowedFrom");
  out.ignoreKeys = node.optional<Texts>("ignoreKeys");
  out.aliases = node.optional<TextMap<std::string>>("aliases");
  out.extract = node.optional<ExtractMode>("extract");
  out.relativeTo = node.optional<std::string>("relativeTo");
  out.pattern = node.optional<std::string>("pattern");
  // The flags are optional booleans, so a written false remains distinct from a missing key.
  out.caseInsensitive = node.optional<bool>("caseInsensitive");
  out.onlyGitTracked = node.optional<bool>("onlyGitTracked");
  out.skipGitTracked = node.optional<bool>("skipGitTracked");
  out.maxLines = node.optional<int64_t>("maxLines");
  out.maxBytes = node.optional<int64_t>("maxBytes");
  out.selectors = node.optional<TextMap<Texts>>("selectors");
  out.compare = node.optional<Texts>("compare");
  out.pair = node.optional<Texts>("pair");
  out.linkedIf = node.optional<Texts>("linkedIf");
}

void decodeInto(const DecodingNode& node, Rule& out) {
  if (!node.expectObject()) return;
  out.id = node.required<std::string>("id");
  out.tool = node.required<std::string>("tool");
  out.versions = node.optional<std::string>("versions");
  out.files = node.required<std::vector<std::string>>("files");
  out.check = node.required<CheckType>("check");
  // A rule without `params` holds nullopt, while `"params": {}` holds a `RuleParams` with its
  // fields empty; the two compare unequal, so code reading parameters has to test this optional
  // before the fields inside it.
  out.params = node.optional<RuleParams>("params");
  out.severity = node.required<Severity>("severity");
  out.title = node.required<std::string>("title");
  out.message = node.required<std::string>("message");
  out.fix = node.required<std::string>("fix");
  out.source = node.optional<std::string>("source");
  out.added = node.required<std::string>("added");
  out.changedIn = node.optional<std::string>("changedIn");
  out.autofix = node.optional<AutoFix>("autofix");
}

// Uses `optional` throughout, matching the decoder. A new parameter needs a call in both
// functions, or its value is dropped on the way in or out.
Value encodeJSON(const RuleParams& params) {
  ObjectEncoder object;
  object.optional("select", params.select)
      .optional("schema", params.schema)
      .optional("keys", params.keys)
      .optional("from", params.from)
      .optional("to", params.to)
      .optional("allowed", params.allowed)
      .optional("allowedFrom", params.allowedFrom)
      .optional("ignoreKeys", params.ignoreKeys)
      .optional("aliases", params.aliases)
      .optional("extract", params.extract)
      .optional("relativeTo", params.relativeTo)
      .optional("pattern", params.pattern)
      .optional("caseInsensitive", params.caseInsensitive)
      .optional("onlyGitTracked", params.onlyGitTracked)
      .optional("skipGitTracked", params.skipGitTracked)
      .optional("maxLines", params.maxLines)
      .optional("maxBytes", params.maxBytes)
      .optional("selectors", params.selectors)
      .optional("compare", params.compare)
      .optional("pair", params.pair)
      .optional("linkedIf", params.linkedIf);
  return std::move(object).finish();
}

Value encodeJSON(const Rule& rule) {
  ObjectEncoder object;
  // The keys follow the decoder's order and its split into required and optional, which makes the
  // two lists easy to compare when a field is added.
  object.required("id", rule.id)
      .required("tool", rule.tool)
      .optional("versions", rule.versions)
      .required("files", rule.files)
      .required("check", rule.check)
      .optional("params", rule.params)
      .required("severity", rule.severity)
      .required("title", rule.title)
      .required("message", rule.message)
      .required("fix", rule.fix)
      .optional("source", rule.source)
      .required("added", rule.added)
      .optional("changedIn", rule.changedIn)
      .optional("autofix", rule.autofix);
  return std::move(object).finish();
}

}  // namespace lanternwick
