// Which terminal program opens a folder and with what: `$TERMINAL` as one
// program, else xdg-terminal-exec, x-terminal-emulator and the desktops'
// usual terminals, each looked up only in the PATH's absolute folders and
// told the folder in its own option.

#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Worktrees/WorktreeRow.hpp"
#include "Lanternwick/Shell/TerminalLauncher.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Tests terminalCommand, which picks a program and its arguments from the environment it is given,
// and startTerminal, which runs the choice or returns a message saying why it couldn't. Small
// executable files in temporary folders stand for the terminals, so the ones installed on the
// machine don't matter. The last two tests start at a worktree row and go through the model's
// openTerminal to a terminal function set on the harness's desktop, then look at the model's
// lastError.
[[maybe_unused]] ::testing::Environment* const offscreenApp =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

WorktreeInfo worktree(std::string path, std::string repo) {
  WorktreeInfo info;
  // Copied here and moved two lines below; the move has to come last, or this field would get an
  // emptied string.
  info.path = path;
  info.toolID = "claude-code";
  info.status.path = std::move(path);
  info.status.repo = std::move(repo);
  info.status.branch = "work";
  info.status.isBroken = false;
  return info;
}

// Looks at the menu's own actions, not into submenus, and compares the whole text. Null when none
// matches.
QAction* menuAction(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Makes a minimal executable script and returns its full path, the form in which the tests expect
// a found program.
QString program(const QTemporaryDir& folder, const QString& name) {
  const QString path = folder.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("#!/bin/sh\n");
  file.close();
  // A file newly created by QFile isn't executable, so the permission is added afterwards.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

TEST(TerminalLauncherTests, ChoosesTheTerminalFromTheEnvironmentGiven) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const std::string kitty = program(bin, "kitty").toStdString();
  const std::string gnome = program(bin, "gnome-terminal").toStdString();
  const std::string emulator = bin.filePath("x-terminal-emulator").toStdString();
  // The link stands for a desktop's configured choice. The expected commands run the link's own
  // path but carry the option of gnome-terminal, its target.
  ASSERT_TRUE(QFile::link(QString::fromStdString(gnome), QString::fromStdString(emulator)));
  // The space and the command substitution must arrive unchanged inside one argument. The folder
  // needn't exist, as only the command is worked out here.
  const std::string folder = "/w/a b $(touch x)";

  // An empty `terminal` leaves TERMINAL unset and an empty `path` leaves PATH unset; an empty
  // `command` means that no terminal is found.
  struct Case {
    std::string name;
    std::optional<QString> terminal;
    QString path;
    std::optional<TerminalCommand> command;
  };
  // "kitty --hold" is looked up as one file name and isn't found, so the choice falls to
  // x-terminal-emulator even though kitty is in the same folder. A full path in TERMINAL works
  // with no PATH at all.
  const Case cases[] = {
      {"$TERMINAL by name", "kitty", bin.path(), TerminalCommand{kitty, {"--directory", folder}}},
      {"$TERMINAL as a path", QString::fromStdString(kitty), "", TerminalCommand{kitty, {"--directory", folder}}},
      {"$TERMINAL is one program, never split into words", "kitty --hold", bin.path(),
       TerminalCommand{emulator, {"--working-directory=" + folder}}},
      {"no $TERMINAL: the desktop's choice, which is GNOME's here", std::nullopt, bin.path(),
       TerminalCommand{emulator, {"--working-directory=" + folder}}},
      {"a relative path is no program", "./kitty", bin.path(),
       TerminalCommand{emulator, {"--working-directory=" + folder}}},
      {"nothing on the PATH", std::nullopt, QDir::tempPath() + "/lanternwick-no-such-folder", std::nullopt},
      {"no PATH at all is not the app's own", std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment environment;
    if (!c.path.isEmpty()) environment.insert("PATH", c.path);
    if (c.terminal) environment.insert("TERMINAL", *c.terminal);
    EXPECT_EQ(terminalCommand(folder, environment), c.command);
  }
}

TEST(TerminalLauncherTests, EachUsualTerminalIsToldTheFolderInItsOwnOption) {
  const std::string folder = "/w/a b";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  // The folder travels joined to the option, as an argument after it, or behind a subcommand as
  // for wezterm. xterm and xdg-terminal-exec get no argument.
  const Case cases[] = {
      {"gnome-terminal", {"--working-directory=/w/a b"}},
      {"konsole", {"--workdir", "/w/a b"}},
      {"xfce4-terminal", {"--working-directory=/w/a b"}},
      {"kitty", {"--directory", "/w/a b"}},
      {"alacritty", {"--working-directory", "/w/a b"}},
      {"foot", {"--working-directory=/w/a b"}},
      {"wezterm", {"start", "--cwd", "/w/a b"}},
      {"xterm", {}},
      {"xdg-terminal-exec", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case holds just the one program, so none left from an earlier case can
    // be chosen instead.
    QTemporaryDir bin;
    const std::string path = program(bin, c.name).toStdString();
    QProcessEnvironment environment;
    environment.insert("PATH", bin.path());
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(terminalCommand(folder, environment), (TerminalCommand{path, c.arguments}));
  }

  // The order: the desktop's choice first, then the list; and only from
  // absolute folders.
  QTemporaryDir bin;
  // Programs are added from last choice to first: konsole wins over xterm, then xdg-terminal-exec
  // wins over both.
  program(bin, "xterm");
  const std::string konsole = program(bin, "konsole").toStdString();
  QProcessEnvironment environment;
  environment.insert("PATH", bin.path());
  EXPECT_EQ(terminalCommand(folder, environment)->program, konsole);
  const std::string chosen = program(bin, "xdg-terminal-exec").toStdString();
  EXPECT_EQ(terminalCommand(folder, environment), (TerminalCommand{chosen, {}}));
  const QString previous = QDir::currentPath();
  QDir::setCurrent(bin.path());
  // The current folder holds all three programs, so "." would find one if it were searched. The
  // empty entry after the last colon traditionally means the current folder too.
  environment.insert("PATH", ".:bin:");
  EXPECT_EQ(terminalCommand(folder, environment), std::nullopt) << "a relative PATH entry is no folder to search";
  // Put back before the temporary folder is removed, so later tests don't run in a folder that is
  // gone.
  QDir::setCurrent(previous);
}

TEST(TerminalLauncherTests, ANamedFailureWhenThereIsNoTerminalOrNoFolder) {
  QTemporaryDir bin;
  QProcessEnvironment none;
  // The folder to open exists but holds no program, so the missing terminal is the only reason to
  // fail.
  none.insert("PATH", bin.path());
  EXPECT_EQ(startTerminal(bin.path().toStdString(), none), "Couldn't find a terminal program. Set $TERMINAL.");
  QProcessEnvironment some;
  // Here the terminal exists, given by its full path, and the folder to open doesn't, so the
  // message must name the folder.
  some.insert("TERMINAL", program(bin, "term"));
  EXPECT_EQ(startTerminal(bin.filePath("gone").toStdString(), some),
            "Couldn't open a terminal there: the folder " + bin.filePath("gone").toStdString() + " is gone.");
}

// A worktree row's Open in Terminal through the real launcher.
TEST(TerminalLauncherTests, AWorktreesOpenInTerminalRunsTheTerminalInTheFolderWithNothingToRun) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString folder = scratch.filePath("a b $(touch x)");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The app's own folder is where a shell handed the name would make "x":
  // the scratch folder, so a left-over "x" elsewhere can't answer for it.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(scratch.path());
  // Runs even when an assertion leaves the test early, and before `scratch`, declared above it,
  // deletes the current folder.
  const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
  const QString record = scratch.filePath("record");
  const QString script = scratch.filePath("terminal");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its real working folder and its argument count to a side file, then
    // renames it. The record therefore appears complete, and waiting for it to exist is enough.
    file.write(
        "#!/bin/sh\npwd -P > \"$RECORD.part\"\necho \"$#\" >> \"$RECORD.part\"\nmv \"$RECORD.part\" \"$RECORD\"\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  QProcessEnvironment terminalEnvironment;
  // The script needs this PATH to find mv; RECORD tells it where to write without using an
  // argument.
  terminalEnvironment.insert("PATH", "/usr/bin:/bin");
  terminalEnvironment.insert("TERMINAL", script);
  terminalEnvironment.insert("RECORD", record);

  ModelHarness harness(RulePack{});
  harness.desktop().terminal = [terminalEnvironment](const std::string& path) {
    return startTerminal(path, terminalEnvironment);
  };
  WorktreeRow row(
      harness.model().worktrees(), harness.desktop(),
      [&harness](const std::string& path) { harness.model().openTerminal(path); },
      worktree(folder.toStdString(), "/r/shop"), std::nullopt);
  std::unique_ptr<QMenu> menu(row.makeMenu());
  menuAction(*menu, "Open in Terminal")->trigger();
  // The terminal is a process of its own, so its record is awaited for up to 100 times 50 ms,
  // about 5 seconds.
  for (int wait = 0; wait < 100 && !QFile::exists(record); ++wait) QTest::qWait(50);
  QFile recorded(record);
  ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << "the terminal program ran";
  const QStringList lines = QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
  // canonicalPath resolves symbolic links as `pwd -P` does, so a temporary folder reached through
  // a link still compares equal.
  EXPECT_EQ(lines, (QStringList{QDir(folder).canonicalPath(), "0"})) << "in the folder, with no argument";
  // A shell that ran the name from within the folder would leave "x" here rather than in the
  // scratch folder, so both places are checked.
  EXPECT_FALSE(QFile::exists(folder + "/x"));
  EXPECT_FALSE(QFile::exists(scratch.filePath("x"))) << "the folder's name never reached a shell";
  EXPECT_EQ(harness.model().lastError(), std::nullopt);
}

TEST(TerminalLauncherTests, AWorktreesOpenInTerminalWithoutATerminalProgramTheFailureIsShown) {
  // Both the whole PATH and the worktree's folder: the folder exists, so only the terminal is
  // missing.
  QTemporaryDir emptyPath;
  QProcessEnvironment bare;
  bare.insert("PATH", emptyPath.path());
  ModelHarness harness(RulePack{});
  harness.desktop().terminal = [bare](const std::string& path) {
    return startTerminal(path, bare);
  };
  WorktreeRow row(
      harness.model().worktrees(), harness.desktop(),
      [&harness](const std::string& path) { harness.model().openTerminal(path); },
      worktree(emptyPath.path().toStdString(), "/r/shop"), std::nullopt);
  // Called directly, without the menu; the message startTerminal returns must come out as the
  // model's last error.
  row.openInTerminal();
  EXPECT_EQ(harness.model().lastError(), "Couldn't find a terminal program. Set $TERMINAL.");
}

}  // namespace
}  // namespace lanternwick
