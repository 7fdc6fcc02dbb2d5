#pragma once

// Keeps the settings record in the user-defaults database under one key
// ("Lanternwick.settings" for the app). Holds no copy: every `load` reads the
// database again. Used on the main thread.

#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "LanternwickKit/System/AppSettings.hpp"

#include <optional>
#include <string>

namespace lanternwick {

class SettingsStore {
 public:
  static constexpr std::string_view standardKey = "Lanternwick.settings";

  SettingsStore(UserDefaults& defaults, std::string key = std::string(standardKey));

  // Nothing when the key holds nothing or something that is not a settings
  // object; the app then starts as on its first run.
  std::optional<AppSettings> load() const;

  // Replaces what the key holds. A file that can't be written is not
  // reported: the value stays in the database for this run.
  void save(const AppSettings& settings);

 private:
  UserDefaults& defaults_;
  std::string key_;
};

}  // namespace lanternwick
