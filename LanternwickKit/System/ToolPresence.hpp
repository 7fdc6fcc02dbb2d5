#pragma once

// Decides which of the rule pack's agent tools are installed: a tool whose
// version is known is; otherwise one of its presence paths (or installed-app
// paths) exists; otherwise one of its version commands is on the PATH.

#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class ToolPresence {
 public:
  using Test = std::function<bool(const std::string&)>;

  // `pack` must outlive the value; a home folder's one trailing "/" is dropped.
  ToolPresence(const RulePack& pack, std::string home);

  // The ids of the installed tools in the pack's order. The tests stop at the
  // first success; a tool whose version is known needs neither test.
  // `commandTest` is asked about command names only, never about absolute paths.
  std::vector<std::string> detect(const std::map<std::string, SemVer>& versions, const Test& commandTest,
                                  const Test& pathTest = pathExists) const;

  // Something exists at the path, links followed.
  static bool pathExists(const std::string& path);

 private:
  const RulePack& pack_;
  std::string home_;
};

}  // namespace lanternwick
