/*
 * Checks how a skill or an instruction file that one tool reads is passed on to other tools, from
 * choosing the destinations to undoing the copies. SharePlan::make turns a discovered file, a rule
 * pack and the installed tools into steps, one per destination. ShareRunner::run carries out such
 * steps on disk and returns a record for each change it made, and undo takes one record back. The
 * planning test answers questions about existing paths itself, while the runner and copy tests
 * work in temporary folders. copyFolderWithoutReplacing is also called directly, to see its own
 * error numbers and messages.
 */
#include "LanternwickKit/Config/SharePlan.hpp"
#include "LanternwickKit/Config/ShareRunner.hpp"
#include "LanternwickKit/Platform/FileDescriptor.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/FolderCopy.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// An unreadable file yields a marker text instead of ending the test, so a comparison with the
// expected content fails and shows the marker.
std::string contentsOf(const std::string& path) { return readFile(path).value_or("<unreadable>"); }

// alpha and beta read their own skills; gamma reads beta's; epsilon reads
// only system-wide managed locations, which are never shared. Instruction
// locations include ones that must never receive a copy: a machine-local
// file, an override, a ".mdc" file, a Windsurf one and a "**" pattern.
const RulePack& sharePack() {
  // Built once, on first use, and shared by the cases. The order of the entries matters to them:
  // b2 stands before b3, so a plan that names ~/.beta/AGENTS.md shows that the upper-case OVERRIDE
  // file was passed over rather than never reached.
  static const RulePack pack = packWithTools(R"([
    {"id":"alpha","name":"Alpha","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"a1","path":"~/.alpha/skills/*/SKILL.md","kind":"skills","scope":"global"},
      {"id":"a2","path":"{project}/.alpha/skills/*/SKILL.md","kind":"skills","scope":"project"},
      {"id":"a3","path":"~/.alpha/ALPHA.md","kind":"instructions","scope":"global"},
      {"id":"a4","path":"{project}/ALPHA.md","kind":"instructions","scope":"project"},
      {"id":"a5","path":"{project}/ALPHA.Local.md","kind":"instructions","scope":"project"},
      {"id":"a6","path":"{project}/**/ALPHA.md","kind":"instructions","scope":"project"},
      {"id":"a7","path":"/etc/alpha/ALPHA.md","kind":"instructions","scope":"managed"},
      {"id":"a8","path":"~/.alpha/settings.json","kind":"settings","scope":"global"}]},
    {"id":"beta","name":"Beta","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"b1","path":"~/.beta/skills/*/SKILL.md","kind":"skills","scope":"global"},
      {"id":"b2","path":"~/.beta/AGENTS.OVERRIDE.md","kind":"instructions","scope":"global"},
      {"id":"b3","path":"~/.beta/AGENTS.md","kind":"instructions","scope":"global"},
      {"id":"b4","path":"{project}/AGENTS.md","kind":"instructions","scope":"project"}]},
    {"id":"gamma","name":"Gamma","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"g1","path":"~/.beta/skills/*/SKILL.md","kind":"skills","scope":"global"},
      {"id":"g2","path":"~/.gamma/rules.mdc","kind":"instructions","scope":"global"},
      {"id":"g3","path":"~/.codeium/windsurf/G.md","kind":"instructions","scope":"global"},
      {"id":"g4","path":"{project}/AGENTS.md","kind":"instructions","scope":"project"}]},
    {"id":"delta","name":"Delta","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"d1","path":"~/.delta/skills/*/SKILL.md","kind":"skills","scope":"global"},
      {"id":"d2","path":"~/.delta/DELTA.md","kind":"instructions","scope":"global"}]},
    {"id":"epsilon","name":"Epsilon","hookEvents":[],"leftovers":[],"configFiles":[
      {"id":"e1","path":"/etc/epsilon/skills/*/SKILL.md","kind":"skills","scope":"managed"},
      {"id":"e2","path":"/etc/epsilon/EPSILON.md","kind":"instructions","scope":"managed"}]}])");
  return pack;
}

