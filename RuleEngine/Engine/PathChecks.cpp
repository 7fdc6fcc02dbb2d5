/*
 * Checks paths and commands named in configuration files by asking the `FactProvider` about them.
 * `selectedTexts` gathers the non-empty strings a rule selects; `checkPath` and
 * `checkCommandOnPath` then reduce each to a path or command name, resolve it and ask for its
 * status. A value that can't be reduced to one definite path or name is passed over without a hit.
 * Command lines go through `shellWords` before `commandTarget` picks the file they run, and
 * `resolvePath` works on the text alone, with home, project root and file path supplied in a
 * `PathContext`.
 */
#include "RuleEngine/Engine/PathChecks.hpp"

#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/Schema.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

namespace lanternwick {

namespace {

enum class Base { home, projectRoot };

struct Variable {
  std::string_view name;
  Base value;
};

// Applied in this order; the project variables are how each agent tool names
// the root of the project a hook or server runs in.
constexpr std::array<Variable, 7> knownVariables{{
    {"HOME", Base::home},
    {"userHome", Base::home},
    {"CLAUDE_PROJECT_DIR", Base::projectRoot},
    {"workspaceFolder", Base::projectRoot},
    {"GEMINI_PROJECT_DIR", Base::projectRoot},
    {"DEVIN_PROJECT_DIR", Base::projectRoot},
    {"ROOT_WORKSPACE_PATH", Base::projectRoot},
}};

// Compared whole with the last part of the program's path, so "/usr/bin/python3" matches and
// "python3.11" does not.
constexpr std::array<std::string_view, 18> interpreterNames{
    "bash", "sh",  "zsh", "fish", "dash", "node",    "python", "python3",   "ruby",
    "perl", "php", "bun", "deno", "tsx",  "ts-node", "uv",     "osascript", "pwsh",
};

// The command runs code given on its own command line: there is no file to check.
constexpr std::array<std::string_view, 5> inlineCodeOptions{"-c", "-e", "--eval", "-p", "--print"};

// Kept in lower case, because `looksLikeScript` lowercases the word before comparing.
constexpr std::array<std::string_view, 12> scriptEndings{
    ".sh", ".bash", ".zsh", ".py", ".js", ".mjs", ".cjs", ".ts", ".rb", ".pl", ".php", ".ps1",
};

template <std::size_t count>
bool isOneOf(std::string_view word, const std::array<std::string_view, count>& list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool containsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A shell variable name goes on through letters, digits and "_": $HOME is not
// the start of $HOMEBREW_PREFIX.
bool continuesName(std::string_view text, std::size_t offset) {
  // A variable at the very end of the text is complete. `offset` is a copy, so decoding here
  // doesn't move the caller's position.
  if (offset >= text.size()) return false;
  if (text[offset] == '_') return true;
  char32_t next = decodeUTF8(text, offset);
  return isLetter(next) || isNumber(next);
}

void replaceAll(std::string& text, std::string_view pattern, std::string_view replacement) {
  std::size_t from = 0;
  while ((from = text.find(pattern, from)) != std::string::npos) {
    text.replace(from, pattern.size(), replacement);
    // Continues behind the inserted text: a replacement that contains the pattern would otherwise
    // be found again and the loop would not end.
    from += replacement.size();
  }
}

void replaceBareVariable(std::string& text, std::string_view name, std::string_view replacement) {
  std::string pattern = "$" + std::string(name);
  std::size_t from = 0;
  while ((from = text.find(pattern, from)) != std::string::npos) {
    // Steps over a longer name and leaves its "$" in place. With `HOME`, "$HOME/bin" is replaced
    // but "$HOMEBREW_PREFIX/bin" is not, and `resolvePath` later gives nothing for the "$" that
    // remains.
    if (continuesName(text, from + pattern.size())) {
      from += pattern.size();
      continue;
    }
    text.replace(from, pattern.size(), replacement);
    from += replacement.size();
  }
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool looksLikePath(std::string_view word) { return word.find('/') != std::string_view::npos || startsWith(word, "~"); }

// --- The checks ------------------------------------------------------------------

PathContext pathContext(const Checker& checker, const ParsedFile& file) {
  PathContext context;
  // The views in a `PathContext` own nothing; they must not outlive the checker's context or the
  // parsed file.
  context.home = checker.context.home;
  context.filePath = file.file.path;
  if (file.file.projectRoot) context.projectRoot = *file.file.projectRoot;
  const auto& relativeTo = checker.params().relativeTo;
  context.relativeTo = relativeTo ? relativeToFromText(*relativeTo) : RelativeTo::project;
  return context;
}

// A selected value that is a text of at least one character.
struct SelectedText {
  // A borrowed pointer, like the view in `text`: the parsed files must stay alive while these
  // entries are in use.
  const ParsedFile* file;
  Selector::Match match;
  std::string_view text;
};

// Whether an object on the way from the root to the match (the root aside)
// holds `"enabled": false`: the tool doesn't start what the file switched off.
bool insideDisabledEntry(const Node& root, const Selector::Match& match) {
  // Follows the match's path down from the root but stops before its last segment, which is the
  // value itself. For mcpServers, files, command it looks for the switch in the `mcpServers`
  // object and in the `files` object.
  const Node* node = &root;
  for (std::size_t step = 0; step + 1 < match.path.size() && node != nullptr; ++step) {
    const std::string& segment = match.path[step];
    const Node* next = nullptr;
    if (auto members = node->value.objectMembers()) {
      for (const Member& member : *members) {
        // There is no break, so among duplicate keys the last one is followed.
        if (member.key() == segment) next = &member.value;
      }
    } else if (auto elements = node->value.arrayElements()) {
      std::size_t index = 0;
      const auto [end, problem] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
      // The whole segment must be a number below the array's size. Otherwise `next` stays null and
      // the walk ends with "not disabled".
      if (problem == std::errc() && end == segment.data() + segment.size() && index < elements->size()) {
        next = &(*elements)[index];
      }
    }
    node = next;
    if (node == nullptr) return false;
    if (auto members = node->value.objectMembers()) {
      for (const Member& member : *members) {
        // Only the boolean false counts; a missing or non-boolean `enabled` leaves the entry
        // active. With duplicate `enabled` keys, one false is enough.
        if (member.key() == "enabled" && member.value.value.boolValue() == std::optional<bool>(false)) return true;
      }
    }
  }
  return false;
}

std::vector<SelectedText> selectedTexts(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  std::vector<SelectedText> texts;
  std::optional<Selector> select = checker.selectSelector();
  const bool skipDisabled = checker.params().skipDisabled.value_or(false);
  for (const ParsedFile* file : selected) {
    for (Selector::Match& match : Checker::targets(*file, select)) {
      std::optional<std::string_view> text = match.node->value.stringValue();
      // Numbers, objects and empty strings name no file or command, so they are left out before
      // either check sees them.
      if (!text || text->empty()) continue;
      if (skipDisabled && insideDisabledEntry(*file->root(), match)) continue;
      texts.push_back(SelectedText{file, std::move(match), *text});
    }
  }
  return texts;
}

std::string quoted(std::string_view word) { return "`" + std::string(word) + "`"; }

// Does the work of both "path-exists" and "executable". A missing target is reported for both;
// `requireExecutable` adds folders and files that can't be executed. `detail` doubles as the
// verdict: if it is still empty after the switch, there is no hit.
std::vector<Hit> checkPath(const Checker& checker, const std::vector<const ParsedFile*>& selected,
                           bool requireExecutable) {
  std::vector<Hit> hits;
  const FactProvider& facts = *checker.context.facts;
  bool readsCommand = checker.params().extract == ExtractMode::command;
  for (const auto& [file, match, text] : selectedTexts(checker, selected)) {
    // Unless the rule extracts commands, the whole value is the path, spaces included, and counts
    // as run directly, so the executable check applies to it.
    CommandTarget target{std::string(text), true};
    if (readsCommand) {
      auto fromCommand = commandTarget(text);
      // No file can be named for this command line, for example a bare "npx", so there is nothing
      // to ask about.
      if (!fromCommand) continue;
      target = std::move(*fromCommand);
    }
    auto resolved = resolvePath(target.word, pathContext(checker, *file));
    if (!resolved) continue;

    std::string detail;
    FileStatus status = facts.fileStatus(*resolved);
    switch (status.kind) {
      case FileStatus::Kind::missing: detail = quoted(target.word) + " doesn't exist"; break;
      case FileStatus::Kind::directory:
        if (requireExecutable) detail = quoted(target.word) + " is a folder, not a script";
        break;
      case FileStatus::Kind::file:
        // A script handed to an interpreter only has to be readable.
        if (requireExecutable && !status.executable && target.runsDirectly) {
          detail = quoted(target.word) + " isn't executable";
        }
        break;
    }
    if (detail.empty()) continue;
    // `value` is the whole text from the file while `path` is only the part that was checked:
    // "node server.js" gives the path "server.js". `resolved` is the path the facts were asked
    // about.
    hits.push_back(Hit{file->file.path,
                       match.node->location(),
                       {{"detail", std::move(detail)},
                        {"value", std::string(text)},
                        {"path", target.word},
                        {"resolved", std::move(*resolved)},
                        {"key", displayPath(match.path)}}});
  }
  return hits;
}

}  // namespace

// A folder at the path satisfies this check; only a missing target gives a hit.
std::vector<Hit> checkPathExists(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  return checkPath(checker, selected, false);
}

std::vector<Hit> checkExecutable(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  return checkPath(checker, selected, true);
}

// Checks the first word of each selected value. A word written as a path is resolved and its
// status asked for; a bare name is looked up on the PATH instead. For "npx -y tool" the question
// is about `npx` alone.
std::vector<Hit> checkCommandOnPath(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  std::vector<Hit> hits;
  const FactProvider& facts = *checker.context.facts;
  // The same few commands (npx, uvx, docker) come back in file after file.
  std::unordered_map<std::string, bool> onPath;
  for (const auto& [file, match, text] : selectedTexts(checker, selected)) {
    // A Windows path names a program of another machine: read as a shell line
    // its backslashes would vanish and the check would ask about a name the
    // file doesn't hold.
    if (looksLikeWindowsPath(text)) continue;
    std::vector<std::string> words = shellWords(text);
    // A pair of empty quotes yields an empty first word, which names no command.
    if (words.empty() || words.front().empty()) continue;
    const std::string& command = words.front();

    std::string detail;
    if (looksLikePath(command)) {
      auto resolved = resolvePath(command, pathContext(checker, *file));
      if (!resolved) continue;
      FileStatus status = facts.fileStatus(*resolved);
      switch (status.kind) {
        case FileStatus::Kind::missing: detail = quoted(command) + " doesn't exist"; break;
        case FileStatus::Kind::directory: detail = quoted(command) + " is a folder"; break;
        case FileStatus::Kind::file:
          if (!status.executable) detail = quoted(command) + " isn't executable";
          break;
      }
    } else {
      // A variable names a command only the running shell knows; a NUL would
      // cut the name short and ask about another command.
      if (command.find('$') != std::string::npos || containsNul(command)) continue;
      auto known = onPath.find(command);
      // The facts are asked once per distinct name; later values with the same command reuse the
      // answer for the rest of this call.
      if (known == onPath.end()) known = onPath.emplace(command, facts.isOnPath(command)).first;
      if (!known->second) detail = quoted(command) + " isn't on your PATH";
    }
    if (detail.empty()) continue;
    // For a selector such as mcpServers.*.command: the server's name.
    std::string name = match.path.size() >= 2 ? match.path[match.path.size() - 2] : std::string();
    hits.push_back(Hit{file->file.path,
                       match.node->location(),
                       {{"detail", std::move(detail)},
                        {"value", command},
                        {"key", displayPath(match.path)},
                        {"name", std::move(name)}}});
  }
  return hits;
}

// --- Paths -------------------------------------------------------------------------

RelativeTo relativeToFromText(std::optional<std::string_view> text) {
  if (!text) return RelativeTo::project;
  return enumFromText<RelativeTo>(*text).value_or(RelativeTo::project);
}

// Works in a fixed order: home shorthand, then variables, then the test for leftovers, then the
// base folder. Expansion has to come before the test for a leading "/", since "$HOME/x" is
// absolute only once it is expanded. With the project root "/w/p",
// "$CLAUDE_PROJECT_DIR/hooks/a.sh" becomes "/w/p/hooks/a.sh" and needs no base.
std::optional<std::string> resolvePath(std::string_view text, const PathContext& context) {
  // The operating system would read a path with a NUL cut short and answer
  // about another file.
  if (containsNul(text)) return std::nullopt;

  std::string path(text);
  // Only the "~" is replaced and the slash after it stays: with the home "/h", "~/bin/x" becomes
  // "/h/bin/x".
  if (path == "~" || startsWith(path, "~/")) path.replace(0, 1, context.home);

  for (const Variable& variable : knownVariables) {
    // Searches for the name without "$" or braces, one test that covers both spellings.
    if (path.find(variable.name) == std::string::npos) continue;
    std::optional<std::string_view> value = context.projectRoot;
    if (variable.value == Base::home) value = context.home;
    // Reached only for project variables outside a project, as home is always set. The name's
    // presence in the text is enough to give up here.
    if (!value) return std::nullopt;
    replaceAll(path, "${" + std::string(variable.name) + "}", *value);
    replaceBareVariable(path, variable.name, *value);
  }

  // Left-over variables, command substitutions and globs name no one path.
  if (path.find_first_of("$`*") != std::string::npos) return std::nullopt;

  std::string resolved;
  if (startsWith(path, "/")) {
    resolved = normalizePath(path);
  } else {
    std::string base;
    // With `projectOrFile` the file's own folder stands in for an absent project root. With
    // `project` there is no such fallback, so a relative path outside a project gives nothing.
    switch (context.relativeTo) {
      case RelativeTo::projectOrFile:
        base = context.projectRoot ? std::string(*context.projectRoot) : folderOfFile(context.filePath);
        break;
      case RelativeTo::file: base = folderOfFile(context.filePath); break;
      case RelativeTo::project:
        if (!context.projectRoot) return std::nullopt;
        base = *context.projectRoot;
        break;
    }
    resolved = normalizePath(base + "/" + path);
  }
  // The first NUL test saw only the text as written; this one also covers what the home folder,
  // project root or file path brought in.
  if (containsNul(resolved)) return std::nullopt;
  return resolved;
}

std::string folderOfFile(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The general case below would return an empty string for "/a.json". For "/w/a.json" it returns
  // "/w".
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// --- Command lines ---------------------------------------------------------------

std::vector<std::string> shellWords(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty word from no word at all: a pair of empty quotes opens a word without adding a
  // character, and it is still returned.
  bool wordOpen = false;
  char quote = 0;
  bool escaped = false;

  std::size_t begin = 0;
  // Goes by whole user-visible characters, so a multi-byte one is copied in one piece.
  for (std::size_t end : graphemeEnds(commandLine)) {
    std::string_view character = commandLine.substr(begin, end - begin);
    begin = end;
    // Zero for anything longer than one byte. A quote mark joined with a combining accent is
    // therefore ordinary text and opens no quotation.
    char single = character.size() == 1 ? character[0] : 0;

    // Has to come before the other branches: the character after a backslash is taken literally,
    // even if it is a quote, a space or ";". The backslash itself was not added to the word.
    if (escaped) {
      word += character;
      escaped = false;
    } else if (quote != 0) {
      if (single == quote) {
        quote = 0;
      } else if (single == '\\' && quote == '"') {
        escaped = true;
      } else {
        word += character;
      }
    } else if (single == '\\') {
      wordOpen = true;
      escaped = true;
    } else if (single == '"' || single == '\'') {
      wordOpen = true;
      quote = single;
    } else if (std::size_t first = 0; isWhiteSpace(decodeUTF8(character, first))) {
      if (wordOpen) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is cleared before the next word
      // starts.
      word.clear();
      wordOpen = false;
    } else if (single == ';' || single == '|' || single == '&') {
      // Only the first command of a list or pipeline is read.
      if (wordOpen) words.push_back(std::move(word));
      return words;
    } else {
      wordOpen = true;
      word += character;
    }
  }
  // Also reached with a quote still open: the text read so far becomes the last word.
  if (wordOpen) words.push_back(std::move(word));
  return words;
}

bool looksLikeScript(std::string_view word) {
  if (word.find('/') != std::string_view::npos) return true;
  std::string lower = lowercased(word);
  return std::any_of(scriptEndings.begin(), scriptEndings.end(), [&](std::string_view ending) {
    // The length test keeps the subtraction from wrapping around on words shorter than the ending.
    // "Setup.PY" matches ".py" through its lowercased copy.
    return lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
  });
}

// Drops the leading words that only set up the run, then decides by the program's base name. An
// interpreter is searched for its script argument; any other program counts only when written as a
// path. So "env MODE=1 ./run.sh --fast" gives "./run.sh", run directly, and "deno run --allow-net
// main.ts" gives "main.ts", handed over.
std::optional<CommandTarget> commandTarget(std::string_view commandLine) {
  std::vector<std::string> words = shellWords(commandLine);
  auto isSkipped = [](const std::string& word) {
    if (word == "env" || word == "exec") return true;
    // A variable assignment is NAME= at the start of the word, whatever its
    // value holds ("KEY=a/b ./run.sh" runs ./run.sh); an option or a path
    // holding "=" is not one.
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    const auto isNameCharacter = [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    return !(word[0] >= '0' && word[0] <= '9') &&
           std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals), isNameCharacter);
  };
  auto program = std::find_if_not(words.begin(), words.end(), isSkipped);
  if (program == words.end()) return std::nullopt;

  std::string_view baseName = *program;
  std::size_t end = baseName.size();
  // Finds the last non-empty path part, ignoring trailing slashes. For "bin/node/" the first round
  // finds nothing after the slash at 8 and sets `end` to 8; the second finds the slash at 3 and
  // takes the four characters "node".
  while (end > 0) {
    std::size_t slash = baseName.rfind('/', end - 1);
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (start < end) {
      baseName = baseName.substr(start, end - start);
      break;
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }

  if (isOneOf(baseName, interpreterNames)) {
    for (auto word = program + 1; word != words.end(); ++word) {
      // Must be tested before the general "-" rule below, which would skip "-c" as an ordinary
      // option and take the code after it for a script.
      if (isOneOf(std::string_view(*word), inlineCodeOptions)) return std::nullopt;
      if (startsWith(*word, "-") || *word == "run") continue;
      // The first word that is neither an option nor "run" decides; later ones are not tried.
      // "python -m http.server" stops here, because "http.server" has no slash and no script
      // ending.
      if (!looksLikeScript(*word)) return std::nullopt;
      return CommandTarget{*word, false};
    }
    return std::nullopt;
  }
  if (looksLikePath(*program)) return CommandTarget{*program, true};
  return std::nullopt;
}

bool looksLikeWindowsPath(std::string_view text) {
  if (startsWith(text, "\\\\")) return true;
  // Hides the Unicode-aware `isLetter` on purpose of scope: a drive letter is one ASCII byte.
  auto isLetter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  // The length is tested first so that reading the first three characters stays in bounds. "C:"
  // alone is too short to count.
  bool driveLetter = text.size() >= 3 && isLetter(text[0]) && text[1] == ':';
  return driveLetter && (text[2] == '\\' || text[2] == '/');
}

}  // namespace lanternwick
