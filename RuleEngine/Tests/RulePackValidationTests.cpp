/*
 * Pins down what `RulePack::validate()` reports, as exact message text in exact order. JSON packs
 * held as raw strings go through a shared decoding helper, and the list of problems that comes
 * back is compared with a literal list. One pack gathers many faults at once, so validation has to
 * carry on after each problem instead of stopping at the first. The other tests expect an empty
 * list. A change to a message, to the order of the checks or to an item in the JSON therefore
 * needs a matching change in the expected list.
 */
#include "RuleEngine/RulePack/RulePack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

// Turns a decode failure into a recorded test failure and still returns a usable value.
// `EXPECT_TRUE` is used because the fatal `ASSERT_` macros return without a value and so can't be
// used in a function that returns a `RulePack`.
RulePack decode(std::string_view json) {
  auto pack = RulePack::decode(json);
  // The error is read only when decoding failed, so its message shows up in the test output, while
  // a pack that decoded adds an empty text.
  EXPECT_TRUE(pack.has_value()) << (pack ? "" : pack.error().message);
  // On failure the caller gets a default pack, which validates without problems, as the last test
  // checks. A clean-pack comparison would then still match, so the failure recorded above is the
  // only thing that makes that test fail.
  return pack ? *pack : RulePack{};
}

