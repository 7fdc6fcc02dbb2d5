#pragma once

// Learns which version of each agent tool is installed, the way the rule
// pack's version probes describe it: from the version file of an installed
// editor, or by running the tool's version command and reading a version out
// of what it prints.
//
// Commands run one after the other and block the calling thread (up to the
// time limit each): call it from a background task.

#include "LanternwickKit/System/CommandLookups.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "RuleEngine/RulePack/ToolSpec.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class VersionProbe {
 public:
  // What version commands answered, kept across probes: a command is run
  // again only once its program's file (the link followed) is another one or
  // has changed. Safe to share between threads.
  class Memory {
   public:
    struct Answer {
      dev_t device = 0;
      ino_t inode = 0;
      off_t size = 0;
      timespec modified = {};
      timespec changed = {};
      std::optional<SemVer> version;
    };

    std::optional<Answer> recalled(const std::string& key) const;
    void keep(std::string key, Answer answer);

   private:
    mutable std::mutex lock_;
    std::map<std::string, Answer> answers_;
  };

  // `facts` gives the PATH folders commands are looked up in and the home
  // folder; it must outlive the probe, as must `lookups` (commands looked up
  // through it instead) and `memory` (the answers kept across probes).
  explicit VersionProbe(const SystemFacts& facts, double timeout = defaultTimeout,
                        const CommandLookups* lookups = nullptr, Memory* memory = nullptr);

  // The version of every tool that has one, by tool id; a later tool with the
  // same id replaces an earlier one's version.
  std::map<std::string, SemVer> probeAll(const std::vector<ToolSpec>& tools) const;

  // The tool's version: the first of its installed-app paths that gives one,
  // else the first of its commands that answers with one; else nothing.
  std::optional<SemVer> probe(const ToolSpec& tool) const;

  // The version an installed app records: "<path>/resources/app/package.json"
  // (how Electron editors ship under /opt or /usr/share), or the path itself
  // when it names a ".json" file; its "version" text. A leading "~/" is the
  // home folder.
  std::optional<SemVer> bundleVersion(std::string_view path) const;

  // The version in a command's output: group 1 of the first match of
  // `pattern` when the pattern compiles, has a group and the group took
  // part (and then only that, even when it isn't a version); otherwise the
  // first version-like token of the whole text.
  static std::optional<SemVer> versionFromOutput(std::string_view text, const std::optional<std::string>& pattern);

  // An absolute name when it is an executable file; any other name through
  // the PATH folders.
  std::optional<std::string> resolveExecutable(std::string_view name) const;

  double timeout() const { return timeout_; }

  static constexpr double defaultTimeout = 5.0;
  // Version files are small; anything larger is not one.
  static constexpr std::size_t maximumVersionFileSize = 1 << 20;

 private:
  std::optional<SemVer> commandVersion(const std::vector<std::string>& command,
                                       const std::optional<std::string>& pattern) const;

  const SystemFacts& facts_;
  double timeout_;
  const CommandLookups* lookups_;
  Memory* memory_;
};

}  // namespace lanternwick
