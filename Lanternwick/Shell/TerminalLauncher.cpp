#include "Lanternwick/Model/TerminalLauncher.hpp"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lanternwick {
namespace {

// A name is looked up only in the given PATH: with none, Qt would search the
// app's own, which is not the environment asked about.
std::optional<std::string> findProgram(const QString& name, const QProcessEnvironment& environment) {
  if (name.isEmpty()) return std::nullopt;
  if (name.contains('/')) {
    const QFileInfo file(name);
    if (file.isAbsolute() && file.isFile() && file.isExecutable()) return file.absoluteFilePath().toStdString();
    return std::nullopt;
  }
  const QStringList folders = environment.value("PATH").split(':', Qt::SkipEmptyParts);
  if (folders.isEmpty()) return std::nullopt;
  const QString found = QStandardPaths::findExecutable(name, folders);
  if (found.isEmpty()) return std::nullopt;
  return found.toStdString();
}

}  // namespace

std::optional<TerminalCommand> terminalCommand(const std::string& folder, const QProcessEnvironment& environment) {
  auto program = findProgram(environment.value("TERMINAL"), environment);
  if (!program) program = findProgram("x-terminal-emulator", environment);
  if (!program) return std::nullopt;
  TerminalCommand command{*program, {}};
  // GNOME's terminal hands the window to a server started elsewhere, which
  // doesn't inherit the working folder; it takes the folder as one argument.
  const QString realName = QFileInfo(QFileInfo(QString::fromStdString(*program)).canonicalFilePath()).fileName();
  if (realName.startsWith("gnome-terminal")) command.arguments.push_back("--working-directory=" + folder);
  return command;
}

std::optional<std::string> startTerminal(const std::string& folder, const QProcessEnvironment& environment) {
  const auto command = terminalCommand(folder, environment);
  if (!command) return std::string("Couldn't find a terminal program. Set $TERMINAL.");
  if (!QFileInfo(QString::fromStdString(folder)).isDir())
    return "Couldn't open a terminal there: the folder " + folder + " is gone.";
  QProcess process;
  process.setProgram(QString::fromStdString(command->program));
  QStringList arguments;
  for (const std::string& argument : command->arguments) arguments << QString::fromStdString(argument);
  process.setArguments(arguments);
  process.setWorkingDirectory(QString::fromStdString(folder));
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached())
    return "Couldn't start " + QFileInfo(process.program()).fileName().toStdString() + ".";
  return std::nullopt;
}

}  // namespace lanternwick
