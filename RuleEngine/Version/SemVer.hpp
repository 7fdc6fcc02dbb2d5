#pragma once

// The version number of an agent tool, of the app and of a release note: three
// numbers and an optional prerelease text. Versions are read from short version
// texts (`parse`) and from whatever a tool prints about itself (`firstVersion`).
//
// Equality is stricter than the order: 1.2.3-rc.01 and 1.2.3-rc.1 are different
// versions, yet neither comes before the other. So `==` is never derived from
// `<`, and there is deliberately no `<=>`.

#include "RuleEngine/Document/Node.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// Why a JSON value could not be read as a version.
struct SemVerDecodingError {
  enum class Kind { typeMismatch, dataCorrupted };
  Kind kind = Kind::dataCorrupted;
  // "Invalid version \"x\"" for a text that is not a version.
  std::string message;

  bool operator==(const SemVerDecodingError&) const = default;
};

struct SemVer {
  int64_t major = 0;
  int64_t minor = 0;
  int64_t patch = 0;
  // What followed the first "-"; never empty when made by `parse`.
  std::optional<std::string> prerelease;

  // Field-wise; the prerelease compares as exact text.
  bool operator==(const SemVer&) const = default;

  // A version text such as "v1.2", "1.2.3-beta.1+build.5"; nothing when the text
  // is not one. A leading lower-case "v" and build metadata are dropped; one or
  // two numbers stand for major.0.0 and major.minor.0. No white space is trimmed.
  static std::optional<SemVer> parse(std::string_view text);

  // The first version in free text ("tool 1.0.42 (build 7)" gives 1.0.42). A
  // number right after a letter other than "v" is passed over, and a token ends
  // at white space, ")" or ",". Runs in linear time in the length of the text.
  static std::optional<SemVer> firstVersion(std::string_view text);

  // "1.2.0" or "1.2.0-beta.1".
  std::string description() const;

  // The JSON form: a JSON string holding `description()`.
  std::string jsonText() const;

  // Reads the JSON form from a document value: a string that `parse` accepts.
  [[nodiscard]] static std::expected<SemVer, SemVerDecodingError> fromJSON(const Value& value);
};

// The order of versions: major, minor and patch as numbers; a prerelease comes
// before its release; two prereleases compare as text in which runs of digits
// compare by their numeric value (beta.2 before beta.10, Beta before beta).
bool operator<(const SemVer& a, const SemVer& b);
inline bool operator>(const SemVer& a, const SemVer& b) { return b < a; }
inline bool operator<=(const SemVer& a, const SemVer& b) { return !(b < a); }
inline bool operator>=(const SemVer& a, const SemVer& b) { return !(a < b); }

// Negative, zero or positive as `a` orders before, alongside or after `b` in the
// numeric-aware text order of prerelease texts. Zero does not mean equal texts
// ("01" and "1" order alongside each other).
int comparePrerelease(std::string_view a, std::string_view b);

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::SemVer> {
  std::size_t operator()(const lanternwick::SemVer& version) const noexcept {
    std::size_t seed = 0;
    auto combine = [&seed](std::size_t value) {
      seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(std::hash<int64_t>{}(version.major));
    combine(std::hash<int64_t>{}(version.minor));
    combine(std::hash<int64_t>{}(version.patch));
    combine(version.prerelease ? std::hash<std::string>{}(*version.prerelease) : 0x51ed270b);
    return seed;
  }
};
