// What decoding cannot prove about a pack: unique ids, paths that start where
// their scope says, patterns, globs, versions, ranges and selectors that parse,
// rules that carry the parameters their check needs, and commands with a place
// for the id they act on. Every problem becomes one sentence and the
// examination always runs to the end, so a pack author sees everything at once.
// The rule-pack loader and updater refuse a pack whose list is not empty, so
// the order and the wording here are what a pack author reads.

#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "RuleEngine/Version/SemVer.hpp"
#include "RuleEngine/Version/VersionRange.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {
namespace {

// The placeholder may sit inside a longer argument, so `--name={id}` counts as well as `{id}`
// alone. An empty list holds no match and gives false, so an empty command is reported by the same
// test as one that lacks the placeholder.
bool anyContainsID(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::string& argument) { return argument.find("{id}") != std::string::npos; });
}

// Examines one pack once. The sets of seen ids fill up as the checks run, and `run` moves the
// problems out, so it can be called only on an expiring object; a second pass over the same state
// would report every path and rule id as a duplicate.
class Examination {
 public:
  explicit Examination(const RulePack& pack) : pack_(pack) {
    // The tool ids are gathered before any check runs, so a rule or a selectors entry can be
    // tested against all of them, wherever its tool stands in the pack.
    for (const ToolSpec& tool : pack.tools) toolIDs_.insert(textKey(tool.id));
  }

  std::vector<std::string> run() && {
    checkSchemaVersion();
    for (const ToolSpec& tool : pack_.tools) {
      // Config files and leftovers of all tools go through the same set of seen ids, so a path id
      // has to be unique across the whole pack, not just within its tool or its list.
      for (const PathSpec& path : tool.configFiles) checkPath(path);
      for (const PathSpec& path : tool.leftovers) checkPath(path);
    }
    // The three default sections are optional: an absent one adds no problem, while one that is
    // present has to be complete.
    if (pack_.defaults.containers) checkContainers(*pack_.defaults.containers);
    if (pack_.defaults.simulators) checkSimulators(*pack_.defaults.simulators);
    if (pack_.defaults.neverTouch) checkNeverTouch(*pack_.defaults.neverTouch);
    for (const ToolSpec& tool : pack_.tools) checkReleaseNotes(tool);
    for (const Rule& rule : pack_.rules) checkRule(rule);
    return std::move(problems_);
  }

 private:
  // Built in place: g++ 12 misreads moving a temporary string made from a
  // long literal as a read past its short buffer (-Warray-bounds).
  void add(std::string_view problem) { problems_.emplace_back(problem); }

  void checkSchemaVersion() {
    // Only a higher number is a problem: with 1 supported, 2 is reported and 1 passes.
    if (pack_.schemaVersion <= RulePack::supportedSchemaVersion) return;
    add("Pack schema version " + std::to_string(pack_.schemaVersion) + " is newer than this app supports (" +
        std::to_string(RulePack::supportedSchemaVersion) + ")");
  }

  void checkPath(const PathSpec& path) {
    // `insert` says false in `second` when the key was already there, so the first use passes and
    // each later one is reported: an id used three times gives two sentences.
    if (!seenPathIDs_.insert(textKey(path.id)).second) add("Duplicate path id " + path.id);
    const std::string prefix = "Path " + path.id + ": ";
    // Only the start of the path is tested, and each scope has its own: `~/.tool/config` fits
    // global and `{project}/config` fits project. Managed paths may start with anything.
    switch (path.scope) {
      case PathScope::global:
        if (!path.path.starts_with("~")) add(prefix + "global paths must start with ~");
        break;
      case PathScope::project:
        if (!path.path.starts_with("{project}")) add(prefix + "project paths must start with {project}");
        break;
      case PathScope::managed: break;
    }
    if (path.cwdPattern) {
      auto regex = Regex::compile(*path.cwdPattern);
      // The left side has to come first: it keeps `groupCount` from being asked of a pattern that
      // did not compile. `logs/.*` compiles but captures nothing and is reported; `logs/(.*)`
      // passes.
      if (!regex || regex->groupCount() < 1) add(prefix + "cwdPattern must be a regex with one capture group");
      if (!path.sampleFiles) add(prefix + "cwdPattern needs sampleFiles");
    }
  }

  void checkContainers(const ContainerSpec& containers) {
    if (containers.list.empty()) add("containers.list is empty");
    // `stop` and `check` act on one container and so need the placeholder; `list` has no id to
    // work with yet and only has to be there.
    if (!anyContainsID(containers.stop)) add("containers.stop needs {id}");
    if (!anyContainsID(containers.check)) add("containers.check needs {id}");
  }

