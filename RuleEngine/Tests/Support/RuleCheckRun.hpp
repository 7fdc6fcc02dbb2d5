#pragma once

// One rule run by its check over files parsed as the engine parses them, with
// every fact it asks for recorded: the fixture of the check tests.

#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace lanternwick {

struct RuleCheckRun {
  RulePack pack;
  EvaluationContext context;  // home "/home/u", facts below
  std::shared_ptr<RecordingFacts> facts = std::make_shared<RecordingFacts>();
  std::vector<ParsedFile> files;

  // A pack of the given tools (a JSON array) with one rule "r" of the check and
  // params (a JSON object, or empty for none) over every file.
  RuleCheckRun(std::string_view check, std::string_view params, std::string_view toolsJSON = "[]");

  // Parses the file as the engine does and adds it to the evaluation.
  void add(SourceFile file);

  // Runs the rule over the files at the given positions (all of them when none
  // are given); the others are still part of the evaluation.
  std::vector<Hit> run(std::vector<std::size_t> positions = {}) const;
};

}  // namespace lanternwick
