#pragma once

// The system-wide shortcut the user picks in the settings, by its stored
// name. The view preferences keep it and register it through the model's
// hot key (Shell/HotKey on the desktop); the settings screen offers it.

#include "RuleEngine/Document/EnumText.hpp"

#include <string_view>

namespace lanternwick {

class UserDefaults;

enum class HotKeyChoice { off, controlOptionCommandA, optionCommandA, controlOptionSpace };

constexpr auto textTable(HotKeyChoice) {
  return enumTexts<HotKeyChoice>({{HotKeyChoice::off, "off"},
                                  {HotKeyChoice::controlOptionCommandA, "controlOptionCommandA"},
                                  {HotKeyChoice::optionCommandA, "optionCommandA"},
                                  {HotKeyChoice::controlOptionSpace, "controlOptionSpace"}});
}

// Where the choice is kept, as its text.
inline constexpr std::string_view hotKeyDefaultsKey = "Lanternwick.hotKey";

// The stored choice; missing or any other text (a misspelt value) is off.
HotKeyChoice savedHotKeyChoice(const UserDefaults& defaults);

}  // namespace lanternwick
