#include "RuleEngine/Engine/CrossFileChecks.hpp"

#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>

namespace lanternwick {

namespace {

// The lines of a text cut at line feeds, empty pieces kept; a carriage return
// before a line feed goes with the line break.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    std::size_t end = feed;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = feed + 1;
  }
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string result;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) result += separator;
    result += pieces[i];
  }
  return result;
}

std::string_view toolName(const RulePack& pack, std::string_view id) {
  const ToolSpec* tool = pack.tool(id);
  return tool ? std::string_view(tool->name) : id;
}

// --- duplicate-across-tools -------------------------------------------------------

// One named definition (typically an MCP server) found under a tool's selectors.
struct Entry {
  std::string_view tool;  // into the file's tool list
  std::string name;
  std::string_view path;  // into the file
  SourceLocation location;
  std::string signature;  // unmasked: detection compares the real values
  std::string summary;    // masked: it goes into sentences
};

std::string signatureOf(const Value& definition, const std::vector<std::string>& compared) {
  std::string signature;
  for (std::size_t i = 0; i < compared.size(); ++i) {
    if (i > 0) signature += '|';
    const Node* member = definition.lookup(compared[i]);
    signature += member ? member->value.jsonText() : "-";
  }
  return signature;
}

// --- files-drift ------------------------------------------------------------------

// The text's pieces between white space, one after another.
class Pieces {
 public:
  explicit Pieces(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    skip(true);
    if (offset_ >= text_.size()) return std::nullopt;
    const std::size_t begin = offset_;
    skip(false);
    return text_.substr(begin, offset_ - begin);
  }

 private:
  // Moves past the characters that are (or aren't) white space.
  void skip(bool whiteSpace) {
    while (offset_ < text_.size()) {
      std::size_t after = offset_;
      if (isWhiteSpace(decodeUTF8(text_, after)) != whiteSpace) return;
      offset_ = after;
    }
  }

  std::string_view text_;
  std::size_t offset_ = 0;
};

// Whether two texts differ only in the amount or kind of white space: the
// same pieces between white space, in the same order.
bool sameApartFromWhiteSpace(std::string_view a, std::string_view b) {
  if (a == b) return true;
  Pieces first(a);
  Pieces second(b);
  while (true) {
    const std::optional<std::string_view> piece = first.next();
    const std::optional<std::string_view> other = second.next();
    if (piece != other) return false;
    if (!piece) return true;
  }
}

int64_t lineCount(std::string_view contents) {
  if (contents.empty()) return 0;
  int64_t feeds = static_cast<int64_t>(std::count(contents.begin(), contents.end(), '\n'));
  return contents.back() == '\n' ? feeds : feeds + 1;
}

// --- markdown-imports -------------------------------------------------------------

// An "@" at the start of a line or after white space, then anything up to white
// space or a backquote; an "@" inside a word (an e-mail address) does not start one.
const Regex* referencePattern() {
  static const std::optional<Regex> pattern = []() -> std::optional<Regex> {
    auto compiled = Regex::compile("(?:^|(?<=\\s))@([^\\s`]+)");
    if (!compiled) return std::nullopt;
    return std::move(*compiled);
  }();
  return pattern ? &*pattern : nullptr;
}

std::string_view withoutTrailingPunctuation(std::string_view reference) {
  constexpr std::string_view sentencePunctuation = ".,;:)!?]'\"";
  while (!reference.empty() && sentencePunctuation.find(reference.back()) != std::string_view::npos) {
    reference.remove_suffix(1);
  }
  return reference;
}

}  // namespace

// --- The checks ---------------------------------------------------------------------

