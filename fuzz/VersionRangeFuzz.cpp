// Feeds arbitrary range texts, and a version to test against each, to the range
// reader. Beyond not crashing (nor overflowing a bound), it checks that a range
// keeps its text, that a failure names the whole text, and that a range made of
// one alternative per "||" agrees with its alternatives read one by one.

#include "RuleEngine/Version/VersionRange.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lanternwick;

// Input: the range text, a 0xFF byte, then the version text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xff');
  const std::string_view text = input.substr(0, split);
  const std::string_view versionText =
      split == std::string_view::npos ? std::string_view("1.2.3") : input.substr(split + 1);

  auto range = VersionRange::parse(text);
  if (!range) {
    check(range.error().range == text);
    check(range.error().message() == "Invalid version range \"" + std::string(text) + "\"");
    return 0;
  }
  check(range->description == text);
  std::size_t bars = 0;
  for (std::size_t at = text.find("||"); at != std::string_view::npos; at = text.find("||", at + 2)) ++bars;
  check(range->alternatives.size() == bars + 1);

  const std::optional<SemVer> version = SemVer::parse(versionText);
  if (!version) return 0;
  const bool contained = range->contains(*version);

  // The range holds the version exactly when one of its alternatives does.
  bool anyAlternative = false;
  std::size_t start = 0;
  for (std::size_t index = 0; index <= bars; ++index) {
    std::size_t end = text.find("||", start);
    if (end == std::string_view::npos) end = text.size();
    auto alternative = VersionRange::parse(text.substr(start, end - start));
    check(alternative.has_value());
    check(alternative->alternatives.size() == 1);
    check(alternative->alternatives[0] == range->alternatives[index]);
    anyAlternative = anyAlternative || alternative->contains(*version);
    start = end + 2;
  }
  check(contained == anyAlternative);
  return 0;
}
