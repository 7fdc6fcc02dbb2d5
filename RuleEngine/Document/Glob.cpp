#include "RuleEngine/Document/Glob.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lanternwick {

// The expression a glob becomes, taken apart: the alternatives of its braces
// spelled out (a path matches when any one sequence matches it), each a
// sequence of pieces that stand for the parts of the expression. Matching runs
// over the set of byte offsets a prefix of the pieces can reach, one piece
// after another, so it never backtracks.
struct Glob::NativeForm {
  enum class Kind : unsigned char {
    literal,        // these bytes
    home,           // the home folder, filled in by a matcher
    relativeStart,  // "(?:.*/)?": nothing, or text without a line break up to a "/"
    anyFolders,     // "(?:[^/]*/)*": whole folders, none included
    anyText,        // ".*": any code points but line breaks, "/" included
    nameRun,        // "[^/]*": any code points but "/"
    nameCharacter,  // "[^/]": one code point other than "/"
    classMember,    // "[...]" or "[^...]": one code point in (or not in) the ranges
  };
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Piece {
    Kind kind;
    std::string text;  // a literal's bytes
    bool negated = false;
    std::vector<Range> ranges;
  };
  using Sequence = std::vector<Piece>;

  std::vector<Sequence> alternatives;
  bool hasHome = false;
  // A literal holds U+FFFD, which the expression also finds in ill-formed bytes.
  bool holdsReplacement = false;
};

