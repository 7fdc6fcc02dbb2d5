// The Worktrees screen, its rows and its card of stale records on the
// offscreen platform with the model harness: what they start in the model,
// what the Open menu asks of the desktop, and one pass over a real
// repository whose worktree folder was deleted.

#include "Lanternwick/DesignSystem/BusyButton.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Screens/Worktrees/StaleWorktreesCard.hpp"
#include "Lanternwick/Screens/Worktrees/WorktreeRow.hpp"
#include "Lanternwick/Screens/Worktrees/WorktreesScreen.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace lanternwick {
namespace {

// The unnamed namespace keeps this variable local to the file, so another test file can use the
// same name for its own registration.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// A sound worktree on a branch. The path is needed twice, so it is copied into info first and
// moved into the status afterwards; the other order would leave info.path with a moved-from
// string.
WorktreeInfo worktree(std::string path, std::string repo, std::optional<std::string> branch = "work") {
  WorktreeInfo info;
  info.path = path;
  info.toolID = "claude-code";
  info.status.path = std::move(path);
  info.status.repo = std::move(repo);
  info.status.branch = std::move(branch);
  info.status.isBroken = false;
  return info;
}

// Sets what the next scan will find but starts none. Tests call it again to change the answer and
// then run scanWorktrees to make the model fetch it.
void scanning(ModelHarness& harness, WorktreeScan scan) {
  harness.services().settings.worktreeScan = [scan] {
    return scan;
  };
}

// The screen as the main window makes it.
std::unique_ptr<WorktreesScreen> worktreesScreen(AppModel& model) {
  // The factory serves every section, so the result is cast back to its concrete type, and the
  // cast gives null for any other class. The caller owns the screen and has to keep the model
  // alive longer, which is why each test declares its harness first.
  return std::unique_ptr<WorktreesScreen>(qobject_cast<WorktreesScreen*>(makeScreen(Section::worktrees, model)));
}

// Holds the model by reference, so a row given this function must not outlive the model.
WorktreeRow::OpenTerminal opening(AppModel& model) {
  return [&model](const std::string& folder) {
    model.openTerminal(folder);
  };
}

// Finds an entry by its exact text, or returns null when the menu has none.
QAction* menuAction(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions())
    if (action->text() == text) return action;
  return nullptr;
}

TEST(WorktreesScreenTests, ShowingScansOnlyWhileNoListIsThere) {
  ModelHarness harness(RulePack{});
  scanning(harness, {{worktree("/r/shop/wt", "/r/shop")}, {}});
  const auto made = worktreesScreen(harness.model());
  WorktreesScreen& screen = *made;
  screen.resize(1000, 700);

  // Held before show, because showing starts the scan. While it waits, the model has no list at
  // all, which is a different state from having an empty one.
  auto gate = harness.services().hold("worktreeScan");
  screen.show();
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_EQ(screen.look().subtitle, "");
  EXPECT_NE(qobject_cast<StudioLoading*>(screen.currentContent()), nullptr) << "Looking for worktrees…";
  EXPECT_TRUE(screen.refreshButton()->busy());
  EXPECT_FALSE(screen.checkButton()->button()->isEnabled()) << "no list yet";
  EXPECT_TRUE(screen.rows().empty());
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("worktreeScan"), 2) << "one scan, begun and done";
  EXPECT_EQ(screen.look().subtitle, "1 worktree in 1 repository");
  EXPECT_EQ(screen.rows().size(), 1u);
  EXPECT_TRUE(screen.checkButton()->button()->isEnabled());

  // The list lives in the model, so showing the screen again finds it there and the log stays at
  // two entries.
  screen.hide();
  screen.show();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("worktreeScan"), 2) << "coming back shows the last scan";
}

