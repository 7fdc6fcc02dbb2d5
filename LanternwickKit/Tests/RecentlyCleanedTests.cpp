/*
 * Checks the list of cleaned items that RecentlyCleaned keeps in a JSON file: which results become
 * entries, how long they stay, how they are written and read back, and how putBack returns things
 * from the Trash. For tests with real files, Fixture's trashed() writes a file and moves it
 * through SystemTrash, record() enters the resulting pair of paths, and putBack() takes the id
 * that record() returned. The state of an entry depends on what lies on disk as well as on what
 * was recorded, so tests change files between calls and ask again. Times are passed in, which
 * makes age limits exact.
 */
#include "LanternwickKit/Disk/RecentlyCleaned.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "LanternwickKit/Tests/Support/OtherVolume.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

namespace lanternwick {
namespace {

using namespace std::chrono_literals;
using Outcome = CleanupResult::Outcome;
using State = RecentlyCleaned::State;
using PutBack = RecentlyCleaned::PutBackOutcome;

}  // namespace

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, in the namespace of the printed type. A failed comparison then shows the kind and the
// text.
void PrintTo(const RecentlyCleaned::PutBackOutcome& outcome, std::ostream* out) {
  using Kind = RecentlyCleaned::PutBackOutcome::Kind;
  *out << (outcome.kind == Kind::done     ? "done"
           : outcome.kind == Kind::partly ? "partly"
                                          : "failed")
       << " \"" << outcome.text << "\"";
}

namespace {

// A fixed time handed to record() and putBack() instead of the clock, so that limits can be tested
// to the second and the written file can be compared as text.
const Date now = dateFromReferenceSeconds(820000000);

// The defaults return in the expectations: 100 bytes go into the freed total, and the subtitle is
// "sub/" plus the title.
DiskItem item(const std::string& title, Removal removal, int64_t bytes = 100) {
  return DiskItem::make("id:" + title, DiskCategory::buildOutput, title, "sub/" + title, bytes, std::nullopt,
                        DiskItem::Safety::safe, true, {}, std::move(removal), std::nullopt, "claude-code");
}

// The outcome and the moved paths are independent, so a test can build a failed result that still
// moved something, or a done one that moved nothing.
CleanupResult trashResult(const std::string& title, Outcome outcome, std::vector<TrashedPath> moved) {
  return CleanupResult{item(title, Removal::trash({"/x/" + title})), std::move(outcome), std::move(moved)};
}

// Uses lstat, which doesn't follow links, so a link whose target is gone still exists here. An
// lstat error, such as a missing parent folder, counts as not existing.
bool exists(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A home whose Trash is the real freedesktop one, in a temporary folder.
struct Fixture {
  TemporaryHome home;
  // The freedesktop Trash lies below XDG_DATA_HOME, so this keeps the tests out of the user's own
  // Trash. It has to come after `home`, whose path it uses.
  ScopedVariable dataHome{"XDG_DATA_HOME", home / "data"};
  std::string work = home / "work";
  std::string file = home / "state/recently-cleaned.json";
  Fixture() { std::filesystem::create_directories(work); }

  TrashedPath trashed(const std::string& relative, const std::string& text = "x") {
    writeTestFile(work + "/" + relative, text);
    auto moved = SystemTrash{}.trash(work + "/" + relative);
    EXPECT_TRUE(moved) << moved.error().message;
    // `moved` is a result that holds an optional path, so both a failed move and a move without a
    // known path end up as an empty `trashed`.
    return TrashedPath{work + "/" + relative, moved ? moved->value_or("") : ""};
  }

  // An entry holding `moved`, recorded now; its id.
  std::string record(RecentlyCleaned& log, std::vector<TrashedPath> moved) {
    log.record({trashResult("item", Outcome::done(), std::move(moved))}, false, now);
    // Relies on record() putting the newest entry first. `moved` must not be empty, because a done
    // result that moved nothing makes no entry and front() would then be another entry, or
    // undefined on an empty list.
    return log.entries().front().id;
  }
};

TEST(RecentlyCleanedTests, RecordsWhatFreedSpaceNewestFirst) {
  Fixture f;
  RecentlyCleaned log(f.file);
  // Recorded on its own and ten seconds earlier, so it has to come last in the list.
  log.record({trashResult("old", Outcome::done(), {{"/x/old", "/t/old"}})}, false, now - 10s);
  const std::vector<CleanupResult> results = {
      trashResult("done", Outcome::done(), {{"/x/done", "/t/done"}}),
      trashResult("skipped", Outcome::skipped("no"), {}),
      trashResult("failed with moves", Outcome::failed("broke"), {{"/x/f", "/t/f"}}),
      trashResult("vanished", Outcome::done(), {}),
      CleanupResult{item("worktree", Removal::gitWorktree("/w", "/r"), 7), Outcome::done(), {}},
      trashResult("partly", Outcome::partly("1 file changed"), {{"/x/p", "/t/p"}}),
  };
  // 100 for "done", 100 for "partly" and 7 for the worktree. The skipped and failed results add
  // nothing, and neither does "vanished", which is done but moved nothing.
  EXPECT_EQ(CleanupResult::freedBytes(results), 207);
  log.record(results, true, now);
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 4u);
  std::vector<std::string> titles;
  for (const auto& entry : entries) titles.push_back(entry.title);
  // Results of one call keep their order, ahead of those recorded before. "failed with moves" gets
  // no entry although it has a moved path.
  EXPECT_EQ(titles, (std::vector<std::string>{"done", "worktree", "partly", "old"}));
  EXPECT_FALSE(entries[0].permanent);
  // The worktree was removed without leaving anything in the Trash, so its entry is listed but
  // can't be put back.
  EXPECT_TRUE(entries[1].permanent);
  EXPECT_EQ(RecentlyCleaned::state(entries[1]), State::permanent);
  EXPECT_TRUE(entries[0].automatic);
  EXPECT_FALSE(entries[3].automatic);
  EXPECT_EQ(entries[0].toolID, "claude-code");
  EXPECT_EQ(entries[0].subtitle, "sub/done");
  EXPECT_NE(entries[0].id, entries[2].id);
  // The form of a random (version 4) UUID in capitals: the third group starts with 4 and the
  // fourth with 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(entries[0].id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
                                                         "[0-9A-F]{12}")));
  // A second object reads the same file, which shows that record() has already written the list to
  // disk.
  EXPECT_EQ(RecentlyCleaned(f.file).entries(), entries);

  EXPECT_EQ(log.putBack(entries[1].id, now),
            (PutBack{PutBack::Kind::failed, "It was removed for good, so there's nothing in the Trash to put back."}));
  EXPECT_EQ(log.putBack("NO-SUCH-ID", now), (PutBack{PutBack::Kind::failed, "It's no longer in the list."}));
}

