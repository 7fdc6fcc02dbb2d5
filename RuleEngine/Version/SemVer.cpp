#include "RuleEngine/Version/SemVer.hpp"

#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace lanternwick {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A run of ASCII digits (leading zeros allowed) that fits a 64-bit signed integer.
std::optional<int64_t> versionNumber(std::string_view part) {
  if (part.empty() || !std::all_of(part.begin(), part.end(), isDigit)) return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// The core "M", "M.m" or "M.m.p" into the three numbers, the missing ones 0.
std::optional<std::array<int64_t, 3>> versionCore(std::string_view core) {
  std::array<int64_t, 3> numbers{0, 0, 0};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    if (count == numbers.size()) return std::nullopt;
    const std::size_t dot = core.find('.', start);
    const std::string_view part =
        core.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    std::optional<int64_t> number = versionNumber(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) return numbers;
    start = dot + 1;
  }
}

// The first position at or after a query at which a byte stops the scan. The
// queries of one scanner never move backwards, so every scanner walks the text
// once however often it is asked: this keeps `firstVersion` linear on long runs
// of digits, where each failed token would otherwise be rescanned from its
// second character on.
template <typename Stop>
class ForwardScanner {
 public:
  ForwardScanner(std::string_view text, Stop stop) : text_(text), stop_(stop) {}

  std::size_t next(std::size_t from) {
    if (position_ < from) position_ = from;
    while (position_ < text_.size() && !stop_(text_[position_])) ++position_;
    return position_;
  }

 private:
  std::string_view text_;
  Stop stop_;
  std::size_t position_ = 0;
};

// `SemVer::parse` of every token that `firstVersion` tries, answered with
// forward scanners instead of reading each token. A token starts at a numeric
// character and so never with "v"; its core runs to the first "+" or "-".
class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : text_(text) {}

  std::optional<SemVer> read(std::size_t begin, std::size_t end) {
    const std::size_t plus = std::min(plus_.next(begin), end);
    const std::size_t minus = minus_.next(begin);
    const std::size_t coreEnd = std::min(plus, minus);
    if (coreEnd <= begin || notCore_.next(begin) < coreEnd) return std::nullopt;

    // At most two dots: three parts, each a non-empty run of digits.
    std::array<std::size_t, 4> bounds{begin, coreEnd, coreEnd, coreEnd};
    std::size_t parts = 1;
    const std::size_t firstDot = dots_[0].next(begin);
    if (firstDot < coreEnd) {
      bounds[parts++] = firstDot + 1;
      const std::size_t secondDot = dots_[1].next(firstDot + 1);
      if (secondDot < coreEnd) {
        bounds[parts++] = secondDot + 1;
        if (dots_[2].next(secondDot + 1) < coreEnd) return std::nullopt;
      }
    }
    bounds[parts] = coreEnd + 1;
    std::array<int64_t, 3> numbers{0, 0, 0};
    for (std::size_t index = 0; index < parts; ++index) {
      const std::size_t partBegin = bounds[index];
      const std::size_t partEnd = bounds[index + 1] - 1;
      if (partEnd <= partBegin) return std::nullopt;
      // Leading zeros are skipped with a scanner; what is left is at most 19
      // digits when the number fits, so reading it costs constant time.
      const std::size_t significant = std::min(nonZero_[index].next(partBegin), partEnd);
      if (partEnd - significant > 19) return std::nullopt;
      if (significant == partEnd) continue;  // all zeros
      std::optional<int64_t> number = versionNumber(text_.substr(significant, partEnd - significant));
      if (!number) return std::nullopt;
      numbers[index] = *number;
    }

    SemVer version{numbers[0], numbers[1], numbers[2], std::nullopt};
    if (minus < plus && minus + 1 < plus) version.prerelease = std::string(text_.substr(minus + 1, plus - minus - 1));
    return version;
  }

 private:
  static bool isPlus(char c) { return c == '+'; }
  static bool isMinus(char c) { return c == '-'; }
  static bool isDot(char c) { return c == '.'; }
  static bool isNotCore(char c) { return !isDigit(c) && c != '.'; }
  static bool isNotZero(char c) { return c != '0'; }
  using Scanner = ForwardScanner<bool (*)(char)>;

  std::string_view text_;
  Scanner plus_{text_, isPlus};
  Scanner minus_{text_, isMinus};
  Scanner notCore_{text_, isNotCore};
  std::array<Scanner, 3> dots_{Scanner{text_, isDot}, Scanner{text_, isDot}, Scanner{text_, isDot}};
  std::array<Scanner, 3> nonZero_{Scanner{text_, isNotZero}, Scanner{text_, isNotZero}, Scanner{text_, isNotZero}};
};

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
  std::string_view core = text;
  std::optional<std::string> prerelease;
  if (const std::size_t minus = text.find('-'); minus != std::string_view::npos) {
    core = text.substr(0, minus);
    if (minus + 1 < text.size()) prerelease = std::string(text.substr(minus + 1));
  }
  std::optional<std::array<int64_t, 3>> numbers = versionCore(core);
  if (!numbers) return std::nullopt;
  return SemVer{(*numbers)[0], (*numbers)[1], (*numbers)[2], std::move(prerelease)};
}

