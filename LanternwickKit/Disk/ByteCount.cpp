#include "LanternwickKit/Disk/ByteCount.hpp"

#include <charconv>
#include <cmath>

namespace lanternwick {
namespace {

// `scaled` counts tenths or hundredths of a unit.
std::string decimalText(uint64_t scaled, uint64_t fractionScale, std::string_view unit) {
  std::string text = std::to_string(scaled / fractionScale);
  uint64_t fraction = scaled % fractionScale;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction + fractionScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  text += " ";
  text += unit;
  return text;
}

bool isASCIISpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// A size above zero never reads as zero beside a bar that shows it.
constexpr std::string_view belowATenth = "< 0.1 MB";

std::string formatBytes(int64_t bytes) {
  if (bytes < 1) return "0 MB";
  if (bytes < 50'000) return std::string(belowATenth);
  const auto count = static_cast<uint64_t>(bytes);  // below 2^63, so adding half a unit cannot overflow
  // Rounded first, so that 999.96 MB becomes "1 GB" rather than "1000 MB".
  if (uint64_t tenths = (count + 50'000) / 100'000; tenths < 10'000) return decimalText(tenths, 10, "MB");
  if (uint64_t hundredths = (count + 5'000'000) / 10'000'000; hundredths < 100'000) {
    return decimalText(hundredths, 100, "GB");
  }
  return decimalText((count + 5'000'000'000) / 10'000'000'000, 100, "TB");
}

std::string formatMemory(int64_t bytes) {
  constexpr uint64_t mebibyte = 1024 * 1024;
  constexpr uint64_t gibibyte = 1024 * mebibyte;
  if (bytes < 1) return "0 MB";
  const auto count = static_cast<uint64_t>(bytes);  // below 2^63, so adding half a unit cannot overflow
  if (count < mebibyte && count * 20 < mebibyte) return std::string(belowATenth);  // rounds to no tenth
  // Rounded first, so that 1023.96 MB becomes "1 GB" rather than "1024 MB".
  if (count < gibibyte) {
    if (uint64_t tenths = (count * 10 + mebibyte / 2) / mebibyte; tenths < 10 * 1024) {
      return decimalText(tenths, 10, "MB");
    }
  }
  // Whole mebibytes apart from the rest, so no product leaves 64 bits.
  const uint64_t hundredMebibytes = count / mebibyte * 100;
  const uint64_t rest = hundredMebibytes % 1024 * mebibyte + count % mebibyte * 100;
  return decimalText(hundredMebibytes / 1024 + (rest + gibibyte / 2) / gibibyte, 100, "GB");
}

std::optional<int64_t> parseByteCount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);

  std::size_t end = 0;
  auto isDigit = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  while (isDigit(end)) ++end;
  if (end == 0) return std::nullopt;
  if (end < text.size() && text[end] == '.' && isDigit(end + 1)) {
    ++end;
    while (isDigit(end)) ++end;
  }
  double number = 0;
  if (std::from_chars(text.data(), text.data() + end, number).ec != std::errc{}) return std::nullopt;

  std::string_view unit = text.substr(end);
  while (!unit.empty() && isASCIISpace(unit.front())) unit.remove_prefix(1);
  int exponent = 0;
  if (!unit.empty()) {
    switch (unit.front()) {
      case 'k':
      case 'K': exponent = 1; break;
      case 'M': exponent = 2; break;
      case 'G': exponent = 3; break;
      case 'T': exponent = 4; break;
      default: break;
    }
    if (exponent != 0) unit.remove_prefix(1);
  }
  if (!unit.empty() && unit.front() == 'i') unit.remove_prefix(1);
  if (unit != "B") return std::nullopt;

  const double bytes = std::trunc(number * std::pow(1000.0, exponent));
  // 2^63 is the first double a signed 64-bit integer cannot hold.
  if (!(bytes < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(bytes);
}

}  // namespace lanternwick