TEST(RecentlyCleanedTests, KeepsSixtyDaysAndFourHundredEntries) {
  Fixture f;
  RecentlyCleaned log(f.file);
  // Sixty days are 60 × 86,400 = 5,184,000 seconds. An entry of exactly that age stays, and one a
  // second older goes.
  log.record({trashResult("too old", Outcome::done(), {{"/a", "/b"}})}, false, now - 5184001s);
  log.record({trashResult("sixty days", Outcome::done(), {{"/a", "/b"}})}, false, now - 5184000s);
  // Recording no results still applies the age limit, measured from the time given here.
  log.record({}, false, now);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].title, "sixty days");

  std::vector<CleanupResult> many;
  // With the sixty-day entry these 399 make exactly 400, so nothing is dropped yet.
  for (int index = 0; index < 399; ++index)
    many.push_back(trashResult(std::to_string(index), Outcome::done(), {{"/a", "/b"}}));
  log.record(many, false, now);
  ASSERT_EQ(log.entries().size(), 400u);
  // The 401st entry pushes out the oldest, "sixty days", which leaves "398", the last of the
  // batch, at the end.
  log.record({trashResult("newest", Outcome::done(), {{"/a", "/b"}})}, false, now);
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 400u);
  EXPECT_EQ(entries.front().title, "newest");
  EXPECT_EQ(entries.back().title, "398");
}

