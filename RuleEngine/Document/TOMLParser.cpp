#include "RuleEngine/Document/TOMLParser.hpp"

#include "RuleEngine/Document/ByteCursor.hpp"
#include "RuleEngine/Document/DocumentArena.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lanternwick {
namespace {

// The deepest level a node may sit at: the root is level 0, so 512 levels of
// tables and arrays fit, as in the JSON parser.
constexpr int deepestLevel = maximumNestingDepth - 1;

// Small tables are searched in order; past this many keys a table also keeps a
// hash index, so a table with tens of thousands of keys stays linear.
constexpr std::size_t indexThreshold = 12;

struct Table;

// One part of a dotted key or header path. Names are looked up in canonical
// form, computed once per part; `canonical` stays empty when it equals `name`,
// which is always so for ASCII.
struct KeyPart {
  std::string name;
  std::string canonical;
  SourceLocation location;

  std::string_view key() const { return canonical.empty() ? std::string_view(name) : std::string_view(canonical); }
};

// An array of tables: only its last table can still gain keys, so every
// earlier one is built into the tree as soon as the next one starts.
struct TableArray {
  std::vector<Node> built;
  Table* last = nullptr;
  SourceLocation location;
};

enum class EntryKind { table, tableArray, value };

// What stands under one key of a table; the key itself, its place and, for a
// value, the node live in the table's member at the same index.
struct Entry {
  std::string canonical;
  EntryKind kind = EntryKind::value;
  Table* table = nullptr;
  TableArray* tableArray = nullptr;
};

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

constexpr std::size_t notFound = static_cast<std::size_t>(-1);

// A table while the file is read. Its members hold their keys and values in
// the document's arena already; once the table is built into an object, its
// lists and index are freed.
struct Table {
  std::vector<Member> members;
  std::vector<Entry> entries;
  std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> index;
  SourceLocation location;
  int level = 0;
  bool explicitlyDefined = false;
  bool isInline = false;
  bool createdByDottedKey = false;

  std::string_view keyAt(std::size_t position) const {
    const std::string& canonical = entries[position].canonical;
    return canonical.empty() ? members[position].key() : std::string_view(canonical);
  }

  std::size_t find(std::string_view key) const {
    if (!index.empty()) {
      auto found = index.find(key);
      return found == index.end() ? notFound : found->second;
    }
    for (std::size_t position = 0; position < entries.size(); ++position) {
      if (keyAt(position) == key) return position;
    }
    return notFound;
  }

  Entry* entry(std::string_view key) {
    std::size_t position = find(key);
    return position == notFound ? nullptr : &entries[position];
  }

