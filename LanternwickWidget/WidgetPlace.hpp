#pragma once

// Where the widget stands on the desktop and whether it comes back at login.
// Each size keeps its own place (a medium widget moved under a small one
// must not jump onto it when switched back), in "Lanternwick/widget.conf"
// under the XDG config home; a size never moved opens at its own spot in
// the top right corner, the medium one below the small one. Coming back at
// login is an XDG autostart entry, "lanternwick-widget.desktop", starting
// this program in the size it had.

#include "LanternwickWidget/StatusContent.hpp"

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace lanternwick::widget {

// Where a size opens on a screen with `available` space when it was never
// moved, or when its place is on no screen now.
QPoint defaultWidgetPosition(WidgetFamily family, QRect available);

// The top left corner for `family`: its remembered place when the widget
// would lie on one of `screens` there, else its default on the first.
QPoint widgetPosition(const std::optional<QPoint>& remembered, WidgetFamily family, const std::vector<QRect>& screens);

class WidgetPlaces {
 public:
  // `configHome`: the XDG config home.
  explicit WidgetPlaces(QString configHome);

  std::optional<QPoint> remembered(WidgetFamily family) const;
  void remember(WidgetFamily family, QPoint position);

  QString autostartPath() const;
  bool isKeptAtLogin() const;
  // Writes the autostart entry starting `program` at `family`, or removes
  // it; false when the file couldn't be written or removed.
  bool setKeptAtLogin(bool kept, const QString& program, WidgetFamily family);

 private:
  QString configHome_;
};

// The autostart entry's text: the program started in `family`'s size, as a
// desktop entry's Exec quotes it (through env when its path holds a `%`,
// which GLib can't start otherwise). Empty when the path can't be written.
QString widgetAutostartEntry(const QString& program, WidgetFamily family);

}  // namespace lanternwick::widget
