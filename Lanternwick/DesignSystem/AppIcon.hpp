#pragma once

// The icon of the installed application an executable belongs to, for the
// programs that listen on a port. A Flatpak or snap path names its app; any
// other path is matched, by its real path, against the programs the installed
// .desktop entries start (TryExec, else Exec's program). No match gives no
// icon. Each path is looked up once and kept for the life of the process;
// main thread only.

#include <QIcon>
#include <QString>

#include <optional>

namespace lanternwick {

std::optional<QIcon> appIcon(const std::optional<QString>& executablePath);

// The app id a sandboxed path names: ".../flatpak/app/<id>/..." or
// "/snap/<name>/...". Nothing for any other path.
std::optional<QString> sandboxedAppID(const QString& executablePath);

// How many lookups went past the cache (for tests of the cache).
int appIconLookups();

}  // namespace lanternwick