  // Appends a key, its value still null.
  Entry& append(const KeyPart& part, DocumentBuilder& builder) {
    members.push_back(builder.member(part.name, part.location, Node()));
    Entry& entry = entries.emplace_back();
    entry.canonical = part.canonical;
    std::size_t count = entries.size();
    if (count == indexThreshold) {
      index.reserve(indexThreshold * 2);
      for (uint32_t position = 0; position < count; ++position) index.emplace(keyAt(position), position);
    } else if (count > indexThreshold) {
      index.emplace(keyAt(count - 1), static_cast<uint32_t>(count - 1));
    }
    return entry;
  }
};

bool isDigit(std::optional<unsigned char> byte) { return byte && *byte >= '0' && *byte <= '9'; }

bool isHexDigit(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

bool isBareKeyByte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '_';
}

bool isBareValueByte(unsigned char byte) { return isBareKeyByte(byte) || byte == '+' || byte == '.' || byte == ':'; }

bool digitsAt(std::string_view text, std::size_t offset, std::size_t count) {
  for (std::size_t index = offset; index < offset + count; ++index) {
    if (text[index] < '0' || text[index] > '9') return false;
  }
  return true;
}

// 1979-05-27, possibly followed by more.
bool isDateLike(std::string_view text) {
  return text.size() >= 10 && digitsAt(text, 0, 4) && text[4] == '-' && digitsAt(text, 5, 2) && text[7] == '-' &&
         digitsAt(text, 8, 2);
}

// 07:32:00, possibly followed by more.
bool isTimeLike(std::string_view text) {
  return text.size() >= 8 && digitsAt(text, 0, 2) && text[2] == ':' && digitsAt(text, 3, 2) && text[5] == ':';
}

// A 0x, 0o or 0b integer after its prefix: an optional sign, then digits of
// the base; it must fit a 64-bit signed integer.
std::optional<double> prefixedInteger(std::string_view rest, int base) {
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  constexpr uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (negative) {
    if (magnitude > largest + 1) return std::nullopt;
    return -static_cast<double>(magnitude);
  }
  if (magnitude > largest) return std::nullopt;
  return static_cast<double>(magnitude);
}

// The C library's conversion in the C locale, whatever locale the process set:
// a user's locale with a decimal comma must not change what a file means.
std::optional<double> wholeTextAsDouble(std::string_view text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  std::string terminated(text);
  char* end = nullptr;
  double number =
      cLocale != nullptr ? strtod_l(terminated.c_str(), &end, cLocale) : std::strtod(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) return std::nullopt;
  return number;
}

std::optional<double> decimalNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9') return std::nullopt;
  // from_chars reads the same decimal forms as strtod, correctly rounded, and
  // much faster; it refuses only a leading plus, hexadecimal forms and
  // magnitudes beyond the double range, which strtod then decides.
  std::string_view forFromChars = text[0] == '+' ? text.substr(1) : text;
  double number = 0;
  auto [end, error] = std::from_chars(forFromChars.data(), forFromChars.data() + forFromChars.size(), number);
  if (error == std::errc() && end == forFromChars.data() + forFromChars.size()) return number;
  return wholeTextAsDouble(text);
}

std::optional<double> tomlNumber(std::string_view text) {
  if (text == "inf" || text == "+inf") return std::numeric_limits<double>::infinity();
  if (text == "-inf") return -std::numeric_limits<double>::infinity();
  if (text == "nan" || text == "+nan" || text == "-nan") return std::numeric_limits<double>::quiet_NaN();
  std::string withoutUnderscores;
  if (text.find('_') != std::string_view::npos) {
    if (text.front() == '_' || text.back() == '_' || text.find("__") != std::string_view::npos) return std::nullopt;
    withoutUnderscores.reserve(text.size());
    for (char byte : text) {
      if (byte != '_') withoutUnderscores.push_back(byte);
    }
    text = withoutUnderscores;
  }
  if (text.starts_with("0x")) return prefixedInteger(text.substr(2), 16);
  if (text.starts_with("0o")) return prefixedInteger(text.substr(2), 8);
  if (text.starts_with("0b")) return prefixedInteger(text.substr(2), 2);
  return decimalNumber(text);
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}

std::string pathText(const KeyPart* parts, std::size_t count) {
  std::string path;
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) path.push_back('.');
    path += parts[index].name;
  }
  return path;
}

// A parsed value: a finished node, or an inline table that stays a table until
// the tree is built, so that later lines can see it can't be extended.
struct ParsedValue {
  Node node;
  Table* inlineTable = nullptr;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : cursor_(text), builder_(text.size() * 3) {}

  [[nodiscard]] std::expected<Node, ParseError> run() {
    root_ = newTable({1, 1}, 0);
    current_ = root_;
    for (;;) {
      skipBlankMatter();
      if (cursor_.atEnd()) break;
      bool read = false;
      if (peek() == '[') {
        read = cursor_.peek(1) == '[' ? readArrayOfTablesHeader() : readTableHeader();
      } else {
        read = readKeyValue(*current_);
      }
      if (!read) return std::unexpected(std::move(*error_));
      skipSpaces();
      if (cursor_.atEnd()) break;
      if (peek() == '\n') {
        cursor_.advance();
      } else if (peek() == '\r' && cursor_.peek(1) == '\n') {
        cursor_.advanceBy(2);
      } else {
        fail("Expected a line break but found " + ByteCursor::describe(cursor_.peek()), cursor_.location());
        return std::unexpected(std::move(*error_));
      }
    }
    return builder_.finish(buildNode(*root_));
  }

 private:
  // The byte at the cursor, or -1 at the end.
  int peek() const {
    std::optional<unsigned char> byte = cursor_.peek();
    return byte ? *byte : -1;
  }

