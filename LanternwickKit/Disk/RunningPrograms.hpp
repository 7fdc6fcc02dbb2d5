#pragma once
// Whether a program the rule pack names (a cache's "blockIfRunning", a
// simulator tool) is running. Linux cuts a process's own name at 15
// characters, so a longer program name is also matched against the
// executable's file name and the last component of the first argument, as the
// live sessions match their tools.
#include "LanternwickKit/System/ProcessRecord.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// True when `program` equals the process's `name`, its `displayName` or the
// last component of its first argument. An empty name matches nothing.
bool processRunsProgram(const ProcessRecord& process, std::string_view program);

// The first of `programs`, in their order, that a process of the snapshot
// runs; none when none runs. Take the snapshot with executables and arguments
// (`ProcessTable::sessionSnapshot`).
std::optional<std::string> firstRunningProgram(const std::vector<std::string>& programs,
                                               const ProcessSnapshot& snapshot);

}  // namespace lanternwick
