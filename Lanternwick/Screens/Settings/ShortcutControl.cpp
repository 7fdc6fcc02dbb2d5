/*
 * Keeps one process-wide QPointer to the installed control, so installed() returns null before the
 * first install and after the control is destroyed.
 */
#include "Lanternwick/Screens/Settings/ShortcutControl.hpp"

#include <QPointer>

namespace lanternwick {
namespace {

QPointer<ShortcutControl>& current() {
  static QPointer<ShortcutControl> control;
  return control;
}

}  // namespace

ShortcutControl* ShortcutControl::installed() { return current().data(); }

void ShortcutControl::install(ShortcutControl* control) { current() = control; }

}  // namespace lanternwick