// One pack that holds a fault of every kind validation knows, next to items
// that pass the same checks narrowly.
constexpr std::string_view faultyPack = R"pack({
  "schemaVersion": 2, "version": "1.0.0", "published": "today",
  "defaults": {
    "watchedFolders": [], "protectedPorts": [], "devServerProcesses": [], "protectedProcesses": [],
    "buildOutputFolders": [],
    "neverTouch": {"paths": ["~/.ssh", "/etc/passwd", "relative/x", "~x"], "fileNames": ["*.pem", "a/b", "[abc"]},
    "simulators": {"runtimes": [], "deleteRuntime": ["simctl", "delete"], "devices": []},
    "containers": {"list": [], "stop": ["docker", "stop"], "check": ["docker", "inspect", "--id={id}"]}
  },
  "tools": [
    {"id": "claude", "name": "Claude Code", "hookEvents": ["PreToolUse"],
     "configFiles": [
       {"id": "settings", "path": "~/.claude/settings.json", "kind": "settings", "scope": "global"},
       {"id": "home-of-other", "path": "~root/.claude.json", "kind": "settings", "scope": "global"},
       {"id": "etc", "path": "/etc/claude.json", "kind": "settings", "scope": "global"},
       {"id": "in-project", "path": "project/.claude", "kind": "settings", "scope": "project"},
       {"id": "project-ok", "path": "{project}/.claude", "kind": "settings", "scope": "project"},
       {"id": "managed", "path": "/Library/x", "kind": "settings", "scope": "managed"}],
     "leftovers": [
       {"id": "settings", "path": "elsewhere", "kind": "logs", "scope": "global"},
       {"id": "no-group", "path": "~/.claude/projects", "kind": "transcripts", "scope": "global",
        "cwdPattern": "\"cwd\":\"[^\"]+\""},
       {"id": "unclosed", "path": "~/x", "kind": "logs", "scope": "global", "cwdPattern": "(", "sampleFiles": "*.log"},
       {"id": "two-groups", "path": "~/y", "kind": "logs", "scope": "global", "cwdPattern": "(a)(b)",
        "sampleFiles": "*"}],
     "releaseNotes": [{"version": "2", "notes": ["fine"]}, {"version": "soon", "notes": []},
                      {"version": "v1.2.0-beta", "notes": ["fine"]}]},
    {"id": "codex", "name": "Codex", "hookEvents": [],
     "configFiles": [{"id": "settings", "path": "~/.codex/config.toml", "kind": "settings", "scope": "global"}],
     "leftovers": [],
     "releaseNotes": [{"version": "1.0.0", "notes": []}]},
    {"id": "caf\u00e9", "name": "Composed", "hookEvents": ["Stop"], "configFiles": [], "leftovers": []}
  ],
  "rules": [
    {"id": "fine", "tool": "any", "files": ["~/.claude/settings.json"], "check": "parse", "severity": "error",
     "title": " ", "message": "m", "fix": "f", "added": "1"},
    {"id": "fine", "tool": "cursor", "files": ["~/a.json"], "check": "present", "severity": "info",
     "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "empty", "tool": "claude", "files": [], "check": "parse", "severity": "error",
     "title": "", "message": "", "fix": "", "added": "1"},
    {"id": "globs", "tool": "claude", "files": ["~/ok.json", "~/a[b", "~/{x"], "versions": ">=x",
     "check": "gitignored", "autofix": "gitignore", "severity": "error", "title": "t", "message": "m", "fix": "",
     "added": "1"},
    {"id": "mismatch", "tool": "claude", "files": ["*"], "check": "key-allowed", "autofix": "rename-key",
     "params": {"select": "permissions", "allowed": ["allow"], "allowedFrom": "somewhere"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "no-schema", "tool": "claude", "files": ["*"], "check": "json-schema", "params": {"select": "a["},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "no-keys", "tool": "claude", "files": ["*"], "check": "key-deprecated", "params": {"keys": []},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "bad-keys", "tool": "claude", "files": ["*"], "check": "key-deprecated",
     "params": {"keys": ["ok", "x.", "a[x]"]},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "rename-star", "tool": "claude", "files": ["*"], "check": "key-renamed", "autofix": "rename-key",
     "params": {"to": "a*b"}, "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "rename-bare", "tool": "claude", "files": ["*"], "check": "key-renamed",
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "rename-bad-from", "tool": "claude", "files": ["*"], "check": "key-renamed", "autofix": "rename-key",
     "params": {"from": "b[", "to": "new.name"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "allowed-nothing", "tool": "claude", "files": ["*"], "check": "key-allowed",
     "params": {"allowedFrom": "elsewhere"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "hooks-any", "tool": "any", "files": ["*"], "check": "key-allowed",
     "params": {"select": "hooks", "allowedFrom": "hookEvents"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "hooks-codex", "tool": "codex", "files": ["*"], "check": "key-allowed",
     "params": {"select": "hooks", "allowedFrom": "hookEvents"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "hooks-decomposed", "tool": "cafe\u0301", "files": ["*"], "check": "key-allowed",
     "params": {"select": "hooks", "allowedFrom": "hookEvents"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "exists", "tool": "claude", "files": ["*"], "check": "path-exists",
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "exec", "tool": "claude", "files": ["*"], "check": "executable", "params": {"select": "x."},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "on-path", "tool": "claude", "files": ["*"], "check": "command-on-path", "params": {},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "dupes-one", "tool": "claude", "files": ["*"], "check": "duplicate-across-tools",
     "params": {"selectors": {"nope": ["x.", "ok"]}},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "dupes-many", "tool": "claude", "files": ["*"], "check": "duplicate-across-tools",
     "params": {"selectors": {"zed": ["ok"], "codex": ["b["], "any": [], "claude": ["mcpServers"],
                               "cafe\u0301": ["ok"]}},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "dupes-none", "tool": "claude", "files": ["*"], "check": "duplicate-across-tools",
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "regex-none", "tool": "claude", "files": ["*"], "check": "regex", "params": {"select": "y."},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "regex-bad", "tool": "claude", "files": ["*"], "check": "regex",
     "params": {"pattern": "(", "caseInsensitive": true, "select": "y."},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "drift", "tool": "claude", "files": ["*"], "check": "files-drift",
     "params": {"pair": ["CLAUDE.md", "AGENTS.md", "GEMINI.md"]},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "drift-none", "tool": "claude", "files": ["*"], "check": "files-drift",
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "beside", "tool": "claude", "files": ["*"], "check": "present",
     "params": {"skipBeside": ["ok/plugin.json", "/etc/passwd", "../x", "a/../../b", ""]},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "size", "tool": "claude", "files": ["*"], "check": "size", "params": {"pattern": "unused"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "unused-params", "tool": "claude", "files": ["*"], "check": "markdown-imports",
     "params": {"select": "a[", "pattern": "(", "pair": []},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"}
  ]
})pack";

// The order runs from the schema version through paths, container and simulator commands,
// neverTouch entries and release notes to the rules in pack order. Path ids share one namespace
// across config files, leftovers and tools: `settings` is first used by a config file of `claude`,
// so its leftover and the config file of `codex` are each reported. One item can give several
// lines: `no-group` lacks both a capture group and `sampleFiles`. One line can also cover several
// gaps, as with the three empty texts of rule `empty`.
TEST(RulePackValidation, APackWithAFaultOfEveryKindListsEveryProblemInOrder) {
  // Within a rule, a missing parameter comes before a malformed selector, as `no-schema` shows.
  // Selectors by tool are reported in sorted order of tool id, not in JSON order: `dupes-many`
  // writes `zed`, `codex`, `any`, yet the problems come out as `any`, `codex`, `zed`. There `any`
  // counts as unknown, though it is accepted as the tool of a rule. Repeated faults aren't merged:
  // `skipBeside` holds five entries, `ok/plugin.json` passes, and the absolute path, `../x`,
  // `a/../../b` and the empty string give four equal lines.
  const std::vector<std::string> expected = {
      "Pack schema version 2 is newer than this app supports (1)",
      "Path etc: global paths must start with ~",
      "Path in-project: project paths must start with {project}",
      "Duplicate path id settings",
      "Path settings: global paths must start with ~",
      "Path no-group: cwdPattern must be a regex with one capture group",
      "Path no-group: cwdPattern needs sampleFiles",
      "Path unclosed: cwdPattern must be a regex with one capture group",
      "Duplicate path id settings",
      "containers.list is empty",
      "containers.stop needs {id}",
      "simulators.deleteRuntime needs {id}",
      "simulators needs runtimes and devices commands",
      "neverTouch path relative/x must start with ~/ or /",
      "neverTouch path ~x must start with ~/ or /",
      "neverTouch file name a/b can't contain /",
      "neverTouch: Invalid file glob \"[abc\"",
      "Tool claude: release note version soon isn't x.y.z",
      "Tool claude: release note soon has no notes",
      "Tool codex: release note 1.0.0 has no notes",
      "Duplicate rule id fine",
      "Rule fine: unknown tool cursor",
      "Rule empty: no file globs",
      "Rule empty: title, message, and fix are required",
      "Rule globs: Invalid file glob \"~/a[b\"",
      "Rule globs: Invalid file glob \"~/{x\"",
      "Rule globs: Invalid version range \">=x\"",
      "Rule globs: title, message, and fix are required",
      "Rule mismatch: autofix rename-key doesn't go with key-allowed",
      "Rule no-schema: json-schema needs params.schema",
      "Rule no-schema: Invalid selector \"a[\": Missing ']'",
      "Rule no-keys: key-deprecated needs params.keys",
      "Rule bad-keys: Invalid selector \"x.\": Selector ends with '.'",
      "Rule bad-keys: Invalid selector \"a[x]\": Expected [*] or [number], found [x]",
      "Rule rename-star: key-renamed needs params.from",
      "Rule rename-star: rename-key needs a single plain key in params.to",
      "Rule rename-bare: key-renamed needs params.from",
      "Rule rename-bare: key-renamed needs params.to",
      "Rule rename-bad-from: Invalid selector \"b[\": Missing ']'",
      "Rule allowed-nothing: key-allowed needs params.select",
      "Rule allowed-nothing: key-allowed needs params.allowed or allowedFrom: hookEvents",
      "Rule hooks-any: tool any has no hookEvents",
      "Rule hooks-codex: tool codex has no hookEvents",
      "Rule exists: path-exists needs params.select",
      "Rule exec: Invalid selector \"x.\": Selector ends with '.'",
      "Rule on-path: command-on-path needs params.select",
      "Rule dupes-one: duplicate-across-tools needs selectors for at least two tools",
      "Rule dupes-one: unknown tool nope in selectors",
      "Rule dupes-one: Invalid selector \"x.\": Selector ends with '.'",
      "Rule dupes-many: unknown tool any in selectors",
      "Rule dupes-many: Invalid selector \"b[\": Missing ']'",
      "Rule dupes-many: unknown tool zed in selectors",
      "Rule dupes-none: duplicate-across-tools needs selectors for at least two tools",
      "Rule regex-none: regex needs params.pattern",
      "Rule regex-none: Invalid selector \"y.\": Selector ends with '.'",
      "Rule regex-bad: invalid regex",
      "Rule regex-bad: Invalid selector \"y.\": Selector ends with '.'",
      "Rule drift: files-drift needs params.pair with two file names",
      "Rule drift-none: files-drift needs params.pair with two file names",
      "Rule beside: skipBeside needs paths inside the file's folder",
      "Rule beside: skipBeside needs paths inside the file's folder",
      "Rule beside: skipBeside needs paths inside the file's folder",
      "Rule beside: skipBeside needs paths inside the file's folder",
      "Rule size: size needs params.maxLines or params.maxBytes",
  };
  const RulePack pack = decode(faultyPack);
  // Items missing from the expected list matter as much as those in it. `two-groups` passes, so
  // one capture group is a minimum. `--id={id}` passes, so the placeholder may sit inside a longer
  // argument. Release versions `2` and `v1.2.0-beta` pass, and so does a title of one space.
  // `new.name` is accepted as a rename target while `a*b` is not. `unused-params` has a broken
  // selector, a broken pattern and an empty pair, yet gives no line, because `markdown-imports`
  // isn't held to those parameters.
  const std::vector<std::string> problems = pack.validate();
  // Compares length as well as content, which the loop below can't do because it stops at the end
  // of the shorter list. The check is non-fatal, so the loop still runs after a mismatch.
  EXPECT_EQ(problems, expected);
  // Line by line too, so a difference is easy to read.
  for (std::size_t i = 0; i < std::min(problems.size(), expected.size()); ++i) {
    // The index counts from 0, so problem 0 is the schema version line. One missing or extra
    // message shifts the ones after it, and the first index reported is then the place to look.
    EXPECT_EQ(problems[i], expected[i]) << "problem " << i;
  }
  // Calls the same pack a second time, so validation must neither keep state between calls nor
  // take its order from anything that varies.
  EXPECT_EQ(pack.validate(), problems);  // the same on every run
}

// Counterpart to the faulty pack, with valid forms close to the rejected ones. `allowed-list` has
// an empty `allowed` list and an unknown `allowedFrom`, and passes because the list is present;
// `allowed-nothing` above has no list and fails. `codex` leaves out `releaseNotes`, which is fine,
// whereas a release listed with no notes is reported. Its empty `hookEvents` is fine too, as no
// rule here draws on it. `size` gives only `maxBytes`, since one limit is enough, and `dupes`
// names exactly the two tools required.
constexpr std::string_view cleanPack = R"pack({
  "schemaVersion": 1, "version": "1.0.0", "published": "today",
  "defaults": {
    "watchedFolders": ["~/src"], "protectedPorts": [5432], "devServerProcesses": ["node"],
    "protectedProcesses": ["postgres"], "buildOutputFolders": ["dist"],
    "neverTouch": {"paths": ["~/.ssh", "/etc"], "fileNames": ["*.pem", ".env*", "id_[re]*"]},
    "simulators": {"runtimes": ["simctl", "runtime", "list"], "deleteRuntime": ["simctl", "runtime", "delete", "{id}"],
                   "devices": ["simctl", "list"]},
    "containers": {"list": ["docker", "ps"], "stop": ["docker", "stop", "{id}"], "check": ["docker", "inspect", "{id}"]}
  },
  "tools": [
    {"id": "claude", "name": "Claude Code", "hookEvents": ["PreToolUse", "Stop"],
     "configFiles": [{"id": "claude-settings", "path": "~/.claude/settings.json", "kind": "settings", "scope": "global"},
                     {"id": "claude-project", "path": "{project}/.claude/settings.json", "kind": "settings",
                      "scope": "project"}],
     "leftovers": [{"id": "claude-projects", "path": "~/.claude/projects", "kind": "transcripts", "scope": "global",
                    "sampleFiles": "*/*.jsonl", "cwdPattern": "\"cwd\":\"([^\"]+)\""}],
     "releaseNotes": [{"version": "1.0.0", "notes": ["first"]}]},
    {"id": "codex", "name": "Codex", "hookEvents": [], "configFiles": [], "leftovers": []}
  ],
  "rules": [
    {"id": "parse", "tool": "any", "files": ["~/**/*.json"], "versions": ">=1.0.0 <2.0.0", "check": "parse",
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "schema", "tool": "claude", "files": ["~/.claude/settings.json"], "check": "json-schema",
     "params": {"schema": {"type": "object"}, "select": "permissions"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "deprecated", "tool": "claude", "files": ["*"], "check": "key-deprecated", "params": {"keys": ["a.b"]},
     "severity": "warning", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "renamed", "tool": "claude", "files": ["*"], "check": "key-renamed", "autofix": "rename-key",
     "params": {"from": "old", "to": "new.name"},
     "severity": "warning", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "allowed", "tool": "claude", "files": ["*"], "check": "key-allowed",
     "params": {"select": "hooks", "allowedFrom": "hookEvents"},
     "severity": "warning", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "allowed-list", "tool": "codex", "files": ["*"], "check": "key-allowed",
     "params": {"select": "x", "allowed": [], "allowedFrom": "anything"},
     "severity": "warning", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "exists", "tool": "claude", "files": ["*"], "check": "path-exists", "params": {"select": "a[*]"},
     "severity": "warning", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "dupes", "tool": "any", "files": ["*"], "check": "duplicate-across-tools",
     "params": {"selectors": {"claude": ["mcpServers"], "codex": ["mcp_servers"]}},
     "severity": "warning", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "regex", "tool": "claude", "files": ["*"], "check": "regex", "params": {"pattern": "sk-[a-z]+"},
     "severity": "error", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "drift", "tool": "any", "files": ["*"], "check": "files-drift", "params": {"pair": ["a", "b"]},
     "severity": "info", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "size", "tool": "any", "files": ["*"], "check": "size", "params": {"maxBytes": 10},
     "severity": "info", "title": "t", "message": "m", "fix": "f", "added": "1"},
    {"id": "ignored", "tool": "any", "files": ["*"], "check": "gitignored", "autofix": "gitignore",
     "severity": "info", "title": "t", "message": "m", "fix": "f", "added": "1"}
  ]
})pack";

// Guards against false alarms: a check that becomes stricter than the valid forms in the clean
// pack fails here, and the stray message appears in the output.
TEST(RulePackValidation, ACleanPackHasNoProblems) {
  EXPECT_EQ(decode(cleanPack).validate(), std::vector<std::string>{});
  RulePack zero = decode(cleanPack);
  // Set on the decoded object, so only `validate()` is tested here and not how decoding treats
  // such a number. The version check has an upper bound alone: 2 is reported against a supported
  // 1, while 1, 0 and negative numbers pass.
  zero.schemaVersion = 0;
  EXPECT_EQ(zero.validate(), std::vector<std::string>{});
  zero.schemaVersion = -4;
  EXPECT_EQ(zero.validate(), std::vector<std::string>{});
}

// A default pack must stay silent even though a decoded pack with an empty `containers.list` is
// reported. New checks on the defaults have to keep that difference, and the fallback in `decode`
// returns this same value.
TEST(RulePackValidation, AnEmptyPackHasNoProblems) { EXPECT_EQ(RulePack{}.validate(), std::vector<std::string>{}); }

}  // namespace
}  // namespace lanternwick
