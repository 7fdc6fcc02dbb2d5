/*
 * Decodes, validates, normalises, splits and searches UTF-8 by byte offset, answering ASCII input
 * with plain byte work and handing most other text to ICU. decodeUTF8 is the common base: it moves
 * on by at least one byte even on ill-formed input, so the loops built on it end. Equality and
 * order go through normalizedNFC. Counting, prefixes and the boundary test of the search go
 * through one cluster splitter, which picks a path for ASCII, valid or partly ill-formed text.
 * Each thread keeps one break iterator between calls, and returned views point into the caller's
 * text.
 */
#include "RuleEngine/Text/Text.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace lanternwick {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// ICU owns the returned instance and shares it between callers, so nothing here may delete it.
const icu::Normalizer2& nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || instance == nullptr) {
    // ICU's data is linked into the library; without it nothing here can work.
    std::abort();
  }
  return *instance;
}

icu::UnicodeString toUnicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ICU's character break iterator is expensive to make, so each thread keeps one.
icu::BreakIterator* graphemeIterator() {
  // The initialiser runs once per thread. A failed creation is kept as null too, so that thread
  // goes on using the code-point fallback of forEachValidGrapheme.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return iterator.get();
}

// The length of the well-formed UTF-8 sequence at `offset`, or 0 when the
// bytes there are ill-formed.
std::size_t validSequenceLength(std::string_view text, std::size_t offset) {
  std::size_t next = offset;
  char32_t decoded = decodeUTF8(text, next);
  // decodeUTF8 returns U+FFFD both for a real one (bytes EF BF BD) and for a failure, so the
  // distance moved tells them apart: 3 for the character, 1 for a bad byte.
  if (decoded != replacementCharacter) return next - offset;
  // U+FFFD itself is valid; a decoding failure moves only one byte on.
  return next - offset == 3 ? 3 : 0;
}

// In ASCII the only cluster longer than one byte is CR LF.
template <typename Visit>
void forEachASCIIGrapheme(std::string_view text, Visit&& visit) {
  std::size_t index = 0;
  while (index < text.size()) {
    std::size_t end = index + 1;
    // The bound is tested before the second byte is read, so a CR at the very end is a cluster of
    // one byte. For "a\r\nb" the ranges are 0-1, 1-3 and 3-4.
    if (text[index] == '\r' && end < text.size() && text[end] == '\n') ++end;
    if (!visit(index, end)) return;
    index = end;
  }
}

// Splits valid, non-ASCII UTF-8 with ICU's break iterator.
void forEachValidGrapheme(std::string_view source, const std::function<bool(std::size_t, std::size_t)>& visit) {
  // The iterator is shared by the whole thread and holds its position while `visit` runs, so
  // `visit` must not start splitting another non-ASCII text.
  icu::BreakIterator* iterator = graphemeIterator();
  if (iterator == nullptr) {
    // Without break data, fall back to one cluster per code point.
    std::size_t index = 0;
    while (index < source.size()) {
      std::size_t begin = index;
      decodeUTF8(source, index);
      if (!visit(begin, index)) return;
    }
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  // A UText over UTF-8 reports positions as byte offsets of the source, so the iterator's results
  // need no conversion from UTF-16 and the text isn't copied.
  UText* utext = utext_openUTF8(nullptr, source.data(), static_cast<int64_t>(source.size()), &status);
  if (U_FAILURE(status)) return;
  iterator->setText(utext, status);
  std::size_t begin = 0;
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
    // Each boundary ends one cluster and begins the next. The loop is left with break, not return,
    // so that the iterator is still detached below when `visit` asks to stop.
    if (!visit(begin, static_cast<std::size_t>(end))) break;
    begin = static_cast<std::size_t>(end);
  }
  // Detach the iterator from the text before the text goes away.
  status = U_ZERO_ERROR;
  UText empty = UTEXT_INITIALIZER;
  utext_openUTF8(&empty, "", 0, &status);
  iterator->setText(&empty, status);
  utext_close(&empty);
  utext_close(utext);
}

