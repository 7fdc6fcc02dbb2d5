#include "RuleEngine/Engine/KeyRenamer.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>
#include <map>

namespace lanternwick {

namespace {

bool isBareKeyByte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '_';
}

// A name that may stand in a quoted key as it is: no quote or backslash that
// would end the key or start an escape, and no control character (U+0000 to
// U+001F, U+007F to U+009F) that could break the line or the parse.
bool fitsQuotedKey(std::string_view name) {
  if (!isValidUTF8(name)) return false;
  std::size_t offset = 0;
  while (offset < name.size()) {
    const char32_t codePoint = decodeUTF8(name, offset);
    if (codePoint == U'"' || codePoint == U'\\' || codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
      return false;
    }
  }
  return true;
}

bool fitsBareKey(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return isBareKeyByte(static_cast<unsigned char>(c)); });
}

// The last non-empty piece of `to` split at ".".
std::optional<std::string> newKeyName(std::string_view to) {
  std::optional<std::string> name;
  std::size_t start = 0;
  while (start <= to.size()) {
    std::size_t dot = to.find('.', start);
    if (dot == std::string_view::npos) dot = to.size();
    if (dot > start) name = std::string(to.substr(start, dot - start));
    start = dot + 1;
  }
  return name;
}

std::optional<std::size_t> arrayIndex(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// The object holding the matched key, found by walking the match's path from
// the root; null when the walk does not end at an object.
std::optional<Value::Members> parentObject(const Node& root, const std::vector<std::string>& path) {
  const Node* node = &root;
  for (std::size_t step = 0; step + 1 < path.size(); ++step) {
    if (node->value.isObject()) {
      node = node->value.lookup(path[step]);
    } else if (auto elements = node->value.arrayElements()) {
      const std::optional<std::size_t> index = arrayIndex(path[step]);
      node = index && *index < elements->size() ? &(*elements)[*index] : nullptr;
    } else {
      node = nullptr;
    }
    if (node == nullptr) return std::nullopt;
  }
  return node->value.objectMembers();
}

struct Edit {
  std::string key;
  SourceLocation location;
};

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, feed - start));
    start = feed + 1;
  }
}

// Renames one key in its line in place; false when the line does not hold
// the key where the parser put it, or the new name cannot stand there as it is.
bool applyEdit(std::vector<std::string>& lines, const Edit& edit, const std::string& newName) {
  if (edit.location.line < 1 || edit.location.line > static_cast<int64_t>(lines.size())) return false;
  std::string& line = lines[static_cast<std::size_t>(edit.location.line - 1)];
  // The parsers count the first line's columns from after a byte-order mark.
  std::size_t offset = edit.location.line == 1 && line.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (int64_t column = 1; column < edit.location.column; ++column) {
    if (offset >= line.size()) return false;
    decodeUTF8(line, offset);
  }
  if (offset >= line.size()) return false;

  const char quote = line[offset] == '"' || line[offset] == '\'' ? line[offset] : '\0';
  const std::size_t keyStart = quote != '\0' ? offset + 1 : offset;
  if (keyStart + edit.key.size() > line.size() || line.compare(keyStart, edit.key.size(), edit.key) != 0) return false;
  const std::size_t keyEnd = keyStart + edit.key.size();
  if (quote != '\0') {
    if (keyEnd >= line.size() || line[keyEnd] != quote) return false;
    // A literal (single-quoted) key ends at the next single quote.
    if (quote == '\'' && newName.find('\'') != std::string::npos) return false;
  } else {
    if (keyEnd < line.size() && isBareKeyByte(static_cast<unsigned char>(line[keyEnd]))) return false;
    if (!fitsBareKey(newName)) return false;
  }
  line.replace(keyStart, edit.key.size(), newName);
  return true;
}

}  // namespace

std::optional<std::string> KeyRenamer::rename(const Rule& rule, const SourceFile& file,
                                              const EvaluationContext& context) const {
  if (rule.autofix != AutoFix::renameKey || rule.check != CheckType::keyRenamed) return std::nullopt;
  if (!rule.params || !rule.params->from || !rule.params->to) return std::nullopt;
  const auto from = Selector::parse(*rule.params->from);
  if (!from) return std::nullopt;
  const std::optional<std::string> newName = newKeyName(*rule.params->to);
  if (!newName || !fitsQuotedKey(*newName)) return std::nullopt;
  // Every byte of the file goes back unchanged but the key's, so the text must
  // be valid UTF-8 to begin with: the parsers would read a broken byte as a
  // replacement character that is not in the file.
  if (!isValidUTF8(file.contents)) return std::nullopt;

  const auto parsed = RuleEngine::parse(file);
  if (!parsed) return std::nullopt;
  const Node* root = parsed->root();
  if (root == nullptr) return std::nullopt;

  std::vector<Edit> edits;
  // Where each object's key is, by the object's path: two different keys of
  // one object would both take the new name, and the second would shadow the
  // first one's value.
  std::map<std::vector<std::string>, SourceLocation> renamedIn;
  for (const Selector::Match& match : from->matches(*root)) {
    if (!match.key || !match.keyLocation) continue;
    // The new key must not exist already beside the old one.
    if (auto parent = parentObject(*root, match.path)) {
      for (const Member& member : *parent) {
        if (textEquals(member.key(), *newName)) return std::nullopt;
      }
    }
    const auto parentEnd = match.path.empty() ? match.path.end() : match.path.end() - 1;
    const auto [earlier, isFirst] =
        renamedIn.emplace(std::vector<std::string>(match.path.begin(), parentEnd), *match.keyLocation);
    if (!isFirst && earlier->second != *match.keyLocation) return std::nullopt;
    edits.push_back(Edit{*match.key, *match.keyLocation});
  }
  if (edits.empty()) return std::nullopt;

  // Last line first and, within a line, rightmost first: every edit changes
  // only bytes at and after its own key, so the places of the rest stay valid.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    if (a.location.line != b.location.line) return a.location.line > b.location.line;
    return a.location.column > b.location.column;
  });
  // One key reached by two alternatives of the selector is renamed once.
  edits.erase(
      std::unique(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.location == b.location; }),
      edits.end());

  std::vector<std::string> lines = splitLines(file.contents);
  for (const Edit& edit : edits) {
    if (!applyEdit(lines, edit, *newName)) return std::nullopt;
  }
  std::string renamed;
  renamed.reserve(file.contents.size() + edits.size() * newName->size());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) renamed.push_back('\n');
    renamed.append(lines[index]);
  }

  SourceFile checked = file;
  checked.contents = renamed;
  if (!RuleEngine::parse(checked)) return std::nullopt;
  const RuleEngine engine{pack};
  std::vector<SourceFile> files;
  files.push_back(std::move(checked));
  if (!engine.evaluate(std::move(files), context, std::set<std::string>{rule.id}).empty()) return std::nullopt;
  return renamed;
}

}  // namespace lanternwick
