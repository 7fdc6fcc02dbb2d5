// Which terminal program opens a folder and with what: `$TERMINAL` as one
// program, else x-terminal-emulator, each looked up only in the PATH given;
// GNOME's terminal alone is told the folder, as one argument.

#include "Lanternwick/Model/TerminalLauncher.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lanternwick {
namespace {

QString program(const QTemporaryDir& folder, const QString& name) {
  const QString path = folder.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("#!/bin/sh\n");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

TEST(TerminalLauncherTests, ChoosesTheTerminalFromTheEnvironmentGiven) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const std::string kitty = program(bin, "kitty").toStdString();
  const std::string gnome = program(bin, "gnome-terminal").toStdString();
  const std::string emulator = bin.filePath("x-terminal-emulator").toStdString();
  ASSERT_TRUE(QFile::link(QString::fromStdString(gnome), QString::fromStdString(emulator)));
  const std::string folder = "/w/a b $(touch x)";

  struct Case {
    std::string name;
    std::optional<QString> terminal;
    QString path;
    std::optional<TerminalCommand> command;
  };
  const Case cases[] = {
      {"$TERMINAL by name", "kitty", bin.path(), TerminalCommand{kitty, {}}},
      {"$TERMINAL as a path", QString::fromStdString(kitty), "", TerminalCommand{kitty, {}}},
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

TEST(TerminalLauncherTests, ANamedFailureWhenThereIsNoTerminalOrNoFolder) {
  QTemporaryDir bin;
  QProcessEnvironment none;
  none.insert("PATH", bin.path());
  EXPECT_EQ(startTerminal(bin.path().toStdString(), none), "Couldn't find a terminal program. Set $TERMINAL.");
  QProcessEnvironment some;
  some.insert("TERMINAL", program(bin, "term"));
  EXPECT_EQ(startTerminal(bin.filePath("gone").toStdString(), some),
            "Couldn't open a terminal there: the folder " + bin.filePath("gone").toStdString() + " is gone.");
}

}  // namespace
}  // namespace lanternwick