void forEachGraphemeImpl(std::string_view text, const std::function<bool(std::size_t, std::size_t)>& visit) {
  if (isASCII(text)) {
    forEachASCIIGrapheme(text, visit);
    return;
  }
  if (isValidUTF8(text)) {
    forEachValidGrapheme(text, visit);
    return;
  }
  // Each ill-formed byte is a cluster of its own; the valid runs between them
  // are split as usual, with offsets into the original bytes.
  std::size_t index = 0;
  // Each round takes either the longest valid run from `index` or one bad byte. For the bytes 'a',
  // FF, 'b' the ranges are 0-1, 1-2 and 2-3.
  while (index < text.size()) {
    std::size_t runEnd = index;
    while (runEnd < text.size()) {
      std::size_t length = validSequenceLength(text, runEnd);
      if (length == 0) break;
      runEnd += length;
    }
    if (runEnd > index) {
      // The splitters return nothing, so the wrapper records the answer of `visit`; without it, a
      // stop inside one run would still let the next run be visited.
      bool keepGoing = true;
      const std::size_t base = index;
      auto shifted = [&](std::size_t b, std::size_t e) {
        keepGoing = visit(base + b, base + e);
        return keepGoing;
      };
      std::string_view run = text.substr(index, runEnd - index);
      // The whole text isn't ASCII, but a run between bad bytes may be, and then ICU can be
      // skipped for it.
      if (isASCII(run)) {
        forEachASCIIGrapheme(run, shifted);
      } else {
        forEachValidGrapheme(run, shifted);
      }
      if (!keepGoing) return;
      index = runEnd;
    } else {
      if (!visit(index, index + 1)) return;
      ++index;
    }
  }
}