  void checkSimulators(const SimulatorSpec& simulators) {
    if (!anyContainsID(simulators.deleteRuntime)) add("simulators.deleteRuntime needs {id}");
    // One sentence covers both commands, so a pack that lacks both gets it once.
    if (simulators.runtimes.empty() || simulators.devices.empty()) {
      add("simulators needs runtimes and devices commands");
    }
  }

  void checkNeverTouch(const NeverTouchSpec& neverTouch) {
    for (const std::string& path : neverTouch.paths) {
      // The slash after `~` is part of the test: `~/Documents` and `/etc` pass, while `~` alone,
      // `~name/x` and `Documents` are reported.
      if (!path.starts_with("~/") && !path.starts_with("/"))
        add("neverTouch path " + path + " must start with ~/ or /");
    }
    for (const std::string& name : neverTouch.fileNames) {
      // The two tests are independent, so one name can give two sentences. A name is matched
      // without its folder, hence no slash.
      if (name.find('/') != std::string::npos) add("neverTouch file name " + name + " can't contain /");
      if (auto glob = Glob::compile(name); !glob) add("neverTouch: " + glob.error().message());
    }
  }

  void checkReleaseNotes(const ToolSpec& tool) {
    if (!tool.releaseNotes) return;
    const std::string prefix = "Tool " + tool.id + ": ";
    for (const ReleaseNote& note : *tool.releaseNotes) {
      // A bad version and missing notes are reported separately for the same entry; a tool without
      // `releaseNotes` is skipped above.
      if (!SemVer::parse(note.version)) add(prefix + "release note version " + note.version + " isn't x.y.z");
      if (note.notes.empty()) add(prefix + "release note " + note.version + " has no notes");
    }
  }

  void checkSelector(const std::string& prefix, const std::string& text) {
    // The parsed selector is dropped at once; only the parser's error matters here, and the prefix
    // ties it to its rule.
    if (auto selector = Selector::parse(text); !selector) add(prefix + selector.error().description());
  }

  void checkRule(const Rule& rule) {
    const std::string prefix = "Rule " + rule.id + ": ";
    if (!seenRuleIDs_.insert(textKey(rule.id)).second) add("Duplicate rule id " + rule.id);
    // `any` is a reserved word for rules that belong to no single tool, so it passes without being
    // in `toolIDs_`.
    if (rule.tool != "any" && !toolIDs_.contains(textKey(rule.tool))) add(prefix + "unknown tool " + rule.tool);

    if (rule.files.empty()) {
      add(prefix + "no file globs");
    } else {
      for (const std::string& pattern : rule.files) {
        if (auto glob = Glob::compile(pattern); !glob) add(prefix + glob.error().message());
      }
    }
    if (rule.versions) {
      if (auto range = VersionRange::parse(*rule.versions); !range) add(prefix + range.error().message());
    }
    if (rule.title.empty() || rule.message.empty() || rule.fix.empty()) {
      add(prefix + "title, message, and fix are required");
    }
    if (rule.autofix) {
      // Each autofix goes with exactly one check: `renameKey` with `keyRenamed` and `gitignore`
      // with `gitignored`. A new autofix value is reported for every rule until a pair for it is
      // added here.
      const bool fits = (*rule.autofix == AutoFix::renameKey && rule.check == CheckType::keyRenamed) ||
                        (*rule.autofix == AutoFix::gitignore && rule.check == CheckType::gitignored);
      if (!fits) {
        add(prefix + "autofix " + std::string(toText(*rule.autofix)) + " doesn't go with " +
            std::string(toText(rule.check)));
      }
    }
    // A rule without params is examined as if it had empty ones, so the usual "needs params..."
    // sentences come out without a separate null case. The object is static and the reference
    // binds to it without a copy.
    static const RuleParams noParams;
    checkParams(rule, prefix, rule.params ? *rule.params : noParams);
  }

