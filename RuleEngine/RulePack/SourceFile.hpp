#pragma once

// One input file of an evaluation, as the caller of the engine hands it in.

#include "RuleEngine/RulePack/FileFormat.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct SourceFile {
  std::string path;                        // findings point at it unchanged
  std::string contents;                    // the file's whole text
  std::optional<FileFormat> format;        // absent: told from the path
  std::vector<std::string> tools;          // ids of the tools whose configuration it is
  std::optional<std::string> projectRoot;  // absent for a file outside any project

  bool operator==(const SourceFile&) const = default;
};

}  // namespace lanternwick