  bool fail(std::string message, SourceLocation location) {
    error_ = ParseError{std::move(message), location};
    return false;
  }

  // Tables already built into the tree are reused for new ones.
  Table* newTable(SourceLocation location, int level) {
    Table* table = nullptr;
    if (freeTables_.empty()) {
      table = &tables_.emplace_back();
    } else {
      table = freeTables_.back();
      freeTables_.pop_back();
      *table = Table();
    }
    table->location = location;
    table->level = level;
    return table;
  }

  void skipComment() {
    while (!cursor_.atEnd() && peek() != '\n') cursor_.advance();
  }

  // Tabs, spaces and a comment.
  void skipSpaces() {
    for (;;) {
      int byte = peek();
      if (byte == ' ' || byte == '\t') {
        cursor_.advance();
      } else if (byte == '#') {
        skipComment();
      } else {
        return;
      }
    }
  }

  // Tabs, spaces, line breaks and comments; a carriage return counts only as
  // the first half of a CR LF pair.
  void skipBlankMatter() {
    for (;;) {
      int byte = peek();
      if (byte == ' ' || byte == '\t' || byte == '\n') {
        cursor_.advance();
      } else if (byte == '\r' && cursor_.peek(1) == '\n') {
        cursor_.advanceBy(2);
      } else if (byte == '#') {
        skipComment();
      } else {
        return;
      }
    }
  }

  // --- Keys -----------------------------------------------------------------

  // Reads a dotted key or header path onto `keyParts_`. While reading, it
  // follows the path through the tables that already exist (without changing
  // them) to learn the level of each part, so that a path that goes too deep
  // is refused at the part that does; `valueLevel` is the level of the node
  // the last part names.
  bool readKeyPath(Table& base, int& valueLevel) {
    Table* walked = &base;
    int level = base.level;
    for (;;) {
      skipSpaces();
      KeyPart part;
      part.location = cursor_.location();
      int byte = peek();
      if (byte == '\'' || byte == '"') {
        if (cursor_.startsWith(byte == '\'' ? "'''" : "\"\"\"")) {
          return fail("Keys can't be multi-line strings", part.location);
        }
        bool read = byte == '\'' ? readString<'\''>(part.name) : readString<'"'>(part.name);
        if (!read) return false;
        if (!isASCII(part.name)) {
          part.canonical = textKey(part.name);
          if (part.canonical == part.name) part.canonical.clear();
        }
      } else {
        std::size_t begin = cursor_.offset();
        while (!cursor_.atEnd() && isBareKeyByte(static_cast<unsigned char>(peek()))) cursor_.advance();
        if (cursor_.offset() == begin) {
          return fail("Expected a key but found " + ByteCursor::describe(cursor_.peek()), part.location);
        }
        part.name.assign(cursor_.bytes().substr(begin, cursor_.offset() - begin));
      }
      int partLevel = level + 1;
      if (partLevel > deepestLevel) return fail("Nesting is too deep", part.location);
      keyParts_.push_back(std::move(part));
      skipSpaces();
      if (peek() != '.') {
        valueLevel = partLevel;
        return true;
      }
      cursor_.advance();
      // Follow the path one part further, as the descent will.
      level = partLevel;
      if (walked != nullptr) {
        Entry* entry = walked->entry(keyParts_.back().key());
        if (entry == nullptr || entry->kind == EntryKind::value) {
          walked = nullptr;
        } else if (entry->kind == EntryKind::table) {
          walked = entry->table;
        } else {
          walked = entry->tableArray->last;
          level = walked->level;
        }
      }
    }
  }

  // Goes through every part but the last, creating the tables that are
  // missing; the table reached is returned in `reached`.
  bool descend(Table& from, std::size_t first, std::size_t last, bool asDottedKey, Table*& reached) {
    Table* table = &from;
    for (std::size_t index = first; index < last; ++index) {
      KeyPart& part = keyParts_[index];
      Entry* entry = table->entry(part.key());
      if (entry == nullptr) {
        Table* created = newTable(part.location, table->level + 1);
        created->createdByDottedKey = asDottedKey;
        Entry& appended = table->append(part, builder_);
        appended.kind = EntryKind::table;
        appended.table = created;
        table = created;
        continue;
      }
      switch (entry->kind) {
        case EntryKind::table:
          if (entry->table->isInline) {
            return fail("Inline table " + quoted(part.name) + " can't be extended", part.location);
          }
          table = entry->table;
          break;
        case EntryKind::tableArray: table = entry->tableArray->last; break;
        case EntryKind::value:
          return fail("Key " + quoted(part.name) + " already has a value; it can't also be a table", part.location);
      }
    }
    reached = table;
    return true;
  }

