#include "LanternwickKit/Config/Doctor.hpp"

#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Config/RepositoryFacts.hpp"
#include "LanternwickKit/System/ToolPresence.hpp"
#include "LanternwickKit/System/VersionProbe.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <errno.h>

#include <algorithm>
#include <filesystem>

namespace lanternwick {

namespace {

// "~" expanded, "." and ".." folded, doubled and trailing slashes dropped.
std::string standardizedPath(const std::string& path, const std::string& home) {
  std::string folded = std::filesystem::path(expandTilde(path, home)).lexically_normal().string();
  while (folded.size() > 1 && folded.ends_with('/')) folded.pop_back();
  return folded;
}

}  // namespace

std::size_t DoctorReport::count(Severity severity) const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [severity](const Finding& finding) { return finding.severity == severity; }));
}

Doctor::Doctor(RulePack pack, std::string home, std::shared_ptr<const SystemFacts> facts)
    : pack_(std::move(pack)), home_(std::move(home)), facts_(std::move(facts)) {
  if (facts_ == nullptr) facts_ = std::make_shared<SystemFacts>(withoutTrailingSlash(home_));
}

DoctorReport Doctor::run(const std::vector<std::string>& watchedFolders, bool probeVersions, bool includeManaged) const {
  ConfigDiscovery discovery(pack_, withoutTrailingSlash(home_));
  return check(discovery.projectRoots(watchedFolders), true, includeManaged, probeVersions, facts_);
}

DoctorReport Doctor::checkRepository(const std::string& path) const {
  std::string root = standardizedPath(path, withoutTrailingSlash(home_));
  return check({root}, false, false, false, std::make_shared<RepositoryFacts>(facts_, root));
}

DoctorReport Doctor::check(const std::vector<std::string>& projectRoots, bool includeGlobal, bool includeManaged,
                           bool probeVersions, const std::shared_ptr<const FactProvider>& facts) const {
  const std::string home = withoutTrailingSlash(home_);
  DoctorReport report;
  report.projects = projectRoots;
  report.packVersion = pack_.version;
  report.files = ConfigDiscovery(pack_, home).discover(projectRoots, includeManaged, includeGlobal);
  // The probes always ask this machine, whatever facts the rules are given.
  if (probeVersions) report.toolVersions = VersionProbe(*facts_, VersionProbe::defaultTimeout).probeAll(pack_.tools);

  std::vector<ParsedFile> parsed;
  for (const DiscoveredFile& file : report.files) {
    if (file.format == FileFormat::directory) continue;
    auto contents = readContents(file.path);
    if (!contents) {
      report.unreadable.push_back(file.path);
      report.unreadableReasons.emplace(file.path, contents.error().message);
      continue;
    }
    SourceFile source{file.path, std::move(*contents), file.format, file.tools, file.projectRoot};
    auto result = RuleEngine::parse(source);
    parsed.push_back(ParsedFile{std::move(source), std::move(result)});
  }

  EvaluationContext context{home, report.toolVersions, facts};
  report.findings = RuleEngine{pack_}.evaluate(parsed, context);

  std::map<std::string, PathKind> kinds;
  for (const DiscoveredFile& file : report.files) kinds.emplace(file.path, file.kind);
  report.inventory = Inventory::collect(parsed, kinds, pack_);

  report.installedTools = ToolPresence(pack_, home).detect(
      report.toolVersions, [this](const std::string& command) { return hasCommand(command); });
  report.finishedAt = std::chrono::system_clock::now();
  return report;
}

std::expected<std::string, FileError> Doctor::readContents(const std::string& path) const {
  // A link to /dev/zero, a FIFO or a huge file in a cloned project is refused
  // without waiting and without reading more than the limit and one byte.
  auto contents = readFile(path, static_cast<std::size_t>(maxFileSize));
  if (!contents) return contents;
  // Repairing it would check, and show, text that isn't what the tool reads.
  if (!isValidUTF8(*contents)) return std::unexpected(systemError("read", path, EILSEQ, "It isn't valid UTF-8 text"));
  return contents;
}

}  // namespace lanternwick
