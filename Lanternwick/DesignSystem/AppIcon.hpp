#pragma once

// The icon of an installed application, from what its desktop entry names
// (the model finds the entry off the GUI thread): a theme icon's name, or an
// absolute file. Nothing when no such icon can be drawn. Each name is
// resolved once and kept for the life of the process; main thread only.

#include <QIcon>
#include <QString>

#include <optional>

namespace lanternwick {

std::optional<QIcon> appIcon(const std::optional<QString>& iconName);

// How many names were resolved past the cache (for tests of the cache).
int appIconLookups();

}  // namespace lanternwick
