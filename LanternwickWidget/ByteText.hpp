#pragma once

// Byte counts as the widget words them: every unit from bytes up, in powers
// of 1000 as file sizes are counted. Bytes and KB are whole, MB has one
// fraction digit, GB and larger two, with trailing zeros dropped: "1 byte",
// "999 bytes", "12 KB", "1.5 MB", "4.2 GB". The app's own sizes differ (they
// never go below megabytes), so the widget keeps its own.

#include <QString>

#include <cstdint>

namespace lanternwick::widget {

QString formatFileBytes(std::int64_t bytes);

}  // namespace lanternwick::widget
