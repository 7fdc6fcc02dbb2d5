#include "LanternwickKit/Platform/Base64.hpp"

#include <array>
#include <cstdint>

namespace lanternwick {

namespace {

// The value of each character of the alphabet; -1 for every other byte.
constexpr std::array<int8_t, 256> alphabetValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t index = 0; index < alphabet.size(); ++index) {
    values[static_cast<unsigned char>(alphabet[index])] = static_cast<int8_t>(index);
  }
  return values;
}();

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  const std::size_t significant = text.size() - padding;
  uint32_t accumulator = 0;
  int bits = 0;
  for (std::size_t index = 0; index < significant; ++index) {
    const int8_t value = alphabetValues[static_cast<unsigned char>(text[index])];
    if (value < 0) return std::nullopt;  // "=" before the end lands here too
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace lanternwick
