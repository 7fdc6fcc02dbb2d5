#include "LanternwickKit/System/AppSettings.hpp"

#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/RulePack/JSONDecoding.hpp"

#include <algorithm>
#include <tuple>

namespace lanternwick {

namespace {

template <class FieldType>
struct SettingsKey {
  std::string_view key;
  FieldType AppSettings::*member;
};

template <class FieldType>
constexpr SettingsKey<FieldType> settingsKey(std::string_view key, FieldType AppSettings::*member) {
  return {key, member};
}

// The stored keys, once, in field order: both directions read this list.
constexpr auto settingsKeys = std::tuple{
    settingsKey("watchedFolders", &AppSettings::watchedFolders),
    settingsKey("extraProtectedPorts", &AppSettings::extraProtectedPorts),
    settingsKey("worktreeAgeDays", &AppSettings::worktreeAgeDays),
    settingsKey("buildOutputAgeDays", &AppSettings::buildOutputAgeDays),
    settingsKey("transcriptAgeDays", &AppSettings::transcriptAgeDays),
    settingsKey("launchAtLogin", &AppSettings::launchAtLogin),
    settingsKey("notifyStrayServers", &AppSettings::notifyStrayServers),
    settingsKey("notifyConfigIssues", &AppSettings::notifyConfigIssues),
    settingsKey("notifyWeeklyDisk", &AppSettings::notifyWeeklyDisk),
    settingsKey("dismissedSuggestions", &AppSettings::dismissedSuggestions),
    settingsKey("autoStopStrayServers", &AppSettings::autoStopStrayServers),
    settingsKey("autoStopAfterHours", &AppSettings::autoStopAfterHours),
    settingsKey("autoCleanWeekly", &AppSettings::autoCleanWeekly),
    settingsKey("lowSpaceWarningGB", &AppSettings::lowSpaceWarningGB),
    settingsKey("notifyLowSpace", &AppSettings::notifyLowSpace),
    settingsKey("notifyWaitingAgents", &AppSettings::notifyWaitingAgents),
    settingsKey("waitingAlertMinutes", &AppSettings::waitingAlertMinutes),
};

}  // namespace

AppSettings AppSettings::defaults(const RulePack& pack, std::string_view home,
                                  const std::vector<std::string>& extraFolders,
                                  const std::function<bool(const std::string&)>& isFolder) {
  AppSettings settings;
  const std::string homeFolder = withoutTrailingSlash(home);
  for (const std::string& folder : pack.defaults.watchedFolders) {
    // "~" alone, or followed by a user name, is a literal name here.
    const std::string tested = folder.starts_with("~/") ? homeFolder + folder.substr(1) : folder;
    if (isFolder(tested)) settings.watchedFolders.push_back(folder);
  }
  const std::size_t fromPack = settings.watchedFolders.size();
  for (const std::string& folder : extraFolders) {
    const auto packEnd = settings.watchedFolders.begin() + static_cast<std::ptrdiff_t>(fromPack);
    if (std::find(settings.watchedFolders.begin(), packEnd, folder) == packEnd) {
      settings.watchedFolders.push_back(folder);
    }
  }
  return settings;
}

std::vector<int64_t> AppSettings::protectedPorts(const RulePack& pack) const {
  std::vector<int64_t> ports = pack.defaults.protectedPorts;
  ports.insert(ports.end(), extraProtectedPorts.begin(), extraProtectedPorts.end());
  std::ranges::sort(ports);
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

Value AppSettings::jsonValue() const {
  ObjectEncoder object;
  std::apply([&](const auto&... field) { (object.required(field.key, this->*field.member), ...); }, settingsKeys);
  return std::move(object).finish();
}

std::optional<AppSettings> AppSettings::fromJSON(const Value& document) {
  if (!document.isObject()) return std::nullopt;
  const Node root{document, {}};
  AppSettings settings;
  auto readKey = [&](const auto& field) {
    using FieldType = std::remove_reference_t<decltype(settings.*field.member)>;
    // Each key with its own error, so one bad value spoils only itself.
    std::optional<DecodingError> error;
    std::optional<FieldType> value = DecodingNode(root, nullptr, error).optional<FieldType>(field.key);
    if (value && !error) settings.*field.member = std::move(*value);
  };
  std::apply([&](const auto&... field) { (readKey(field), ...); }, settingsKeys);
  return settings;
}

}  // namespace lanternwick