std::vector<Hit> checkDuplicateAcrossTools(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& params = checker.params();
  static const std::vector<std::string> defaultCompared{"command", "args", "url"};
  const std::vector<std::string>& compared = params.compare ? *params.compare : defaultCompared;

  // Each tool's selectors are read once for the whole call; a text that does
  // not parse is left out.
  std::map<std::string_view, std::vector<Selector>> selectorsByTool;
  auto selectorsOf = [&](std::string_view tool) -> const std::vector<Selector>& {
    auto found = selectorsByTool.find(tool);
    if (found != selectorsByTool.end()) return found->second;
    std::vector<Selector> parsed;
    if (params.selectors) {
      auto texts = params.selectors->find(tool);
      if (texts != params.selectors->end()) {
        for (const std::string& text : texts->second) {
          if (auto selector = Selector::parse(text)) parsed.push_back(std::move(*selector));
        }
      }
    }
    return selectorsByTool.emplace(tool, std::move(parsed)).first->second;
  };

  std::map<std::string, std::vector<Entry>, TextLess> groups;
  for (const ParsedFile* file : selected) {
    const Node* root = file->root();
    if (root == nullptr) continue;
    for (const std::string& tool : file->file.tools) {
      for (const Selector& selector : selectorsOf(tool)) {
        for (const Selector::Match& match : selector.matches(*root)) {
          if (!match.key || !match.node->value.isObject()) continue;
          Entry entry{tool,
                      *match.key,
                      file->file.path,
                      match.keyLocation.value_or(match.node->location()),
                      signatureOf(match.node->value, compared),
                      entrySummary(match.node->value)};
          std::string name = entry.name;
          groups[std::move(name)].push_back(std::move(entry));
        }
      }
    }
  }

  std::vector<Hit> hits;
  for (const auto& [name, entries] : groups) {
    for (const Entry& entry : entries) {
      std::vector<const Entry*> others;
      for (const Entry& other : entries) {
        // One tool's own definitions (its user and project files) are never
        // weighed against each other.
        if (other.tool != entry.tool && !textEquals(other.signature, entry.signature)) others.push_back(&other);
      }
      if (others.empty()) continue;

      std::vector<std::string_view> otherTools;
      std::vector<std::string> otherToolNames;
      std::vector<std::string> runs{std::string(toolName(checker.pack, entry.tool)) + " runs " + entry.summary};
      for (const Entry* other : others) {
        if (std::find(otherTools.begin(), otherTools.end(), other->tool) == otherTools.end()) {
          otherTools.push_back(other->tool);
          otherToolNames.emplace_back(toolName(checker.pack, other->tool));
        }
        runs.push_back(std::string(toolName(checker.pack, other->tool)) + " runs " + other->summary);
      }
      hits.push_back(Hit{std::string(entry.path),
                         entry.location,
                         {{"key", std::string(name)},
                          {"name", std::string(name)},
                          {"tool", std::string(toolName(checker.pack, entry.tool))},
                          {"tools", joined(otherToolNames, ", ")},
                          {"value", entry.summary},
                          {"detail", joined(runs, "; ")}}});
    }
  }
  return hits;
}

std::vector<Hit> checkFilesDrift(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& params = checker.params();
  if (!params.pair || params.pair->size() != 2) return {};
  const std::string& name = (*params.pair)[0];
  const std::string& partnerName = (*params.pair)[1];

  // Partners are looked up by path among every file of the evaluation; the
  // first file with a path wins, as a scan in order would find it.
  std::unordered_map<std::string_view, const ParsedFile*> filesByPath;
  filesByPath.reserve(checker.all.size());
  for (const ParsedFile& file : checker.all) filesByPath.emplace(file.file.path, &file);

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    // The check runs from the first file of the pair only.
    if (lastPathComponent(file->file.path) != name) continue;
    std::string partnerPath = folderOfFile(file->file.path) + "/" + partnerName;
    auto partner = filesByPath.find(partnerPath);
    if (partner == filesByPath.end()) continue;

    const std::string& contents = file->file.contents;
    const std::string& partnerContents = partner->second->file.contents;
    // A marker says one file points at the other, so they are meant to differ.
    auto linked = [&](const std::string& marker) {
      return contents.find(marker) != std::string::npos || partnerContents.find(marker) != std::string::npos;
    };
    if (params.linkedIf && std::any_of(params.linkedIf->begin(), params.linkedIf->end(), linked)) continue;
    if (sameApartFromWhiteSpace(contents, partnerContents)) continue;
    hits.push_back(Hit{file->file.path,
                       SourceLocation{1, 1},
                       {{"detail", lineCountText(name, contents) + " and " +
                                       lineCountText(partnerName, partnerContents) + ", and they don't match"},
                        {"other", partnerName},
                        {"key", name}}});
  }
  return hits;
}

