#pragma once

// What `lanternwick` was asked on its command line, read before anything of
// the desktop starts: --help and --version answer and end, the queries
// (status, stop-left-behind, quit) only ask the running app and need no
// display, and anything it doesn't know ends with a sentence and status 2.
//
//   lanternwick [lanternwick://open/<screen> | open [screen]]...
//   lanternwick status | stop-left-behind | quit
//   lanternwick --help | --version
//   lanternwick --desktop-entry <installed program path>   (prints the entry)

#include <QStringList>

#include <string>

namespace lanternwick {

struct CommandLine {
  enum class Kind {
    run,  // start, or hand `arguments` (links and opens) to the running app
    help,
    version,
    desktopEntry,  // `arguments` holds the program path
    query,         // status, stop-left-behind or quit: `arguments` holds it
    demo,          // the screen kit's own options (builds with the demo)
    invalid,       // `error` says why
  };
  Kind kind = Kind::run;
  QStringList arguments;
  std::string error;
};

// `arguments` without the program's name. `demoBuild`: whether --demo-state
// is known.
CommandLine parseCommandLine(const QStringList& arguments, bool demoBuild);

// The text --help prints.
std::string usageText();

}  // namespace lanternwick