  // --- Lines ----------------------------------------------------------------

  bool readTableHeader() {
    SourceLocation header = cursor_.location();
    cursor_.advance();
    std::size_t first = keyParts_.size();
    KeyPathScope scope(keyParts_, first);
    int level = 0;
    if (!readKeyPath(*root_, level)) return false;
    skipSpaces();
    if (peek() != ']') return fail("Expected ']' to close the table header", cursor_.location());
    cursor_.advance();
    std::size_t last = keyParts_.size() - 1;
    Table* parent = nullptr;
    if (!descend(*root_, first, last, false, parent)) return false;
    KeyPart& name = keyParts_[last];
    Entry* entry = parent->entry(name.key());
    if (entry == nullptr) {
      Table* created = newTable(header, parent->level + 1);
      created->explicitlyDefined = true;
      Entry& appended = parent->append(name, builder_);
      appended.kind = EntryKind::table;
      appended.table = created;
      current_ = created;
      return true;
    }
    std::string path = pathText(&keyParts_[first], last - first + 1);
    switch (entry->kind) {
      case EntryKind::table: {
        Table& table = *entry->table;
        if (table.explicitlyDefined || table.createdByDottedKey || table.isInline) {
          return fail("Table [" + path + "] is defined more than once", header);
        }
        table.explicitlyDefined = true;
        current_ = &table;
        return true;
      }
      case EntryKind::value:
        return fail("Key " + quoted(path) + " already has a value; it can't also be a table", header);
      case EntryKind::tableArray: return fail("[" + path + "] is already an array of tables", header);
    }
    return true;
  }

  bool readArrayOfTablesHeader() {
    SourceLocation header = cursor_.location();
    cursor_.advanceBy(2);
    std::size_t first = keyParts_.size();
    KeyPathScope scope(keyParts_, first);
    int level = 0;
    if (!readKeyPath(*root_, level)) return false;
    skipSpaces();
    if (!cursor_.startsWith("]]")) return fail("Expected ']]' to close the array-of-tables header", cursor_.location());
    cursor_.advanceBy(2);
    std::size_t last = keyParts_.size() - 1;
    Table* parent = nullptr;
    if (!descend(*root_, first, last, false, parent)) return false;
    KeyPart& name = keyParts_[last];
    Entry* entry = parent->entry(name.key());
    if (entry != nullptr && entry->kind != EntryKind::tableArray) {
      std::string path = pathText(&keyParts_[first], last - first + 1);
      return fail("Key " + quoted(path) + " is already defined and isn't an array of tables", header);
    }
    // The array sits at the part's level and its tables one below it.
    if (parent->level + 2 > deepestLevel) return fail("Nesting is too deep", name.location);
    if (entry != nullptr) entry->tableArray->built.push_back(buildNode(*entry->tableArray->last));
    Table* created = newTable(header, parent->level + 2);
    created->explicitlyDefined = true;
    if (entry != nullptr) {
      entry->tableArray->last = created;
    } else {
      TableArray& array = tableArrays_.emplace_back();
      array.location = header;
      array.last = created;
      Entry& appended = parent->append(name, builder_);
      appended.kind = EntryKind::tableArray;
      appended.tableArray = &array;
    }
    current_ = created;
    return true;
  }

