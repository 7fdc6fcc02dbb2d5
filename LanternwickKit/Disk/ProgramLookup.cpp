#include "LanternwickKit/Disk/ProgramLookup.hpp"

namespace lanternwick {

std::optional<std::string> packProgramPath(const SystemFacts& facts, std::string_view program) {
  if (program.empty() || program == "." || program == ".." || program.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  // commandPath skips relative PATH folders and takes only regular
  // executable files.
  return facts.commandPath(program);
}

}  // namespace lanternwick