std::optional<SemVer> SemVer::firstVersion(std::string_view text) {
  const std::vector<std::size_t> ends = graphemeEnds(text);
  auto beginOf = [&](std::size_t cluster) {
    return cluster == 0 ? std::size_t{0} : ends[cluster - 1];
  };
  auto firstScalar = [&](std::size_t cluster) {
    std::size_t offset = beginOf(cluster);
    return decodeUTF8(text, offset);
  };
  auto isOnly = [&](std::size_t cluster, char c) {
    return ends[cluster] - beginOf(cluster) == 1 && text[beginOf(cluster)] == c;
  };
  auto endsToken = [&](std::size_t cluster) {
    return isOnly(cluster, ')') || isOnly(cluster, ',') || isWhiteSpace(firstScalar(cluster));
  };

  TokenReader reader(text);
  std::size_t separator = 0;  // the first cluster at or after the current one that ends a token
  for (std::size_t cluster = 0; cluster < ends.size(); ++cluster) {
    if (!isNumber(firstScalar(cluster))) continue;
    if (cluster > 0 && isLetter(firstScalar(cluster - 1)) && !isOnly(cluster - 1, 'v')) continue;
    separator = std::max(separator, cluster);
    while (separator < ends.size() && !endsToken(separator)) ++separator;
    const std::size_t tokenEnd = separator < ends.size() ? beginOf(separator) : text.size();
    if (std::optional<SemVer> version = reader.read(beginOf(cluster), tokenEnd)) return version;
  }
  return std::nullopt;
}

std::string SemVer::description() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (prerelease) text += "-" + *prerelease;
  return text;
}

std::string SemVer::jsonText() const { return quotedJSONString(description()); }

std::expected<SemVer, SemVerDecodingError> SemVer::fromJSON(const Value& value) {
  std::optional<std::string_view> text = value.stringValue();
  if (!text) {
    return std::unexpected(
        SemVerDecodingError{SemVerDecodingError::Kind::typeMismatch,
                            "Expected a version text but found " + std::string(value.schemaType()) + "."});
  }
  std::optional<SemVer> version = parse(*text);
  if (!version) {
    return std::unexpected(SemVerDecodingError{SemVerDecodingError::Kind::dataCorrupted,
                                               "Invalid version \"" + std::string(*text) + "\""});
  }
  return std::move(*version);
}

int comparePrerelease(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Digit runs compare by value without ever becoming integers, so runs of
      // any length compare correctly: skip leading zeros, then the longer run is
      // larger, then the digits decide.
      std::size_t aEnd = i;
      while (aEnd < a.size() && isDigit(a[aEnd])) ++aEnd;
      std::size_t bEnd = j;
      while (bEnd < b.size() && isDigit(b[bEnd])) ++bEnd;
      while (i < aEnd && a[i] == '0') ++i;
      while (j < bEnd && b[j] == '0') ++j;
      const std::size_t aLength = aEnd - i;
      const std::size_t bLength = bEnd - j;
      if (aLength != bLength) return aLength < bLength ? -1 : 1;
      if (const int order = std::memcmp(a.data() + i, b.data() + j, aLength); order != 0) return order < 0 ? -1 : 1;
      i = aEnd;
      j = bEnd;
      continue;
    }
    const auto aByte = static_cast<unsigned char>(a[i]);
    const auto bByte = static_cast<unsigned char>(b[j]);
    if (aByte != bByte) return aByte < bByte ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool operator<(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major;
  if (a.minor != b.minor) return a.minor < b.minor;
  if (a.patch != b.patch) return a.patch < b.patch;
  if (!a.prerelease) return false;
  if (!b.prerelease) return true;
  return comparePrerelease(*a.prerelease, *b.prerelease) < 0;
}

}  // namespace lanternwick