  bool readKeyValue(Table& table) {
    std::size_t first = keyParts_.size();
    KeyPathScope scope(keyParts_, first);
    int level = 0;
    if (!readKeyPath(table, level)) return false;
    std::size_t last = keyParts_.size() - 1;
    skipSpaces();
    if (peek() != '=') {
      return fail("Expected '=' after key " + quoted(pathText(&keyParts_[first], last - first + 1)),
                  cursor_.location());
    }
    cursor_.advance();
    skipSpaces();
    ParsedValue value;
    if (!readValue(level, value)) return false;
    Table* parent = nullptr;
    if (!descend(table, first, last, true, parent)) return false;
    KeyPart& name = keyParts_[last];
    if (parent->find(name.key()) != notFound) {
      return fail("Key " + quoted(pathText(&keyParts_[first], last - first + 1)) + " is defined more than once",
                  name.location);
    }
    Entry& entry = parent->append(name, builder_);
    if (value.inlineTable != nullptr) {
      entry.kind = EntryKind::table;
      entry.table = value.inlineTable;
    } else {
      parent->members.back().value = std::move(value.node);
    }
    return true;
  }

  // Key parts of nested key/value lines (inside inline tables) are stacked on
  // one vector; each line drops its own parts when it is done.
  struct KeyPathScope {
    std::vector<KeyPart>& parts;
    std::size_t size;
    KeyPathScope(std::vector<KeyPart>& stack, std::size_t kept) : parts(stack), size(kept) {}
    ~KeyPathScope() { parts.resize(size); }
  };

  // --- Values ---------------------------------------------------------------

  bool readValue(int level, ParsedValue& out) {
    SourceLocation start = cursor_.location();
    out.node.setLocation(start);
    if (level > deepestLevel) return fail("Nesting is too deep", start);
    int byte = peek();
    switch (byte) {
      case -1:
      case '\n':
      case '\r': return fail("Expected a value after '='", start);
      case '"': {
        std::string text;
        bool read = cursor_.startsWith("\"\"\"") ? readMultiLineString<'"'>(text) : readString<'"'>(text);
        if (!read) return false;
        out.node.value = builder_.string(text);
        return true;
      }
      case '\'': {
        std::string text;
        bool read = cursor_.startsWith("'''") ? readMultiLineString<'\''>(text) : readString<'\''>(text);
        if (!read) return false;
        out.node.value = builder_.string(text);
        return true;
      }
      case '[': return readArray(level, out.node);
      case '{': return readInlineTable(level, out);
      default: break;
    }
    // Only the prefix is tested: what follows the word is judged by the line.
    if (cursor_.startsWith("true")) {
      cursor_.advanceBy(4);
      out.node.value = Value::boolean(true);
      return true;
    }
    if (cursor_.startsWith("false")) {
      cursor_.advanceBy(5);
      out.node.value = Value::boolean(false);
      return true;
    }
    return readBareValue(out.node);
  }

  bool readArray(int level, Node& out) {
    SourceLocation open = cursor_.location();
    cursor_.advance();
    std::vector<Node>& elements = gatheringBuffer(level);
    for (;;) {
      skipBlankMatter();
      if (cursor_.atEnd()) return fail("Array is never closed; expected ']'", open);
      if (peek() == ']') break;
      ParsedValue element;
      if (!readValue(level + 1, element)) return false;
      elements.push_back(element.inlineTable != nullptr ? buildNode(*element.inlineTable) : std::move(element.node));
      skipBlankMatter();
      if (cursor_.atEnd()) return fail("Array is never closed; expected ']'", open);
      if (peek() == ',') {
        cursor_.advance();
        continue;
      }
      if (peek() == ']') break;
      return fail("Expected ',' or ']' in array but found " + ByteCursor::describe(cursor_.peek()), cursor_.location());
    }
    cursor_.advance();
    out.value = builder_.array(elements);
    elements.clear();
    return true;
  }

  bool readInlineTable(int level, ParsedValue& out) {
    SourceLocation open = cursor_.location();
    Table* table = newTable(open, level);
    table->isInline = true;
    out.inlineTable = table;
    cursor_.advance();
    skipSpaces();
    if (peek() == '}') {
      cursor_.advance();
      return true;
    }
    for (;;) {
      skipSpaces();
      if (peek() == '\n') return fail("Inline tables must be on one line", cursor_.location());
      if (!readKeyValue(*table)) return false;
      skipSpaces();
      int byte = peek();
      if (byte == -1 || byte == '\n') return fail("Inline table is never closed; expected '}' on the same line", open);
      if (byte == ',') {
        cursor_.advance();
        continue;
      }
      if (byte == '}') {
        cursor_.advance();
        return true;
      }
      return fail("Expected ',' or '}' in inline table but found " + ByteCursor::describe(cursor_.peek()),
                  cursor_.location());
    }
  }

