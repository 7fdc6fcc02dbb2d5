/*
 * Sorts the arguments into one `CommandLine::Kind` without acting on them; the caller does the
 * work. The checks run in order and the first match wins: whole-program options and queries are
 * recognised by the first argument, and what is left must be a sequence of links and opens. One
 * bad argument refuses the whole line, so nothing is carried out halfway.
 */
#include "Lanternwick/Shell/CommandLine.hpp"

#include "Lanternwick/Model/Shortcuts/CommandActions.hpp"
#include "Lanternwick/Shell/AppLinks.hpp"

namespace lanternwick {
namespace {

CommandLine invalid(std::string sentence) { return {CommandLine::Kind::invalid, {}, std::move(sentence)}; }

// Lists just the sections whose text screenFromText reads back, the same test `open` is checked
// with, so the names offered in the help and in the error are ones that work.
std::string screenNames() {
  std::string names;
  for (Section section : allCases<Section>()) {
    if (!screenFromText(toText(section))) continue;
    if (!names.empty()) names += ", ";
    names += toText(section);
  }
  return names;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, bool demoBuild) {
  // The default value is Kind::run with no arguments: a plain start.
  if (arguments.isEmpty()) return {};
  const QString& first = arguments.front();
  if (first == QLatin1String("--help") || first == QLatin1String("-h")) return {CommandLine::Kind::help, {}, {}};
  if (first == QLatin1String("--version")) return {CommandLine::Kind::version, {}, {}};
  // Looked for at any position, since the screen kit's options may come in any order, but after
  // --help and --version, which win when they come first. In other builds it falls through and
  // ends as an unknown option.
  if (demoBuild && arguments.contains(QStringLiteral("--demo-state"))) return {CommandLine::Kind::demo, arguments, {}};
  if (first == QLatin1String("--desktop-entry")) {
    if (arguments.size() != 2) return invalid("--desktop-entry takes the installed program's path.");
    return {CommandLine::Kind::desktopEntry, arguments.mid(1), {}};
  }
  if (first == QLatin1String("status") || first == QLatin1String("stop-left-behind") ||
      first == QLatin1String("quit")) {
    // A query stands alone, so "quit now" is refused and doesn't quit the app.
    if (arguments.size() != 1) return invalid(first.toStdString() + " takes nothing after it.");
    return {CommandLine::Kind::query, arguments, {}};
  }
  for (qsizetype index = 0; index < arguments.size(); ++index) {
    const QString& argument = arguments.at(index);
    if (argument == QLatin1String("open")) {
      // The word after `open` is taken as its screen unless it is a link or another `open`, which
      // start an item of their own. So "open open" is two opens without a screen, and "open
      // nosuch" is one open whose screen is then refused.
      if (index + 1 < arguments.size() && !linkSectionName(arguments.at(index + 1).toStdString()) &&
          arguments.at(index + 1) != QLatin1String("open")) {
        // Moves the index on as well, so that the loop doesn't read the screen's name again as a
        // command.
        const std::string screen = arguments.at(++index).toStdString();
        if (!screenFromText(screen)) return invalid("open takes one of " + screenNames() + ", not \"" + screen + "\".");
      }
      continue;
    }
    // A link of the scheme in any letter case goes to the app, which takes
    // only the one written as it is (a desktop may hand either).
    if (argument.startsWith(QString::fromLatin1(linkScheme.data(), qsizetype(linkScheme.size())) + ':',
                            Qt::CaseInsensitive))
      continue;
    if (argument.startsWith('-'))
      return invalid("Unknown option \"" + argument.toStdString() + "\"; lanternwick --help lists what it takes.");
    return invalid("Unknown command \"" + argument.toStdString() + "\"; lanternwick --help lists what it takes.");
  }
  // The list goes on unchanged, `open` words and links in the order given; whoever receives it has
  // to read it again.
  return {CommandLine::Kind::run, arguments, {}};
}

// The screens are filled in from screenNames, so a new section shows up without an edit here; a
// new command needs its own line.
std::string usageText() {
  return "Usage: lanternwick [command]\n"
         "\n"
         "Lanternwick watches what your AI coding agents leave behind: their configuration, MCP servers,\n"
         "sessions, the development servers they started and the disk space they use. With no command it\n"
         "starts, or brings the running one forward.\n"
         "\n"
         "Commands:\n"
         "  open [screen]                Open the main window on a screen: " +
         screenNames() +
         ".\n"
         "  lanternwick://open/<screen>  The same, as a link.\n"
         "  status                       Print the running app's status line (exit 1 when it isn't running).\n"
         "  stop-left-behind             Stop the development servers agents left running.\n"
         "  quit                         Quit the running app.\n"
         "  --help                       Show this text.\n"
         "  --version                    Show the version.\n"
         "\n"
         "status, stop-left-behind and quit only ask the running app; they never start it and need no display.\n";
}

}  // namespace lanternwick