TEST(RecentlyCleanedTests, TheFileHasSortedKeysAndReadsOnlyCompleteEntries) {
  Fixture f;
  RecentlyCleaned log(f.file);
  // The first path has neither a worktree nor an identity and the second has both, so the text
  // below shows that unset fields are left out instead of written as null.
  log.record({trashResult("a \"quoted\" title", Outcome::done(),
                          {{"/x/a", "/t/a"}, {"/x/b", "/t/b", "/r/app", "feat", TrashedIdentity{2049, 1'234'567, 5}}})},
             false, now);
  const std::string id = log.entries()[0].id;
  // Compared as exact text: keys are in alphabetical order at each level, slashes are not escaped,
  // and putBackAt is missing because nothing was put back.
  EXPECT_EQ(
      readFile(f.file).value_or(""),
      R"({"entries":[{"automatic":false,"bytes":100,"category":"buildOutput","date":820000000,"id":")" + id +
          R"(","moved":[{"original":"/x/a","trashed":"/t/a"},{"identity":{"device":2049,"inode":1234567,"modified":5},)"
          R"("original":"/x/b","trashed":"/t/b",)"
          R"("worktreeBranch":"feat","worktreeRepository":"/r/app"}],"permanent":false,"subtitle":"sub/a \"quoted\" )"
          R"(title","title":"a \"quoted\" title","toolID":"claude-code"}]})");
  // The list names the user's files, so other users may not read it.
  EXPECT_EQ(modeOf(f.file), 0600u);
  EXPECT_EQ(RecentlyCleaned::load(f.file), log.entries());

  struct Case {
    std::string name;
    std::string contents;
    std::size_t entries;
  };
  // The fields of an entry except "bytes". A case adds that one itself, so "no bytes" differs from
  // a readable entry in nothing but the missing field.
  auto complete = [](const std::string& category) {
    return R"("automatic":false,"category":")" + category +
           R"(","date":1.5,"id":"A","moved":[{"original":"\/x\/a","trashed":"\/t"}],"permanent":false,)"
           R"("subtitle":"","title":"t")";
  };
  // An incomplete entry, an unknown category and broken JSON all load as an empty list, not as an
  // error. Escaped slashes are accepted on reading although they aren't written.
  const std::vector<Case> cases = {
      {"escaped slashes and put back", R"({"entries":[{"bytes":1,"putBackAt":2,)" + complete("worktrees") + "}]}", 1},
      {"no bytes", R"({"entries":[{)" + complete("worktrees") + "}]}", 0},
      {"an unknown category", R"({"entries":[{"bytes":1,)" + complete("cars") + "}]}", 0},
      {"not JSON", "[", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeTestFile(f.file, c.contents);
    auto entries = RecentlyCleaned::load(f.file);
    ASSERT_EQ(entries.size(), c.entries);
    if (!entries.empty()) {
      EXPECT_EQ(entries[0].moved, (std::vector<TrashedPath>{{"/x/a", "/t"}}));
      EXPECT_EQ(entries[0].putBackAt, dateFromReferenceSeconds(2));
      EXPECT_FALSE(entries[0].toolID);
    }
  }
}

TEST(RecentlyCleanedTests, ANameThatIsNotUTF8IsPutBackAfterARestart) {
  Fixture f;
  // A byte that isn't UTF-8, a line feed, and the longest name a folder holds.
  std::string name = "\xff\nname";
  // Six bytes are padded with 249 more to 255. Adding ".trashinfo" to such a name would go over
  // the limit for a file name, so the Trash can't keep the item under its full name.
  name.resize(255, 'b');
  const TrashedPath moved = f.trashed(name, "kept");
  ASSERT_FALSE(moved.trashed.empty());
  std::string id;
  {
    // This log ends with the block, so what `reloaded` knows can only have come from the file.
    RecentlyCleaned log(f.file);
    id = f.record(log, {moved});
    log.record({trashResult(name, Outcome::done(), {{moved.original + "-gone", "/t/gone"}})}, false, now);
  }
  // The name isn't valid UTF-8 but the file has to be, so names need an encoding that gives back
  // the exact bytes, as the comparisons below require.
  ASSERT_TRUE(isValidUTF8(readFile(f.file).value()));

  RecentlyCleaned reloaded(f.file);
  ASSERT_EQ(reloaded.entries().size(), 2u);
  EXPECT_EQ(reloaded.entries()[0].title, name);
  EXPECT_EQ(reloaded.entries()[1].moved, std::vector<TrashedPath>{moved});
  EXPECT_EQ(RecentlyCleaned::state(reloaded.entries()[1]), State::inTrash);
  EXPECT_EQ(reloaded.putBack(id, now), (PutBack{PutBack::Kind::done, ""}));
  EXPECT_EQ(readFile(moved.original).value_or("(missing)"), "kept");
  EXPECT_FALSE(exists(moved.trashed));
}

TEST(RecentlyCleanedTests, StateFollowsWhatIsStillInTheTrash) {
  Fixture f;
  RecentlyCleaned log(f.file);
  TrashedPath first = f.trashed("one.txt");
  TrashedPath second = f.trashed("two.txt");
  // A link whose target is gone still lies in the Trash.
  ASSERT_EQ(::symlink((f.work + "/nowhere").c_str(), (f.work + "/link").c_str()), 0);
  auto link = SystemTrash{}.trash(f.work + "/link");
  ASSERT_TRUE(link && *link);
  // The state is worked out from the disk when asked for: three of three paths present is inTrash,
  // one or two is partlyInTrash, and none is gone. The entry itself doesn't change.
  f.record(log, {first, second, {f.work + "/link", **link}});
  EXPECT_EQ(RecentlyCleaned::state(log.entries()[0]), State::inTrash);
  ::unlink(first.trashed.c_str());
  EXPECT_EQ(RecentlyCleaned::state(log.entries()[0]), State::partlyInTrash);
  ::unlink(second.trashed.c_str());
  ::unlink(link->value().c_str());
  EXPECT_EQ(RecentlyCleaned::state(log.entries()[0]), State::gone);
}

