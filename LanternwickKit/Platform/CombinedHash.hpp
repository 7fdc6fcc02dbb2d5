#pragma once

// One hash of several values, for the std::hash of a record that compares
// over all its fields.

#include <cstddef>
#include <functional>

namespace lanternwick {

template <class... Values>
std::size_t combinedHash(const Values&... values) {
  std::size_t seed = 0;
  ((seed ^= std::hash<Values>{}(values) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)), ...);
  return seed;
}

}  // namespace lanternwick
