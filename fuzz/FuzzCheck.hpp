#pragma once

// How a fuzz target states what must hold: a failed check aborts, which
// libFuzzer reports as a crash together with the input that caused it.

#include <cstdlib>

namespace lanternwick {

inline void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace lanternwick
