/*
 * Checks how a tool's version is found and how a tool is judged to be installed. StubMachine puts
 * small shell scripts on a temporary PATH; VersionProbe then reads an app's package.json or runs a
 * tool's commands and takes a version from the output. CommandLookups and VersionProbe::Memory
 * keep answers between probes, so one test follows when those go stale. ToolPresence comes last in
 * the chain: it takes the versions already found and falls back to paths and command names,
 * through tests passed in by the caller.
 */
#include "LanternwickKit/System/ToolPresence.hpp"
#include "LanternwickKit/System/VersionProbe.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// The mode is set after writing, so the umask can't alter it. A failed assertion in here ends this
// helper but not the test that called it.
void writeFile(const std::string& path, const std::string& contents, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << contents;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

SemVer version(int64_t major, int64_t minor, int64_t patch) { return SemVer{major, minor, patch, std::nullopt}; }

// A home folder whose "bin" is the first PATH folder, holding stub version
// commands, and no login shell to ask.
class StubMachine {
 public:
  StubMachine() : shell_("SHELL", home_ / "no-shell"), path_("PATH", home_ / "bin") {
    stub("lw-answers", "echo 'lw-answers 2.3.4 (build 77)'");
    stub("lw-stderr", "echo 'version 3.1' >&2");
    // Prints a good version before failing, so the exit status alone must rule it out.
    stub("lw-fails", "echo 'lw-fails 9.9.9'; exit 1");
    // The version is printed before the hang, so output that arrived in time must not count
    // either. PATH holds just the stub folder, hence the full path to sleep, and exec leaves no
    // shell waiting on a child.
    stub("lw-hangs", "echo 'lw-hangs 1.0.0'; exec /bin/sleep 30");
    // Two versions in one output: a pattern is needed to get past the engine's 8.8.8.
    stub("lw-custom", "echo 'engine 8.8.8'; echo 'product version=1.22.0-beta.3'");
    stub("lw-silent", "echo 'no version here'");
    writeFile(home_ / "bin/lw-plain", "#!/bin/sh\necho 5.5.5\n", 0644);  // not executable
  }

  void stub(const std::string& name, const std::string& body) {
    writeFile(home_ / ("bin/" + name), "#!/bin/sh\n" + body + "\n", 0755);
  }

  const std::string& path() const { return home_.path(); }
  std::string operator/(const std::string& name) const { return home_ / name; }

 private:
  // Has to come before the two variables, whose values are built from it in the constructor; they
  // are also destroyed before it.
  TemporaryHome home_;
  ScopedVariable shell_;
  ScopedVariable path_;
};

ToolSpec tool(const std::string& id, std::optional<VersionProbeSpec> probe,
              std::optional<std::vector<std::string>> presence = std::nullopt) {
  ToolSpec spec;
  spec.id = id;
  spec.name = id;
  spec.versionProbe = std::move(probe);
  spec.presence = std::move(presence);
  return spec;
}

// Builds a probe from commands alone; a test that wants app bundles sets them afterwards.
VersionProbeSpec commands(std::vector<std::vector<std::string>> list,
                          std::optional<std::string> pattern = std::nullopt) {
  return VersionProbeSpec{std::move(list), std::nullopt, std::move(pattern)};
}

TEST(VersionProbeTests, CommandsOnThePathAnswerInOrderAndOnlyWhenTheySucceedInTime) {
  StubMachine machine;
  SystemFacts facts(machine.path());
  // Half a second is the limit for a command. The hanging case must take at least that long, and
  // every case must end within 5 seconds, far less than the stub's sleep of 30.
  VersionProbe probe(facts, 0.5);
  struct Case {
    const char* name;
    VersionProbeSpec spec;
    std::optional<SemVer> expected;
    double atLeastSeconds = 0;
  };
  // Missing parts of a version count as zero, so "version 3.1" reads as 3.1.0. In the case of
  // "(engine) \d" the group captures "engine", which is no version, and the 8.8.8 beside it is not
  // used instead.
  const Case cases[] = {
      {"first version-like token", commands({{"lw-answers", "--version"}}), version(2, 3, 4)},
      {"a missing or empty command is skipped", commands({{}, {"lw-missing"}, {"lw-plain"}, {"lw-answers"}}),
       version(2, 3, 4)},
      {"standard error is read", commands({{"lw-stderr"}}), version(3, 1, 0)},
      {"a failing command gives nothing, the next one is asked", commands({{"lw-fails"}, {"lw-stderr"}}),
       version(3, 1, 0)},
      {"a command that hangs past the limit gives nothing", commands({{"lw-hangs"}}), std::nullopt, 0.5},
      {"an absolute path is run", commands({{machine / "bin/lw-answers"}}), version(2, 3, 4)},
      {"the pattern's group", commands({{"lw-custom"}}, "version=(\\S+)"), SemVer{1, 22, 0, "beta.3"}},
      {"a group that isn't a version ends that command", commands({{"lw-custom"}}, "(engine) \\d"), std::nullopt},
      {"output without a version moves on", commands({{"lw-silent"}, {"lw-answers"}}), version(2, 3, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(probe.probe(tool("t", c.spec)), c.expected);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, c.atLeastSeconds);
    EXPECT_LT(seconds, 5.0);
  }
  EXPECT_EQ(probe.probe(tool("t", std::nullopt)), std::nullopt);
  EXPECT_EQ(probe.resolveExecutable("lw-answers"), machine / "bin/lw-answers");
  // Naming a file by its full path isn't enough: without the execute bit it doesn't resolve.
  EXPECT_EQ(probe.resolveExecutable(machine / "bin/lw-plain"), std::nullopt);
}

// A kept answer stands while the program's file is the same; a program put
// in a PATH folder is found once the lookups look at the folders again.
TEST(VersionProbeTests, KeptAnswersLastUntilTheProgramOrItsFolderChanges) {
  StubMachine machine;
  SystemFacts facts(machine.path());
  // The folder last changed an hour ago: settled, and any change is seen.
  const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (machine / "bin").c_str(), anHourAgo, 0), 0);
  CommandLookups lookups(facts, 0);
  lookups.refresh();
  // The probe gets the lookups and the memory as pointers, so both are declared before it and
  // outlive it.
  VersionProbe::Memory memory;
  const VersionProbe probe(facts, 5.0, &lookups, &memory);
  // Kept outside "bin", because creating it there would change the very folder whose time was just
  // set. The stub adds a line per run, so counting newlines counts the runs.
  const std::string runs = machine / "runs";
  machine.stub("lw-counted", "echo run >> '" + runs + "'; echo 'lw-counted 1.2.3'");
  auto runCount = [&] {
    std::ifstream in(runs);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  };
  const ToolSpec counted = tool("t", commands({{"lw-counted", "--version"}}));
  const ToolSpec later = tool("t", commands({{"lw-later", "--version"}}));

  // Asked for before it exists, so that the miss is an answer the lookups keep.
  EXPECT_EQ(probe.probe(later), std::nullopt);
  EXPECT_EQ(probe.probe(counted), version(1, 2, 3));
  EXPECT_EQ(probe.probe(counted), version(1, 2, 3));
  EXPECT_EQ(runCount(), 1) << "the same program file answers from memory";

  // Rewritten as an update does (a new file renamed into place): run again.
  machine.stub("lw-counted.new", "echo run >> '" + runs + "'; echo 'lw-counted 1.3.0'");
  // The rename puts a different file under the same name. No refresh follows: a changed program is
  // noticed on the next probe, unlike a program that is new to the folder, which the last step
  // covers.
  fs::rename(machine / "bin/lw-counted.new", machine / "bin/lw-counted");
  EXPECT_EQ(probe.probe(counted), version(1, 3, 0));
  EXPECT_EQ(runCount(), 2);

  machine.stub("lw-later", "echo 'lw-later 4.0.0'");
  EXPECT_EQ(probe.probe(later), std::nullopt) << "answers stand until the folders are looked at again";
  lookups.refresh();
  EXPECT_EQ(probe.probe(later), version(4, 0, 0));
}

