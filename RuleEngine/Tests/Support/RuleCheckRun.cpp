/*
 * Wraps one rule in a pack, keeps parsed files in a list and runs a Checker on some or all of
 * them.
 */
#include "RuleEngine/Tests/Support/RuleCheckRun.hpp"

#include "RuleEngine/Tests/Support/PackBuilding.hpp"

#include <string>
#include <utility>

namespace lanternwick {

RuleCheckRun::RuleCheckRun(std::string_view check, std::string_view params, std::string_view toolsJSON)
    : pack(packFromJSON("[" + ruleJSON("r", check, R"(["**"])", params) + "]", toolsJSON)) {
  context.home = "/home/u";
  // The facts are shared, so what a test adds after construction still reaches the check.
  context.facts = facts;
}

void RuleCheckRun::add(SourceFile file) {
  auto result = RuleEngine::parse(file);
  files.push_back(ParsedFile{std::move(file), std::move(result)});
}

std::vector<Hit> RuleCheckRun::run(std::vector<std::size_t> positions) const {
  if (positions.empty()) {
    for (std::size_t i = 0; i < files.size(); ++i) positions.push_back(i);
  }
  std::vector<const ParsedFile*> selected;
  // These pointers into the list last only for this call, as a later add may move its elements.
  for (std::size_t position : positions) selected.push_back(&files[position]);
  return Checker{pack.rules.front(), pack, context, files}.run(selected);
}

}  // namespace lanternwick