  void checkParams(const Rule& rule, const std::string& prefix, const RuleParams& params) {
    const std::string check(toText(rule.check));
    // An absent list becomes an empty one and the loop does nothing. The temporary stays alive
    // until the loop ends.
    for (const std::string& beside : params.skipBeside.value_or(std::vector<std::string>{})) {
      // A path that leaves the file's folder would ask about any file on the machine.
      const bool leaves = beside.empty() || beside.starts_with('/') || beside == ".." || beside.starts_with("../") ||
                          beside.find("/../") != std::string::npos || beside.ends_with("/..");
      // The test reads the text and does not resolve it: `../a`, `a/..` and even `a/../b` are
      // reported, while `..a` and `a..b` pass because their dots are not a whole path segment.
      if (leaves) add(prefix + "skipBeside needs paths inside the file's folder");
    }
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // here when a check type is added. The first four types need no parameters.
    switch (rule.check) {
      case CheckType::parse:
      case CheckType::gitignored:
      case CheckType::present:
      case CheckType::markdownImports: break;

      case CheckType::jsonSchema:
        if (!params.schema) add(prefix + "json-schema needs params.schema");
        if (params.select) checkSelector(prefix, *params.select);
        break;

      case CheckType::keyDeprecated:
        // An empty list counts as absent, since the rule would have nothing to look for.
        if (!params.keys || params.keys->empty()) {
          add(prefix + "key-deprecated needs params.keys");
        } else {
          for (const std::string& key : *params.keys) checkSelector(prefix, key);
        }
        break;

      case CheckType::keyRenamed:
        if (params.from) {
          checkSelector(prefix, *params.from);
        } else {
          add(prefix + "key-renamed needs params.from");
        }
        if (!params.to) add(prefix + "key-renamed needs params.to");
        // The restriction holds only together with the autofix, which has to write one definite
        // key. `a|b`, `a*` and `a[0]` are refused; without the autofix `params.to` may contain
        // these characters.
        if (rule.autofix == AutoFix::renameKey && params.to && params.to->find_first_of("|*[") != std::string::npos) {
          add(prefix + "rename-key needs a single plain key in params.to");
        }
        break;

      case CheckType::keyAllowed: {
        if (params.select) {
          checkSelector(prefix, *params.select);
        } else {
          add(prefix + "key-allowed needs params.select");
        }
        // Any other `allowedFrom` text counts as no source, so `params.allowed` is then required.
        const bool fromHookEvents = params.allowedFrom == "hookEvents";
        if (!params.allowed && !fromHookEvents) {
          add(prefix + "key-allowed needs params.allowed or allowedFrom: hookEvents");
        }
        if (fromHookEvents) {
          // The events come from the rule's own tool, so that tool has to exist and list some.
          // This is tested even when `params.allowed` is given too.
          const ToolSpec* tool = pack_.tool(rule.tool);
          if (!tool || tool->hookEvents.empty()) add(prefix + "tool " + rule.tool + " has no hookEvents");
        }
        break;
      }

      case CheckType::pathExists:
      case CheckType::executable:
      case CheckType::commandOnPath:
        if (params.select) {
          checkSelector(prefix, *params.select);
        } else {
          // Three check types share this branch; `check` puts the name of the actual one into the
          // sentence.
          add(prefix + check + " needs params.select");
        }
        break;

      case CheckType::duplicateAcrossTools: {
        const std::size_t entries = params.selectors ? params.selectors->size() : 0;
        // Absent selectors count as zero entries and give this sentence, after which the next line
        // leaves before the dereference. A single entry gives it too, but its tool and selectors
        // are still examined.
        if (entries < 2) add(prefix + "duplicate-across-tools needs selectors for at least two tools");
        if (!params.selectors) break;
        // Entries go in sorted key order, so the problems come out the same on every run.
        for (const auto& [tool, selectors] : *params.selectors) {
          if (!toolIDs_.contains(textKey(tool))) add(prefix + "unknown tool " + tool + " in selectors");
          for (const std::string& selector : selectors) checkSelector(prefix, selector);
        }
        break;
      }

      case CheckType::regex:
        if (!params.pattern) {
          add(prefix + "regex needs params.pattern");
        } else if (!Regex::compile(*params.pattern)) {
          add(prefix + "invalid regex");
        }
        if (params.select) checkSelector(prefix, *params.select);
        break;

      case CheckType::filesDrift:
        // Exactly two names are required, so a list of three is reported like a list of one.
        if (!params.pair || params.pair->size() != 2) add(prefix + "files-drift needs params.pair with two file names");
        break;

      case CheckType::size:
        if (!params.maxLines && !params.maxBytes) add(prefix + "size needs params.maxLines or params.maxBytes");
        break;

      case CheckType::frontMatterAtEnd:
        if (!params.keys || params.keys->empty()) add(prefix + "front-matter-at-end needs params.keys");
        break;
    }
  }

  // A reference, not a copy: the pack has to outlive the examination. `validate` ensures this by
  // building the object on `*this` and using it up in the same expression.
  const RulePack& pack_;
  std::set<std::string> toolIDs_;  // canonical keys, as ids compare
  std::set<std::string> seenPathIDs_;
  std::set<std::string> seenRuleIDs_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> RulePack::validate() const { return Examination(*this).run(); }

}  // namespace lanternwick