// Paths and keys are mostly ASCII: such runs are passed eight bytes at a time.
bool isASCIIWord(const char* bytes) {
  std::uint64_t word;
  // memcpy allows any alignment of `bytes`. The mask then picks the top bit of each of the eight
  // bytes, which is set just in non-ASCII ones, so byte order doesn't matter.
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::size_t asciiRunEnd(std::string_view text, std::size_t from) {
  // Clamping `from` keeps the unsigned `text.size() - index` below from wrapping when the caller
  // starts past the end.
  std::size_t index = std::min(from, text.size());
  while (text.size() - index >= 8 && isASCIIWord(text.data() + index)) index += 8;
  while (index < text.size() && static_cast<unsigned char>(text[index]) < 0x80) ++index;
  return index;
}

bool isASCII(std::string_view text) { return asciiRunEnd(text, 0) == text.size(); }

// Accepts the same sequences as decodeUTF8, and the two must stay in step: forEachGraphemeImpl
// validates with this one and finds the bad bytes with the other.
bool isValidUTF8(std::string_view text) {
  std::size_t index = 0;
  const std::size_t size = text.size();
  while (index < size) {
    if (size - index >= 8 && isASCIIWord(text.data() + index)) {
      index += 8;
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x80) {
      ++index;
      continue;
    }
    std::size_t length;
    char32_t minimum;
    char32_t value;
    if ((byte & 0xE0) == 0xC0) {
      length = 2;
      minimum = 0x80;
      value = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      minimum = 0x800;
      value = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      minimum = 0x10000;
      value = byte & 0x07;
    } else {
      return false;
    }
    if (size - index < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[index + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // `minimum` turns away overlong forms: C0 AF would give 0x2F, below 0x80. The upper limit is
    // needed because the lead-byte test lets F4 90 80 80 through, which gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    index += length;
  }
  return true;
}

// The lead byte gives the length, the smallest value allowed for it and the top bits; each
// continuation byte adds six more. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, "é". Every failure
// moves on by just one byte, so a sequence cut short as E2 82 at the end of the text yields two
// U+FFFD.
char32_t decodeUTF8(std::string_view text, std::size_t& offset) {
  unsigned char byte = static_cast<unsigned char>(text[offset]);
  if (byte < 0x80) {
    ++offset;
    return byte;
  }
  std::size_t length;
  char32_t minimum;
  char32_t value;
  if ((byte & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    value = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    value = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    value = byte & 0x07;
  } else {
    ++offset;
    return replacementCharacter;
  }
  if (text.size() - offset < length) {
    ++offset;
    return replacementCharacter;
  }
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[offset + k]);
    if ((next & 0xC0) != 0x80) {
      ++offset;
      return replacementCharacter;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++offset;
    return replacementCharacter;
  }
  offset += length;
  return value;
}

void appendUTF8(std::string& out, char32_t codePoint) {
  // Replaced before the length is chosen, so the result is well-formed whatever the input. U+20AC,
  // for example, takes the three-byte branch and becomes E2 82 AC.
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = replacementCharacter;
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

std::string repairedUTF8(std::string_view text) {
  if (isValidUTF8(text)) return std::string(text);
  std::string out;
  // Just a starting size: a bad byte grows to the three bytes of U+FFFD, so the result can be
  // longer than the text.
  out.reserve(text.size());
  std::size_t index = 0;
  while (index < text.size()) appendUTF8(out, decodeUTF8(text, index));
  return out;
}

// An ill-formed byte counts as one, as decodeUTF8 steps over it: 'a' followed by FF counts 2.
std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  std::size_t index = 0;
  while (index < text.size()) {
    decodeUTF8(text, index);
    ++count;
  }
  return count;
}

std::string normalizedNFC(std::string_view text) {
  if (isASCII(text)) return std::string(text);
  icu::UnicodeString unicode = toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2& normalizer = nfc();
  // The conversion to UTF-16 has already turned ill-formed bytes into U+FFFD, so `unicode` can be
  // normalised while `text` is not valid. Without the last test the bad bytes would be returned as
  // they are.
  if (normalizer.isNormalized(unicode, status) && U_SUCCESS(status) && isValidUTF8(text)) {
    return std::string(text);
  }
  status = U_ZERO_ERROR;
  icu::UnicodeString normalized = normalizer.normalize(unicode, status);
  // If normalising fails, the result is valid UTF-8 but not necessarily NFC.
  if (U_FAILURE(status)) return repairedUTF8(text);
  return toUTF8(normalized);
}

bool textEquals(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII is its own NFC form, so differing bytes settle it. Both texts must be ASCII for that:
  // the Kelvin sign U+212A normalises to a plain "K".
  if (isASCII(a) && isASCII(b)) return false;
  return normalizedNFC(a) == normalizedNFC(b);
}

std::strong_ordering textCompare(std::string_view a, std::string_view b) {
  // string_view compares chars as unsigned bytes, so the lead byte C3 of "é" sorts after "z" even
  // where char is signed.
  auto byBytes = [](std::string_view x, std::string_view y) {
    int result = x.compare(y);
    return result < 0 ? std::strong_ordering::less
                      : (result > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  };
  if (isASCII(a) && isASCII(b)) return byBytes(a, b);
  std::string left = normalizedNFC(a);
  std::string right = normalizedNFC(b);
  return byBytes(left, right);
}

std::vector<std::size_t> graphemeEnds(std::string_view text) {
  std::vector<std::size_t> ends;
  if (isASCII(text)) {
    // Most texts: no call per character, one allocation.
    ends.reserve(text.size());
    forEachASCIIGrapheme(text, [&](std::size_t, std::size_t end) {
      ends.push_back(end);
      return true;
    });
    return ends;
  }
  forEachGraphemeImpl(text, [&](std::size_t, std::size_t end) {
    ends.push_back(end);
    return true;
  });
  return ends;
}

void forEachGrapheme(std::string_view text, const std::function<bool(std::size_t begin, std::size_t end)>& visit) {
  forEachGraphemeImpl(text, visit);
}

std::size_t graphemeCount(std::string_view text) {
  if (isASCII(text)) {
    std::size_t count = text.size();
    // Writing `index + 1 < size` rather than `index < size - 1` keeps an empty text from wrapping.
    // "a\r\nb" has 4 bytes and one CR LF, so 3 clusters.
    for (std::size_t index = 0; index + 1 < text.size(); ++index) {
      if (text[index] == '\r' && text[index + 1] == '\n') --count;
    }
    return count;
  }
  std::size_t count = 0;
  forEachGraphemeImpl(text, [&](std::size_t, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
  // Needed as a case of its own: `taken` is 1 at the first comparison, so a count of 0 would never
  // be met and the whole text would come back.
  if (count == 0) return text.substr(0, 0);
  std::size_t taken = 0;
  std::size_t endOffset = text.size();
  forEachGraphemeImpl(text, [&](std::size_t, std::size_t end) {
    ++taken;
    if (taken == count) {
      endOffset = end;
      return false;
    }
    return true;
  });
  return text.substr(0, endOffset);
}

namespace {

// The text with its case mapped by the root locale's rules: ASCII by hand,
// anything else through ICU.
std::string mappedCase(std::string_view text, bool upper) {
  if (isASCII(text)) {
    std::string out(text);
    const char from = upper ? 'a' : 'A';
    for (char& c : out) {
      // The offset from the start of one alphabet is added to the start of the other: for
      // upper-casing, 'c' - 'a' + 'A' is 'C'.
      if (c >= from && c <= from + 25) c = static_cast<char>(c - from + (upper ? 'A' : 'a'));
    }
    return out;
  }
  // The text is mapped as a whole, not by code point, because the result can depend on neighbours
  // (a Greek sigma at the end of a word) and can change length.
  icu::UnicodeString unicode = toUnicode(text);
  if (upper) {
    unicode.toUpper(icu::Locale::getRoot());
  } else {
    unicode.toLower(icu::Locale::getRoot());
  }
  return toUTF8(unicode);
}

}  // namespace

std::string lowercased(std::string_view text) { return mappedCase(text, false); }

std::string uppercased(std::string_view text) { return mappedCase(text, true); }

std::string capitalizedFirstCharacter(std::string_view text) {
  std::string_view first = graphemePrefix(text, 1);
  // `first` begins where `text` does, so its size in bytes is also the offset of the rest. An
  // empty text gives two empty parts.
  return uppercased(first) + lowercased(text.substr(first.size()));
}

namespace {

// A text as simply case-folded code points, with the byte offset where each
// one starts and, last, the text's length.
struct FoldedText {
  std::vector<char32_t> codePoints;
  std::vector<std::size_t> offsets;
};

// Simple folding maps one code point to one, so both vectors keep the same index. "Aé" gives the
// code points "a", "é" and the offsets 0, 1, 3; the closing 3 lets a match that reaches the end
// look up its end like any other.
FoldedText folded(std::string_view text) {
  FoldedText result;
  result.codePoints.reserve(text.size());
  result.offsets.reserve(text.size() + 1);
  for (std::size_t offset = 0; offset < text.size();) {
    result.offsets.push_back(offset);
    char32_t codePoint = decodeUTF8(text, offset);
    if (codePoint < 0x80) {
      if (codePoint >= 'A' && codePoint <= 'Z') codePoint += 'a' - 'A';
    } else {
      codePoint = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(codePoint), U_FOLD_CASE_DEFAULT));
    }
    result.codePoints.push_back(codePoint);
  }
  result.offsets.push_back(text.size());
  return result;
}

}  // namespace

bool containsIgnoringCase(std::string_view text, std::string_view query) {
  // findIgnoringCase reports nothing for an empty query, so that case is answered first.
  return query.empty() || findIgnoringCase(text, query).has_value();
}

std::optional<std::pair<std::size_t, std::size_t>> findIgnoringCase(std::string_view text, std::string_view query) {
  if (query.empty()) return std::nullopt;
  const FoldedText haystack = folded(text);
  const FoldedText needle = folded(query);
  if (needle.codePoints.size() > haystack.codePoints.size()) return std::nullopt;
  std::optional<std::vector<std::size_t>> boundaries;  // built at the first hit
  auto isBoundary = [&](std::size_t offset) {
    // graphemeEnds lists ends alone, so 0 is not among them and has to be accepted here; the
    // text's size is accepted without building the list.
    if (offset == 0 || offset == text.size()) return true;
    if (!boundaries) boundaries = graphemeEnds(text);
    return std::binary_search(boundaries->begin(), boundaries->end(), offset);
  };
  auto from = haystack.codePoints.begin();
  while (true) {
    auto hit = std::search(from, haystack.codePoints.end(), needle.codePoints.begin(), needle.codePoints.end());
    if (hit == haystack.codePoints.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(hit - haystack.codePoints.begin());
    const std::size_t begin = haystack.offsets[index];
    const std::size_t end = haystack.offsets[index + needle.codePoints.size()];
    // Searching for "e" in e + U+0301 hits bytes 0 to 1, but the cluster ends at 3, so the hit is
    // refused.
    if (isBoundary(begin) && isBoundary(end)) return std::pair{begin, end};
    // Moves on by one code point, not by the query's length, so a hit overlapping the refused one
    // is still found.
    from = hit + 1;
  }
}

bool isLetter(char32_t codePoint) {
  if (codePoint < 0x80) return (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z');
  return u_isalpha(static_cast<UChar32>(codePoint)) != 0;
}

bool isNumber(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= '0' && codePoint <= '9';
  // The mask covers decimal digits, letter numbers and other numbers, so "½" and "Ⅷ" count as well
  // as "7".
  return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_N_MASK) != 0;
}

bool isWhiteSpace(char32_t codePoint) {
  if (codePoint < 0x80) {
    return codePoint == ' ' || (codePoint >= 0x09 && codePoint <= 0x0D);
  }
  return u_isUWhiteSpace(static_cast<UChar32>(codePoint)) != 0;
}

std::string_view trimmedWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    // Decoding moves a copy, so `begin` stays on the first character that isn't white space. If
    // all of it is white space, `begin` reaches the end, the loop below doesn't run and the view
    // is empty.
    std::size_t next = begin;
    if (!isWhiteSpace(decodeUTF8(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!isWhiteSpace(decodeUTF8(text, probe))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace lanternwick
