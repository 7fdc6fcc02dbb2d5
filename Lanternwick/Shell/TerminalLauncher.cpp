#include "Lanternwick/Shell/TerminalLauncher.hpp"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lanternwick {
namespace {

// A name is looked up only in the given PATH's absolute folders: with none,
// Qt would search the app's own, which is not the environment asked about,
// and a relative folder names a project's programs.
std::optional<std::string> findProgram(const QString& name, const QProcessEnvironment& environment) {
  if (name.isEmpty()) return std::nullopt;
  if (name.contains('/')) {
    const QFileInfo file(name);
    if (file.isAbsolute() && file.isFile() && file.isExecutable()) return file.absoluteFilePath().toStdString();
    return std::nullopt;
  }
  QStringList folders;
  for (const QString& folder : environment.value("PATH").split(':', Qt::SkipEmptyParts))
    if (folder.startsWith('/')) folders << folder;
  if (folders.isEmpty()) return std::nullopt;
  const QString found = QStandardPaths::findExecutable(name, folders);
  if (found.isEmpty()) return std::nullopt;
  return found.toStdString();
}

// The terminals looked for after the desktop's own choice, in order.
constexpr const char* usualTerminals[] = {"gnome-terminal", "konsole", "xfce4-terminal", "kitty",
                                          "alacritty",      "foot",    "wezterm",        "xterm"};

// The arguments that open `folder` in the terminal a program really is (a
// link such as x-terminal-emulator is followed to its name).
std::vector<std::string> folderArguments(const std::string& program, const std::string& folder) {
  const QString realName = QFileInfo(QFileInfo(QString::fromStdString(program)).canonicalFilePath()).fileName();
  // Debian names GNOME's "gnome-terminal.wrapper", and foot's client takes foot's option.
  const auto is = [&](const char* name) {
    return realName.startsWith(QLatin1String(name));
  };
  if (is("gnome-terminal")) return {"--working-directory=" + folder};
  if (is("konsole")) return {"--workdir", folder};
  if (is("xfce4-terminal")) return {"--working-directory=" + folder};
  if (is("kitty")) return {"--directory", folder};
  if (is("alacritty")) return {"--working-directory", folder};
  if (is("foot")) return {"--working-directory=" + folder};
  if (is("wezterm")) return {"start", "--cwd", folder};
  // xterm, xdg-terminal-exec and any other: the working folder alone.
  return {};
}

}  // namespace

std::optional<TerminalCommand> terminalCommand(const std::string& folder, const QProcessEnvironment& environment) {
  auto program = findProgram(environment.value("TERMINAL"), environment);
  for (const char* name : {"xdg-terminal-exec", "x-terminal-emulator"})
    if (!program) program = findProgram(QString::fromLatin1(name), environment);
  for (const char* name : usualTerminals)
    if (!program) program = findProgram(QString::fromLatin1(name), environment);
  if (!program) return std::nullopt;
  return TerminalCommand{*program, folderArguments(*program, folder)};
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
  if (!process.startDetached()) return "Couldn't start " + QFileInfo(process.program()).fileName().toStdString() + ".";
  return std::nullopt;
}

}  // namespace lanternwick
