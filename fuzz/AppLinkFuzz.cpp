// Feeds arbitrary bytes to what picks a section of the main window from
// outside: the app's links ("lanternwick://open/ports"), and the words of the
// command line and of the session bus's "Activate" call, NUL-separated here
// ("open ports", or links). Beyond not crashing, it checks that nothing but
// the eight known section names, exactly as written, ever selects a section,
// that only the app's scheme as written gives a link, and that each known
// section's link names that section.

#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Shell/AppLinks.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace lanternwick;

namespace {

bool isKnownName(std::string_view text) {
  for (Section section : allCases<Section>()) {
    if (toText(section) == text) return true;
  }
  return false;
}

void checkSelection(std::string_view name) {
  const std::optional<Section> section = sectionFromText(name);
  check(section.has_value() == isKnownName(name));
  if (section) check(toText(*section) == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool knownLinksWork = [] {
    for (Section section : allCases<Section>()) {
      const std::string name(toText(section));
      check(linkSectionName("lanternwick://open/" + name) == name);
    }
    check(linkSectionName("lanternwick://open") == "overview");
    return true;
  }();
  check(knownLinksWork);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    words.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  // The words as the app reads its arguments: "open" and the section's name,
  // else a link.
  for (std::size_t index = 0; index < words.size(); ++index) {
    if (words[index] == "open") {
      if (index + 1 < words.size()) checkSelection(words[++index]);
      continue;
    }
    const std::optional<std::string> name = linkSectionName(words[index]);
    if (!name) continue;
    check(words[index].starts_with("lanternwick:"));
    check(name->find('/') == std::string::npos && !name->empty());
    checkSelection(*name);
  }
  return 0;
}
