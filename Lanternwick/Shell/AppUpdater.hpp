#pragma once

// The app's own update check. The app is updated by the system's package
// manager, never by itself: a self-updater would run code it downloaded. So
// a check can never start (`canCheck` stays false), the "Check for
// Updates…" command and the settings screen show their control disabled,
// and there is no download code to reach.

#include <QObject>

namespace lanternwick {

class AppUpdater final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
 public:
  using QObject::QObject;

  bool canCheck() const { return false; }
  // Asked for by a control that is disabled: nothing to do.
  void checkForUpdates() {}

 signals:
  // Never sent; there for the screens that watch the flag.
  void canCheckChanged(bool canCheck);
};

}  // namespace lanternwick
