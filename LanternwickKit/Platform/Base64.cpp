/*
 * Converts between bytes and Base64 text, six bits to a character. Decoding checks the length and
 * strips the padding first, then looks each remaining character up in a table built at compile
 * time from the same alphabet that encoding indexes, so the two directions can't disagree.
 */
#include "LanternwickKit/Platform/Base64.hpp"

#include <array>
#include <cstdint>

namespace lanternwick {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each character of the alphabet; -1 for every other byte.
constexpr std::array<int8_t, 256> alphabetValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t index = 0; index < alphabet.size(); ++index) {
    values[static_cast<unsigned char>(alphabet[index])] = static_cast<int8_t>(index);
  }
  return values;
}();

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // At most two "=" are set aside; a third stays among the significant characters and fails the
  // lookup.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  const std::size_t significant = text.size() - padding;
  uint32_t accumulator = 0;
  int bits = 0;
  for (std::size_t index = 0; index < significant; ++index) {
    const int8_t value = alphabetValues[static_cast<unsigned char>(text[index])];
    if (value < 0) return std::nullopt;  // "=" before the end lands here too
    // Older bits fall off the top of the unsigned value harmlessly, since at most 12 are still
    // pending. For "TQ==", 19 and 16 give 1232; shifted right by the 4 spare bits, that is 77, the
    // byte "M".
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
    }
  }
  return bytes;
}

std::string encodeBase64(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[index])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[index + 1])) << 8 |
                           static_cast<unsigned char>(bytes[index + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(alphabet[(group >> shift) & 0x3F]);
  }
  const std::size_t rest = bytes.size() - index;
  // The missing bytes count as zero bits: a lone "M" (77) gives 19 and 16, hence "TQ==". Two bytes
  // fill three characters and take one "=".
  if (rest > 0) {
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[index])) << 16;
    if (rest == 2) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[index + 1])) << 8;
    text.push_back(alphabet[(group >> 18) & 0x3F]);
    text.push_back(alphabet[(group >> 12) & 0x3F]);
    text.push_back(rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=');
    text.push_back('=');
  }
  return text;
}

}  // namespace lanternwick
