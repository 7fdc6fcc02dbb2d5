#pragma once

// Base64 text (the standard alphabet with "=" padding) as the rule pack's
// public key and signature are written.

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// The bytes the text stands for, or nothing unless the whole text is Base64:
// only the standard alphabet, a length that is a multiple of four, and "="
// only as the last one or two characters. White space anywhere fails, so
// callers trim what may surround the text first.
std::optional<std::string> decodeBase64(std::string_view text);

// The bytes as Base64 text, padded with "=" to a multiple of four characters.
std::string encodeBase64(std::string_view bytes);

}  // namespace lanternwick
