#pragma once

// Small text helpers the fuzz targets' checks share.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace lanternwick {

// The text with every line feed written as CR LF.
inline std::string withCarriageReturns(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// "/" or "/a/b": absolute, no empty, "." or ".." piece, no trailing "/".
inline bool isNormalAbsolutePath(std::string_view path) {
  if (path == "/") return true;
  if (!path.starts_with("/") || path.ends_with("/")) return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view piece = path.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace lanternwick
