#pragma once

// The settings fixed when the app is built (the rule-pack feed and its public
// key, the folder shared with the widget, the privacy address, the version),
// looked up by the same key names the app has always used for them.

#include <optional>
#include <string_view>

namespace lanternwick {

namespace buildSettingKey {
inline constexpr std::string_view rulePackURL = "LWRulePackURL";
inline constexpr std::string_view rulePackPublicKey = "LWRulePackPublicKey";
inline constexpr std::string_view appGroup = "LWAppGroup";
inline constexpr std::string_view privacyURL = "LWPrivacyURL";
inline constexpr std::string_view shortVersion = "CFBundleShortVersionString";
inline constexpr std::string_view buildVersion = "CFBundleVersion";
}  // namespace buildSettingKey

// The value built in under a key, as configured (possibly empty); nothing for
// a key that is not one of the six above.
std::optional<std::string_view> buildSetting(std::string_view key);

}  // namespace lanternwick
