/*
 * Words a byte count using integer arithmetic alone, so no floating-point error can shift a digit.
 * It picks the largest unit the magnitude reaches, rounds to that unit's digits, moves up a unit
 * if rounding filled this one, then trims trailing zeros.
 */
#include "LanternwickWidget/ByteText.hpp"

#include <array>

namespace lanternwick::widget {
namespace {

struct Unit {
  const char* name;
  int fractionDigits;
};

// The index is also the power of 1000, so the order matters.
constexpr std::array<Unit, 7> units{{
    {"bytes", 0},
    {"KB", 0},
    {"MB", 1},
    {"GB", 2},
    {"TB", 2},
    {"PB", 2},
    {"EB", 2},
}};

constexpr unsigned __int128 power(unsigned base, int exponent) {
  unsigned __int128 result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

}  // namespace

QString formatFileBytes(std::int64_t bytes) {
  // The magnitude below is -(bytes + 1) + 1 because negating the lowest int64 directly would
  // overflow.
  const bool negative = bytes < 0;
  // Unsigned 128 bits hold any int64's magnitude times 100 exactly.
  const unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-(bytes + 1)) + 1 : static_cast<unsigned __int128>(bytes);
  const QString sign = negative ? QStringLiteral("-") : QString();
  if (magnitude == 1) return sign + QStringLiteral("1 byte");

  std::size_t unit = 0;
  while (unit + 1 < units.size() && magnitude >= power(1000, static_cast<int>(unit) + 1)) ++unit;
  unsigned __int128 scaled = 0;
  int digits = 0;
  // Rounding may reach 1000 of a unit ("999.96 KB"): then it is 1 of the next.
  while (true) {
    digits = units[unit].fractionDigits;
    const unsigned __int128 divisor = power(1000, static_cast<int>(unit));
    // Adding half the divisor rounds halves up: 1,550,000 bytes give 16 tenths, "1.6 MB".
    scaled = (magnitude * power(10, digits) + divisor / 2) / divisor;
    if (scaled < 1000 * power(10, digits) || unit + 1 == units.size()) break;
    ++unit;
  }
  const unsigned __int128 step = power(10, digits);
  QString text = QString::number(static_cast<qulonglong>(scaled / step));
  unsigned __int128 fraction = scaled % step;
  if (fraction != 0) {
    // Padding keeps leading zeros: 105 hundredths leave 5, which must read "05" for "1.05 GB".
    QString fractionText = QString::number(static_cast<qulonglong>(fraction)).rightJustified(digits, QLatin1Char('0'));
    while (fractionText.endsWith(QLatin1Char('0'))) fractionText.chop(1);
    text += QLatin1Char('.') + fractionText;
  }
  return sign + text + QLatin1Char(' ') + QLatin1String(units[unit].name);
}

}  // namespace lanternwick::widget
