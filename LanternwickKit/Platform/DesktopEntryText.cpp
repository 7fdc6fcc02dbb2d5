/*
 * Turns paths and arguments into text for a desktop entry, refusing what can't be written there.
 * An Exec argument passes through two layers in a fixed order: `desktopExecQuote` applies the
 * quoting rules first and `stringEscaped` then escapes the result as a string value, the reverse
 * of how a reader undoes them. `desktopExecLine` joins such arguments, and the first failure ends
 * it; `desktopEntryString` needs only the string layer.
 */
#include "LanternwickKit/Platform/DesktopEntryText.hpp"

#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {

namespace {

// The characters the Exec rules reserve: an argument holding one is quoted.
constexpr std::string_view reservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

// The characters that keep their meaning inside double quotes.
constexpr std::string_view escapedInQuotes = "\"`$\\";

std::expected<void, DesktopEntryError> checkWritable(std::string_view text) {
  // A NUL byte is valid UTF-8, so it needs its own test.
  if (text.find('\0') != std::string_view::npos || !isValidUTF8(text))
    return std::unexpected(
        DesktopEntryError{"The path isn't valid UTF-8 text, so it can't be written into a desktop entry."});
  return {};
}

// One pass over the input, so the backslashes it adds are not escaped again.
std::string stringEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::expected<std::string, DesktopEntryError> desktopExecQuote(std::string_view argument) {
  if (auto writable = checkWritable(argument); !writable) return std::unexpected(writable.error());
  // An empty argument would vanish from the line without its quotes.
  const bool quoted = argument.empty() || argument.find_first_of(reservedCharacters) != std::string_view::npos;
  std::string quotedText;
  if (quoted) quotedText += '"';
  for (char c : argument) {
    // Both layers add up: one backslash becomes two here and four after `stringEscaped`, and "$"
    // ends as two backslashes and "$".
    if (quoted && escapedInQuotes.find(c) != std::string_view::npos) quotedText += '\\';
    // A single "%" starts a field code in Exec, so a literal one is doubled, quoted or not.
    if (c == '%') quotedText += '%';
    quotedText += c;
  }
  if (quoted) quotedText += '"';
  return stringEscaped(quotedText);
}

std::expected<std::string, DesktopEntryError> desktopExecLine(std::string_view program,
                                                              const std::vector<std::string>& arguments,
                                                              std::string_view envProgram) {
  std::string line;
  if (program.find('%') != std::string_view::npos) {
    // Here `envProgram` starts the program, and env takes an argument holding "=" for a variable
    // assignment instead of the command.
    if (program.find('=') != std::string_view::npos)
      return std::unexpected(DesktopEntryError{
          "The program's path holds both % and =, so no desktop entry can start it; move it to another folder."});
    auto env = desktopExecQuote(envProgram);
    if (!env) return std::unexpected(env.error());
    line = *env + " ";
  }
  auto quoted = desktopExecQuote(program);
  if (!quoted) return std::unexpected(quoted.error());
  line += *quoted;
  for (const std::string& argument : arguments) {
    auto next = desktopExecQuote(argument);
    if (!next) return std::unexpected(next.error());
    line += " " + *next;
  }
  return line;
}

std::expected<std::string, DesktopEntryError> desktopEntryString(std::string_view value) {
  if (auto writable = checkWritable(value); !writable) return std::unexpected(writable.error());
  std::string escaped = stringEscaped(value);
  // Spaces right after the key's "=" are ignored, so a leading one is written "\s"; any that
  // follow it are then kept. Done after escaping, which would double this backslash.
  if (escaped.starts_with(' ')) escaped.replace(0, 1, "\\s");
  return escaped;
}

}  // namespace lanternwick
