#include "RuleEngine/RulePack/RulePack.hpp"

namespace lanternwick {

std::vector<std::string> RulePack::validate() const { return {}; }

}  // namespace lanternwick
