#pragma once

// Where a skill (a folder holding "SKILL.md") or an instruction file that one
// agent tool reads would be copied so the other installed tools read it too,
// worked out from the rule pack's skill and instruction locations without
// changing anything. Destinations are chosen so that as few copies as
// possible serve every tool: a folder two tools read gets one copy.
//
// An existing skill is never replaced; an existing instruction file is
// replaced (after a saved copy) unless it already holds the same text.

#include "LanternwickKit/Config/DiscoveredFile.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct SharePlan {
  enum class Kind { skill, instructions };

  struct Step {
    std::string destination;         // absolute: a skill folder or an instruction file
    std::vector<std::string> tools;  // the tools this copy serves, in installed order
    bool exists = false;             // whether something was there when the plan was made

    bool operator==(const Step&) const = default;
  };

  Kind kind = Kind::skill;
  std::string source;  // the skill's folder, or the instruction file
  std::vector<Step> steps;
  // The project a project file's copies go into: a run writes nothing that a
  // link would carry out of it.
  std::optional<std::string> projectRoot;

  bool operator==(const SharePlan&) const = default;

  using PathTest = std::function<bool(const std::string& path)>;
  using SamePathTest = std::function<bool(const std::string& a, const std::string& b)>;

  // Nothing when the file is no skill or instruction file, is managed, or
  // when no installed tool would receive a copy.
  static std::optional<SharePlan> make(const DiscoveredFile& file, const RulePack& pack,
                                       const std::vector<std::string>& installedTools, const std::string& home,
                                       const PathTest& exists, const SamePathTest& isSame);

  // Both paths with every symbolic link in them resolved are the same text
  // (a part that doesn't exist yet is kept as written).
  static bool isSamePath(const std::string& a, const std::string& b);

  // What a run acts on: every step for instructions, the missing ones for a skill.
  std::vector<Step> stepsToRun() const;
  std::vector<std::string> receivingTools() const;
  // The instruction files a run would replace.
  std::vector<Step> overwrittenSteps() const;
};

}  // namespace lanternwick
