/*
 * Turns a desktop into a link callback; the callback keeps a reference, so the desktop must
 * outlive it.
 */
#include "Lanternwick/Screens/DesktopLinks.hpp"

#include "Lanternwick/Model/Seams.hpp"

namespace lanternwick {

MarkdownLabel::OpenLink openingIn(Desktop& desktop) {
  return [&desktop](const QString& address) {
    desktop.openURL(address.toStdString());
  };
}

}  // namespace lanternwick
