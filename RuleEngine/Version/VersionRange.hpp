#pragma once

// The versions of a tool a rule applies to, written as a range text such as
// ">=1.0.0 <2.0.0 || ^3.1": alternatives separated by "||", each a list of
// space-separated tokens that must all hold.

#include "RuleEngine/Document/EnumText.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// A range text that cannot be read; names the whole text, not the token.
struct VersionRangeError {
  std::string range;

  bool operator==(const VersionRangeError&) const = default;

  // "Invalid version range \">= 1.2\""
  std::string message() const { return "Invalid version range \"" + range + "\""; }
};

struct VersionRange {
  struct Comparator {
    enum class Op { lt, le, gt, ge, eq };

    Op op = Op::eq;
    SemVer version;

    bool operator==(const Comparator&) const = default;

    // True when `candidate` stands in this relation to `version`.
    bool holds(const SemVer& candidate) const;
  };

  // The text exactly as given; also the range's text form.
  std::string description;
  // One comparator list per alternative, in the order written. An empty list
  // holds every version.
  std::vector<std::vector<Comparator>> alternatives;

  bool operator==(const VersionRange&) const = default;

  [[nodiscard]] static std::expected<VersionRange, VersionRangeError> parse(std::string_view text);

  // True when some alternative holds the version with all its comparators.
  bool contains(const SemVer& version) const;
};

constexpr auto textTable(VersionRange::Comparator::Op) {
  using Op = VersionRange::Comparator::Op;
  return enumTexts<Op>({{Op::lt, "<"}, {Op::le, "<="}, {Op::gt, ">"}, {Op::ge, ">="}, {Op::eq, "="}});
}

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::VersionRange> {
  std::size_t operator()(const lanternwick::VersionRange& range) const noexcept {
    std::size_t seed = std::hash<std::string>{}(range.description);
    auto combine = [&seed](std::size_t value) {
      seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    for (const auto& alternative : range.alternatives) {
      combine(alternative.size());
      for (const auto& comparator : alternative) {
        combine(static_cast<std::size_t>(comparator.op));
        combine(std::hash<lanternwick::SemVer>{}(comparator.version));
      }
    }
    return seed;
  }
};