TEST(RecentlyCleanedTests, PutBackRestoresWithoutReplacingAnything) {
  Fixture f;
  RecentlyCleaned log(f.file);
  TrashedPath deep = f.trashed("gone/away/deep.txt", "deep");
  // Takes away both parent folders, so putBack has to create "gone/away" again before it can move
  // the file.
  std::filesystem::remove_all(f.work + "/gone");
  TrashedPath occupied = f.trashed("occupied.txt", "old");
  writeTestFile(occupied.original, "new");
  TrashedPath emptyFolder = f.trashed("folder", "old");
  // Even an empty folder at the old place counts as something new, and it must still be there and
  // empty afterwards.
  std::filesystem::create_directories(emptyFolder.original);
  // Not in a Trash at all, and in the Trash but recorded there for another place.
  writeTestFile(f.work + "/elsewhere/forged.txt", "keep");
  TrashedPath forged{f.work + "/forged.txt", f.work + "/elsewhere/forged.txt"};
  TrashedPath other = f.trashed("other.txt", "other");
  // A real item in the Trash, but its info names other.txt as the old place. The recorded pair
  // therefore disagrees with the Trash and is refused.
  TrashedPath misnamed{f.work + "/misnamed.txt", other.trashed};

  const std::string id = f.record(log, {deep, occupied, emptyFolder, forged, misnamed});
  auto outcome = log.putBack(id, now + 5s);
  // Of the five paths only deep.txt returns, which makes the outcome partly. The text has one
  // sentence for each refused path, in recorded order, and doesn't mention the one that succeeded.
  EXPECT_EQ(outcome, (PutBack{PutBack::Kind::partly,
                              "Something new is at occupied.txt's old place, so it stayed in the Trash. "
                              "Something new is at folder's old place, so it stayed in the Trash. "
                              "forged.txt isn't in the Trash any more. misnamed.txt isn't in the Trash any more."}));
  EXPECT_EQ(readFile(deep.original).value_or(""), "deep");
  EXPECT_FALSE(exists(deep.trashed));
  // The Trash's own record of the item has to go too, not just the file.
  EXPECT_FALSE(SystemTrash::entryForTrashedPath(deep.trashed));
  EXPECT_EQ(readFile(occupied.original).value_or(""), "new");
  EXPECT_EQ(readFile(occupied.trashed).value_or(""), "old");
  EXPECT_TRUE(std::filesystem::is_empty(emptyFolder.original));
  EXPECT_EQ(readFile(forged.trashed).value_or(""), "keep");
  EXPECT_FALSE(exists(forged.original));
  EXPECT_FALSE(exists(misnamed.original));
  EXPECT_EQ(readFile(other.trashed).value_or(""), "other");
  // One restored path is enough to mark the entry, so its state is putBack although occupied.txt
  // still lies in the Trash.
  EXPECT_EQ(log.entries()[0].putBackAt, now + 5s);
  EXPECT_EQ(RecentlyCleaned::state(log.entries()[0]), State::putBack);
  EXPECT_EQ(RecentlyCleaned(f.file).entries()[0].putBackAt, now + 5s);

  // Nothing put back: failed, and the entry stays unmarked.
  const std::string second = f.record(log, {occupied, forged});
  EXPECT_EQ(log.putBack(second, now), (PutBack{PutBack::Kind::failed,
                                               "Something new is at occupied.txt's old place, so it stayed in the "
                                               "Trash. forged.txt isn't in the Trash any more."}));
  EXPECT_FALSE(log.entries()[0].putBackAt);
  // With the newer file out of the way the same item can be restored, so the refused attempts left
  // it and its info intact.
  ASSERT_EQ(::unlink(occupied.original.c_str()), 0);
  EXPECT_EQ(log.putBack(f.record(log, {occupied}), now), (PutBack{PutBack::Kind::done, ""}));
  EXPECT_EQ(readFile(occupied.original).value_or(""), "old");
}

