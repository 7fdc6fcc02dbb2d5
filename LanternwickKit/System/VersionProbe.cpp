/*
 * Finds tool versions by reading an installed app's JSON file or by running a command and
 * searching its output. `probeAll` asks `probe` for each tool, which tries the app paths before
 * any command, so a tool whose app file gives a version starts no process. A command's parsed
 * answer can be kept in a `Memory` shared between probes, under a key for the question and a stamp
 * of the program file. Every failure along the way ends as "no version", and the next source is
 * tried.
 */
#include "LanternwickKit/System/VersionProbe.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Regex.hpp"

#include <sys/stat.h>

namespace lanternwick {

namespace {

// The "version" text of a small JSON file; nothing for anything else.
std::optional<std::string> versionText(const std::string& path) {
  // Only a regular file is opened: reading a pipe, for one, could block.
  struct stat info = {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::size_t>(info.st_size) > VersionProbe::maximumVersionFileSize) return std::nullopt;
  std::expected<std::string, FileError> contents = readFile(path);
  // Measured again after reading, as the file may have grown since `stat`.
  if (!contents || contents->size() > VersionProbe::maximumVersionFileSize) return std::nullopt;
  std::expected<Node, ParseError> document = JSONParser{}.parse(*contents);
  if (!document) return std::nullopt;
  const Node* version = document->value.lookup("version");
  if (!version || !version->value.isString()) return std::nullopt;
  return std::string(*version->value.stringValue());
}

}  // namespace

// Hands out a copy made under the lock, so no caller holds a reference into the map while another
// thread replaces the entry.
std::optional<VersionProbe::Memory::Answer> VersionProbe::Memory::recalled(const std::string& key) const {
  std::lock_guard guard(lock_);
  auto found = answers_.find(key);
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

// Replaces the answer under the same key, so a changed program's old stamp doesn't linger. The
// lock isn't held while a command runs: two threads may both run it, and the later answer stays.
void VersionProbe::Memory::keep(std::string key, Answer answer) {
  std::lock_guard guard(lock_);
  answers_.insert_or_assign(std::move(key), std::move(answer));
}

VersionProbe::VersionProbe(const SystemFacts& facts, double timeout, const CommandLookups* lookups, Memory* memory)
    : facts_(facts), timeout_(timeout), lookups_(lookups), memory_(memory) {}

std::map<std::string, SemVer> VersionProbe::probeAll(const std::vector<ToolSpec>& tools) const {
  std::map<std::string, SemVer> versions;
  for (const ToolSpec& tool : tools) {
    if (std::optional<SemVer> version = probe(tool)) versions.insert_or_assign(tool.id, std::move(*version));
  }
  return versions;
}

std::optional<SemVer> VersionProbe::probe(const ToolSpec& tool) const {
  if (!tool.versionProbe) return std::nullopt;
  const VersionProbeSpec& spec = *tool.versionProbe;
  if (spec.appBundles) {
    for (const std::string& path : *spec.appBundles) {
      if (std::optional<SemVer> version = bundleVersion(path)) return version;
    }
  }
  if (spec.commands) {
    for (const std::vector<std::string>& command : *spec.commands) {
      if (std::optional<SemVer> version = commandVersion(command, spec.pattern)) return version;
    }
  }
  return std::nullopt;
}

std::optional<SemVer> VersionProbe::commandVersion(const std::vector<std::string>& command,
                                                   const std::optional<std::string>& pattern) const {
  if (command.empty()) return std::nullopt;
  std::optional<std::string> executable = resolveExecutable(command.front());
  if (!executable) return std::nullopt;
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  // The same program file answers the same: its answer is kept with what
  // identifies the file, and the command runs again once that changed.
  std::string key = *executable;
  // The NUL between parts keeps different questions apart: arguments "a", "b" and a single "ab"
  // would otherwise give one key. The pattern belongs in the key because the parsed version is
  // kept, not the output.
  for (const std::string& argument : arguments) key.append(1, '\0').append(argument);
  key.append(1, '\0').append(pattern.value_or(""));
  struct stat info = {};
  // The stamp is taken before the command runs. If the program is replaced meanwhile, the answer
  // is kept under the old file's stamp, which no longer matches at the next probe, and the command
  // runs again.
  const bool stamped = memory_ != nullptr && ::stat(executable->c_str(), &info) == 0;
  Memory::Answer answer{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, std::nullopt};
  // The change time is compared too, since a program can be rewritten at the same size and have
  // its modification time set back.
  auto sameFile = [&](const Memory::Answer& kept) {
    return kept.device == answer.device && kept.inode == answer.inode && kept.size == answer.size &&
           kept.modified.tv_sec == answer.modified.tv_sec && kept.modified.tv_nsec == answer.modified.tv_nsec &&
           kept.changed.tv_sec == answer.changed.tv_sec && kept.changed.tv_nsec == answer.changed.tv_nsec;
  };
  if (stamped) {
    // The kept version may itself be nothing; that is returned as the answer, without another run.
    if (std::optional<Memory::Answer> kept = memory_->recalled(key); kept && sameFile(*kept)) return kept->version;
  }
  auto output = ProcessRunner::run(*executable, arguments, std::nullopt, std::nullopt, timeout_);
  // A run that failed or ran out of time may answer next time: it isn't kept.
  if (!output || output->status != 0 || output->timedOut) return std::nullopt;
  // Some tools print their version on standard error.
  answer.version = versionFromOutput(output->standardOutput + "\n" + output->standardError, pattern);
  // Kept even when no version was found, so a program that exits with 0 but prints none isn't run
  // at every probe.
  if (stamped) memory_->keep(std::move(key), answer);
  return answer.version;
}

std::optional<SemVer> VersionProbe::bundleVersion(std::string_view path) const {
  const std::string expanded = expandTilde(path, withoutTrailingSlash(facts_.home()));
  if (expanded.empty() || expanded.find('\0') != std::string::npos) return std::nullopt;
  struct stat info = {};
  // The name alone doesn't decide: a folder called "editor.json" is still treated as an app
  // folder, and its "resources/app/package.json" is read.
  const bool isJSONFile = expanded.ends_with(".json") && ::stat(expanded.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  const std::string file = isJSONFile ? expanded : expanded + "/resources/app/package.json";
  std::optional<std::string> text = versionText(file);
  if (!text) return std::nullopt;
  return SemVer::firstVersion(*text);
}

std::optional<SemVer> VersionProbe::versionFromOutput(std::string_view text,
                                                      const std::optional<std::string>& pattern) {
  if (pattern) {
    if (std::expected<Regex, RegexError> regex = Regex::compile(*pattern)) {
      std::optional<RegexMatch> match = regex->firstMatch(text);
      if (match && !match->groups.empty() && match->groups.front()) {
        // The group holds offsets into `text`, the end exclusive. With the pattern "tool (\S+)"
        // and the text "tool 1.2.3" they are 5 and 10, so five characters from 5 on are parsed:
        // "1.2.3".
        const auto [begin, end] = *match->groups.front();
        // The pack said where the version is: no guessing elsewhere.
        return SemVer::parse(text.substr(begin, end - begin));
      }
    }
  }
  return SemVer::firstVersion(text);
}

std::optional<std::string> VersionProbe::resolveExecutable(std::string_view name) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (name.starts_with('/'))
    return SystemFacts::isExecutableFile(name) ? std::optional(std::string(name)) : std::nullopt;
  // Shared lookups, when given, take the place of the facts' own search; a name they don't find
  // isn't tried there again.
  return lookups_ != nullptr ? lookups_->commandPath(name) : facts_.commandPath(name);
}

}  // namespace lanternwick
