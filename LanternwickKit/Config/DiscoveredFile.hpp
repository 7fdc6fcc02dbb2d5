#pragma once

// One configuration file (or folder) found on disk, with every path spec and
// tool of the rule pack that names it.

#include "RuleEngine/RulePack/FileFormat.hpp"
#include "RuleEngine/RulePack/ToolSpec.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct DiscoveredFile {
  std::string path;                  // absolute; the record's identity
  std::vector<std::string> specIDs;  // every spec that matched, in order of matching, each once
  std::vector<std::string> tools;    // the tools of those specs, in order of first match, each once
  // The rest comes from the first spec that matched.
  PathKind kind = PathKind::settings;
  FileFormat format = FileFormat::text;  // the path record's, else told from the path
  PathScope scope = PathScope::global;
  std::optional<std::string> projectRoot;  // only for a project spec

  bool operator==(const DiscoveredFile&) const = default;
};

}  // namespace lanternwick
