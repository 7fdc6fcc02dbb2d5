/*
 * Answers a key by comparing it, exactly and case-sensitively, with each known name in turn; an
 * empty configured value still comes back as a value, distinct from the nothing an unknown key
 * gives.
 */
#include "LanternwickKit/Platform/BuildSettings.hpp"

#include "LanternwickBuildSettings.hpp"

namespace lanternwick {

std::optional<std::string_view> buildSetting(std::string_view key) {
  if (key == buildSettingKey::rulePackURL) return builtRulePackURL;
  if (key == buildSettingKey::rulePackPublicKey) return builtRulePackPublicKey;
  if (key == buildSettingKey::appGroup) return builtAppGroup;
  if (key == buildSettingKey::privacyURL) return builtPrivacyURL;
  if (key == buildSettingKey::shortVersion) return builtShortVersion;
  if (key == buildSettingKey::buildVersion) return builtBuildNumber;
  return std::nullopt;
}

}  // namespace lanternwick
