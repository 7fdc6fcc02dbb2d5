#include "RuleEngine/Text/MoneyText.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace lanternwick {

std::string formatUSD(double amount, int minDigits, int maxDigits) {
  // More digits than a double holds would only show its binary noise.
  maxDigits = std::clamp(maxDigits, 0, 17);
  minDigits = std::clamp(minDigits, 0, maxDigits);
  double magnitude = std::fabs(amount);
  // `to_chars` rounds the exact binary value, and an exact half to even;
  // money rounds a half away from zero, so a true half is nudged up first.
  // The product is a whole odd number only for a half, and fma tells
  // whether it was exact.
  const double twiceScale = 2 * std::pow(10.0, maxDigits);
  const double scaled = magnitude * twiceScale;
  if (std::isfinite(scaled) && std::fma(magnitude, twiceScale, -scaled) == 0 && std::fmod(scaled, 2) == 1) {
    magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
  }
  std::array<char, 400> buffer;
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, maxDigits);
  if (error != std::errc()) return "$0";
  const std::string_view digits(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t point = std::min(digits.find('.'), digits.size());
  const std::string_view whole = digits.substr(0, point);
  std::string_view fraction = point < digits.size() ? digits.substr(point + 1) : std::string_view();
  while (fraction.size() > static_cast<std::size_t>(minDigits) && fraction.back() == '0') fraction.remove_suffix(1);

  std::string text = "$";
  for (std::size_t index = 0; index < whole.size(); ++index) {
    if (index > 0 && (whole.size() - index) % 3 == 0) text += ',';
    text += whole[index];
  }
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
  return amount < 0 ? "(" + text + ")" : text;
}

}  // namespace lanternwick
