// Feeds arbitrary text to the widget's reading of the snapshot's date. Beyond
// not crashing, it checks that an accepted date is a valid moment that Qt's
// own ISO 8601 reader reads as the same moment (to the millisecond it keeps),
// that it ends with its zone (nothing may follow it), and that the moment
// written back in ISO form reads back the same.

#include "LanternwickWidget/WidgetSnapshot.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lanternwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<QDateTime> date = widget::parseISODateTime(text);
  if (!date) return 0;
  check(date->isValid());
  check(date->timeSpec() == Qt::UTC);
  const QChar last = text.back();
  check(last == QLatin1Char('Z') || last == QLatin1Char('z') || last.isDigit());

  // Qt's reader takes the upper-case letters and offsets within a day's half.
  const QDateTime qt = QDateTime::fromString(text.toUpper(), Qt::ISODateWithMs);
  if (qt.isValid()) check(std::llabs(qt.toMSecsSinceEpoch() - date->toMSecsSinceEpoch()) <= 1);

  const std::optional<QDateTime> again = widget::parseISODateTime(date->toString(Qt::ISODateWithMs));
  check(again.has_value() && *again == *date);
  return 0;
}