namespace {

using NativeForm = Glob::NativeForm;
using PieceKind = Glob::NativeForm::Kind;

// A NUL written by the pattern itself is spelled as an escape, so a pattern can
// never smuggle in a home token of its own.
void appendLiteral(std::string& out, char c) {
  if (c == '\0') {
    out += "\\x00";
    return;
  }
  out += Regex::escape(std::string_view(&c, 1));
}

std::string replacedAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// Braces spelled out past this many alternatives leave the glob to its expression.
constexpr std::size_t maximumAlternatives = 64;

constexpr std::string_view replacementUTF8 = "\xEF\xBF\xBD";  // U+FFFD

bool isLineTerminatorByte(unsigned char byte) { return byte >= '\n' && byte <= '\r'; }

// The length of the line terminator (as "." refuses them: \n, \v, \f, \r,
// U+0085, U+2028, U+2029) that starts at `offset`, or 0. The text is valid UTF-8.
std::size_t lineTerminatorAt(std::string_view text, std::size_t offset) {
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (isLineTerminatorByte(byte)) return 1;
  if (byte == 0xC2 && offset + 1 < text.size() && static_cast<unsigned char>(text[offset + 1]) == 0x85) return 2;
  if (byte == 0xE2 && offset + 2 < text.size() && static_cast<unsigned char>(text[offset + 1]) == 0x80) {
    const auto last = static_cast<unsigned char>(text[offset + 2]);
    if (last == 0xA8 || last == 0xA9) return 3;
  }
  return 0;
}

bool endsWithLineTerminator(std::string_view text) {
  if (text.empty()) return false;
  if (isLineTerminatorByte(static_cast<unsigned char>(text.back()))) return true;
  return (text.size() >= 2 && lineTerminatorAt(text, text.size() - 2) == 2) ||
         (text.size() >= 3 && lineTerminatorAt(text, text.size() - 3) == 3);
}

// Class members whose meaning inside "[...]" is plain: the expression's set
// syntax gives these ASCII characters no part (ranges, nested sets, set
// operations, properties, negation, escapes, whitespace). "\" is doubled and a
// NUL escaped by the translation, so both stand for themselves.
bool isASCIIAlphanumeric(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isPlainClassMember(char32_t member) {
  if (member >= 0x80 || member == 0 || member == '\\' || isASCIIAlphanumeric(member)) return true;
  if (member < 0x20 || member == 0x7F) return false;
  return std::string_view("!\"%'()*+,./;<=>?@_`|~#").find(static_cast<char>(member)) != std::string_view::npos;
}

// The class "[content]" as a piece, or nothing when its content holds anything
// beyond plain members and ranges between ASCII letters or digits.
std::optional<NativeForm::Piece> classPiece(std::string_view content) {
  NativeForm::Piece piece{PieceKind::classMember, {}, false, {}};
  if (content.starts_with('!')) {
    piece.negated = true;
    content.remove_prefix(1);
  }
  if (content.empty()) return std::nullopt;
  std::size_t offset = 0;
  while (offset < content.size()) {
    const char32_t first = decodeUTF8(content, offset);
    if (offset < content.size() && content[offset] == '-') {
      std::size_t after = offset + 1;
      if (after >= content.size()) return std::nullopt;
      const char32_t last = decodeUTF8(content, after);
      if (!isASCIIAlphanumeric(first) || !isASCIIAlphanumeric(last) || first > last) return std::nullopt;
      piece.ranges.push_back({first, last});
      offset = after;
      continue;
    }
    if (!isPlainClassMember(first)) return std::nullopt;
    piece.ranges.push_back({first, first});
  }
  return piece;
}

// Joins neighbouring literals, and lets whole folders alone stand for a
// relative start followed by whole folders (both reach every folder start).
void simplify(NativeForm::Sequence& pieces) {
  NativeForm::Sequence out;
  for (NativeForm::Piece& piece : pieces) {
    if (piece.kind == PieceKind::literal && piece.text.empty()) continue;
    if (!out.empty() && piece.kind == PieceKind::literal && out.back().kind == PieceKind::literal) {
      out.back().text += piece.text;
      continue;
    }
    if (piece.kind == PieceKind::anyFolders && out.size() == 1 && out.back().kind == PieceKind::relativeStart) {
      out.pop_back();
    }
    out.push_back(std::move(piece));
  }
  pieces = std::move(out);
}

// The pattern taken apart exactly as `regexSource` translates it, or null when
// some part of it is not certain to mean the same natively.
std::shared_ptr<const NativeForm> nativeForm(std::string_view pattern) {
  if (!isValidUTF8(pattern)) return nullptr;
  using Sequence = NativeForm::Sequence;
  using Piece = NativeForm::Piece;
  // One frame per open brace: the alternatives finished so far and the
  // spelled-out sequences of the one being read.
  struct Frame {
    std::vector<Sequence> finished;
    std::vector<Sequence> current{Sequence{}};
  };
  std::vector<Frame> frames(1);
  auto append = [&](const Piece& piece) {
    for (Sequence& sequence : frames.back().current) sequence.push_back(piece);
  };
  auto literal = [](std::string_view text) {
    return Piece{PieceKind::literal, std::string(text), false, {}};
  };

  auto form = std::make_shared<NativeForm>();
  form->holdsReplacement = pattern.find(replacementUTF8) != std::string_view::npos;
  std::size_t index = 0;
  if (pattern.starts_with('~')) {
    append(Piece{PieceKind::home, {}, false, {}});
    form->hasHome = true;
    index = 1;
  } else if (!pattern.starts_with('/')) {
    append(Piece{PieceKind::relativeStart, {}, false, {}});
  }
  const std::size_t start = index;
  while (index < pattern.size()) {
    const char c = pattern[index];
    if (c == '*' && index + 1 < pattern.size() && pattern[index + 1] == '*') {
      const bool atFolderStart = index == start || pattern[index - 1] == '/';
      if (atFolderStart && index + 2 < pattern.size() && pattern[index + 2] == '/') {
        append(Piece{PieceKind::anyFolders, {}, false, {}});
        index += 3;
      } else {
        append(Piece{PieceKind::anyText, {}, false, {}});
        index += 2;
      }
      continue;
    }
    switch (c) {
      case '*': append(Piece{PieceKind::nameRun, {}, false, {}}); break;
      case '?': append(Piece{PieceKind::nameCharacter, {}, false, {}}); break;
      case '{': frames.emplace_back(); break;
      case '}':
        if (frames.size() > 1) {
          Frame closed = std::move(frames.back());
          frames.pop_back();
          closed.finished.insert(closed.finished.end(), std::make_move_iterator(closed.current.begin()),
                                 std::make_move_iterator(closed.current.end()));
          std::vector<Sequence> joined;
          for (const Sequence& before : frames.back().current) {
            for (const Sequence& alternative : closed.finished) {
              if (joined.size() == maximumAlternatives) return nullptr;
              joined.push_back(before);
              joined.back().insert(joined.back().end(), alternative.begin(), alternative.end());
            }
          }
          frames.back().current = std::move(joined);
        } else {
          append(literal("}"));
        }
        break;
      case ',':
        if (frames.size() > 1) {
          Frame& frame = frames.back();
          if (frame.finished.size() + frame.current.size() > maximumAlternatives) return nullptr;
          frame.finished.insert(frame.finished.end(), std::make_move_iterator(frame.current.begin()),
                                std::make_move_iterator(frame.current.end()));
          frame.current = {Sequence{}};
        } else {
          append(literal(","));
        }
        break;
      case '[': {
        const std::size_t close = pattern.find(']', index + 1);
        if (close == std::string_view::npos) return nullptr;
        std::optional<Piece> piece = classPiece(pattern.substr(index + 1, close - index - 1));
        if (!piece) return nullptr;
        append(*piece);
        index = close;
        break;
      }
      default: append(literal(pattern.substr(index, 1)));
    }
    ++index;
  }
  if (frames.size() != 1) return nullptr;
  form->alternatives = std::move(frames.front().current);
  for (Sequence& sequence : form->alternatives) simplify(sequence);
  return form;
}

// A home folder the native form takes as it stands: valid UTF-8 without
// control characters, which the expression would hold unescaped.
bool isPlainHomeFolder(std::string_view home) {
  if (!isValidUTF8(home)) return false;
  return std::none_of(home.begin(), home.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::shared_ptr<const NativeForm> withHome(const NativeForm& form, std::string_view home) {
  auto filled = std::make_shared<NativeForm>(form);
  filled->hasHome = false;
  filled->holdsReplacement = form.holdsReplacement || home.find(replacementUTF8) != std::string_view::npos;
  for (NativeForm::Sequence& sequence : filled->alternatives) {
    for (NativeForm::Piece& piece : sequence) {
      if (piece.kind == PieceKind::home) piece = NativeForm::Piece{PieceKind::literal, std::string(home), false, {}};
    }
    simplify(sequence);
  }
  return filled;
}

// The byte offsets 0...size of one path as a set of bits.
class OffsetSet {
 public:
  OffsetSet(std::uint64_t* words, std::size_t wordCount) : words_(words), wordCount_(wordCount) {}

  void clear() { std::fill(words_, words_ + wordCount_, 0); }
  void add(std::size_t offset) { words_[offset / 64] |= std::uint64_t{1} << (offset % 64); }
  bool has(std::size_t offset) const { return (words_[offset / 64] >> (offset % 64)) & 1; }

  // Adds each offset in [begin, end) that `holds`, a word at a time.
  template <typename Holds>
  void addWhere(std::size_t begin, std::size_t end, Holds&& holds) {
    while (begin < end) {
      const std::size_t word = begin / 64;
      const std::size_t wordEnd = std::min(end, (word + 1) * 64);
      std::uint64_t bits = 0;
      for (std::size_t offset = begin; offset < wordEnd; ++offset) {
        bits |= std::uint64_t{holds(offset)} << (offset % 64);
      }
      words_[word] |= bits;
      begin = wordEnd;
    }
  }
  bool empty() const {
    return std::all_of(words_, words_ + wordCount_, [](std::uint64_t word) { return word == 0; });
  }

  // Calls `visit` with every offset in the set, in ascending order.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (std::size_t word = 0; word < wordCount_; ++word) {
      for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1) {
        visit(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
  }

  void swap(OffsetSet& other) {
    std::swap(words_, other.words_);
    std::swap(wordCount_, other.wordCount_);
  }

 private:
  std::uint64_t* words_;
  std::size_t wordCount_;
};

bool isCodePointStart(std::string_view text, std::size_t offset) {
  return offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// Adds every code-point boundary from each offset of `from` up to and including
// the first offset where `stops` says a run must end (or the path's end).
template <typename Stops>
void addRuns(std::string_view path, const OffsetSet& from, OffsetSet& to, Stops&& stops) {
  std::size_t reached = 0;
  bool any = false;
  from.forEach([&](std::size_t offset) {
    // A run from a later start inside an earlier run ends where that one did.
    if (any && offset <= reached) return;
    std::size_t cursor = offset;
    while (cursor < path.size() && !stops(cursor)) ++cursor;
    to.addWhere(offset, cursor + 1, [&](std::size_t at) { return isCodePointStart(path, at); });
    reached = cursor;
    any = true;
  });
}

// Whether the path lacks a literal every match of the pieces holds: their
// literal end or start, or the longest literal in between. Most paths are told
// apart so, before any set is built. It holds for any bytes: an ill-formed
// byte never reads as a literal's code points (unless one is U+FFFD).
bool lacksALiteral(const NativeForm::Sequence& pieces, std::string_view path) {
  if (pieces.empty()) return false;
  if (pieces.back().kind == PieceKind::literal && !path.ends_with(pieces.back().text)) return true;
  if (pieces.front().kind == PieceKind::literal && !path.starts_with(pieces.front().text)) return true;
  const NativeForm::Piece* longest = nullptr;
  for (std::size_t index = 1; index + 1 < pieces.size(); ++index) {
    const NativeForm::Piece& piece = pieces[index];
    if (piece.kind == PieceKind::literal && (!longest || piece.text.size() > longest->text.size())) longest = &piece;
  }
  return longest && path.find(longest->text) == std::string_view::npos;
}

// Whether the pieces, from the start of the path, can reach exactly its end.
// The path is valid UTF-8 and holds the literals `lacksALiteral` looks for.
bool sequenceMatches(const NativeForm::Sequence& pieces, std::string_view path, OffsetSet& current, OffsetSet& next) {
  const std::size_t size = path.size();
  current.clear();
  current.add(0);
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const NativeForm::Piece& piece = pieces[index];
    // A final literal, already found at the end, needs only its start reached.
    if (index + 1 == pieces.size() && index > 0 && piece.kind == PieceKind::literal) {
      return current.has(size - piece.text.size());
    }
    next.clear();
    switch (piece.kind) {
      case PieceKind::literal: {
        const std::size_t length = piece.text.size();
        current.forEach([&](std::size_t offset) {
          if (size - offset >= length && std::memcmp(path.data() + offset, piece.text.data(), length) == 0) {
            next.add(offset + length);
          }
        });
        break;
      }
      case PieceKind::home: return false;  // a matcher always fills it in
      case PieceKind::relativeStart:
        // Only ever first, from offset 0.
        next.add(0);
        for (std::size_t offset = 0; offset < size; ++offset) {
          const auto byte = static_cast<unsigned char>(path[offset]);
          if (byte == '/') {
            next.add(offset + 1);
          } else if (isLineTerminatorByte(byte) || (byte >= 0xC2 && lineTerminatorAt(path, offset) != 0)) {
            break;
          }
        }
        break;
      case PieceKind::anyFolders: {
        bool started = false;
        current.forEach([&](std::size_t offset) {
          next.add(offset);
          if (started) return;
          started = true;
          next.addWhere(offset + 1, size + 1, [&](std::size_t after) { return path[after - 1] == '/'; });
        });
        break;
      }
      case PieceKind::anyText:
        addRuns(path, current, next, [&](std::size_t offset) { return lineTerminatorAt(path, offset) != 0; });
        break;
      case PieceKind::nameRun:
        addRuns(path, current, next, [&](std::size_t offset) { return path[offset] == '/'; });
        break;
      case PieceKind::nameCharacter:
      case PieceKind::classMember:
        current.forEach([&](std::size_t offset) {
          if (offset == size) return;
          std::size_t after = offset;
          const char32_t codePoint = decodeUTF8(path, after);
          bool accepted;
          if (piece.kind == PieceKind::nameCharacter) {
            accepted = codePoint != '/';
          } else {
            const bool member = std::any_of(piece.ranges.begin(), piece.ranges.end(), [&](const NativeForm::Range& r) {
              return codePoint >= r.first && codePoint <= r.last;
            });
            accepted = member != piece.negated;
          }
          if (accepted) next.add(after);
        });
        break;
    }
    if (next.empty()) return false;
    current.swap(next);
  }
  return current.has(size);
}

}  // namespace

std::expected<std::string, GlobError> Glob::regexSource(std::string_view pattern) {
  std::string out = "^";
  std::size_t index = 0;
  if (pattern.starts_with('~')) {
    out += homeToken;
    index = 1;
  } else if (!pattern.starts_with('/')) {
    // A relative glob may begin at any folder level.
    out += "(?:.*/)?";
  }
  const std::size_t start = index;
  std::size_t depth = 0;
  while (index < pattern.size()) {
    const char c = pattern[index];
    if (c == '*' && index + 1 < pattern.size() && pattern[index + 1] == '*') {
      const bool atFolderStart = index == start || pattern[index - 1] == '/';
      if (atFolderStart && index + 2 < pattern.size() && pattern[index + 2] == '/') {
        out += "(?:[^/]*/)*";  // any number of whole folders, none included
        index += 3;
      } else {
        out += ".*";
        index += 2;
      }
      continue;
    }
    switch (c) {
      case '*': out += "[^/]*"; break;
      case '?': out += "[^/]"; break;
      case '{':
        out += "(?:";
        ++depth;
        break;
      case '}':
        if (depth > 0) {
          out += ")";
          --depth;
        } else {
          appendLiteral(out, c);
        }
        break;
      case ',':
        if (depth > 0) {
          out += "|";
        } else {
          appendLiteral(out, c);
        }
        break;
      case '[': {
        const std::size_t close = pattern.find(']', index + 1);
        if (close == std::string_view::npos) return std::unexpected(GlobError{std::string(pattern)});
        std::string_view content = pattern.substr(index + 1, close - index - 1);
        out += "[";
        if (content.starts_with('!')) {
          out += "^";
          content.remove_prefix(1);
        }
        for (char member : content) {
          if (member == '\\') {
            out += "\\\\";
          } else if (member == '\0') {
            out += "\\x00";
          } else {
            out.push_back(member);
          }
        }
        out += "]";
        index = close;
        break;
      }
      default: appendLiteral(out, c);
    }
    ++index;
  }
  if (depth != 0) return std::unexpected(GlobError{std::string(pattern)});
  out += "$";
  return out;
}

std::expected<Glob, GlobError> Glob::compile(std::string_view pattern) {
  std::expected<std::string, GlobError> source = regexSource(pattern);
  if (!source) return std::unexpected(std::move(source.error()));
  const bool hasHome = source->find(homeToken) != std::string::npos;
  std::expected<Regex, RegexError> regex = Regex::compile(hasHome ? replacedAll(*source, homeToken, "") : *source);
  if (!regex) return std::unexpected(GlobError{std::string(pattern)});
  std::optional<Regex> homeless;
  if (!hasHome) homeless = std::move(*regex);
  return Glob(std::string(pattern), std::move(*source), std::move(homeless), nativeForm(pattern));
}

Glob::Matcher Glob::matcher(std::string_view homeFolder) const {
  if (homeless_) return Matcher(homeless_, native_);
  if (homeFolder.ends_with('/')) homeFolder.remove_suffix(1);
  std::expected<Regex, RegexError> regex =
      Regex::compile(replacedAll(regexSource_, homeToken, Regex::escape(homeFolder)));
  if (!regex) return Matcher();
  std::shared_ptr<const NativeForm> native;
  if (native_ && isPlainHomeFolder(homeFolder)) native = withHome(*native_, homeFolder);
  return Matcher(std::move(*regex), std::move(native));
}

bool Glob::Matcher::matches(std::string_view path) const {
  if (std::optional<bool> answer = matchesNatively(path)) return *answer;
  return matchesByExpression(path);
}

std::optional<bool> Glob::Matcher::matchesNatively(std::string_view path) const {
  if (!regex_ || !native_ || native_->hasHome) return std::nullopt;
  const std::vector<NativeForm::Sequence>& alternatives = native_->alternatives;
  auto possible = [&](const NativeForm::Sequence& pieces) {
    return !lacksALiteral(pieces, path);
  };
  if (!native_->holdsReplacement && std::none_of(alternatives.begin(), alternatives.end(), possible)) return false;
  // The expression reads ill-formed bytes as U+FFFD, and its "$" may end a
  // match before a final line break, which then fails as not spanning the
  // path, whatever other way through might have reached the end.
  if (!isValidUTF8(path) || endsWithLineTerminator(path)) return std::nullopt;
  constexpr std::size_t inlineWords = 8;
  const std::size_t wordCount = path.size() / 64 + 1;
  std::array<std::uint64_t, 2 * inlineWords> inlineStorage;
  std::vector<std::uint64_t> heapStorage;
  std::uint64_t* storage = inlineStorage.data();
  if (wordCount > inlineWords) {
    heapStorage.resize(2 * wordCount);
    storage = heapStorage.data();
  }
  OffsetSet current(storage, wordCount);
  OffsetSet next(storage + wordCount, wordCount);
  return std::any_of(alternatives.begin(), alternatives.end(), [&](const NativeForm::Sequence& pieces) {
    return possible(pieces) && sequenceMatches(pieces, path, current, next);
  });
}

bool Glob::Matcher::matchesByExpression(std::string_view path) const {
  if (!regex_) return false;
  // "$" also matches before a final line break, so the match must reach the
  // very end of the path.
  std::optional<RegexMatch> match = regex_->matchAtStart(path);
  return match && match->end == path.size();
}

}  // namespace lanternwick
