/*
 * Turns settings values and typed text into display text, and builds changed copies of the
 * settings record. Functions that change the record take it by value and return the copy, so the
 * caller's record stays as it was until the result is saved. Adding a port takes two steps:
 * portToAdd checks the typed text, while withPort appends whatever number it gets, so the check
 * has to come first. withPickedFolder does its own check and append in one call.
 */
#include "Lanternwick/Model/Settings/SettingsPresenter.hpp"

#include "LanternwickKit/Platform/BuildSettings.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <QDir>
#include <QString>

#include <algorithm>
#include <charconv>

namespace lanternwick {
namespace {

std::string_view trimmedSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Text made of blanks only ends here, since substr would throw for a start of npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A decimal integer with at most one sign; none for anything else or a
// number past 64 bits.
std::optional<std::int64_t> decimalNumber(std::string_view text) {
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts a minus but not a plus.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Checked after the sign is gone, so a lone "-" fails as empty and "+-5" fails on its second
  // sign, which from_chars would otherwise accept.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Twenty nines pass the digit check but overflow, which from_chars reports as an error. The
  // magnitude is never negative, so negating it below can't overflow.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::string projectCountText(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " project" : " projects");
}

std::string projectCountText(std::string_view folder, const std::optional<DoctorReport>& report,
                             std::string_view home) {
  if (!report) return {};
  std::string expanded(folder);
  // With the home "/home/a", "~/Projects" becomes "/home/a/Projects", to be compared with the
  // report's project paths.
  if (expanded.starts_with('~')) expanded = std::string(home) + expanded.substr(1);
  const auto count = std::ranges::count_if(
      report->projects, [&](const std::string& project) { return isSameOrInside(project, expanded); });
  return projectCountText(static_cast<std::int64_t>(count));
}

std::optional<std::int64_t> portToAdd(std::string_view typed, const RulePack* pack, const AppSettings& settings) {
  const auto number = decimalNumber(trimmedSpacesAndTabs(typed));
  // "0" and "-80" parse as numbers but fall below 1. The null test must stay ahead of the
  // dereference in the next step.
  if (!number || *number < 1 || *number > 65535 || pack == nullptr) return std::nullopt;
  const auto ports = settings.protectedPorts(*pack);
  if (std::ranges::find(ports, *number) != ports.end()) return std::nullopt;
  return number;
}

std::vector<PortChip> portChips(const RulePack& pack, const AppSettings& settings) {
  std::vector<PortChip> chips;
  const auto& defaults = pack.defaults.protectedPorts;
  // The chips keep the order protectedPorts gives; nothing here sorts or drops duplicates. A port
  // the user added that is also a pack default is marked as a default.
  for (std::int64_t port : settings.protectedPorts(pack))
    chips.push_back({port, std::ranges::find(defaults, port) != defaults.end()});
  return chips;
}

PortChipTexts portChipTexts(std::int64_t port) {
  const std::string number = std::to_string(port);
  return {number, "Remove " + number, "Remove port " + number};
}

AppSettings withPort(AppSettings settings, std::int64_t port) {
  settings.extraProtectedPorts.push_back(port);
  return settings;
}

AppSettings withoutPort(AppSettings settings, std::int64_t port) {
  // Erases every equal entry, and changes nothing when the port isn't among the added ones.
  std::erase(settings.extraProtectedPorts, port);
  return settings;
}

AppSettings withoutFolder(AppSettings settings, std::string_view folder) {
  // Compares the text exactly, so the folder must be passed as it is stored: "~/Projects" doesn't
  // match "/home/a/Projects".
  std::erase(settings.watchedFolders, folder);
  return settings;
}

AppSettings withHiddenSuggestion(AppSettings settings, std::string_view folder) {
  settings.dismissedSuggestions.emplace_back(folder);
  return settings;
}

std::string pickedFolderText(std::string_view picked, std::string_view home) {
  // cleanPath works on the text alone: it drops a trailing slash and resolves "." and ".." without
  // reading the disk.
  const QString clean = QDir::cleanPath(QString::fromUtf8(picked.data(), static_cast<qsizetype>(picked.size())));
  return abbreviatePath(clean.toStdString(), home);
}

std::optional<AppSettings> withPickedFolder(AppSettings settings, std::string_view picked, std::string_view home) {
  std::string folder = pickedFolderText(picked, home);
  // The duplicate test runs on the stored form, so picking "/home/a/Projects/" after
  // "/home/a/Projects" gives "~/Projects" again and is refused.
  if (folder.empty() || std::ranges::find(settings.watchedFolders, folder) != settings.watchedFolders.end())
    return std::nullopt;
  settings.watchedFolders.push_back(std::move(folder));
  return settings;
}

std::string rulePackDetail(const RulePack& pack) {
  return pack.version + " \u00b7 " + std::to_string(pack.rules.size()) + " rules";
}

std::optional<std::string> privacyURL(const BuildInfo& build) {
  auto url = build.infoString(buildSettingKey::privacyURL);
  if (!url || !isBrowserURL(*url)) return std::nullopt;
  return url;
}

std::string hotKeyLabel(HotKeyChoice choice) {
  switch (choice) {
    case HotKeyChoice::off: return "Off";
    case HotKeyChoice::controlOptionCommandA: return "Ctrl+Alt+Super+A";
    case HotKeyChoice::optionCommandA: return "Alt+Super+A";
    case HotKeyChoice::controlOptionSpace: return "Ctrl+Alt+Space";
  }
  return "Off";
}

std::vector<std::string> hotKeyCaps(HotKeyChoice choice) {
  switch (choice) {
    case HotKeyChoice::off: return {};
    case HotKeyChoice::controlOptionCommandA: return {"Ctrl", "Alt", "Super", "A"};
    case HotKeyChoice::optionCommandA: return {"Alt", "Super", "A"};
    case HotKeyChoice::controlOptionSpace: return {"Ctrl", "Alt", "Space"};
  }
  return {};
}

}  // namespace lanternwick