  bool readBareValue(Node& out) {
    SourceLocation start = cursor_.location();
    std::string_view bytes = cursor_.bytes();
    std::size_t begin = cursor_.offset();
    for (;;) {
      int byte = peek();
      if (byte >= 0 && isBareValueByte(static_cast<unsigned char>(byte))) {
        cursor_.advance();
      } else if (byte == ' ' && isDigit(cursor_.peek(1)) && isDateLike(bytes.substr(begin, cursor_.offset() - begin))) {
        // A date and a time written with a space between them.
        cursor_.advance();
      } else {
        break;
      }
    }
    std::string_view text = bytes.substr(begin, cursor_.offset() - begin);
    if (text.empty()) {
      return fail("Unexpected " + ByteCursor::describe(cursor_.peek()) + "; expected a value. Strings need quotes",
                  start);
    }
    if (isDateLike(text) || isTimeLike(text)) {
      out.value = builder_.string(text);
      return true;
    }
    std::optional<double> number = tomlNumber(text);
    // An unquoted value is often a token pasted without quotes; the message
    // quotes only its start, so the error never repeats the whole secret.
    constexpr std::size_t longestQuoted = 12;
    constexpr std::size_t quotedStart = 8;
    if (!number) {
      const std::string shown =
          text.size() <= longestQuoted ? quoted(text) : quoted(std::string(text.substr(0, quotedStart)) + "\u2026");
      return fail(shown + " isn't a valid value. Strings need quotes", start);
    }
    out.value = Value::number(*number);
    return true;
  }

  // --- Strings --------------------------------------------------------------

  void appendRun(std::string& out, std::size_t begin) {
    out.append(cursor_.bytes().substr(begin, cursor_.offset() - begin));
  }

  // A basic string ('"') reads escapes; a literal one ('\'') takes every
  // byte as it stands.
  template <char quote>
  bool readString(std::string& out) {
    SourceLocation open = cursor_.location();
    cursor_.advance();
    std::size_t run = cursor_.offset();
    for (;;) {
      int byte = peek();
      if (byte == -1) return fail("String is never closed", open);
      if (byte == '\n' || byte == '\r') return fail("String is never closed before the end of the line", open);
      if (byte == quote) {
        appendRun(out, run);
        cursor_.advance();
        return true;
      }
      if constexpr (quote == '"') {
        if (byte == '\\') {
          appendRun(out, run);
          if (!readEscape(out)) return false;
          run = cursor_.offset();
          continue;
        }
      }
      cursor_.advance();
    }
  }

  // After the opening delimiter, a line break right away is not content.
  void skipFirstLineBreak() {
    if (peek() == '\n') {
      cursor_.advance();
    } else if (peek() == '\r' && cursor_.peek(1) == '\n') {
      cursor_.advanceBy(2);
    }
  }

  // At three closing quotes: up to two more quotes right after them are
  // content, so three to five quotes close the string.
  void closeMultiLine(std::string& out, char quote) {
    cursor_.advanceBy(3);
    for (int extra = 0; extra < 2 && peek() == quote; ++extra) {
      out.push_back(quote);
      cursor_.advance();
    }
  }

