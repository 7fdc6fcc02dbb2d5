/*
 * Works out which copies of one skill or instruction file would serve the other installed tools.
 * Pack locations of the file's kind and scope become candidate destinations, merged when they are
 * the same path, and a greedy loop then picks the candidate that reaches the most unserved tools
 * until none helps. Whether a destination exists, or is the source itself, is asked through the
 * callbacks given to make. Steps for occupied destinations stay in the plan, and the accessors
 * filter them by kind afterwards.
 */
#include "LanternwickKit/Config/SharePlan.hpp"

#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <array>

namespace lanternwick {

namespace {

constexpr std::string_view projectPrefix = "{project}";
constexpr std::string_view skillSuffix = "/*/SKILL.md";

// Locations of one machine only ("CLAUDE.local.md"), overrides of another
// file, and tools whose rules folders are not plain instruction files.
constexpr std::array<std::string_view, 4> excludedWords = {"local", "override", "windsurf", "codeium"};

// The destination a spec gives, before "~" is expanded; nothing when the
// spec can't receive this file.
std::optional<std::string> destinationPattern(const PathSpec& spec, const DiscoveredFile& file, SharePlan::Kind kind,
                                              const std::string& skillName) {
  std::string path = spec.path;
  const bool isProjectSpec = path.starts_with(projectPrefix);
  // A project file accepts only specs that start with "{project}", and a file without a project
  // only the others.
  if (file.projectRoot.has_value() != isProjectSpec) return std::nullopt;
  if (file.projectRoot) path = *file.projectRoot + path.substr(projectPrefix.size());

  const std::string lower = lowercased(path);
  if (std::any_of(excludedWords.begin(), excludedWords.end(),
                  [&](std::string_view word) { return lower.find(word) != std::string::npos; })) {
    return std::nullopt;
  }

  if (kind == SharePlan::Kind::instructions) {
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.substr(dot + 1) != "md") return std::nullopt;
  } else {
    if (!path.ends_with(skillSuffix)) return std::nullopt;
    path = path.substr(0, path.size() - skillSuffix.size()) + "/" + skillName;
  }
  // Tested after the skill suffix is cut off, so its own star doesn't count. A wildcard left
  // anywhere else names no single destination.
  if (path.find_first_of("*{?") != std::string::npos) return std::nullopt;
  return path;
}

// The path with links resolved as far as it exists; the rest as written.
std::string resolvedPath(const std::string& path) {
  // Recursion climbs to the nearest part that exists, resolves it, and adds the missing names back
  // on the way down. If "/a/link" leads to "/b" and "new" doesn't exist yet, "/a/link/new/x"
  // becomes "/b/new/x".
  if (auto real = realPath(path)) return *real;
  if (path.empty() || path == "/") return path;
  std::string parent = parentFolder(path);
  if (parent.empty() || parent == path) return path;
  std::string resolvedParent = resolvedPath(parent);
  return (resolvedParent == "/" ? "" : resolvedParent) + "/" + lastPathComponent(path);
}

}  // namespace

std::optional<SharePlan> SharePlan::make(const DiscoveredFile& file, const RulePack& pack,
                                         const std::vector<std::string>& installedTools, const std::string& home,
                                         const PathTest& exists, const SamePathTest& isSame) {
  Kind kind = Kind::skill;
  if (file.kind == PathKind::skills) {
    kind = Kind::skill;
  } else if (file.kind == PathKind::instructions) {
    kind = Kind::instructions;
  } else {
    return std::nullopt;
  }
  if (file.scope == PathScope::managed) return std::nullopt;

  std::vector<std::string> remaining;
  for (const std::string& tool : installedTools) {
    // Keeps the installed order, which the tools of each step inherit.
    if (std::find(file.tools.begin(), file.tools.end(), tool) == file.tools.end()) remaining.push_back(tool);
  }
  if (remaining.empty()) return std::nullopt;

  // A discovered skill is known by a file in its folder, so the parent is what gets copied and
  // what names the copy.
  const std::string source = kind == Kind::skill ? parentFolder(file.path) : file.path;
  const std::string skillName = lastPathComponent(source);

  struct Candidate {
    std::string destination;
    std::vector<std::string> tools;
  };
  std::vector<Candidate> candidates;
  const ConfigDiscovery discovery(pack, {.home = home});
  for (const ToolSpec& tool : pack.tools) {
    for (const PathSpec& spec : tool.configFiles) {
      if (spec.kind != file.kind || spec.scope != file.scope) continue;
      std::optional<std::string> pattern = destinationPattern(spec, file, kind, skillName);
      if (!pattern) continue;
      // Expanded before the comparison below, so two spellings of one home path merge into one
      // candidate.
      std::string destination = discovery.expandTilde(*pattern);
      auto found = std::find_if(candidates.begin(), candidates.end(),
                                [&](const Candidate& c) { return c.destination == destination; });
      if (found == candidates.end()) {
        candidates.push_back({std::move(destination), {tool.id}});
      } else {
        found->tools.push_back(tool.id);
      }
    }
  }

  SharePlan plan{kind, source, {}, file.projectRoot};
  while (!remaining.empty()) {
    const Candidate* best = nullptr;
    std::vector<std::string> bestCover;
    for (const Candidate& candidate : candidates) {
      std::vector<std::string> cover;
      for (const std::string& tool : remaining) {
        if (std::find(candidate.tools.begin(), candidate.tools.end(), tool) != candidate.tools.end()) {
          cover.push_back(tool);
        }
      }
      // Strictly more, so a tie goes to the candidate met first in the pack, and one that covers
      // nobody is not picked. With b, c and d remaining, a folder read by c and d wins over an
      // earlier one read by b, which follows in the next round.
      if (cover.size() > bestCover.size()) {
        best = &candidate;
        bestCover = std::move(cover);
      }
    }
    // The tools still remaining have no usable destination and get no step.
    if (best == nullptr) break;
    // When the best destination is the source itself no copy is needed, yet its tools still count
    // as served below.
    if (!isSame(best->destination, source)) {
      plan.steps.push_back({best->destination, bestCover, exists(best->destination)});
    }
    // Removes at least one tool each round, so the loop ends.
    std::erase_if(remaining, [&](const std::string& tool) {
      return std::find(bestCover.begin(), bestCover.end(), tool) != bestCover.end();
    });
  }
  // A skill already present at each destination leaves nobody to receive it, so there is no plan.
  if (plan.receivingTools().empty()) return std::nullopt;
  return plan;
}

bool SharePlan::isSamePath(const std::string& a, const std::string& b) { return resolvedPath(a) == resolvedPath(b); }

std::vector<SharePlan::Step> SharePlan::stepsToRun() const {
  if (kind == Kind::instructions) return steps;
  std::vector<Step> missing;
  for (const Step& step : steps) {
    if (!step.exists) missing.push_back(step);
  }
  return missing;
}

std::vector<std::string> SharePlan::receivingTools() const {
  std::vector<std::string> tools;
  for (const Step& step : stepsToRun()) tools.insert(tools.end(), step.tools.begin(), step.tools.end());
  return tools;
}

std::vector<SharePlan::Step> SharePlan::overwrittenSteps() const {
  if (kind == Kind::skill) return {};
  std::vector<Step> replaced;
  for (const Step& step : steps) {
    if (step.exists) replaced.push_back(step);
  }
  return replaced;
}

}  // namespace lanternwick
