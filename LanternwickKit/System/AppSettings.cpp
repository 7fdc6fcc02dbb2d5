/*
 * Makes the settings record, from a rule pack on first run or from stored JSON later, and brings
 * its values within limits. `fromJSON` ends with `withinControls`, so what it returns is already
 * mended; `defaults` and `jsonValue` take a record as it is, without that step.
 */
#include "LanternwickKit/System/AppSettings.hpp"

#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <tuple>

namespace lanternwick {

AppSettings AppSettings::defaults(const RulePack& pack, std::string_view home,
                                  const std::vector<std::string>& extraFolders,
                                  const std::function<bool(const std::string&)>& isFolder) {
  AppSettings settings;
  const std::string homePath = withoutTrailingSlash(home);
  for (const std::string& folder : pack.defaults.watchedFolders) {
    // "~" alone, or followed by a user name, is a literal name here.
    const std::string tested = folder.starts_with("~/") ? homePath + folder.substr(1) : folder;
    if (isFolder(tested)) settings.watchedFolders.push_back(folder);
  }
  // Marks where the pack's folders end, so an extra is compared with those alone: two equal extras
  // are both kept. The comparison is by text, so "~/src" and "/home/u/src" count as different.
  const std::size_t fromPack = settings.watchedFolders.size();
  for (const std::string& folder : extraFolders) {
    // Worked out anew each round, since a push_back may move the list and leave old iterators
    // dangling.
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
  // `unique` drops only neighbours that are equal, so the sort must come first: 5432, 22, 5432
  // becomes 22, 5432.
  std::ranges::sort(ports);
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

Value AppSettings::jsonValue() const { return encodeJSON(*this); }

std::optional<AppSettings> AppSettings::fromJSON(const Value& document) {
  if (!document.isObject()) return std::nullopt;
  const Node root{document, {}};
  AppSettings settings;
  auto readKey = [&root, &settings](const auto& field) {
    // Each key with its own error, read into a fresh record, so one bad value
    // spoils only its own field.
    std::optional<DecodingError> error;
    AppSettings scratch;
    field.decode(DecodingNode(root, nullptr, error), scratch);
    // Moves just this one member across; after an error `settings` keeps the default it was made
    // with.
    if (!error) settings.*field.member = std::move(scratch.*field.member);
  };
  std::apply([&](const auto&... field) { (readKey(field), ...); }, jsonFields(std::type_identity<AppSettings>{}));
  return settings.withinControls();
}

AppSettings AppSettings::withinControls() const {
  AppSettings mended = *this;
  // The steppers' ranges.
  struct Range {
    int64_t AppSettings::*field;
    int64_t lowest;
    int64_t highest;
  };
  static constexpr Range ranges[] = {
      {&AppSettings::worktreeAgeDays, 1, 365},     {&AppSettings::buildOutputAgeDays, 1, 365},
      {&AppSettings::transcriptAgeDays, 7, 730},   {&AppSettings::autoStopAfterHours, 1, 72},
      {&AppSettings::lowSpaceWarningGB, 0, 500},   {&AppSettings::waitingAlertMinutes, 1, 30},
      {&AppSettings::historyLimitMB, 10, 102'400},
  };
  // Both ends are allowed: a `worktreeAgeDays` of 0 becomes 1 and 400 becomes 365.
  for (const Range& range : ranges) mended.*range.field = std::clamp(mended.*range.field, range.lowest, range.highest);

  auto cut = [](auto& list) {
    if (list.size() > maximumListSize) list.resize(maximumListSize);
  };
  auto isFolderPath = [](const std::string& folder) {
    return (folder.starts_with('/') || folder.starts_with("~/")) && folder.find('\0') == std::string::npos;
  };
  // The lists are filtered before they are cut, so dropped entries use up no places: of 1005
  // folders with 10 unfit, 995 stay.
  std::erase_if(mended.watchedFolders, [&](const std::string& folder) { return !isFolderPath(folder); });
  // A folder beginning with "~/" is dropped here, unlike in `watchedFolders`.
  std::erase_if(mended.trustedProjectFolders, [](const std::string& folder) { return !folder.starts_with('/'); });
  std::erase_if(mended.extraProtectedPorts, [](int64_t port) { return port < 1 || port > 65535; });
  cut(mended.watchedFolders);
  cut(mended.trustedProjectFolders);
  cut(mended.trustedProjects);
  cut(mended.extraProtectedPorts);
  cut(mended.dismissedSuggestions);
  return mended;
}

}  // namespace lanternwick
