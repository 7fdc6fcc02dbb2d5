#pragma once

// Short labels of command lines, so that a server shows as "next dev" or
// "@scope/cli dev" rather than as its whole command line: the program, or for a
// program run by an interpreter the script or module it runs, followed by a
// server subcommand when one follows.

#include "LanternwickKit/System/ProcessRecord.hpp"

#include <string>
#include <string_view>

namespace lanternwick {

struct CommandLabel {
  // The label of a process's command line; its name when it has no arguments.
  static std::string label(const ProcessRecord& process);

  // The last non-empty piece of a path split at "/"; the whole text when it has
  // none ("" gives "", "/" gives "/").
  static std::string lastComponent(std::string_view path);

  // The label of a script path: the package for a script inside node_modules
  // (".bin/vite" gives "vite", "@scope/cli/..." gives "@scope/cli"), else the
  // file name without its script suffix.
  static std::string scriptLabel(std::string_view path);
};

}  // namespace lanternwick