// The rows are kept by folder: a new scan leaves a kept worktree's row the
// same widget (a changed one redrawn in place) and makes rows only for new ones.
TEST(WorktreesScreenTests, AnUpdateWithTheSameIdsKeepsTheSameRowWidgets) {
  ModelHarness harness(RulePack{});
  scanning(harness, {{worktree("/r/shop/a", "/r/shop"), worktree("/r/shop/b", "/r/shop")}, {}});
  const auto made = worktreesScreen(harness.model());
  WorktreesScreen& screen = *made;
  screen.show();
  ASSERT_TRUE(harness.settle());
  const auto rowOf = [&screen](const std::string& path) -> WorktreeRow* {
    // deleteLater only posts an event. Delivering those events first means that a row the screen
    // has dropped is really gone and cannot be mistaken for a kept one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (WorktreeRow* row : screen.rows())
      if (row->info().path == path) return row;
    return nullptr;
  };
  // The addresses are kept so that the check after the second scan can tell the same widget from a
  // new one with equal content.
  WorktreeRow* const a = rowOf("/r/shop/a");
  WorktreeRow* const b = rowOf("/r/shop/b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  // One scan covers three cases: "a" has a new branch, "b" is unchanged, and "c" is new and
  // belongs to another repository.
  scanning(harness, {{worktree("/r/shop/a", "/r/shop", "renamed"), worktree("/r/shop/b", "/r/shop"),
                      worktree("/r/web/c", "/r/web")},
                     {}});
  harness.model().scanWorktrees();
  ASSERT_TRUE(harness.settle());
  // A fatal check, because the next line reads through the old pointer, which is valid only if the
  // row was kept.
  ASSERT_EQ(rowOf("/r/shop/a"), a);
  EXPECT_EQ(a->look().branch, "renamed") << "the changed row is redrawn in place";
  EXPECT_EQ(rowOf("/r/shop/b"), b);
  EXPECT_NE(rowOf("/r/web/c"), nullptr);
  EXPECT_EQ(screen.rows().size(), 3u);
}

TEST(WorktreesScreenTests, CheckPullRequestsWorksOnlyWithWorktreesAndNotWhileChecking) {
  ModelHarness harness(RulePack{});
  const auto made = worktreesScreen(harness.model());
  WorktreesScreen& screen = *made;
  screen.show();
  ASSERT_TRUE(harness.settle());
  // The scan is over and its list is empty. Without this check the disabled button below could
  // just as well mean that no list had arrived yet.
  ASSERT_TRUE(harness.model().worktrees().worktrees().has_value());
  EXPECT_FALSE(screen.checkButton()->button()->isEnabled()) << "an empty list";
  EXPECT_EQ(screen.look().subtitle, "None right now");

  scanning(harness, {{worktree("/r/shop/wt", "/r/shop")}, {}});
  harness.model().scanWorktrees();
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(screen.checkButton()->button()->isEnabled());
  // Holds the lookup so that the busy state lasts long enough to be checked. The button must be
  // off during it, or a second click could start another round.
  auto gate = harness.services().hold("pullRequest");
  screen.checkButton()->button()->click();
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_TRUE(screen.checkButton()->busy());
  EXPECT_FALSE(screen.checkButton()->button()->isEnabled()) << "while checking";
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(screen.checkButton()->busy());
  // One lookup leaves two entries, its start and its end, as a scan does.
  EXPECT_EQ(harness.log().count("pullRequest /r/shop"), 2);
  ASSERT_EQ(screen.rows().size(), 1u);
  ASSERT_TRUE(screen.rows().front()->look().pullRequest.has_value()) << "the rows show the answers";
  EXPECT_EQ(screen.rows().front()->look().pullRequest->message, "No pull request");
}

TEST(WorktreesScreenTests, OpenMenuShowsTheFolderAndCopiesThePath) {
  ModelHarness harness(RulePack{});
  // The folder name contains a space to show that the path reaches the desktop unchanged, without
  // quotes or escapes. The harness desktop records each request in a list, so the test can compare
  // what was asked for.
  WorktreeRow row(harness.model().worktrees(), harness.desktop(), opening(harness.model()),
                  worktree("/r/shop/a b", "/r/shop"), std::nullopt);
  // The caller owns the menu that makeMenu returns.
  std::unique_ptr<QMenu> menu(row.makeMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  EXPECT_EQ(texts, (QStringList{"Show in Folder", "Open in Terminal", "Copy Path"}));
  menuAction(*menu, "Show in Folder")->trigger();
  menuAction(*menu, "Copy Path")->trigger();
  EXPECT_EQ(harness.desktop().revealed, std::vector<std::string>{"/r/shop/a b"});
  EXPECT_EQ(harness.desktop().copied, std::vector<std::string>{"/r/shop/a b"});
}

TEST(WorktreesScreenTests, PullRequestLinkOpensItsPageThroughTheDesktop) {
  ModelHarness harness(RulePack{});
  WorktreeRow row(harness.model().worktrees(), harness.desktop(), opening(harness.model()),
                  worktree("/r/shop/wt", "/r/shop"),
                  PullRequestLookup::found({42, "Fix <b>it</b>", "OPEN", "https://github.com/o/r/pull/42", false}));
  // The link needs a laid-out place in a shown row, since the click below is sent to a point 4
  // pixels inside its top left corner.
  row.resize(900, 90);
  row.show();
  ASSERT_NE(row.pullRequestLink(), nullptr);
  QTest::mouseClick(row.pullRequestLink(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(harness.desktop().opened, std::vector<std::string>{"https://github.com/o/r/pull/42"});

  // The lookup differs from the one above in its address, whose scheme is not that of a web page.
  // The row then makes no link widget at all, so there is nothing to click.
  WorktreeRow script(harness.model().worktrees(), harness.desktop(), opening(harness.model()),
                     worktree("/r/shop/wt", "/r/shop"),
                     PullRequestLookup::found({42, "t", "OPEN", "javascript:alert(1)", false}));
  EXPECT_EQ(script.pullRequestLink(), nullptr) << "no link to anything but a web page";
}

#ifdef LW_DEMO
TEST(WorktreesScreenTests, StaleCardUnfoldsAndTheCleanupLinkLeadsToDisk) {
  ModelHarness harness(RulePack{});
  // One record lies under /media, where Linux desktops mount removable drives, the other under /r.
  // Only one of them counts as ready to be cleaned up, yet the unfolded card lists both.
  scanning(harness, {{worktree("/r/shop/wt", "/r/shop")},
                     {{"/media/u/T7/wt", "/r/shop", "kept", "folder is gone"},
                      {"/r/gone-wt", "/r/shop", "old", "folder is gone"}}});
  const auto made = worktreesScreen(harness.model());
  WorktreesScreen& screen = *made;
  screen.resize(1000, 700);
  screen.show();
  ASSERT_TRUE(harness.settle());
  ASSERT_NE(screen.staleCard(), nullptr);
  EXPECT_FALSE(screen.staleCard()->expanded());
  // A folded card has no row widgets; they exist once it is unfolded.
  EXPECT_TRUE(screen.staleCard()->rows().empty());
  EXPECT_TRUE(screen.staleCard()->cleanUpButton()->isEnabled()) << "one record can go";
  EXPECT_EQ(screen.applyDemoKey("stale", "expanded").kind, DemoKeyOutcome::Kind::applied);
  EXPECT_EQ(screen.staleCard()->rows().size(), 2u);
  screen.staleCard()->foldButton()->click();
  EXPECT_FALSE(screen.staleCard()->expanded());
  // Unfolds the card again, so that the scan below starts from the state it is meant to preserve.
  screen.staleCard()->foldButton()->click();

  // A new scan rebuilds the list; the card stays unfolded.
  harness.model().scanWorktrees();
  ASSERT_TRUE(harness.settle());
  // The card is fetched anew, because a pointer from before the scan may belong to a widget that
  // was replaced.
  ASSERT_NE(screen.staleCard(), nullptr);
  EXPECT_TRUE(screen.staleCard()->expanded());

  ASSERT_NE(screen.cleanupLink(), nullptr);
  screen.cleanupLink()->click();
  EXPECT_EQ(harness.model().selection(), Section::disk);
}
#endif

// A real repository: git runs as it would for the user.

void git(const std::string& folder, std::vector<std::string> arguments, std::string* output = nullptr) {
  // The -c options give git an identity and a branch name for this call, so commits work without
  // any configuration on the machine. They have to stand before the subcommand, hence the
  // arguments are appended after them.
  std::vector<std::string> all = {"-c", "user.name=Test",         "-c", "user.email=test@example.com",
                                  "-c", "init.defaultBranch=main"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto ran = ProcessRunner::run("/usr/bin/git", all, folder, std::nullopt, 30);
  // The first check tells whether git could be run, the second whether it succeeded. ASSERT macros
  // need a function returning void, so the output is handed back through a pointer.
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  ASSERT_EQ(ran->status, 0) << ran->standardError;
  if (output) *output = ran->standardOutput;
}

TEST(WorktreesScreenTests, CleanUpForgetsADeletedWorktreeOfARealRepository) {
  if (!std::filesystem::exists("/usr/bin/git")) GTEST_SKIP() << "git is not installed";
  // Declared before the harness because prepareHome writes to it through a reference.
  std::string repository;
  ModelHarness harness(
      ModelHarness::Options{.pack = RulePack{},
                            .realServices = std::make_shared<SystemServiceFactory>(),
                            .prepareHome = [&](const std::string& home) {
                              repository = home + "/code/shop";
                              QDir().mkpath(QString::fromStdString(repository));
                              git(repository, {"init", "-q"});
                              // A new worktree branch needs a commit to start from, and an empty
                              // one is enough.
                              git(repository, {"commit", "-q", "--allow-empty", "-m", "first"});
                              git(repository, {"worktree", "add", "-q", "-b", "gone", home + "/code/shop-gone"});
                              // Deleting the folder behind git's back leaves its record in the
                              // repository, which is exactly the stale entry the card reports.
                              std::filesystem::remove_all(home + "/code/shop-gone");
                            }});
  AppSettings settings;
  // The watched folder is the parent of the repository. It is saved before the screen is shown, so
  // that the first scan already covers it.
  settings.watchedFolders = {harness.home() + "/code"};
  harness.model().saveSettings(settings);
  ASSERT_TRUE(harness.settle());

  const auto made = worktreesScreen(harness.model());
  WorktreesScreen& screen = *made;
  screen.resize(1000, 700);
  screen.show();
  // Real git processes take their own time, so the test waits for a condition instead of settling
  // the harness.
  ASSERT_TRUE(harness.deliverEventually([&] { return harness.model().worktrees().worktrees().has_value(); }));
  ASSERT_NE(screen.staleCard(), nullptr) << "git still lists the deleted worktree";
  EXPECT_EQ(screen.staleCard()->look().title, "1 record of a deleted worktree");
  ASSERT_TRUE(screen.staleCard()->cleanUpButton()->isEnabled());

  screen.staleCard()->cleanUpButton()->click();
  // All three conditions are needed. Right after the click the record is still listed, so the wait
  // cannot end too early, and it ends only when neither the cleanup nor a scan is still running.
  ASSERT_TRUE(harness.deliverEventually([&] {
    return !harness.model().worktrees().isPruningWorktrees() && !harness.model().worktrees().isScanningWorktrees() &&
           harness.model().worktrees().staleWorktrees().empty();
  }));
  EXPECT_EQ(screen.staleCard(), nullptr);
  std::string listed;
  // Asks git itself, since an empty list in the model would not prove that the record has left the
  // repository.
  git(repository, {"worktree", "list", "--porcelain"}, &listed);
  EXPECT_EQ(listed.find("shop-gone"), std::string::npos) << listed;
}

}  // namespace
}  // namespace lanternwick
