/*
 * Turns a pack file into a validated `RulePack`. `loadBundled` finds the path and hands it to
 * `load`, which reads, decodes and validates in that order; the first step that fails ends the
 * load with its own error.
 */
#include "LanternwickKit/System/RulePackStore.hpp"

#include <sys/stat.h>

namespace lanternwick {

std::string RulePackError::message() const {
  if (kind == Kind::missingBundledPack) return "The bundled rule pack is missing from the app";
  std::string text = "The rule pack has problems:";
  for (const std::string& problem : problems) text += "\n- " + problem;
  return text;
}

namespace RulePackStore {

std::optional<std::string> builtInPackURL(const std::string& resources) {
  // Without this, an empty folder would give "/RulePack/rulepack.json", a path at the root of the
  // file system.
  if (resources.empty()) return std::nullopt;
  std::string path = resources + "/RulePack/rulepack.json";
  struct stat info = {};
  // `stat` follows links, so a link to a file counts; a folder of that name counts as missing.
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  return path;
}

std::expected<RulePack, LoadError> loadBundled(const std::string& resources) {
  const std::optional<std::string> path = builtInPackURL(resources);
  if (!path) return std::unexpected(RulePackError{RulePackError::Kind::missingBundledPack});
  return load(*path);
}

std::expected<RulePack, LoadError> load(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto pack = RulePack::decode(*bytes);
  if (!pack) return std::unexpected(std::move(pack.error()));
  std::vector<std::string> problems = pack->validate();
  if (!problems.empty()) return std::unexpected(RulePackError{RulePackError::Kind::invalid, std::move(problems)});
  return std::move(*pack);
}

}  // namespace RulePackStore

}  // namespace lanternwick
