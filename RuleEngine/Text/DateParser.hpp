#pragma once

// Reads dates that outside tools print in a fixed pattern, such as
// "2025-03-01 14:05:09 +0100": ICU's date format with a fixed locale and
// strict (not lenient) parsing, so a text in another shape reads as nothing
// rather than as a guessed date.
//
// A parser keeps ICU scratch state while it reads: make one per thread (or
// per batch of texts) and don't share it between threads.

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace lanternwick {

class DateParser {
 public:
  // A parser for an ICU date pattern ("yyyy-MM-dd HH:mm:ss Z") in a locale;
  // nothing when ICU refuses the pattern. Fields the pattern leaves out take
  // ICU's defaults; a pattern without a zone reads times in the process's
  // time zone.
  static std::optional<DateParser> make(std::string_view pattern, std::string_view locale = "en_US_POSIX");

  // The date the whole text names; nothing when it does not parse or when
  // text is left over after the date.
  std::optional<std::chrono::system_clock::time_point> parse(std::string_view text) const;

  struct Format;

 private:
  explicit DateParser(std::shared_ptr<Format> format) : format_(std::move(format)) {}
  std::shared_ptr<Format> format_;
};

}  // namespace lanternwick
