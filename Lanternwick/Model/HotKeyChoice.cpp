/*
 * Reads the saved shortcut's text from the defaults and turns it back into a choice, with off as
 * the fallback.
 */
#include "Lanternwick/Model/HotKeyChoice.hpp"

#include "LanternwickKit/Platform/UserDefaults.hpp"

namespace lanternwick {

HotKeyChoice savedHotKeyChoice(const UserDefaults& defaults) {
  const auto text = defaults.string(hotKeyDefaultsKey);
  if (!text) return HotKeyChoice::off;
  return enumFromText<HotKeyChoice>(*text).value_or(HotKeyChoice::off);
}

}  // namespace lanternwick
