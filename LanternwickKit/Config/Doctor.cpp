#include "LanternwickKit/Config/Doctor.hpp"

#include "LanternwickKit/Config/RepositoryFacts.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/ToolPresence.hpp"
#include "LanternwickKit/System/VersionProbe.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

namespace lanternwick {

namespace {

// The machine's facts with commands looked up through the check's kept
// lookups.
class FactsWithKeptCommands final : public FactProvider {
 public:
  FactsWithKeptCommands(std::shared_ptr<const FactProvider> facts, std::shared_ptr<const CommandLookups> commands)
      : facts_(std::move(facts)), commands_(std::move(commands)) {}

  FileStatus fileStatus(std::string_view path) const override { return facts_->fileStatus(path); }
  bool isOnPath(std::string_view command) const override { return commands_->commandPath(command).has_value(); }
  GitFileStatus gitStatus(std::string_view path) const override { return facts_->gitStatus(path); }
  void prepareGitStatus(const std::vector<std::string>& paths, bool withIgnored) const override {
    facts_->prepareGitStatus(paths, withIgnored);
  }
  bool answersFromAnyThread() const override { return facts_->answersFromAnyThread(); }

 private:
  std::shared_ptr<const FactProvider> facts_;
  std::shared_ptr<const CommandLookups> commands_;
};

// "~" expanded, "." and ".." folded, doubled and trailing slashes dropped.
std::string standardizedPath(const std::string& path, const std::string& home) {
  return withoutTrailingSlash(std::filesystem::path(expandTilde(path, home)).lexically_normal().string());
}

}  // namespace

std::size_t DoctorReport::count(Severity severity) const {
  return static_cast<std::size_t>(std::count_if(
      findings.begin(), findings.end(), [severity](const Finding& finding) { return finding.severity == severity; }));
}

Doctor::Doctor(RulePack pack, Options options)
    : pack_(std::make_shared<const RulePack>(std::move(pack))),
      options_(std::move(options)),
      facts_(options_.facts),
      discovery_(*pack_, {.home = withoutTrailingSlash(options_.home)}),
      selectors_(std::make_shared<const Inventory::Selectors>(*pack_)) {
  if (facts_ == nullptr) facts_ = std::make_shared<SystemFacts>(withoutTrailingSlash(options_.home));
  commands_ = std::make_shared<CommandLookups>(*facts_);
}

DoctorReport Doctor::run(const std::vector<std::string>& watchedFolders, bool probeVersions,
                         bool includeManaged) const {
  commands_->refresh();
  DoctorReport report = check(discovery_.projectRoots(watchedFolders), true, includeManaged, probeVersions,
                              std::make_shared<FactsWithKeptCommands>(facts_, commands_));
  // The texts and trees of the check are gone: what their threads' heaps
  // kept of them goes back, so repeated checks stay at one check's size.
  returnFreeMemoryIfHeapGrew();
  return report;
}

DoctorReport Doctor::checkRepository(const std::string& path) const {
  std::string root = standardizedPath(path, withoutTrailingSlash(options_.home));
  DoctorReport report = check({root}, false, false, false, std::make_shared<RepositoryFacts>(facts_, root));
  returnFreeMemoryIfHeapGrew();
  return report;
}

DoctorReport Doctor::check(const std::vector<std::string>& projectRoots, bool includeGlobal, bool includeManaged,
                           bool probeVersions, const std::shared_ptr<const FactProvider>& facts) const {
  const std::string home = withoutTrailingSlash(options_.home);
  const RulePack& pack = *pack_;
  DoctorReport report;
  report.projects = projectRoots;
  report.packVersion = pack.version;
  // The version commands wait on child processes: they run while the files
  // are found, read and parsed. The probes always ask this machine, whatever
  // facts the rules are given.
  std::future<std::map<std::string, SemVer>> versions;
  if (probeVersions) {
    // A future of a kept thread doesn't wait for its task when dropped: each
    // task here owns what it uses, or is waited for before this returns.
    versions = KeptThreads::shared().start([pack = pack_, facts = facts_, commands = commands_, memory = versions_] {
      return VersionProbe(*facts, VersionProbe::defaultTimeout, commands.get(), memory.get()).probeAll(pack->tools);
    });
  }
  report.files = discovery_.discover(projectRoots, includeManaged, includeGlobal);

  // Which files each rule looks at depends on their paths alone: it is worked
  // out while they are read. The task reads the report's paths, so leaving
  // this function waits for it.
  StartedTask<FileSelection> selecting = startTask([&report, &pack, &home] {
    std::vector<std::string_view> paths;
    paths.reserve(report.files.size());
    for (const DiscoveredFile& file : report.files) paths.push_back(file.path);
    return RuleEngine{pack}.select(paths, home);
  });

  // Each file is read, checked, parsed (parsing is pure) and looked at for
  // the inventory on its own, into its own slot, so the lists below keep
  // discovery's order.
  struct Slot {
    std::optional<std::expected<ParsedFile, FileError>> file;
    Inventory inventory;
  };
  std::vector<Slot> slots(report.files.size());
  // A large file (a ~/.claude.json of tens of MB) is read and parsed on this
  // thread, after the others. Each reading thread allocates from a malloc
  // arena of its own, and once a block that large was freed glibc serves the
  // next one from an arena instead of a fresh mapping: read on whichever
  // thread was free, every check would leave another arena holding a copy.
  std::vector<std::size_t> large;
  std::mutex largeLock;
  auto readAndParse = [&](std::size_t index, bool deferLarge) {
    const DiscoveredFile& file = report.files[index];
    if (file.format == FileFormat::directory) return;
    if (deferLarge) {
      auto status = statAt(AT_FDCWD, file.path, true);
      if (status && status->st_size >= largeFileBytes) {
        const std::lock_guard lock(largeLock);
        large.push_back(index);
        return;
      }
    }
    auto contents = readContents(file.path);
    if (!contents) {
      slots[index].file = std::unexpected(std::move(contents.error()));
      return;
    }
    SourceFile source{file.path, std::move(*contents), file.format, file.tools, file.projectRoot};
    auto result = RuleEngine::parse(source);
    slots[index].inventory = Inventory::collectFile(source, result, file.kind, pack, *selectors_);
    slots[index].file = ParsedFile{std::move(source), std::move(result)};
  };
  forEachConcurrently(report.files.size(), readThreads, [&](std::size_t index) { readAndParse(index, true); });
  for (const std::size_t index : large) readAndParse(index, false);
  std::vector<ParsedFile> parsed;
  std::vector<Inventory> inventoryParts;
  parsed.reserve(slots.size());
  inventoryParts.reserve(slots.size());
  // Where each discovered file went among the parsed ones.
  std::vector<std::size_t> parsedIndex(slots.size(), FileSelection::dropped);
  for (std::size_t index = 0; index < slots.size(); ++index) {
    Slot& slot = slots[index];
    if (!slot.file) continue;
    if (!*slot.file) {
      const std::string& path = report.files[index].path;
      report.unreadable.push_back(path);
      report.unreadableReasons.emplace(path, std::move(slot.file->error().message));
      continue;
    }
    parsedIndex[index] = parsed.size();
    parsed.push_back(std::move(**slot.file));
    inventoryParts.push_back(std::move(slot.inventory));
  }
  slots.clear();
  if (versions.valid()) {
    report.toolVersions = versions.get();
    report.versionsProbed = true;
  }

  // Joining the inventory and the tool-presence test need nothing the rules
  // give: they are done while the rules run, and waited for on leaving.
  StartedTask<std::pair<Inventory, std::vector<std::string>>> inventory =
      startTask([this, &report, &inventoryParts, &home] {
        return std::pair(Inventory::joined(std::move(inventoryParts)),
                         ToolPresence(*pack_, home).detect(report.toolVersions, [this](const std::string& command) {
                           return hasCommand(command);
                         }));
      });
  EvaluationContext context{home, report.toolVersions, facts};
  std::vector<Finding> findings = RuleEngine{pack}.evaluate(parsed, selecting.get().moved(parsedIndex), context);
  std::tie(report.inventory, report.installedTools) = inventory.get();
  report.findings = std::move(findings);
  report.finishedAt = options_.clock->now();
  return report;
}

std::expected<std::string, FileError> Doctor::readContents(const std::string& path) const {
  // A link to /dev/zero, a FIFO or a huge file in a cloned project is refused
  // without waiting and without reading more than the limit and one byte.
  auto contents = readFile(path, static_cast<std::size_t>(options_.maxFileSize));
  if (!contents) return contents;
  // Repairing it would check, and show, text that isn't what the tool reads.
  if (!isValidUTF8(*contents)) return std::unexpected(systemError("read", path, EILSEQ, "It isn't valid UTF-8 text"));
  return contents;
}

}  // namespace lanternwick
