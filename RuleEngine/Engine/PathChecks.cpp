#include "RuleEngine/Engine/PathChecks.hpp"

// Placeholder until the engine records land; the checks come next.
#if __has_include("RuleEngine/Engine/RuleEngine.hpp")
#include "RuleEngine/Engine/RuleEngine.hpp"

namespace lanternwick {

std::vector<Hit> checkPathExists(const Checker&, const std::vector<const ParsedFile*>&) { return {}; }
std::vector<Hit> checkExecutable(const Checker&, const std::vector<const ParsedFile*>&) { return {}; }
std::vector<Hit> checkCommandOnPath(const Checker&, const std::vector<const ParsedFile*>&) { return {}; }

}  // namespace lanternwick
#endif
