#pragma once

// The system-wide shortcut the user picks in the settings, by its stored
// name. The shell grabs it (Shell/HotKey); the settings screen offers and
// stores it; both read the same user-defaults key.

#include "RuleEngine/Document/EnumText.hpp"

#include <string_view>

namespace lanternwick {

enum class HotKeyChoice { off, controlOptionCommandA, optionCommandA, controlOptionSpace };

constexpr auto textTable(HotKeyChoice) {
  return enumTexts<HotKeyChoice>({{HotKeyChoice::off, "off"},
                                  {HotKeyChoice::controlOptionCommandA, "controlOptionCommandA"},
                                  {HotKeyChoice::optionCommandA, "optionCommandA"},
                                  {HotKeyChoice::controlOptionSpace, "controlOptionSpace"}});
}

// Where the settings screen stores the choice, as its text.
inline constexpr std::string_view hotKeyDefaultsKey = "Lanternwick.hotKey";

}  // namespace lanternwick
