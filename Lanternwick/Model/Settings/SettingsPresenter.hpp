#pragma once

// What the settings screen shows and how its list operations change the
// settings record, as pure functions: the project count under a watched
// folder, the port typed into the protected-ports field, the port chips, the
// rule-pack text, the privacy address, the shortcut's labels,
// and the record after a folder, suggestion or port change. The screen hands
// each result whole to the model's `saveSettings`.

#include "Lanternwick/Model/HotKeyChoice.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Config/FolderSuggestions.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// "1 project", "0 projects", "12 projects".
std::string projectCountText(std::int64_t count);

// The detail of a watched folder's row: how many projects of the last check
// lie in or under it ("~" at the start standing for the home folder); empty
// before the first check.
std::string projectCountText(std::string_view folder, const std::optional<DoctorReport>& report, std::string_view home);

// The port the typed text asks to protect: spaces and tabs around it
// dropped, one sign allowed, decimal digits only, in 1…65535. None when that
// fails, when no pack is loaded, or when the port is protected already (a
// pack default or one added before).
std::optional<std::int64_t> portToAdd(std::string_view typed, const RulePack* pack, const AppSettings& settings);
inline bool canAddPort(std::string_view typed, const RulePack* pack, const AppSettings& settings) {
  return portToAdd(typed, pack, settings).has_value();
}

struct PortChip {
  std::int64_t port = 0;
  bool isDefault = false;  // the pack protects it; it can't be removed

  bool operator==(const PortChip&) const = default;
};
// Every protected port, ascending, each once.
std::vector<PortChip> portChips(const RulePack& pack, const AppSettings& settings);

// What a port's chip says: its number, and its remove button's tooltip and
// name ("Remove 8080", "Remove port 8080").
struct PortChipTexts {
  std::string number;
  std::string removeToolTip;
  std::string removeName;

  bool operator==(const PortChipTexts&) const = default;
};
PortChipTexts portChipTexts(std::int64_t port);

// The record after each of the screen's list operations.
AppSettings withPort(AppSettings settings, std::int64_t port);
AppSettings withoutPort(AppSettings settings, std::int64_t port);
AppSettings withoutFolder(AppSettings settings, std::string_view folder);
AppSettings withHiddenSuggestion(AppSettings settings, std::string_view folder);
// A folder the picker gave, as it is stored: its clean path with "~" for the
// home folder ("/home/a/Projects/" gives "~/Projects").
std::string pickedFolderText(std::string_view picked, std::string_view home);
// None when the folder is watched already (exactly that text).
std::optional<AppSettings> withPickedFolder(AppSettings settings, std::string_view picked, std::string_view home);

// "1.1.0 · 42 rules".
std::string rulePackDetail(const RulePack& pack);
// The privacy address the build names, when it is an http or https address
// with a host; none otherwise (a file or script address never opens).
std::optional<std::string> privacyURL(const BuildInfo& build);

// "Off", "Ctrl+Alt+Super+A", "Alt+Super+A", "Ctrl+Alt+Space".
std::string hotKeyLabel(HotKeyChoice choice);
// The key caps on the shortcut menu's face; none for off.
std::vector<std::string> hotKeyCaps(HotKeyChoice choice);

}  // namespace lanternwick
