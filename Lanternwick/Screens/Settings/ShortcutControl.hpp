#pragma once

// The system-wide shortcut as the settings screen reaches it. The shell owns
// the real one and hands it to the settings window it opens (a screen never
// includes the shell); without one (tests, the screen kit) the screen only
// stores the choice.

#include "Lanternwick/Model/Settings/HotKeyChoice.hpp"

#include <QObject>
#include <QString>

namespace lanternwick {

class ShortcutControl : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Whether this desktop lets the app take a shortcut at all.
  virtual bool canGrab() const = 0;
  // What to tell the user when it can't.
  virtual QString unavailableHint() const = 0;
  // Replaces the registered shortcut; off removes it.
  virtual void setChoice(HotKeyChoice choice) = 0;

 signals:
  // `canGrab` changed (a portal answers later).
  void availabilityChanged();
};

}  // namespace lanternwick
