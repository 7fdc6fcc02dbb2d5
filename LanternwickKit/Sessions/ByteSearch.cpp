#include "LanternwickKit/Sessions/ByteSearch.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace lanternwick {
namespace {

constexpr std::size_t mostNeedles = 8;

struct Probe {
  std::string_view needle;
  std::size_t firstOffset;
  std::size_t secondOffset;
};

// How often a byte turns up in transcripts, roughly: the more common, the
// higher. Quotes, spaces and the commonest letters are everywhere in JSON text;
// capitals, "_" and the rare letters much less so.
struct ByteFrequency {
  unsigned char score[256] = {};
  constexpr ByteFrequency() {
    for (int byte = 0; byte < 256; ++byte) score[byte] = 1;
    for (char letter = 'A'; letter <= 'Z'; ++letter) score[static_cast<unsigned char>(letter)] = 2;
    for (char digit = '0'; digit <= '9'; ++digit) score[static_cast<unsigned char>(digit)] = 4;
    auto set = [this](std::string_view bytes, unsigned char value) {
      for (char byte : bytes) score[static_cast<unsigned char>(byte)] = value;
    };
    set("_jqxzk", 2);
    set("vbywg{}[]\\", 3);
    set("pfm-./", 4);
    set("cudl:,", 5);
    set("hrs", 6);
    set("nioa", 7);
    set("te", 8);
    set("\" \n", 9);
  }
};
constexpr ByteFrequency byteFrequency;

// The needle's two rarest bytes, at different offsets: a position matches
// both far less often than it matches two bytes picked without looking.
Probe probeOf(std::string_view needle) {
  const std::size_t length = needle.size();
  if (length == 1) return {needle, 0, 0};
  auto rarer = [&](std::size_t a, std::size_t b) {
    return byteFrequency.score[static_cast<unsigned char>(needle[a])] <
           byteFrequency.score[static_cast<unsigned char>(needle[b])];
  };
  std::size_t first = 0;
  for (std::size_t offset = 1; offset < length; ++offset) {
    if (rarer(offset, first)) first = offset;
  }
  // The second is a different byte where one is, so that a run of one byte
  // doesn't match both.
  std::optional<std::size_t> second;
  for (std::size_t offset = 0; offset < length; ++offset) {
    if (offset == first) continue;
    const bool differs = needle[offset] != needle[first];
    const bool secondDiffers = second && needle[*second] != needle[first];
    if (!second || (differs && !secondDiffers) || (differs == secondDiffers && rarer(offset, *second))) {
      second = offset;
    }
  }
  return {needle, std::min(first, *second), std::max(first, *second)};
}

// Whether a needle begins at `position`, for every needle whose bit in
// `candidates` is set. Returns the position when one does.
bool verify(std::string_view bytes, std::size_t position, const std::array<Probe, mostNeedles>& probes,
            std::size_t count, const std::array<unsigned, mostNeedles>& masks, unsigned bit) {
  for (std::size_t index = 0; index < count; ++index) {
    if (!(masks[index] & bit)) continue;
    const std::string_view needle = probes[index].needle;
    if (bytes.size() - position >= needle.size() &&
        std::memcmp(bytes.data() + position, needle.data(), needle.size()) == 0) {
      return true;
    }
  }
  return false;
}

std::optional<std::size_t> scalarFind(std::string_view bytes, std::size_t from, std::size_t to,
                                      const std::array<Probe, mostNeedles>& probes, std::size_t count) {
  for (std::size_t position = from; position < to; ++position) {
    for (std::size_t index = 0; index < count; ++index) {
      const std::string_view needle = probes[index].needle;
      if (bytes.size() - position >= needle.size() && bytes[position] == needle[0] &&
          std::memcmp(bytes.data() + position, needle.data(), needle.size()) == 0) {
        return position;
      }
    }
  }
  return std::nullopt;
}

// The block scan: 32 positions per step, every load inside the bytes. Returns
// a hit, or the position where the blocks end.
#if defined(__x86_64__)
struct Blocks {
  std::optional<std::size_t> hit;
  std::size_t end;
};

__attribute__((target("avx2"))) Blocks scanAVX2(std::string_view bytes, std::size_t from, std::size_t lastStart,
                                                const std::array<Probe, mostNeedles>& probes, std::size_t count) {
  __m256i firsts[mostNeedles], seconds[mostNeedles];
  for (std::size_t index = 0; index < count; ++index) {
    firsts[index] = _mm256_set1_epi8(probes[index].needle[probes[index].firstOffset]);
    seconds[index] = _mm256_set1_epi8(probes[index].needle[probes[index].secondOffset]);
  }
  const char* data = bytes.data();
  std::size_t position = from;
  std::array<unsigned, mostNeedles> masks{};
  for (; position + 31 <= lastStart; position += 32) {
    unsigned any = 0;
    for (std::size_t index = 0; index < count; ++index) {
      const __m256i atFirst =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + position + probes[index].firstOffset));
      const __m256i atSecond =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + position + probes[index].secondOffset));
      masks[index] = static_cast<unsigned>(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_cmpeq_epi8(atFirst, firsts[index]), _mm256_cmpeq_epi8(atSecond, seconds[index]))));
      any |= masks[index];
    }
    while (any != 0) {
      const unsigned bit = any & (~any + 1);
      const std::size_t candidate = position + static_cast<std::size_t>(__builtin_ctz(any));
      if (verify(bytes, candidate, probes, count, masks, bit)) return {candidate, position};
      any &= any - 1;
    }
  }
  return {std::nullopt, position};
}

bool hasAVX2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

// Each needle on its own through the C library; the first hit of any wins.
std::optional<std::size_t> findEach(std::string_view bytes, std::size_t from,
                                    const std::vector<std::string_view>& needles) {
  std::optional<std::size_t> first;
  for (std::string_view needle : needles) {
    const std::size_t until = first ? std::min(bytes.size(), *first + needle.size()) : bytes.size();
    const void* found = ::memmem(bytes.data() + from, until - from, needle.data(), needle.size());
    if (!found) continue;
    const std::size_t position = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    if (!first || position < *first) first = position;
  }
  return first;
}

}  // namespace

std::optional<std::size_t> findAny(std::string_view bytes, std::size_t from,
                                   const std::vector<std::string_view>& needles) {
  if (needles.empty() || from >= bytes.size()) return std::nullopt;
#if defined(__x86_64__)
  if (needles.size() <= mostNeedles && hasAVX2()) {
    std::array<Probe, mostNeedles> probes{};
    std::size_t longest = 0;
    for (std::size_t index = 0; index < needles.size(); ++index) {
      probes[index] = probeOf(needles[index]);
      longest = std::max(longest, needles[index].size());
    }
    std::size_t position = from;
    // The blocks cover the positions at which every needle's probes lie inside
    // the bytes; the few positions after them are tested one by one.
    if (bytes.size() >= longest + 32) {
      Blocks blocks = scanAVX2(bytes, position, bytes.size() - longest, probes, needles.size());
      if (blocks.hit) return blocks.hit;
      position = blocks.end;
    }
    return scalarFind(bytes, position, bytes.size(), probes, needles.size());
  }
#endif
  return findEach(bytes, from, needles);
}

}  // namespace lanternwick
