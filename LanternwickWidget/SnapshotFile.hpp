#pragma once

// Where the app leaves "widget.json" and how the widget reads it. The widget
// only ever reads: it opens nothing for writing and makes no folder.

#include "LanternwickWidget/WidgetSnapshot.hpp"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace lanternwick::widget {

inline constexpr auto snapshotFileName = "widget.json";
// The record is a few hundred bytes; anything much larger isn't one.
inline constexpr std::size_t snapshotSizeLimit = 64 * 1024;

// The folder the app and the widget share, "<data home>/<group>": the data
// home is XDG_DATA_HOME when it is an absolute path, else ~/.local/share. None
// for an empty group, a group that isn't a plain folder name ("..", "a/b"),
// or no home to put it in.
std::optional<QString> snapshotFolder(const QString& appGroup, const QByteArray& xdgDataHome, const QByteArray& home);
// The same from this process's environment.
std::optional<QString> snapshotFolder(const QString& appGroup);

// The file's bytes when it is a regular file of at most the limit. Opened
// read-only and without blocking, so a FIFO, a device or a link to one in its
// place answers at once with nothing, and the file's access time is left as
// it was where the system allows.
std::optional<QByteArray> readSnapshotBytes(const QString& path, std::size_t sizeLimit = snapshotSizeLimit);

// The snapshot in `folder`'s "widget.json"; none when there is none to read.
std::optional<WidgetSnapshot> loadSnapshot(const std::optional<QString>& folder);

}  // namespace lanternwick::widget
