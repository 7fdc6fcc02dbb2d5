#pragma once

// The built-in rule pack as the rule-pack tests see it: read once from the
// resources, files classified the way configuration discovery hands them over,
// and the pack evaluated over files with a given set of machine facts.

#include "RuleEngine/Engine/FactProvider.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

std::string readPackText();

// Decoded once; a pack that doesn't decode is a test failure and an empty pack.
const RulePack& builtInPack();

// A file as configuration discovery hands it over: the tools whose
// configuration paths name it, and the kind, format and project of the first
// such path.
struct Classified {
  std::vector<std::string> tools;
  PathKind kind = PathKind::settings;
  FileFormat format = FileFormat::text;
  std::optional<std::string> projectRoot;
};

// Nothing when no path of the built-in pack names the file.
std::optional<Classified> classify(const std::string& path, const std::string& homeFolder,
                                   const std::vector<std::string>& projects);

std::vector<Finding> evaluatePack(const RulePack& pack, std::string_view homeFolder, std::vector<SourceFile> sources,
                                  std::shared_ptr<const FactProvider> facts, std::map<std::string, SemVer> versions,
                                  const std::optional<std::set<std::string>>& ruleIDs);

// A filled text a user reads has no template syntax left and no value that
// came out empty between backquotes.
void expectCleanText(const std::string& text);

}  // namespace lanternwick