// Sets only what planning needs; other fields keep their defaults. Leave projectRoot out for
// global and managed files. A project file needs it, since {project} in the pack's paths has to be
// filled from somewhere.
DiscoveredFile fileOf(std::string path, std::vector<std::string> tools, PathKind kind, PathScope scope,
                      std::optional<std::string> projectRoot = std::nullopt) {
  DiscoveredFile file;
  file.path = std::move(path);
  file.tools = std::move(tools);
  file.kind = kind;
  file.scope = scope;
  file.projectRoot = std::move(projectRoot);
  return file;
}

}  // namespace

// GoogleTest finds this printer through the namespace of SharePlan, so it has to stand outside the
// unnamed namespace, which is closed above and opened again below for that reason. Without it a
// failed comparison would not show the plan in readable form.
void PrintTo(const SharePlan& plan, std::ostream* out) {
  *out << (plan.kind == SharePlan::Kind::skill ? "skill " : "instructions ") << plan.source;
  for (const SharePlan::Step& step : plan.steps) {
    *out << " -> " << step.destination << (step.exists ? " (exists) [" : " [");
    for (const std::string& tool : step.tools) *out << tool << " ";
    *out << "]";
  }
}

namespace {

// Table test of the planner. A tool that already reads the source needs no step, tools that read
// the same destination share one, and a plan with nothing to do is no plan at all (nullopt).
TEST(ShareTests, PlanChoosesTheFewestDestinationsFromThePack) {
  const std::string home = "/home/u";
  // A skill is discovered by its SKILL.md, but what is shared is the folder around it. Here the
  // source becomes /home/u/.alpha/skills/demo, and the "*" in another tool's pattern becomes
  // "demo", which gives /home/u/.beta/skills/demo.
  const std::string skill = home + "/.alpha/skills/demo/SKILL.md";
  using Step = SharePlan::Step;
  using Kind = SharePlan::Kind;
  // One planning question and its answer. The two sets stand in for the disk: `existing` holds the
  // destinations reported as present, and `sameAsSource` those reported as another name for the
  // source folder. No value in `expected` means that there is nothing to share.
  struct Case {
    std::string name;
    DiscoveredFile file;
    // The order counts: steps and the tools within a step follow it. With gamma, alpha, delta,
    // beta the shared ~/.beta folder comes first and lists gamma before beta, although the pack
    // names beta first.
    std::vector<std::string> installed;
    std::set<std::string> existing;
    std::set<std::string> sameAsSource;
    std::optional<SharePlan> expected;
  };
  // Existing destinations are treated differently by kind. A skill that is already there is never
  // a reason for a plan, so when beta's folder exists and no other tool is left, the answer is
  // nullopt. An instruction file that exists stays a real step, because it can be replaced. The
  // excluded words are matched against the filled-in path and not just the pattern:
  // {project}/AGENTS.md is fine under /src/app but not under /src/LocalTools, where the root
  // itself brings in "Local".
  const std::vector<Case> cases = {
      {"two tools reading one skills folder get one copy, in installed order",
       fileOf(skill, {"alpha"}, PathKind::skills, PathScope::global),
       {"gamma", "alpha", "delta", "beta"},
       {},
       {},
       SharePlan{Kind::skill,
                 home + "/.alpha/skills/demo",
                 {Step{home + "/.beta/skills/demo", {"gamma", "beta"}, false},
                  Step{home + "/.delta/skills/demo", {"delta"}, false}}}},
      {"an existing skill stays in the plan but receives nothing",
       fileOf(skill, {"alpha"}, PathKind::skills, PathScope::global),
       {"alpha", "beta", "delta"},
       {home + "/.beta/skills/demo"},
       {},
       SharePlan{
           Kind::skill,
           home + "/.alpha/skills/demo",
           {Step{home + "/.beta/skills/demo", {"beta"}, true}, Step{home + "/.delta/skills/demo", {"delta"}, false}}}},
      {"every destination of a skill exists",
       fileOf(skill, {"alpha"}, PathKind::skills, PathScope::global),
       {"alpha", "beta"},
       {home + "/.beta/skills/demo"},
       {},
       std::nullopt},
      {"every installed tool already reads it",
       fileOf(skill, {"alpha", "beta"}, PathKind::skills, PathScope::global),
       {"beta", "alpha"},
       {},
       {},
       std::nullopt},
      {"a destination that is the source serves its tools without a step",
       fileOf(skill, {"alpha"}, PathKind::skills, PathScope::global),
       {"alpha", "beta", "gamma", "delta"},
       {},
       {home + "/.beta/skills/demo"},
       SharePlan{Kind::skill, home + "/.alpha/skills/demo", {Step{home + "/.delta/skills/demo", {"delta"}, false}}}},
      {"global instructions skip local, override, mdc, windsurf and glob locations",
       fileOf(home + "/.alpha/ALPHA.md", {"alpha"}, PathKind::instructions, PathScope::global),
       {"alpha", "beta", "gamma", "delta"},
       {home + "/.delta/DELTA.md"},
       {},
       SharePlan{Kind::instructions,
                 home + "/.alpha/ALPHA.md",
                 {Step{home + "/.beta/AGENTS.md", {"beta"}, false}, Step{home + "/.delta/DELTA.md", {"delta"}, true}}}},
      {"project instructions go only to the same project",
       fileOf("/src/app/ALPHA.md", {"alpha"}, PathKind::instructions, PathScope::project, "/src/app"),
       {"alpha", "beta", "gamma", "delta"},
       {},
       {},
       SharePlan{Kind::instructions,
                 "/src/app/ALPHA.md",
                 {Step{"/src/app/AGENTS.md", {"beta", "gamma"}, false}},
                 "/src/app"}},
      {"a project root holding an excluded word has no destination",
       fileOf("/src/LocalTools/ALPHA.md", {"alpha"}, PathKind::instructions, PathScope::project, "/src/LocalTools"),
       {"alpha", "beta"},
       {},
       {},
       std::nullopt},
      {"managed files are not shared",
       fileOf("/etc/alpha/ALPHA.md", {"alpha"}, PathKind::instructions, PathScope::managed),
       {"alpha", "beta"},
       {},
       {},
       std::nullopt},
      {"a managed file is no source, even for a tool that reads managed locations",
       fileOf("/etc/alpha/ALPHA.md", {"alpha"}, PathKind::instructions, PathScope::managed),
       {"alpha", "epsilon"},
       {},
       {},
       std::nullopt},
      {"a managed location is no destination for instructions",
       fileOf(home + "/.alpha/ALPHA.md", {"alpha"}, PathKind::instructions, PathScope::global),
       {"alpha", "epsilon", "beta"},
       {},
       {},
       SharePlan{Kind::instructions, home + "/.alpha/ALPHA.md", {Step{home + "/.beta/AGENTS.md", {"beta"}, false}}}},
      {"a managed location is no destination for a skill",
       fileOf(skill, {"alpha"}, PathKind::skills, PathScope::global),
       {"epsilon"},
       {},
       {},
       std::nullopt},
      {"settings are not shared",
       fileOf(home + "/.alpha/settings.json", {"alpha"}, PathKind::settings, PathScope::global),
       {"alpha", "beta"},
       {},
       {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both questions about the disk are answered from the case, so paths such as /home/u need not
    // exist on the machine that runs the test.
    auto plan = SharePlan::make(
        c.file, sharePack(), c.installed, home, [&](const std::string& path) { return c.existing.contains(path); },
        [&](const std::string& a, const std::string& b) {
          // The first argument is the candidate destination and the second the source. For a skill
          // the source is the folder, not SKILL.md, hence parentFolder. Swapping the arguments in
          // the planner would make the case with a destination that is the source fail.
          return a == b || (c.sameAsSource.contains(a) && b == parentFolder(c.file.path));
        });
    EXPECT_EQ(plan, c.expected);
  }
}

// The same two steps are read once as a skill and once as instructions, since the kind decides
// what `exists` means.
TEST(ShareTests, RunsOnlyWhatIsMissingAndNamesTheReceivers) {
  // An existing skill folder is never replaced, so beta and gamma, whose step is marked as
  // existing, receive nothing and only delta is named.
  SharePlan skill{SharePlan::Kind::skill, "/s", {{"/a", {"beta", "gamma"}, true}, {"/b", {"delta"}, false}}};
  EXPECT_EQ(skill.receivingTools(), (std::vector<std::string>{"delta"}));
  EXPECT_TRUE(skill.overwrittenSteps().empty());
  // As instructions the existing /a is overwritten, so its tools count as receivers too and the
  // step is listed among those to be overwritten.
  SharePlan instructions{SharePlan::Kind::instructions, "/s", skill.steps};
  EXPECT_EQ(instructions.receivingTools(), (std::vector<std::string>{"beta", "gamma", "delta"}));
  EXPECT_EQ(instructions.overwrittenSteps(), (std::vector<SharePlan::Step>{skill.steps[0]}));
}

// Two spellings of one place have to compare equal, or a skill could be copied onto itself through
// a linked folder.
TEST(ShareTests, SamePathResolvesLinkedFolders) {
  TemporaryFolder folder;
  fs::create_directories(folder / "real/skills/demo");
  fs::create_directory_symlink(folder / "real/skills", folder / "linked");
  EXPECT_TRUE(SharePlan::isSamePath(folder / "linked/demo", folder / "real/skills/demo"));
  // The last part of the path does not exist yet, which is the usual state of a destination. The
  // link in its parent must still be resolved: linked/missing and real/skills/missing are one
  // place.
  EXPECT_TRUE(SharePlan::isSamePath(folder / "linked/missing", folder / "real/skills/missing"));
  EXPECT_FALSE(SharePlan::isSamePath(folder / "linked/demo", folder / "real/demo"));
}

// A home of its own for each test, with the history and the trash inside it. The members are built
// in the order they are declared, so `home` has to come before `history`, which takes its path
// from it, and `history` before `runner`.
struct ShareFixture {
  TemporaryHome home;
  ConfigHistory history{home / ".local/share/Lanternwick/ConfigHistory"};
  ShareRunner runner{history};

  // Marks each step as not existing, whatever is on disk. Tests that put a file at the destination
  // therefore also show that the runner looks for itself and does not rely on the flag.
  SharePlan instructions(const std::vector<std::string>& destinations) const {
    SharePlan plan{SharePlan::Kind::instructions, home / ".alpha/ALPHA.md", {}};
    for (const std::string& destination : destinations) plan.steps.push_back({destination, {"beta"}, false});
    return plan;
  }
  // Reads the trash folder afresh on each call, so entries made by an undo are seen by the next
  // call.
  std::vector<SystemTrash::Entry> trashed() const { return SystemTrash::entries(home / ".local/share/Trash"); }
};

// One run covers the three outcomes for an instruction file: a different text is replaced, an
// identical one is left, and a missing one is created together with its folder.
TEST(ShareTests, InstructionsAreWrittenReplacedOrLeftAndUndone) {
  ShareFixture f;
  writeTestFile(f.home / ".alpha/ALPHA.md", "Be brief.\n");
  writeTestFile(f.home / ".beta/AGENTS.md", "Be verbose.\n");
  writeTestFile(f.home / ".gamma/SAME.md", "Be brief.\n");
  const SharePlan plan =
      f.instructions({f.home / ".beta/AGENTS.md", f.home / ".gamma/SAME.md", f.home / ".delta/new/DELTA.md"});

  auto records = f.runner.run(plan);
  ASSERT_TRUE(records) << records.error().message;
  ASSERT_EQ(records->size(), 2u);  // the identical file is left alone, with no copy in the history
  const ConfigFixer::Applied& replaced = (*records)[0];
  EXPECT_EQ(replaced.path, f.home / ".beta/AGENTS.md");
  EXPECT_EQ(replaced.summary, "Replaced ~/.beta/AGENTS.md.");
  EXPECT_FALSE(replaced.created);
  // Asserted, not just expected, because the lines below dereference the backup.
  ASSERT_TRUE(replaced.backup);
  EXPECT_EQ(replaced.backup->reason, "Before copying ALPHA.md over it");
  EXPECT_EQ(f.history.savedText(*replaced.backup), "Be verbose.\n");
  // The second record belongs to the third step, as the identical file in between leaves none. A
  // created file has no backup, and the flag at the end tells undo to remove the file instead of
  // restoring a text.
  EXPECT_EQ((*records)[1],
            (ConfigFixer::Applied{f.home / ".delta/new/DELTA.md", "Wrote ~/.delta/new/DELTA.md.", std::nullopt, true}));
  // Only the replaced file had a text worth saving, so three steps lead to one saved version.
  EXPECT_EQ(f.history.versions().size(), 1u);
  for (const char* path : {".beta/AGENTS.md", ".gamma/SAME.md", ".delta/new/DELTA.md"}) {
    EXPECT_EQ(contentsOf(f.home / path), "Be brief.\n") << path;
  }

  // Undo depends on the record: a replaced file gets its saved text back, while a created one is
  // moved to the trash. The single trash entry counted below shows that restoring puts nothing
  // there.
  ASSERT_TRUE(f.runner.undo(replaced));
  EXPECT_EQ(contentsOf(f.home / ".beta/AGENTS.md"), "Be verbose.\n");
  ASSERT_TRUE(f.runner.undo((*records)[1]));
  EXPECT_FALSE(fs::exists(f.home / ".delta/new/DELTA.md"));
  ASSERT_EQ(f.trashed().size(), 1u);
  EXPECT_EQ(f.trashed()[0].originalPath, f.home / ".delta/new/DELTA.md");
}

// Each failure has to come before the destination is touched. The cases share one fixture, so the
// checks after the loop cover what all of them left behind.
TEST(ShareTests, InstructionFailuresLeaveTheDestinationAlone) {
  ShareFixture f;
  writeTestFile(f.home / ".alpha/ALPHA.md", "Be brief.\n");
  // The byte 0xff never occurs in UTF-8, so this file can't be kept as text in the history.
  // Without a saved copy there would be no way back, and the runner must refuse to replace it.
  writeTestFile(f.home / ".beta/AGENTS.md", "\xff\xfe not text");
  writeTestFile(f.home / "blocker", "a file where a folder should be");
  struct Case {
    std::string name;
    SharePlan plan;
    std::string message;
  };
  // The destination is one that could be written, so only the missing source can be what stops
  // this plan.
  SharePlan unreadable = f.instructions({f.home / ".delta/DELTA.md"});
  unreadable.source = f.home / ".alpha/MISSING.md";
  const std::vector<Case> cases = {
      {"source", unreadable, "Couldn't read MISSING.md."},
      {"no safety copy", f.instructions({f.home / ".beta/AGENTS.md"}),
       "Couldn't save a copy of ~/.beta/AGENTS.md first, so it was left alone."},
      {"no folder", f.instructions({f.home / "blocker/AGENTS.md"}),
       "Couldn't write ~/blocker/AGENTS.md: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto records = f.runner.run(c.plan);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error().message, c.message);
  }
  EXPECT_EQ(contentsOf(f.home / ".beta/AGENTS.md"), "\xff\xfe not text");
  EXPECT_FALSE(fs::exists(f.home / ".delta/DELTA.md"));
  // A version saved for a write that then failed would show up here.
  EXPECT_TRUE(f.history.versions().empty());
}

// A skill holding links that stay inside it, a FIFO, a set-user-id script
// and a read-only folder. (Links that leave it are refused: see below.)
TEST(ShareTests, SkillCopyKeepsLinksAsLinksAndSkipsSpecialFiles) {
  ShareFixture f;
  const std::string source = f.home / ".alpha/skills/demo";
  writeTestFile(source + "/SKILL.md", "---\nname: demo\n---\n");
  writeTestFile(source + "/scripts/run.sh", "#!/bin/sh\n");
  // The set-user-id bit must not travel with the copy: 04755 here is expected to arrive as 0755,
  // still executable but running as whoever starts it.
  ASSERT_EQ(::chmod((source + "/scripts/run.sh").c_str(), 04755), 0);
  ASSERT_EQ(::symlink("scripts/run.sh", (source + "/run").c_str()), 0);
  // A link's target counts from the folder that holds the link, so from scripts/ this leads to
  // docs/a.md. It may be made before docs exists, since symlink() does not look at the target.
  ASSERT_EQ(::symlink("../docs/a.md", (source + "/scripts/readme").c_str()), 0);
  // Opening a FIFO to read normally waits for a writer, so a copier that treated it as a plain
  // file could hang here.
  ASSERT_EQ(::mkfifo((source + "/pipe").c_str(), 0600), 0);
  fs::create_directories(source + "/docs");
  writeTestFile(source + "/docs/a.md", "A");
  // Done after a.md is written, because an ordinary user can't add files to a 0555 folder. The
  // copier faces the same order: it has to fill its docs folder before it takes the write
  // permission away.
  ASSERT_EQ(::chmod((source + "/docs").c_str(), 0555), 0);

  const std::string destination = f.home / ".beta/skills/demo";
  // The first step is marked as existing and has a skill of another content on disk. It must be
  // skipped without a record, which leaves one record for two steps.
  SharePlan plan{SharePlan::Kind::skill,
                 source,
                 {{f.home / ".delta/skills/demo", {"delta"}, true}, {destination, {"beta"}, false}}};
  writeTestFile(f.home / ".delta/skills/demo/SKILL.md", "theirs");
  auto records = f.runner.run(plan);
  ASSERT_TRUE(records) << records.error().message;
  EXPECT_EQ(*records,
            (std::vector<ConfigFixer::Applied>{{destination, "Copied to ~/.beta/skills/demo.", std::nullopt, true}}));
  EXPECT_EQ(contentsOf(f.home / ".delta/skills/demo/SKILL.md"), "theirs");

  EXPECT_EQ(contentsOf(destination + "/SKILL.md"), "---\nname: demo\n---\n");
  EXPECT_EQ(contentsOf(destination + "/docs/a.md"), "A");
  EXPECT_EQ(modeOf(destination + "/docs"), 0555u);
  EXPECT_EQ(modeOf(destination + "/scripts/run.sh"), 0755u);
  // The targets are compared as text, because a link rewritten to an absolute path, or replaced by
  // the file it names, would tie the copy to the source or lose the link.
  EXPECT_TRUE(fs::is_symlink(destination + "/run"));
  EXPECT_EQ(fs::read_symlink(destination + "/run"), "scripts/run.sh");
  EXPECT_EQ(fs::read_symlink(destination + "/scripts/readme"), "../docs/a.md");
  EXPECT_FALSE(fs::exists(fs::symlink_status(destination + "/pipe")));
  // Nothing but the copy is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.home / ".beta/skills"), fs::directory_iterator{}), 1);

  // The copy was created by the share, so undo moves the whole folder to the trash. symlink_status
  // is used to look at the path itself without following a link.
  ASSERT_TRUE(f.runner.undo((*records)[0]));
  EXPECT_FALSE(fs::exists(fs::symlink_status(destination)));
  // The trashed copy still holds the read-only docs folder. Both it and the source's are made
  // writable at the end, as the contents of a 0555 folder can't be deleted by an ordinary user
  // when the temporary home is cleared.
  ASSERT_EQ(f.trashed().size(), 1u);
  EXPECT_EQ(f.trashed()[0].originalPath, destination);
  ::chmod((source + "/docs").c_str(), 0755);
  ::chmod((f.trashed()[0].trashedPath() + "/docs").c_str(), 0755);
}

TEST(ShareTests, SkillCopyNeverReplacesAndCleansUpAfterAFailure) {
  TemporaryFolder folder;
  writeTestFile(folder / "skill/SKILL.md", "mine");
  writeTestFile(folder / "taken/SKILL.md", "theirs");

  // An existing destination is an error and not a merge: the content that was there must be
  // unchanged afterwards.
  auto refused = copyFolderWithoutReplacing(folder / "skill", folder / "taken");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().errorNumber, EEXIST);
  EXPECT_EQ(contentsOf(folder / "taken/SKILL.md"), "theirs");

  // A tree too deep to copy fails part-way; the half-made copy goes.
  std::string deep = folder / "skill";
  // 140 levels of "/d" add only 280 characters, so it is the depth that stops the copy and not the
  // length of the path. The tree holds no links; ELOOP is simply how the copier reports too many
  // levels.
  for (int level = 0; level < 140; ++level) deep += "/d";
  fs::create_directories(deep);
  auto failed = copyFolderWithoutReplacing(folder / "skill", folder / "copy");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().errorNumber, ELOOP);
  // Two entries remain, "skill" and "taken". A third would be the unfinished copy or a temporary
  // folder left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 2);

  // The same kind of failure seen through the runner, which shortens the home folder to "~" and
  // adds the system's reason.
  ShareFixture f;
  writeTestFile(f.home / "blocker", "a file where a folder should be");
  auto records = f.runner.run({SharePlan::Kind::skill, folder / "taken", {{f.home / "blocker/demo", {"beta"}, false}}});
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error().message, "Couldn't copy the skill to ~/blocker/demo: Not a directory");
}

// A link in a skill is copied only when it resolves inside the skill: the
// copy's link would point at whatever is at the same place from the copy.
TEST(ShareTests, SkillCopyRefusesLinksThatLeaveTheFolder) {
  struct Link {
    std::string path;  // in the skill
    std::string target;
  };
  struct Case {
    std::string name;
    std::vector<Link> links;
    std::string reason;  // empty: copied as they are
  };
  // Targets are followed part by part, as the system would, not tidied up as text. "here/../x"
  // looks like x inside the skill, but "here" leads to the skill folder itself, so ".." goes up to
  // skills/ and x lies outside. "missing/../SKILL.md" is refused as well, since a part that does
  // not exist can't be followed. By contrast "docs/../SKILL.md" passes, because docs is a real
  // folder.
  const std::vector<Case> cases = {
      {"absolute", {{"passwd", "/etc/passwd"}}, "the link passwd points to an absolute path (/etc/passwd)"},
      {"up and out",
       {{"key", "../../../.ssh/id_ed25519"}},
       "the link key points outside the folder (../../../.ssh/id_ed25519)"},
      {"out from a subfolder", {{"docs/up", "../../x"}}, "the link docs/up points outside the folder (../../x)"},
      {"up through a link to the folder itself",
       {{"here", "."}, {"out", "here/../x"}},
       "the link out points outside the folder (here/../x)"},
      {"up through a missing folder",
       {{"lost", "missing/../SKILL.md"}},
       "the link lost points outside the folder (missing/../SKILL.md)"},
      {"inside",
       {{"docs/back", "../SKILL.md"}, {"round", "docs/../SKILL.md"}, {"self", "."}, {"deep", "./docs//a.md"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const std::string source = folder / "skills/demo";
    writeTestFile(source + "/SKILL.md", "skill");
    writeTestFile(source + "/docs/a.md", "A");
    for (const Link& link : c.links) ASSERT_EQ(::symlink(link.target.c_str(), (source + "/" + link.path).c_str()), 0);
    const std::string destination = folder / "copies/demo";
    // Made beforehand so that a refused copy can be checked by the folder being empty, which also
    // rules out temporary leftovers.
    fs::create_directories(folder / "copies");
    auto copied = copyFolderWithoutReplacing(source, destination);
    if (c.reason.empty()) {
      ASSERT_TRUE(copied) << copied.error().message;
      // Accepted links keep their exact spelling, down to the double slash in "./docs//a.md".
      for (const Link& link : c.links) EXPECT_EQ(fs::read_symlink(destination + "/" + link.path), link.target);
      continue;
    }
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().reason, c.reason);
    // The message wraps the bare reason with both full paths and a full stop. The runner uses the
    // reason alone in a sentence of its own, as the end of this test shows.
    EXPECT_EQ(copied.error().message, "Could not copy " + source + " to " + destination + ": " + c.reason + ".");
    EXPECT_TRUE(fs::is_empty(folder / "copies"));
  }

  // The share says why, in its own words.
  ShareFixture f;
  const std::string source = f.home / ".alpha/skills/demo";
  writeTestFile(source + "/SKILL.md", "skill");
  writeTestFile(f.home / ".ssh/id_ed25519", "PRIVATE KEY");
  // From ~/.alpha/skills/demo three steps up reach the home folder, so the link names a file that
  // exists. It is refused for where it leads, not for being broken.
  ASSERT_EQ(::symlink("../../../.ssh/id_ed25519", (source + "/key").c_str()), 0);
  auto records = f.runner.run({SharePlan::Kind::skill, source, {{f.home / ".beta/skills/demo", {"beta"}, false}}});
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error().message,
            "Couldn't copy the skill to ~/.beta/skills/demo: the link key points outside the "
            "folder (../../../.ssh/id_ed25519)");
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.home / ".beta/skills/demo")));
}

