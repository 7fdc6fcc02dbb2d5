/*
 * Loads the view preferences from the user defaults once, then carries each change to the field
 * first and to storage second, so a failed save leaves the new choice in force. The constructor
 * only reads the saved shortcut; registerHotKey or setHotKey hands it to the hot key. Both
 * services are held by reference and must outlive this object.
 */
#include "Lanternwick/Model/Settings/ViewPreferences.hpp"

#include "LanternwickKit/Platform/UserDefaults.hpp"

namespace lanternwick {

ViewPreferences::ViewPreferences(UserDefaults& defaults, GlobalHotKey& hotKey, Hooks hooks, QObject* parent)
    : AreaOf(parent), defaults_(defaults), hotKeyControl_(hotKey), hooks_(std::move(hooks)) {
  appearance_ = enumFromText<AppearanceChoice>(defaults_.string(appearanceKey).value_or(""))
                    .value_or(AppearanceChoice::automatic);
  hotKey_ = savedHotKeyChoice(defaults_);
  usageRange_ = usageRangeFromStored(defaults_.string(usageRangeKey));
  showsOtherListeners_ = defaults_.boolean(showOtherListenersKey).value_or(false);
  hotKeyControl_.onAvailabilityChanged([this] { touch(Field::hotKeyAvailability); });
}

// The callback set in the constructor captures this; clearing it keeps a later availability change
// from reaching a destroyed object.
ViewPreferences::~ViewPreferences() { hotKeyControl_.onAvailabilityChanged(nullptr); }

template <typename Write>
void ViewPreferences::save(std::string_view what, Write write) {
  // The write runs at once, within the setter's call, so the setters' lambdas may capture their
  // arguments by reference.
  auto saved = write();
  if (saved) return;
  hooks_.saveFailed("Couldn't save " + std::string(what) + ": " + saved.error().message);
}

void ViewPreferences::setAppearance(AppearanceChoice choice) {
  assign(appearance_, choice, Field::appearance);
  save("the appearance", [&] { return defaults_.setString(appearanceKey, std::string(toText(choice))); });
}

void ViewPreferences::setHotKey(HotKeyChoice choice) {
  assign(hotKey_, choice, Field::hotKey);
  // Comes before the save, so the shortcut is handed over even when storing it fails.
  hotKeyControl_.setChoice(choice);
  save("the keyboard shortcut", [&] { return defaults_.setString(hotKeyDefaultsKey, std::string(toText(choice))); });
}

void ViewPreferences::registerHotKey() { hotKeyControl_.setChoice(hotKey_); }

void ViewPreferences::setUsageRange(UsageRange range) {
  assign(usageRange_, range, Field::usageRange);
  save("the usage range", [&] { return defaults_.setString(usageRangeKey, std::string(toText(range))); });
}

void ViewPreferences::setShowsOtherListeners(bool shown) {
  assign(showsOtherListeners_, shown, Field::showsOtherListeners);
  save("whether other listeners show", [&] { return defaults_.setBoolean(showOtherListenersKey, shown); });
}

}  // namespace lanternwick
