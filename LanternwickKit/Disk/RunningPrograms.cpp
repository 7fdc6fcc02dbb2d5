/*
 * Matches program names against a process snapshot, one pair at a time through
 * `processRunsProgram`.
 */
#include "LanternwickKit/Disk/RunningPrograms.hpp"

#include "LanternwickKit/System/CommandLabel.hpp"

namespace lanternwick {

bool processRunsProgram(const ProcessRecord& process, std::string_view program) {
  // Without this, an empty `program` would equal the name of a process whose name is empty.
  if (program.empty()) return false;
  if (process.name == program || process.displayName() == program) return true;
  return !process.arguments.empty() && CommandLabel::lastComponent(process.arguments.front()) == program;
}

std::optional<std::string> firstRunningProgram(const std::vector<std::string>& programs,
                                               const ProcessSnapshot& snapshot) {
  // Programs form the outer loop, so their order decides the answer, not the order of the
  // processes.
  for (const std::string& program : programs) {
    for (const auto& [pid, process] : snapshot.processes) {
      if (processRunsProgram(process, program)) return program;
    }
  }
  return std::nullopt;
}

}  // namespace lanternwick