// A file of `size` bytes holding "data" at `dataAt` and nothing (a hole) elsewhere.
void writeSparseFile(const std::string& path, off_t size, off_t dataAt) {
  fs::create_directories(parentFolder(path));
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(file);
  ASSERT_EQ(::pwrite(file.get(), "data", 4, dataAt), 4);
  // Sets the final size last, in either direction. For 12 MiB with data at 4 MiB it adds a hole
  // after the data; for a size of 1 it cuts the four written bytes down to one.
  ASSERT_EQ(::ftruncate(file.get(), size), 0);
}

TEST(ShareTests, SkillCopyKeepsHolesAndRefusesWhatIsTooLarge) {
  constexpr off_t mebibyte = 1 << 20;
  TemporaryFolder folder;
  const std::string source = folder / "sparse";
  writeSparseFile(source + "/model.bin", 12 * mebibyte, 4 * mebibyte);
  struct stat sourceInfo = {};
  ASSERT_EQ(::stat((source + "/model.bin").c_str(), &sourceInfo), 0);
  // st_blocks counts units of 512 bytes, so 1 MiB is 2048 of them. Four bytes of data should take
  // far less; if they don't, the file system filled the holes and the comparison below would prove
  // nothing. Skipping ends the whole test, the size limits included.
  if (sourceInfo.st_blocks * 512 >= mebibyte) GTEST_SKIP() << "the temporary folder's file system keeps no holes";
  ASSERT_TRUE(copyFolderWithoutReplacing(source, folder / "copy"));
  struct stat info = {};
  ASSERT_EQ(::stat((folder / "copy/model.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 12 * mebibyte);
  // A copier that wrote the zeros out would keep the size of 12 MiB but take up more blocks than
  // the source.
  EXPECT_LE(info.st_blocks, sourceInfo.st_blocks);
  const std::string copied = contentsOf(folder / "copy/model.bin");
  const std::string original = contentsOf(source + "/model.bin");
  // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of 12 MiB.
  EXPECT_TRUE(copied == original);

  struct Case {
    std::string name;
    std::vector<off_t> sizes;  // of sparse files
    std::string reason;        // empty: copied
  };
  // Both limits include their own value: 16 MiB for a file passes and one byte more fails; four
  // such files make exactly 64 MiB and pass, and a fifth of one byte fails. The length of a file
  // counts, not its blocks on disk, or these nearly empty files would all pass.
  const std::vector<Case> cases = {
      {"a file of the largest size", {16 * mebibyte}, ""},
      {"a file one byte over", {16 * mebibyte + 1}, "f0.bin is larger than 16 MiB"},
      {"a folder of the most content", {16 * mebibyte, 16 * mebibyte, 16 * mebibyte, 16 * mebibyte}, ""},
      {"a folder one byte over",
       {16 * mebibyte, 16 * mebibyte, 16 * mebibyte, 16 * mebibyte, 1},
       "it holds more than 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder place;
    for (std::size_t index = 0; index < c.sizes.size(); ++index) {
      writeSparseFile(place / ("skill/f" + std::to_string(index) + ".bin"), c.sizes[index], 0);
    }
    auto result = copyFolderWithoutReplacing(place / "skill", place / "copy");
    if (c.reason.empty()) {
      EXPECT_TRUE(result) << result.error().message;
      continue;
    }
    ASSERT_FALSE(result);
    // "/" binds tighter than "+", so each path is joined before the text around it.
    EXPECT_EQ(result.error().message,
              "Could not copy " + place / "skill" + " to " + place / "copy" + ": " + c.reason + ".");
    // Only "skill" is left: a refused copy leaves neither a destination nor a temporary folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(place.path()), fs::directory_iterator{}), 1);
  }
}

}  // namespace
}  // namespace lanternwick
