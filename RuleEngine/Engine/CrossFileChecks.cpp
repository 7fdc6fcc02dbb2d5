#include "RuleEngine/Engine/CrossFileChecks.hpp"

// Placeholder until the engine records land; the checks come next.
#if __has_include("RuleEngine/Engine/RuleEngine.hpp")
#include "RuleEngine/Engine/RuleEngine.hpp"

namespace lanternwick {

std::vector<Hit> checkDuplicateAcrossTools(const Checker&, const std::vector<const ParsedFile*>&) { return {}; }
std::vector<Hit> checkFilesDrift(const Checker&, const std::vector<const ParsedFile*>&) { return {}; }
std::vector<Hit> checkSize(const Checker&, const std::vector<const ParsedFile*>&) { return {}; }
std::vector<Hit> checkMarkdownImports(const Checker&, const std::vector<const ParsedFile*>&) { return {}; }

}  // namespace lanternwick
#endif