TEST(VersionProbeTests, VersionFromOutputUsesGroupOneOnlyWhenItTookPart) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> pattern;
    std::optional<SemVer> expected;
  };
  // An unused group and a useless one differ. "(x)?a" matches without its group, so the first
  // version in the text is taken; "(name)" captures something that isn't a version, and the result
  // is nothing even though 1.0.0 follows.
  const Case cases[] = {
      {"no pattern", "tool v1.2.3\n", std::nullopt, version(1, 2, 3)},
      {"group one", "a 1.0.0 b 2.0.0", "b (\\S+)", version(2, 0, 0)},
      {"no group: first token", "a 1.0.0 b 2.0.0", "b \\S+", version(1, 0, 0)},
      {"no match: first token", "a 1.0.0", "zzz (\\d)", version(1, 0, 0)},
      {"group one took no part", "a 1.0.0", "(x)?a", version(1, 0, 0)},
      {"group one is not a version", "name 1.0.0", "(name)", std::nullopt},
      {"a pattern that doesn't compile", "a 4.5", "(", version(4, 5, 0)},
      {"nothing at all", "none", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VersionProbe::versionFromOutput(c.text, c.pattern), c.expected);
  }
}

TEST(VersionProbeTests, InstalledAppVersionComesFromItsPackageJSONBeforeAnyCommand) {
  StubMachine machine;
  writeFile(machine / "apps/editor/resources/app/package.json", R"({"name":"editor","version":"1.96.2"})");
  // The closing brace is missing here, while the next file is valid JSON whose version is a
  // number. Both must end without a version.
  writeFile(machine / "apps/broken/resources/app/package.json", R"({"version": 2)");
  writeFile(machine / "apps/numeric/resources/app/package.json", R"({"version": 2})");
  writeFile(machine / "apps/folder.json/resources/app/package.json", R"({"version":"7.0.0"})");
  // The text holds a parenthesis followed by a quote, which would end a plain raw string early,
  // hence the named delimiter.
  writeFile(machine / "apps/meta.json", R"json({"version":"Version 1.4 (1234)"})json");
  SystemFacts facts(machine.path());
  VersionProbe probe(facts);
  struct Case {
    const char* name;
    std::string path;
    std::optional<SemVer> expected;
  };
  const Case cases[] = {
      {"an app folder", "~/apps/editor", version(1, 96, 2)},
      {"a json file itself, first token", machine / "apps/meta.json", version(1, 4, 0)},
      {"malformed json", "~/apps/broken", std::nullopt},
      {"a version that isn't text", "~/apps/numeric", std::nullopt},
      {"missing", "~/apps/none", std::nullopt},
      {"a folder named like a json file is an app folder", "~/apps/folder.json", version(7, 0, 0)},
      {"a folder without a package.json", "~/apps", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(probe.bundleVersion(c.path), c.expected);
  }

  VersionProbeSpec spec = commands({{"lw-answers"}});
  // Bundles are tried in order and a missing one is passed over. The editor's 1.96.2 then wins
  // over the 2.3.4 the command would print; with no usable bundle left, the command is asked.
  spec.appBundles = {"~/apps/none", "~/apps/editor"};
  EXPECT_EQ(probe.probe(tool("editor", spec)), version(1, 96, 2));
  spec.appBundles = {"~/apps/none"};
  EXPECT_EQ(probe.probe(tool("editor", spec)), version(2, 3, 4));

  // A later tool with the same id replaces the earlier one's version.
  EXPECT_EQ(probe.probeAll(
                {tool("a", commands({{"lw-answers"}})), tool("b", std::nullopt), tool("a", commands({{"lw-stderr"}}))}),
            (std::map<std::string, SemVer>{{"a", version(3, 1, 0)}}));
}

TEST(ToolPresenceTests, ToolsAreInstalledByVersionThenPresencePathThenCommandName) {
  TemporaryHome home;
  writeFile(home / ".one/config", "x");
  // Each entry can be found in one way at most. "versioned" names a path that doesn't exist, so
  // its known version has to carry it, and "by-app" counts because its bundle path exists, though
  // no version comes from there.
  RulePack pack = packWithTools(R"([
    {"id":"versioned","name":"V","hookEvents":[],"configFiles":[],"leftovers":[],
     "presence":["~/.nothing"],"versionProbe":{"commands":[["vcmd"]]}},
    {"id":"by-path","name":"P","hookEvents":[],"configFiles":[],"leftovers":[],"presence":["~/.none","~/.one/config"]},
    {"id":"by-app","name":"A","hookEvents":[],"configFiles":[],"leftovers":[],
     "versionProbe":{"appBundles":["~/.one"]}},
    {"id":"by-command","name":"C","hookEvents":[],"configFiles":[],"leftovers":[],
     "versionProbe":{"commands":[[],["/opt/abs/tool"],["other"],["ccmd","--version"]]}},
    {"id":"absolute-only","name":"B","hookEvents":[],"configFiles":[],"leftovers":[],
     "versionProbe":{"commands":[["/usr/bin/env"]]}},
    {"id":"nothing","name":"N","hookEvents":[],"configFiles":[],"leftovers":[]}])");
  std::vector<std::string> asked;
  auto commandTest = [&](const std::string& name) {
    asked.push_back(name);
    return name == "ccmd";
  };
  // The trailing slash must not show up doubled in the paths that are tested, as the last check
  // confirms.
  ToolPresence presence(pack, home.path() + "/");
  EXPECT_EQ(presence.detect({{"versioned", version(1, 0, 0)}}, commandTest),
            (std::vector<std::string>{"versioned", "by-path", "by-app", "by-command"}));
  // A known version needs no test; absolute paths never reach the command test.
  EXPECT_EQ(asked, (std::vector<std::string>{"other", "ccmd"}));

  std::vector<std::string> paths;
  // Stands in for the look at the disk: it refuses all paths, so "by-path" isn't detected although
  // its file exists.
  auto pathTest = [&](const std::string& path) {
    paths.push_back(path);
    return false;
  };
  EXPECT_EQ(presence.detect(
                {}, [](const std::string&) { return false; }, pathTest),
            std::vector<std::string>{});
  // With no known versions the tools are tried in pack order, and "~" is already expanded when the
  // test sees a path.
  EXPECT_EQ(paths, (std::vector<std::string>{home / ".nothing", home / ".none", home / ".one/config", home / ".one"}));
}

}  // namespace
}  // namespace lanternwick
