// Feeds arbitrary text to the version reader and the version finder. Beyond not
// crashing, it checks that a version's text reads back as the same version, that
// the order never calls two versions each less than the other, and that the
// linear version finder agrees with reading every candidate token in turn.

#include "RuleEngine/Text/Text.hpp"
#include "RuleEngine/Version/SemVer.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

using namespace lanternwick;

namespace {

// The finder written the slow, obvious way: every token read on its own.
std::optional<SemVer> firstVersionByTokens(std::string_view text) {
  const std::vector<std::size_t> ends = graphemeEnds(text);
  auto beginOf = [&](std::size_t cluster) {
    return cluster == 0 ? std::size_t{0} : ends[cluster - 1];
  };
  auto scalar = [&](std::size_t cluster) {
    std::size_t offset = beginOf(cluster);
    return decodeUTF8(text, offset);
  };
  auto cluster = [&](std::size_t index) {
    return text.substr(beginOf(index), ends[index] - beginOf(index));
  };
  for (std::size_t start = 0; start < ends.size(); ++start) {
    if (!isNumber(scalar(start))) continue;
    if (start > 0 && isLetter(scalar(start - 1)) && cluster(start - 1) != "v") continue;
    std::size_t stop = start;
    while (stop < ends.size() && cluster(stop) != ")" && cluster(stop) != "," && !isWhiteSpace(scalar(stop))) ++stop;
    const std::size_t end = stop < ends.size() ? beginOf(stop) : text.size();
    if (auto version = SemVer::parse(text.substr(beginOf(start), end - beginOf(start)))) return version;
  }
  return std::nullopt;
}

void checkVersion(const SemVer& version) {
  check(version.major >= 0 && version.minor >= 0 && version.patch >= 0);
  check(!version.prerelease || !version.prerelease->empty());
  check(SemVer::parse(version.description()) == version);
  check(!(version < version));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<SemVer> parsed = SemVer::parse(text);
  if (parsed) checkVersion(*parsed);

  const std::optional<SemVer> found = SemVer::firstVersion(text);
  if (found) checkVersion(*found);
  if (size <= 512) check(found == firstVersionByTokens(text));

  // Two halves as two versions: the order is a strict weak order on them.
  const std::size_t half = size / 2;
  const std::optional<SemVer> a = SemVer::parse(text.substr(0, half));
  const std::optional<SemVer> b = SemVer::parse(text.substr(half));
  if (a && b) {
    check(!(*a < *b && *b < *a));
    if (*a == *b) check(!(*a < *b) && !(*b < *a));
    check((*a <= *b) == !(*b < *a));
  }
  return 0;
}
