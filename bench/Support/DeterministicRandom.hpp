#pragma once

// A deterministic pseudo-random source for generated benchmark documents, so
// every run parses the same bytes.

#include <cstddef>
#include <cstdint>

namespace lanternwick::bench {

class DeterministicRandom {
 public:
  explicit DeterministicRandom(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  uint64_t state_;
};

}  // namespace lanternwick::bench
