/*
 * Turns an icon name into a drawable icon through a map that remembers failures as well as
 * successes, so a name that found nothing is not looked up again.
 */
#include "Lanternwick/DesignSystem/AppIcon.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace lanternwick {
namespace {

int lookups = 0;

std::optional<QIcon> resolve(const QString& name) {
  ++lookups;
  QIcon icon = QDir::isAbsolutePath(name) ? (QFileInfo(name).isFile() ? QIcon(name) : QIcon()) : QIcon::fromTheme(name);
  // A theme icon can be non-null and still have nothing to draw, so a 16-pixel pixmap is tried
  // too.
  if (icon.isNull() || icon.pixmap(16).isNull()) return std::nullopt;
  return icon;
}

}  // namespace

std::optional<QIcon> appIcon(const std::optional<QString>& iconName) {
  if (!iconName || iconName->isEmpty()) return std::nullopt;
  static QHash<QString, std::optional<QIcon>> cache;
  const auto found = cache.constFind(*iconName);
  if (found != cache.constEnd()) return *found;
  const std::optional<QIcon> icon = resolve(*iconName);
  cache.insert(*iconName, icon);
  return icon;
}

int appIconLookups() { return lookups; }

}  // namespace lanternwick
