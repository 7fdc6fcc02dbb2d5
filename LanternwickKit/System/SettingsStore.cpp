/*
 * Passes the settings through the user defaults as one JSON value: `save` replaces the whole
 * record, and `load` decodes it, giving nothing when the key is absent.
 */
#include "LanternwickKit/System/SettingsStore.hpp"

namespace lanternwick {

SettingsStore::SettingsStore(UserDefaults& defaults, std::string key) : defaults_(defaults), key_(std::move(key)) {}

std::optional<AppSettings> SettingsStore::load() const {
  const std::optional<Value> stored = defaults_.value(key_);
  if (!stored) return std::nullopt;
  return AppSettings::fromJSON(*stored);
}

void SettingsStore::save(const AppSettings& settings) { (void)defaults_.setValue(key_, settings.jsonValue()); }

}  // namespace lanternwick