TEST(RecentlyCleanedTests, PutBackNeverFollowsALinkAboveTheOldPlace) {
  Fixture f;
  RecentlyCleaned log(f.file);
  TrashedPath item = f.trashed("project/notes.txt", "notes");
  std::filesystem::remove_all(f.work + "/project");
  std::filesystem::create_directories(f.work + "/elsewhere");
  // The link is relative and leads to work/elsewhere. Moving the file to its old path would follow
  // it and land there, in a folder the file did not come from.
  ASSERT_EQ(::symlink("elsewhere", (f.work + "/project").c_str()), 0);
  EXPECT_EQ(log.putBack(f.record(log, {item}), now),
            (PutBack{PutBack::Kind::failed,
                     "A folder above notes.txt's old place is a link now, so it stayed in the Trash."}));
  EXPECT_FALSE(exists(f.work + "/elsewhere/notes.txt"));
  EXPECT_EQ(readFile(item.trashed).value_or(""), "notes");
}

// The list is no authority on where things may be moved from: an item in a
// folder merely laid out like a Trash ("files" beside "info", with an info
// file naming the old place) is anyone's, and stays where it is.
TEST(RecentlyCleanedTests, PutBackTakesItemsOnlyFromTheUsersOwnTrashes) {
  const std::string uid = std::to_string(::geteuid());
  struct Case {
    std::string name;
    std::string trash;  // relative to the work folder, or to the volume with `onVolume`
    bool onVolume = false;
    std::function<void(const std::string& trash)> prepare = [](const std::string&) {
    };
    bool putBack = false;
  };
  // The cases differ in where the folder lies and whose it is. The shared Trash outside a volume's
  // top gets the same 01777 mode as the accepted one, so its place is what gets it refused.
  const std::vector<Case> cases = {
      {"a folder laid out like a Trash", "lookalike"},
      {"a folder named like a volume's Trash, not at a volume's top", ".Trash-" + uid},
      {"a shared volume Trash's folder, not at a volume's top", ".Trash/" + uid, false,
       [](const std::string& trash) {
         ASSERT_EQ(::chmod(parentFolder(trash).c_str(), 01777), 0);
       }},
      {"another user's Trash at a volume's top", ".Trash-" + uid, true,
       [](const std::string& trash) {
         makeOthersFolder(trash, 0700);
       }},
      {"the user's own Trash at a volume's top", ".Trash-" + uid, true, [](const std::string&) {}, true},
      {"the user's own folder of a volume's shared Trash", ".Trash/" + uid, true,
       [](const std::string& trash) { ASSERT_EQ(::chmod(parentFolder(trash).c_str(), 01777), 0); }, true},
  };
  std::vector<std::string> skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::optional<OtherVolume> volume;
    // The volume is created just for cases that need one. If it can't be mounted, the case is
    // noted and the loop goes on, so the others are still checked.
    if (c.onVolume && !volume.emplace(f.home / "volume").mounted()) {
      skipped.push_back(c.name);
      continue;
    }
    const std::string base = c.onVolume ? f.home / "volume" : f.work;
    const std::string trash = base + "/" + c.trash;
    const std::string original = base + "/project/notes.txt";
    // The old place's parent exists, so a missing folder can't be the cause of a refusal.
    std::filesystem::create_directories(base + "/project");
    writeTestFile(trash + "/files/notes.txt", "notes");
    writeTestFile(trash + "/info/notes.txt.trashinfo", "[Trash Info]\nPath=" + SystemTrash::percentEncoded(original) +
                                                           "\nDeletionDate=2026-12-16T13:05:09\n");
    // Runs after the files are written, because it changes folders that have to exist by then.
    c.prepare(trash);
    // SystemTrash does find an entry in each of these folders, so a refusal below can't come from
    // a wrong layout or a missing info file.
    ASSERT_TRUE(SystemTrash::entryForTrashedPath(trash + "/files/notes.txt"));

    RecentlyCleaned log(f.file);
    auto outcome = log.putBack(f.record(log, {{original, trash + "/files/notes.txt"}}), now);
    if (c.putBack) {
      EXPECT_EQ(outcome, (PutBack{PutBack::Kind::done, ""}));
      EXPECT_EQ(readFile(original).value_or(""), "notes");
    } else {
      EXPECT_EQ(outcome, (PutBack{PutBack::Kind::failed, "notes.txt isn't in the Trash any more."}));
      EXPECT_FALSE(exists(original));
      // A refusal must leave both the item and its info file where they were.
      EXPECT_EQ(readFile(trash + "/files/notes.txt").value_or(""), "notes");
      EXPECT_TRUE(exists(trash + "/info/notes.txt.trashinfo"));
    }
  }
  // Skips at the end, after the cases that could run have been checked.
  if (!skipped.empty()) GTEST_SKIP() << skipped.size() << " cases need root to mount a test volume";
}

}  // namespace
}  // namespace lanternwick
