#pragma once

// The cursor over a text's UTF-8 bytes shared by the JSON and TOML parsers. It
// keeps the line (1 plus the line feeds before the offset) and the column (1
// plus the bytes before the offset on its line that are not continuation
// bytes, so a column counts code points).

#include "RuleEngine/Document/Node.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class ByteCursor {
 public:
  // The text is viewed, not copied: it must outlive the cursor. A leading
  // byte-order mark is skipped.
  explicit ByteCursor(std::string_view text) : bytes_(text) {
    if (bytes_.size() >= 3 && static_cast<unsigned char>(bytes_[0]) == 0xEF &&
        static_cast<unsigned char>(bytes_[1]) == 0xBB && static_cast<unsigned char>(bytes_[2]) == 0xBF) {
      bytes_.remove_prefix(3);
    }
  }

  bool atEnd() const { return offset_ >= bytes_.size(); }
  std::size_t offset() const { return offset_; }
  std::size_t size() const { return bytes_.size(); }
  std::string_view bytes() const { return bytes_; }
  SourceLocation location() const { return {line_, column_}; }

  // The byte at offset + distance, absent past the end.
  std::optional<unsigned char> peek(std::size_t distance = 0) const {
    if (offset_ + distance >= bytes_.size()) return std::nullopt;
    return static_cast<unsigned char>(bytes_[offset_ + distance]);
  }

  void advance() {
    if (atEnd()) return;
    unsigned char byte = static_cast<unsigned char>(bytes_[offset_]);
    ++offset_;
    if (byte == '\n') {
      ++line_;
      column_ = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column_;
    }
  }

  void advanceBy(std::size_t count) {
    for (std::size_t index = 0; index < count && !atEnd(); ++index) advance();
  }

  // advanceBy for a run of bytes the caller has seen to hold no line feed (the
  // plain text of a string, blanks, digits): the columns are counted in one
  // tight pass instead of byte by byte. Stops at the end of the bytes.
  void advanceWithinLine(std::size_t count) {
    if (count > bytes_.size() - offset_) count = bytes_.size() - offset_;
    const char* run = bytes_.data() + offset_;
    int64_t columns = 0;
    std::size_t index = 0;
#if defined(__SSE2__)
    // A continuation byte (0x80 to 0xBF) is, read as signed, at most -65.
    const __m128i lastContinuation = _mm_set1_epi8(-65);
    for (; index + 16 <= count; index += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + index));
      columns += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(block, lastContinuation))));
    }
#endif
    for (; index < count; ++index) {
      columns += (static_cast<unsigned char>(run[index]) & 0xC0) != 0x80;
    }
    offset_ += count;
    column_ += columns;
  }

  bool startsWith(std::string_view literal, std::size_t distance = 0) const {
    if (offset_ + distance > bytes_.size()) return false;
    return bytes_.substr(offset_ + distance).starts_with(literal);
  }

  // The words that name a byte in messages: "end of file", "a line break",
  // 'x' for printable ASCII, otherwise "byte 0x9".
  static std::string describe(std::optional<unsigned char> byte) {
    if (!byte) return "end of file";
    if (*byte == '\n') return "a line break";
    if (*byte >= 0x20 && *byte <= 0x7E) return std::string("'") + static_cast<char>(*byte) + "'";
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "byte 0x";
    if (*byte >= 0x10) text.push_back(digits[*byte >> 4]);
    text.push_back(digits[*byte & 0x0F]);
    return text;
  }

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
  int64_t line_ = 1;
  int64_t column_ = 1;
};

}  // namespace lanternwick
