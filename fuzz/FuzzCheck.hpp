#pragma once

// How a fuzz target states what must hold: a failed check names its line and
// aborts, which libFuzzer reports as a crash together with the input that
// caused it.

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace lanternwick {

inline void check(bool condition, std::source_location where = std::source_location::current()) {
  if (condition) return;
  std::fprintf(stderr, "Check failed at %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
  std::abort();
}

}  // namespace lanternwick
