// Feeds arbitrary files, "from" selectors and new names to the rename-key fix,
// and arbitrary templates to the template filler. Beyond not crashing, every
// text the renamer returns must be valid UTF-8, parse, leave the rule with
// nothing to report, and keep every line break of the file: a new name can
// never add or remove a line.

#include "RuleEngine/Engine/KeyRenamer.hpp"
#include "RuleEngine/Engine/MessageTemplate.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

std::string_view nextPiece(std::string_view& input) {
  const std::size_t split = input.find('\xff');
  const std::string_view piece = input.substr(0, split);
  input = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
  return piece;
}

}  // namespace

// Input: a format byte, then the "from" selector, 0xFF, the "to" text, 0xFF,
// and the file's text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const paths[] = {"/p/a.json", "/p/a.jsonc", "/p/a.toml", "/p/a.md", "/p/a.mdc"};
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* path = paths[data[0] % 5];
  const std::string_view from = nextPiece(input);
  const std::string_view to = nextPiece(input);

  RulePack pack;
  Rule rule;
  rule.id = "rename";
  rule.tool = "any";
  rule.files = {"*"};
  rule.check = CheckType::keyRenamed;
  rule.autofix = AutoFix::renameKey;
  rule.params = RuleParams{};
  rule.params->from = std::string(from);
  rule.params->to = std::string(to);
  rule.message = "{key} is now {to}[[ ({value})]]";
  pack.rules.push_back(rule);

  SourceFile file;
  file.path = path;
  file.contents = std::string(input);
  const EvaluationContext context;

  const std::map<std::string, std::string> values{{"key", std::string(to)}, {"to", std::string(from)}, {"", "x"}};
  (void)fillTemplate(input, values);

  const std::optional<std::string> renamed = KeyRenamer{pack}.rename(rule, file, context);
  if (!renamed) return 0;
  check(isValidUTF8(*renamed));
  check(std::count(renamed->begin(), renamed->end(), '\n') == std::count(input.begin(), input.end(), '\n'));
  check(std::count(renamed->begin(), renamed->end(), '\r') == std::count(input.begin(), input.end(), '\r'));
  SourceFile after = file;
  after.contents = *renamed;
  check(RuleEngine::parse(after).has_value());
  check(RuleEngine{pack}.evaluate({after}, context, std::set<std::string>{"rename"}).empty());
  return 0;
}
