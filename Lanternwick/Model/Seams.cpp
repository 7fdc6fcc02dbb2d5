#include "Lanternwick/Model/Seams.hpp"

#include "LanternwickKit/Platform/BuildSettings.hpp"

namespace lanternwick {

std::optional<std::string> BuiltInfo::infoString(std::string_view key) const {
  auto value = buildSetting(key);
  if (!value || value->empty()) return std::nullopt;
  return std::string(*value);
}

}  // namespace lanternwick