  // As readString, over lines, between three quotes. In a basic string a
  // backslash at the end of a line (blanks may follow it) removes the line
  // break and the blanks and line breaks after it.
  template <char quote>
  bool readMultiLineString(std::string& out) {
    SourceLocation open = cursor_.location();
    cursor_.advanceBy(3);
    skipFirstLineBreak();
    constexpr std::string_view closing = quote == '"' ? "\"\"\"" : "'''";
    std::size_t run = cursor_.offset();
    for (;;) {
      int byte = peek();
      if (byte == -1) return fail("Multi-line string is never closed", open);
      if (byte == quote && cursor_.startsWith(closing)) {
        appendRun(out, run);
        closeMultiLine(out, quote);
        return true;
      }
      if constexpr (quote == '"') {
        if (byte == '\\') {
          appendRun(out, run);
          std::size_t distance = 1;
          while (cursor_.peek(distance) == ' ' || cursor_.peek(distance) == '\t') ++distance;
          bool lineEnding =
              cursor_.peek(distance) == '\n' || (cursor_.peek(distance) == '\r' && cursor_.peek(distance + 1) == '\n');
          if (lineEnding) {
            cursor_.advanceBy(distance);
            for (int next = peek(); next == ' ' || next == '\t' || next == '\n' || next == '\r'; next = peek()) {
              cursor_.advance();
            }
          } else if (!readEscape(out)) {
            return false;
          }
          run = cursor_.offset();
          continue;
        }
      }
      cursor_.advance();
    }
  }

  // At a backslash inside a basic string.
  bool readEscape(std::string& out) {
    SourceLocation backslash = cursor_.location();
    cursor_.advance();
    int byte = peek();
    if (byte == -1) return fail("String is never closed", backslash);
    cursor_.advance();
    switch (byte) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'e': out.push_back('\x1B'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u':
      case 'U': {
        int digits = byte == 'u' ? 4 : 8;
        uint32_t codePoint = 0;
        for (int index = 0; index < digits; ++index) {
          int digit = peek();
          if (digit == -1 || !isHexDigit(static_cast<unsigned char>(digit))) {
            return fail(std::string("Invalid escape '\\") + static_cast<char>(byte) +
                            "' in string. Use a literal 'string' (single quotes) for Windows paths and regexes",
                        backslash);
          }
          codePoint = codePoint * 16 + static_cast<uint32_t>(digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10);
          cursor_.advance();
        }
        if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint >= 0x110000) {
          return fail("Invalid unicode escape", backslash);
        }
        appendUTF8(out, static_cast<char32_t>(codePoint));
        return true;
      }
      default: {
        // The byte shows as the character with its value as code point.
        std::string shown;
        appendUTF8(shown, static_cast<char32_t>(byte));
        return fail("Invalid escape '\\" + shown + "' in string. Use a literal 'string' for Windows paths and regexes",
                    backslash);
      }
    }
  }

  // --- The tree -------------------------------------------------------------

  // Elements of arrays are gathered in a buffer kept for each level, then
  // copied into the arena as a list of exactly their number. A deque, so that
  // opening a deeper level never moves the buffers in use.
  std::vector<Node>& gatheringBuffer(int level) {
    std::size_t index = static_cast<std::size_t>(level);
    if (arrayBuffers_.size() <= index) arrayBuffers_.resize(index + 1);
    return arrayBuffers_[index];
  }

  // Values are already in their members; tables become objects here, and the
  // table's own lists are freed as soon as it is built.
  Node buildNode(Table& table) {
    for (std::size_t position = 0; position < table.entries.size(); ++position) {
      const Entry& entry = table.entries[position];
      Node& value = table.members[position].value;
      if (entry.kind == EntryKind::table) {
        value = buildNode(*entry.table);
      } else if (entry.kind == EntryKind::tableArray) {
        std::vector<Node>& elements = entry.tableArray->built;
        elements.push_back(buildNode(*entry.tableArray->last));
        value = Node(builder_.array(elements), entry.tableArray->location);
        std::vector<Node>().swap(elements);
      }
    }
    Node built(builder_.object(table.members), table.location);
    table = Table();
    freeTables_.push_back(&table);
    return built;
  }

  ByteCursor cursor_;
  DocumentBuilder builder_;
  std::deque<std::vector<Node>> arrayBuffers_;
  std::deque<Table> tables_;
  std::vector<Table*> freeTables_;
  std::deque<TableArray> tableArrays_;
  std::vector<KeyPart> keyParts_;
  Table* root_ = nullptr;
  Table* current_ = nullptr;
  std::optional<ParseError> error_;
};

}  // namespace

std::expected<Node, ParseError> TOMLParser::parse(std::string_view text) const {
  if (text.size() > maximumDocumentBytes) return std::unexpected(ParseError{documentTooLargeMessage, {}});
  Reader reader(text);
  return reader.run();
}

}  // namespace lanternwick
