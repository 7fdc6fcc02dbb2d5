#pragma once

// The one system-wide keyboard shortcut that brings up the main window.
//
// On X11 the combination is grabbed on the root window, once for each state
// of Caps Lock and Num Lock (the lock keys change the modifier state a press
// reports), and every grab request is checked: a combination that another
// program holds makes the X server refuse it, which must neither end the
// process (Xlib's default error handler would) nor leave half of the
// variants grabbed. Refused means nothing is grabbed and one line is logged.
// Presses reach the app through a native event filter.
//
// On Wayland no program may read keys it hasn't focus for; the desktop's
// GlobalShortcuts portal binds the shortcut where there is one. Without it
// (or on any other platform) nothing is grabbed and `canGrab` says so, so
// the settings screen can offer `desktopSettingsHint` instead.

#include "Lanternwick/Model/HotKeyChoice.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace lanternwick {

class GlobalShortcutsPortal;

// A choice as keys: control is Ctrl, option is Alt, command is Super.
struct HotKeyCombination {
  std::uint32_t keysym = 0;  // X keysym of the key: XK_a, XK_space
  bool control = false;
  bool alt = false;
  bool super = false;

  bool operator==(const HotKeyCombination&) const = default;
};

// None for off.
std::optional<HotKeyCombination> hotKeyCombination(HotKeyChoice choice);
// "Ctrl+Alt+Space", as the log and the settings screen name it.
QString hotKeyCombinationText(const HotKeyCombination& combination);
// The trigger the portal is asked for, in the freedesktop shortcuts form:
// "CTRL+ALT+space", "CTRL+ALT+LOGO+a".
QString portalTriggerText(const HotKeyCombination& combination);

// The model's hot key on the desktop (it registers the user's choice); the
// shell listens to `pressed`.
class HotKey final : public QObject, public QAbstractNativeEventFilter, public GlobalHotKey {
  Q_OBJECT
 public:
  // Works on the running application's display: X11 when the GUI runs on
  // xcb in an X session, the portal on the session bus in a Wayland one.
  explicit HotKey(QObject* parent = nullptr);
  ~HotKey() override;
  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;

  // Replaces the registered combination with this one; off removes it.
  // Never fails visibly: a combination that can't be had is logged once and
  // leaves none registered.
  void setChoice(HotKeyChoice choice) override;
  HotKeyChoice choice() const { return choice_; }

  // Whether this desktop lets the app take a shortcut at all.
  bool canGrab() const override;
  // Whether the chosen combination is in force now.
  bool isActive() const;

  // What the settings screen shows when `canGrab` is false.
  static QString desktopSettingsHint();
  std::string unavailableHint() const override { return desktopSettingsHint().toStdString(); }
  // Called with `stateChanged`.
  void onAvailabilityChanged(std::function<void()> handler) override { availabilityChanged_ = std::move(handler); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  // The combination was pressed: the shell shows the main window.
  void pressed();
  // `canGrab` or `isActive` changed (the portal answers later).
  void stateChanged();

 private:
  struct Grab {
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;
  };

  void grabOnX11(const HotKeyCombination& combination);
  void releaseX11();

  HotKeyChoice choice_ = HotKeyChoice::off;
  // X11: the connection Qt reads events from, the root window, and what is
  // grabbed now (every lock variant of every keycode of the key).
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint16_t modifiers_ = 0;
  std::vector<Grab> grabs_;
  bool filterInstalled_ = false;
  // Wayland.
  GlobalShortcutsPortal* portal_ = nullptr;
  std::function<void()> availabilityChanged_;
};

}  // namespace lanternwick
