#pragma once

// The configuration check: runs the rule pack over every agent configuration
// file on the machine and reports which files and projects were looked at,
// the findings, the installed tools and their versions, the files that can't
// be read (and why), and the inventory of servers, hooks, skills, subagents
// and instruction files.
//
// A run is synchronous and blocks for the version commands, the login shell
// and git: call it from a background task, one run at a time. It never fails.
// Within a run, discovery walks the projects on a few threads, the files are
// read and parsed side by side while the rules' files are selected, and the
// version commands run meanwhile. What is kept from one run to the next is
// what can't change (the pack's compiled path patterns and inventory
// selectors, and through the facts what they cache), the listings of
// folders, each used only while its folder is unchanged, the commands looked
// up, while the folders of the PATH are unchanged, and the tools' versions,
// while each tool's program file is unchanged; never a file's contents.

#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Config/DiscoveredFile.hpp"
#include "LanternwickKit/Config/Inventory.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/CommandLookups.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/System/VersionProbe.hpp"
#include "RuleEngine/Engine/FactProvider.hpp"
#include "RuleEngine/RulePack/Finding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/Clock.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lanternwick {

struct DoctorReport {
  std::vector<DiscoveredFile> files;           // everything discovery found, folders and unreadable files included
  std::vector<std::string> projects;           // the project roots searched, as handed in
  std::vector<Finding> findings;               // in the rule engine's order
  std::map<std::string, SemVer> toolVersions;  // the tools whose version command answered
  // Whether the version commands were asked: without it an empty
  // `toolVersions` says nothing about which tools are installed.
  bool versionsProbed = false;
  std::vector<std::string> unreadable;                   // paths that couldn't be read, in discovery order
  std::map<std::string, std::string> unreadableReasons;  // path to why, one sentence
  std::string packVersion;
  std::chrono::system_clock::time_point finishedAt;
  Inventory inventory;
  std::vector<std::string> installedTools;  // in the pack's tool order

  std::size_t count(Severity severity) const;
};

class Doctor {
 public:
  // The largest file read: larger ones are listed as unreadable.
  static constexpr std::uint64_t defaultMaxFileSize = 32 * 1024 * 1024;

  struct Options {
    std::string home;
    std::shared_ptr<const SystemFacts> facts;  // none: new ones are made for the home folder
    std::uint64_t maxFileSize = defaultMaxFileSize;
    std::shared_ptr<const Clock> clock = systemClock();  // when a report is finished
  };

  Doctor(RulePack pack, Options options);

  const RulePack& pack() const { return *pack_; }
  const std::string& home() const { return options_.home; }
  const SystemFacts& facts() const { return *facts_; }
  const Options& options() const { return options_; }

  // Every global file, every project file of the git projects under the
  // watched folders, and the managed files when asked.
  DoctorReport run(const std::vector<std::string>& watchedFolders, bool probeVersions, bool includeManaged) const;

  // One repository folder on its own, with no global files and no version
  // probes; questions about the machine outside it find nothing.
  DoctorReport checkRepository(const std::string& path) const;

  // The common body of both.
  DoctorReport check(const std::vector<std::string>& projectRoots, bool includeGlobal, bool includeManaged,
                     bool probeVersions, const std::shared_ptr<const FactProvider>& facts) const;

  // The file's text: a regular file (a link is followed) of at most
  // `options().maxFileSize` bytes that is valid UTF-8; else why not.
  [[nodiscard]] std::expected<std::string, FileError> readContents(const std::string& path) const;

  // Whether a command is on the PATH, as the tool-presence test asks it.
  bool hasCommand(const std::string& command) const { return commands_->commandPath(command).has_value(); }

  // How many files are read and parsed side by side.
  static constexpr std::size_t readThreads = 8;
  // Files of this many bytes or more are read on the checking thread itself.
  static constexpr int64_t largeFileBytes = 1 << 20;

 private:
  // Shared, so that the discovery (which compiles the pack's patterns once
  // and keeps them for every run) can point at it whatever becomes of a copy.
  std::shared_ptr<const RulePack> pack_;
  const Options options_;
  std::shared_ptr<const SystemFacts> facts_;  // the options', or made for the home folder
  // Kept from one run to the next; shared with the version task, which must
  // own what it uses.
  std::shared_ptr<CommandLookups> commands_;
  std::shared_ptr<VersionProbe::Memory> versions_ = std::make_shared<VersionProbe::Memory>();
  ConfigDiscovery discovery_;
  std::shared_ptr<const Inventory::Selectors> selectors_;
};

}  // namespace lanternwick