std::vector<Hit> checkSize(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  if (!checker.rule.params) return {};
  const RuleParams& params = *checker.rule.params;

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    const std::string& contents = file->file.contents;
    const int64_t bytes = static_cast<int64_t>(contents.size());
    const bool overBytes = params.maxBytes && bytes > *params.maxBytes;
    // Most files are within the limits: their lines are counted only when a
    // line limit asks for them.
    if (!overBytes && !params.maxLines) continue;
    const int64_t lines = lineCount(contents);

    std::string detail;
    int64_t line = 1;
    // Over both limits: the bytes say more, since the tool stops reading there.
    if (overBytes) {
      detail = "it's " + byteSizeText(bytes) + ", and only the first " + byteSizeText(*params.maxBytes) + " is read";
    } else if (params.maxLines && lines > *params.maxLines) {
      detail = "it's " + std::to_string(lines) + " lines long, over the " + std::to_string(*params.maxLines) +
               " recommended";
      // The first line past the limit; a limit below zero still points into the file.
      line = std::max<int64_t>(1, *params.maxLines + 1);
    } else {
      continue;
    }
    hits.push_back(Hit{file->file.path,
                       SourceLocation{line, 1},
                       {{"detail", std::move(detail)},
                        {"key", lastPathComponent(file->file.path)},
                        {"value", std::to_string(lines)}}});
  }
  return hits;
}

std::vector<Hit> checkMarkdownImports(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const Regex* pattern = referencePattern();
  if (pattern == nullptr) return {};
  const FactProvider& facts = *checker.context.facts;

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    // Every reference starts with an "@": most files and lines have none.
    if (file->file.contents.find('@') == std::string::npos) continue;
    bool insideFence = false;
    int64_t lineNumber = 0;
    for (std::string_view line : linesOf(file->file.contents)) {
      ++lineNumber;
      if (isCodeFenceLine(line)) {
        insideFence = !insideFence;
        continue;
      }
      if (insideFence || line.find('@') == std::string_view::npos) continue;

      std::string masked = maskInlineCode(line);
      std::vector<std::size_t> characterEnds;
      for (const RegexMatch& match : pattern->allMatches(masked)) {
        if (match.groups.empty() || !match.groups[0]) continue;
        auto [begin, end] = *match.groups[0];
        std::string_view reference = withoutTrailingPunctuation(std::string_view(masked).substr(begin, end - begin));
        if (!looksLikeFileReference(reference)) continue;
        // A NUL would cut the path short and ask about another file.
        if (reference.find('\0') != std::string_view::npos) continue;
        if (facts.fileStatus(resolveImportPath(reference, file->file.path, checker.context.home)).kind !=
            FileStatus::Kind::missing) {
          continue;
        }
        if (characterEnds.empty()) characterEnds = graphemeEnds(masked);
        // The characters before the reference, the "@" last among them: its column.
        auto column = static_cast<int64_t>(std::upper_bound(characterEnds.begin(), characterEnds.end(), begin) -
                                           characterEnds.begin());
        std::string text(reference);
        hits.push_back(Hit{
            file->file.path,
            SourceLocation{lineNumber, column},
            {{"value", "@" + text}, {"key", text}, {"detail", "`@" + text + "` points to a file that doesn't exist"}}});
      }
    }
  }
  return hits;
}

// --- Helpers -------------------------------------------------------------------------

std::string entrySummary(const Value& definition) {
  const Node* url = definition.lookup("url");
  if (url != nullptr && url->value.isString()) return "`" + maskSecretValue(*url->value.stringValue()) + "`";

  const Node* commandNode = definition.lookup("command");
  OptionalView<std::string_view> commandText =
      commandNode ? commandNode->value.stringValue() : OptionalView<std::string_view>();
  std::string command = commandText ? std::string(*commandText) : "?";

  std::vector<std::string> arguments;
  const Node* args = definition.lookup("args");
  if (args != nullptr && args->value.isArray()) {
    for (const Node& element : *args->value.arrayElements()) {
      std::optional<std::string_view> text = element.value.stringValue();
      arguments.push_back(text ? std::string(*text) : element.value.jsonText());
    }
  }

  // A command written as a whole command line is masked word by word, and a
  // secret flag at its end makes the first argument the secret.
  std::string shownCommand = command;
  std::string_view lastWord;
  if (std::size_t lastSpace = command.find_last_of(" \t"); lastSpace != std::string::npos) {
    shownCommand = maskSecretValue(command);
    lastWord = std::string_view(command).substr(lastSpace + 1);
  }
  bool secretFollows = isSecretArgumentFlag(lastWord) && !arguments.empty();
  if (secretFollows) arguments.insert(arguments.begin(), std::string(lastWord));
  std::vector<std::string> shownArguments = maskArguments(arguments);
  if (secretFollows) shownArguments.erase(shownArguments.begin());

  std::string summary = "`" + shownCommand;
  for (const std::string& argument : shownArguments) summary += " " + argument;
  return summary + "`";
}

