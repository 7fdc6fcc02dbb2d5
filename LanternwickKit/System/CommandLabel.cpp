/*
 * Turns a process's command line into a short label. The label method drops trailing empty
 * arguments, takes the last path piece of argument zero as the program, and decides whether that
 * program is an interpreter. An ordinary program is its own label, while for an interpreter the
 * arguments are walked from left to right until inline code, a script or a module settles the
 * answer. Script paths go through scriptLabel, and a server subcommand directly after the program,
 * script or module is appended. The functions share only constant tables, so calls don't depend on
 * one another.
 */
#include "LanternwickKit/System/CommandLabel.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace lanternwick {
namespace {

constexpr std::array<std::string_view, 9> interpreters = {"node", "bun", "deno", "python", "python3",
                                                          "ruby", "php", "perl", "java"};
constexpr std::array<std::string_view, 9> serverSubcommands = {"dev",     "serve", "server", "start", "s",
                                                               "preview", "run",   "watch",  "up"};
constexpr std::array<std::string_view, 5> optionsWithValue = {"-r", "--require", "--import", "--loader", "-I"};
// Options whose next argument is the program itself, inline, per interpreter:
// the label names the option instead, since the code may hold anything, a
// token included.
struct InlineCode {
  // Holds a family as interpreterFamily returns it, so the one "python" entry also covers python3.
  std::string_view interpreter;
  std::string_view option;
};
constexpr std::array<InlineCode, 14> inlineCodeOptions = {{
    {"python", "-c"},
    {"node", "-e"},
    {"node", "--eval"},
    {"node", "-p"},
    {"node", "--print"},
    {"bun", "-e"},
    {"bun", "--eval"},
    {"bun", "-p"},
    {"bun", "--print"},
    {"ruby", "-e"},
    {"perl", "-e"},
    {"perl", "-E"},
    {"php", "-r"},
    {"deno", "eval"},
}};

// "python" for python3.12, "node" for node18.
std::string_view interpreterFamily(std::string_view lowerBase) {
  for (std::string_view interpreter : interpreters) {
    // The result points into the constant table or a literal, never into lowerBase, so it may
    // outlive the argument.
    if (lowerBase.starts_with(interpreter)) return interpreter.starts_with("python") ? "python" : interpreter;
  }
  return {};
}

bool runsInlineCode(std::string_view family, std::string_view argument) {
  return std::any_of(inlineCodeOptions.begin(), inlineCodeOptions.end(),
                     [&](const InlineCode& entry) { return entry.interpreter == family && entry.option == argument; });
}
constexpr std::array<std::string_view, 7> scriptSuffixes = {".js", ".mjs", ".cjs", ".ts", ".py", ".rb", ".php"};

template <std::size_t count>
bool contains(const std::array<std::string_view, count>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The pieces are views into `text`, which must outlive them. Repeated, leading and trailing
// separators yield nothing: "/usr//bin/" gives "usr" and "bin".
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    std::size_t end = text.find(separator);
    std::string_view piece = text.substr(0, end);
    if (!piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

bool isAllNumeric(std::string_view text) {
  std::size_t offset = 0;
  // Nothing in the loop itself moves `offset`; it relies on decodeUTF8 to advance it. Empty text
  // counts as numeric.
  while (offset < text.size()) {
    if (!isNumber(decodeUTF8(text, offset))) return false;
  }
  return true;
}

// python, python3, python3.12 and node18 all run scripts.
bool isInterpreter(std::string_view program, std::string_view base) {
  const std::string lowerProgram = lowercased(program);
  const std::string lowerBase = lowercased(base);
  if (contains(interpreters, lowerProgram) || contains(interpreters, lowerBase)) return true;
  return std::any_of(interpreters.begin(), interpreters.end(), [&](std::string_view interpreter) {
    return lowerBase.starts_with(interpreter) && isAllNumeric(std::string_view(lowerBase).substr(interpreter.size()));
  });
}

std::string withoutScriptSuffix(std::string_view label) {
  for (std::string_view suffix : scriptSuffixes) {
    if (label.ends_with(suffix)) {
      label.remove_suffix(suffix.size());
      // At most one suffix goes: "app.py.js" becomes "app.py".
      break;
    }
  }
  return std::string(label);
}

std::string followedBySubcommand(std::string label, const std::vector<std::string>& arguments, std::size_t next) {
  // `next` may lie past the end, so callers needn't check it. The match is exact and looks at this
  // one argument: "vite --host dev" stays "vite".
  if (next < arguments.size() && contains(serverSubcommands, arguments[next])) {
    label += ' ';
    label += arguments[next];
  }
  return label;
}

}  // namespace

std::string CommandLabel::lastComponent(std::string_view path) {
  std::vector<std::string_view> pieces = nonEmptyPieces(path, '/');
  return std::string(pieces.empty() ? path : pieces.back());
}

std::string CommandLabel::scriptLabel(std::string_view path) {
  std::vector<std::string_view> pieces = nonEmptyPieces(path, '/');
  // Needed before the search below, since rbegin() + 1 is invalid on an empty vector.
  if (pieces.empty()) return withoutScriptSuffix(path);
  // A "node_modules" that is the last piece names no package.
  auto modules = std::find(pieces.rbegin() + 1, pieces.rend(), "node_modules");
  if (modules != pieces.rend()) {
    // The search runs backwards, so the innermost package wins:
    // "node_modules/a/node_modules/b/x.js" gives "b". It also skipped the last piece, so base()
    // can't be the end and is valid to dereference.
    auto package = modules.base();  // the piece after "node_modules"
    std::string_view name = *package;
    bool hasMore = package + 1 != pieces.end();
    if (name == ".bin" && hasMore) return std::string(*(package + 1));
    if (name.starts_with('@') && hasMore) return std::string(name) + "/" + std::string(*(package + 1));
    return std::string(name);
  }
  return withoutScriptSuffix(pieces.back());
}

std::string CommandLabel::label(const ProcessRecord& process) {
  // A process that renamed itself (node's process.title) leaves empty
  // arguments behind where its old command line was.
  std::vector<std::string> arguments = process.arguments;
  while (!arguments.empty() && arguments.back().empty()) arguments.pop_back();
  if (arguments.empty()) return process.name;

  const std::string program = lastComponent(arguments.front());
  std::vector<std::string_view> dotted = nonEmptyPieces(program, '.');
  // `base` is a view into `program`, which has to stay alive and unchanged. For "python3.12" it is
  // "python3", whose remaining "3" is numeric.
  const std::string_view base = dotted.empty() ? std::string_view(program) : dotted.front();

  if (!isInterpreter(program, base)) {
    if (program.find(' ') != std::string::npos) return program;
    return followedBySubcommand(program, arguments, 1);
  }

  // Checked before the walk, which would otherwise take the address in "php -S localhost:8000" for
  // a script.
  if (lowercased(base).starts_with("php") &&
      std::find(arguments.begin() + 1, arguments.end(), "-S") != arguments.end()) {
    return "php -S";
  }
  const std::string lowerBase = lowercased(base);
  const std::string_view family = interpreterFamily(lowerBase);
  std::size_t index = 1;
  while (index < arguments.size()) {
    const std::string& argument = arguments[index];
    // Comes before the test for a leading "-", because deno's "eval" has none and would be
    // labelled as a script.
    if (runsInlineCode(family, argument) && index + 1 < arguments.size()) return program + " " + argument;
    if (!argument.starts_with('-')) return followedBySubcommand(scriptLabel(argument), arguments, index + 1);
    if (argument == "-m" && index + 1 < arguments.size()) {
      // The module name is kept whole, without scriptLabel: "python -m flask run" gives "flask
      // run".
      return followedBySubcommand(arguments[index + 1], arguments, index + 2);
    }
    // Skipping the value keeps "node -r ./setup.js server.js" from being labelled "setup"; the
    // result is "server".
    index += contains(optionsWithValue, argument) ? 2 : 1;
  }
  // Reached when only options were found, as in "node --version".
  return program;
}

}  // namespace lanternwick
