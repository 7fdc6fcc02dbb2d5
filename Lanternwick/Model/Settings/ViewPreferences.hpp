#pragma once

// How the user likes the app to look and answer, apart from the settings
// record: the appearance, the system-wide shortcut, the Usage view's range
// and whether Ports lists the other listeners. Each is kept in the user
// defaults under its own key and read once, when the model is made. A setter
// keeps the choice for this run and saves it; a save that fails hands its
// sentence to `saveFailed` (the root shows it as its error). The shortcut is
// registered through the model's hot key.

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/HotKeyChoice.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Model/Settings/UsageRange.hpp"
#include "RuleEngine/Document/EnumText.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace lanternwick {

class UserDefaults;

enum class AppearanceChoice { automatic, light, dark };

constexpr auto textTable(AppearanceChoice) {
  return enumTexts<AppearanceChoice>(
      {{AppearanceChoice::automatic, "auto"}, {AppearanceChoice::light, "light"}, {AppearanceChoice::dark, "dark"}});
}

inline constexpr std::string_view appearanceKey = "Lanternwick.appearance";
inline constexpr std::string_view showOtherListenersKey = "Lanternwick.showOtherListeners";

class ViewPreferences final : public AreaOf<ViewPreferences> {
  Q_OBJECT

 public:
  // The observed properties, each announced by `changed`.
  enum class Field { appearance, hotKey, hotKeyAvailability, usageRange, showsOtherListeners };
  Q_ENUM(Field)

  // What the root lends; each does nothing until given.
  struct Hooks {
    // The sentence of a save that failed.
    std::function<void(std::string sentence)> saveFailed = [](std::string) {
    };
  };

  ViewPreferences(UserDefaults& defaults, GlobalHotKey& hotKey, Hooks hooks, QObject* parent = nullptr);
  ~ViewPreferences() override;

  // Any stored text but "light" and "dark" follows the desktop.
  AppearanceChoice appearance() const { return appearance_; }
  void setAppearance(AppearanceChoice choice);

  HotKeyChoice hotKey() const { return hotKey_; }
  // Keeps, saves and registers the choice.
  void setHotKey(HotKeyChoice choice);
  // Registers the stored choice (the app's start).
  void registerHotKey();
  // Whether this desktop lets the app take a shortcut, and what to tell the
  // user when it can't; `Field::hotKeyAvailability` announces a change.
  bool canGrabHotKey() const { return hotKeyControl_.canGrab(); }
  std::string hotKeyUnavailableHint() const { return hotKeyControl_.unavailableHint(); }

  UsageRange usageRange() const { return usageRange_; }
  void setUsageRange(UsageRange range);

  bool showsOtherListeners() const { return showsOtherListeners_; }
  void setShowsOtherListeners(bool shown);

 signals:
  void changed(lanternwick::ViewPreferences::Field field);

 private:
  template <typename Write>
  void save(std::string_view what, Write write);

  UserDefaults& defaults_;
  GlobalHotKey& hotKeyControl_;
  Hooks hooks_;
  AppearanceChoice appearance_ = AppearanceChoice::automatic;
  HotKeyChoice hotKey_ = HotKeyChoice::off;
  UsageRange usageRange_ = UsageRange::month;
  bool showsOtherListeners_ = false;
};

}  // namespace lanternwick