std::string lineCountText(std::string_view name, std::string_view text) {
  auto lines = linesOf(text);
  auto count = std::count_if(lines.begin(), lines.end(), [](std::string_view line) { return !line.empty(); });
  if (count == 0) return std::string(name) + " is empty";
  return std::string(name) + " has " + std::to_string(count) + (count == 1 ? " line" : " lines");
}

std::string byteSizeText(int64_t count) {
  if (count <= 1023) return std::to_string(count) + " bytes";
  // Without adding first, so a size near the largest integer cannot overflow.
  int64_t kilobytes = count / 1024 + (count % 1024 >= 512 ? 1 : 0);
  return std::to_string(kilobytes) + " KB";
}

bool isCodeFenceLine(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  std::string_view content = line.substr(start);
  return content.substr(0, 3) == "```" || content.substr(0, 3) == "~~~";
}

std::vector<std::pair<std::size_t, std::size_t>> markdownCode(std::string_view text) {
  constexpr std::size_t none = std::string_view::npos;
  std::vector<std::pair<std::size_t, std::size_t>> code;
  std::size_t fenceStart = none;
  for (std::size_t lineStart = 0; lineStart < text.size();) {
    const std::size_t feed = text.find('\n', lineStart);
    const std::size_t lineEnd = feed == none ? text.size() : feed + 1;
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    if (isCodeFenceLine(line)) {
      if (fenceStart != none) code.emplace_back(fenceStart, lineEnd);
      fenceStart = fenceStart == none ? lineStart : none;
    } else if (fenceStart == none) {
      // Each backquote opens or closes inline code, as `maskInlineCode` reads it.
      for (std::size_t open = line.find('`'); open != none;) {
        const std::size_t close = line.find('`', open + 1);
        code.emplace_back(lineStart + open, lineStart + (close == none ? line.size() : close + 1));
        open = close == none ? none : line.find('`', close + 1);
      }
    }
    lineStart = lineEnd;
  }
  if (fenceStart != none) code.emplace_back(fenceStart, text.size());
  return code;
}

std::string maskInlineCode(std::string_view line) {
  std::string masked;
  masked.reserve(line.size());
  bool insideCode = false;
  std::size_t begin = 0;
  for (std::size_t end : graphemeEnds(line)) {
    std::string_view character = line.substr(begin, end - begin);
    begin = end;
    if (character == "`") {
      insideCode = !insideCode;
      masked += '`';
    } else if (insideCode) {
      masked += ' ';
    } else {
      masked += character;
    }
  }
  return masked;
}

bool looksLikeFileReference(std::string_view reference) {
  if (reference.empty() || reference.find('$') != std::string_view::npos ||
      reference.find("://") != std::string_view::npos) {
    return false;
  }
  for (std::string_view prefix : {"./", "../", "~/", "/"}) {
    if (reference.substr(0, prefix.size()) == prefix) return true;
  }
  std::size_t dot = reference.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = reference.substr(dot + 1);

  std::size_t characters = 0;
  bool hasLetter = false;
  bool lettersAndDigitsOnly = true;
  forEachGrapheme(extension, [&](std::size_t begin, std::size_t) {
    ++characters;
    std::size_t offset = begin;
    char32_t first = decodeUTF8(extension, offset);
    if (isLetter(first)) {
      hasLetter = true;
    } else if (!isNumber(first)) {
      lettersAndDigitsOnly = false;
    }
    return lettersAndDigitsOnly && characters <= 8;
  });
  return characters >= 1 && characters <= 8 && lettersAndDigitsOnly && hasLetter;
}

std::string resolveImportPath(std::string_view reference, std::string_view filePath, std::string_view home) {
  if (reference.substr(0, 2) == "~/") return normalizePath(std::string(home) + std::string(reference.substr(1)));
  if (reference.substr(0, 1) == "/") return normalizePath(reference);
  return normalizePath(folderOfFile(filePath) + "/" + std::string(reference));
}

}  // namespace lanternwick
