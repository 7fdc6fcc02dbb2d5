#pragma once
// Where a program the rule pack names (a size or clean command, `gh`) lives:
// looked up only in the absolute PATH folders of the user's login shell, as a
// regular executable file. A name holding "/" is never looked up, so a pack
// can't point a command at a path of its choosing or at the current folder.
#include "LanternwickKit/System/SystemFacts.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// The absolute path of the program; none for an empty name, a name holding
// "/" or NUL, or a program found in no absolute PATH folder.
std::optional<std::string> packProgramPath(const SystemFacts& facts, std::string_view program);

// Whether `packProgramPath` finds the program.
inline bool isPackProgramInstalled(const SystemFacts& facts, std::string_view program) {
  return packProgramPath(facts, program).has_value();
}

}  // namespace lanternwick
