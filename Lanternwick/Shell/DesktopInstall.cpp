/*
 * Writes the app's icons, the desktop entries and a command link under the folders the caller
 * names, then starts the desktop's tools to register the link handler. `installDesktopFiles` runs
 * the steps in turn and gathers their results in one report; a step that fails adds a sentence to
 * the problems and the later steps still run. Icons and entries go through `writeIfNeeded`, whose
 * true result means a file was really written, and the tools are started only when that holds for
 * the app's entry.
 */
#include "Lanternwick/Shell/DesktopInstall.hpp"

#include "Lanternwick/DesignSystem/AppMark.hpp"
#include "Lanternwick/Shell/DesktopEntry.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace lanternwick {
namespace {

// An entry or an icon is small; anything larger in its place is not ours.
constexpr std::size_t sizeLimit = 1024 * 1024;

// The read error is dropped here, so a file that can't be read looks like a missing one and the
// caller goes on to write it.
std::optional<std::string> existingText(const std::string& path) {
  auto text = readFile(path, sizeLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Writes `contents` unless the file already holds it (or, with `keepIf`,
// holds that line): the user's own changes to an entry stay.
bool writeIfNeeded(const std::string& folder, const std::string& name, const std::string& contents,
                   const std::optional<std::string>& keepIf, std::vector<std::string>& problems) {
  // False means either that the file was left alone or that writing failed; only a new sentence in
  // `problems` tells the two apart.
  const std::string path = folder + "/" + name;
  if (auto existing = existingText(path)) {
    if (*existing == contents) return false;
    // An entry whose Name the user edited still holds the same Exec line and stays. Once the
    // program has moved, the line is no longer found and the whole file is replaced, edits
    // included.
    if (keepIf && existing->find(*keepIf) != std::string::npos) return false;
  }
  if (auto made = createFolders(folder); !made) {
    problems.push_back(made.error().message);
    return false;
  }
  if (auto written = writeStateFileAtomically(path, contents); !written) {
    problems.push_back(written.error().message);
    return false;
  }
  return true;
}

// The Exec line that tells whether an entry starts this program.
std::string execLineOf(const std::string& entry) {
  // Searching with the newline in front passes over keys that merely end in "Exec=", such as
  // "TryExec=", and takes the first Exec line, ahead of those of later action groups.
  const auto start = entry.find("\nExec=");
  if (start == std::string::npos) return {};
  // The search starts one past `start`, which is itself a newline. The result keeps the newline at
  // both ends, so `keepIf` matches a whole line: "Exec=/opt/a" isn't found in "Exec=/opt/a
  // --quiet".
  const auto end = entry.find('\n', start + 1);
  return entry.substr(start, end - start + 1);
}

// Icons are passed without a line to keep, so one whose bytes differ is replaced. A size of 48
// would go to "48x48/apps/lanternwick.png" under the theme folder.
void installIcons(const std::string& dataHome, std::vector<std::string>& problems) {
  const std::string themeFolder = dataHome + "/icons/hicolor";
  const std::string file = std::string(appIconName);
  const QByteArray svg = appIconSVG();
  writeIfNeeded(themeFolder + "/scalable/apps", file + ".svg", svg.toStdString(), std::nullopt, problems);
  for (int size : appIconSizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    appIconImage(size).save(&buffer, "PNG");
    const std::string sizeFolder = std::to_string(size) + "x" + std::to_string(size);
    writeIfNeeded(themeFolder + "/" + sizeFolder + "/apps", file + ".png", png.toStdString(), std::nullopt, problems);
  }
}

constexpr std::string_view commandName = "lanternwick";

// Compares canonical paths rather than the strings given, so that a link named "lanternwick" can
// count as the program it leads to. Nothing found is never a match.
bool isThisProgram(const std::optional<std::string>& found, const std::string& program) {
  return found && canonicalPath(*found) == canonicalPath(program);
}

void linkProgram(const DesktopInstall& install, DesktopInstallReport& report) {
  const std::string& folder = install.programLinkFolder;
  // A package's program is on PATH by its name already.
  if (folder.empty() || isThisProgram(findProgram(std::string(commandName), install.pathFolders), install.appProgram))
    return;
  const std::string link = folder + "/" + std::string(commandName);
  // The link itself has to be examined here, not its target: `S_ISLNK` can't hold for a followed
  // link, and a link whose target is gone must still be seen.
  if (auto existing = statAt(AT_FDCWD, link, false)) {
    if (!S_ISLNK(existing->st_mode)) return;
    // Compares the link's stored text, so a link that names the program by another path is made
    // anew.
    if (readLinkAt(AT_FDCWD, link).value_or("") == install.appProgram) return;
  }
  if (auto made = createFolders(folder); !made) {
    report.problems.push_back(made.error().message);
    return;
  }
  // Made under another name and renamed over the old link, so the command
  // never goes missing meanwhile.
  const std::string temporary = folder + "/." + std::string(commandName) + "-" + randomLetters(8);
  if (!QFile::link(QString::fromStdString(install.appProgram), QString::fromStdString(temporary))) {
    report.problems.push_back("Couldn't make the link " + link + ".");
    return;
  }
  // Both names are in the same folder, which lets the rename replace the old link in one step. If
  // it fails, the temporary link is removed so none pile up over repeated starts.
  if (auto renamed = renameAt(AT_FDCWD, temporary, AT_FDCWD, link); !renamed) {
    (void)QFile::remove(QString::fromStdString(temporary));
    report.problems.push_back(renamed.error().message);
    return;
  }
  report.programLinked = true;
}

// The program's path as a shell reads it: quoted unless it holds only
// characters a shell takes as they are.
std::string shellWord(const std::string& path) {
  const bool plain = std::ranges::all_of(path, [](char c) {
    // The cast keeps `isalnum` defined for bytes above 127, which are negative where char is
    // signed.
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/._+-").find(c) != std::string_view::npos;
  });
  if (plain) return path;
  std::string quoted = "'";
  // A single quote can't stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `argv` must hold at least the program. It runs detached, with its streams on the null device, so
// the app neither waits for it nor learns its exit code; `commands` records what was started, not
// what succeeded.
void start(const std::vector<std::string>& argv, DesktopInstallReport& report) {
  QStringList arguments;
  for (std::size_t index = 1; index < argv.size(); ++index) arguments << QString::fromStdString(argv[index]);
  QProcess process;
  process.setProgram(QString::fromStdString(argv.front()));
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (process.startDetached()) report.commands.push_back(argv);
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (!folder.starts_with('/')) continue;
    const std::string candidate = folder + "/" + name;
    // `QFileInfo` follows links, so a link to an executable file counts; the path returned is the
    // candidate's own, not the target's.
    const QFileInfo file(QString::fromStdString(candidate));
    if (file.isFile() && file.isExecutable()) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> absolutePathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  // Empty parts and relative folders are dropped, as both would depend on the current folder:
  // "/usr/bin::bin:/opt" gives "/usr/bin" and "/opt".
  for (const QString& folder : QString::fromLocal8Bit(path ? path : "").split(':', Qt::SkipEmptyParts))
    if (folder.startsWith('/')) folders.push_back(folder.toStdString());
  return folders;
}

std::optional<std::string> widgetProgramBeside(const std::string& appProgram) {
  const QFileInfo app(QString::fromStdString(appProgram));
  for (const QString& candidate : {app.dir().filePath(QStringLiteral("lanternwick-widget")),
                                   app.dir().filePath(QStringLiteral("../LanternwickWidget/lanternwick-widget"))}) {
    const QFileInfo widget(candidate);
    if (widget.isFile() && widget.isExecutable()) return widget.absoluteFilePath().toStdString();
  }
  return std::nullopt;
}

DesktopInstallReport installDesktopFiles(const DesktopInstall& install) {
  DesktopInstallReport report;
  const std::string env = findProgram("env", install.pathFolders).value_or("/usr/bin/env");
  const std::string applications = install.dataHome + "/applications";
  installIcons(install.dataHome, report.problems);
  linkProgram(install, report);
  // Asked after `linkProgram`, so a link made just now already counts if its folder is among
  // `pathFolders`.
  report.command = isThisProgram(findProgram(std::string(commandName), install.pathFolders), install.appProgram)
                       ? std::string(commandName)
                       : shellWord(install.appProgram);

  if (auto entry = desktopEntryText(install.appProgram, {}, true, env)) {
    report.appEntryWritten =
        writeIfNeeded(applications, std::string(appEntryName), *entry, execLineOf(*entry), report.problems);
  } else {
    report.problems.push_back(entry.error());
  }
  if (install.widgetProgram) {
    if (auto entry = widgetEntryText(*install.widgetProgram, env)) {
      report.widgetEntryWritten =
          writeIfNeeded(applications, std::string(widgetEntryName), *entry, execLineOf(*entry), report.problems);
    } else {
      report.problems.push_back(entry.error());
    }
  }
  // An entry left as it was needs no new registration, so an ordinary later start runs neither
  // tool, even if the widget's entry was written.
  if (!report.appEntryWritten) return report;
  // The desktop finds a link's handler through the folder's cache and the
  // user's default; both tools only write under the user's folders when
  // given these arguments.
  if (auto database = findProgram("update-desktop-database", install.pathFolders))
    start({*database, "--quiet", applications}, report);
  // Comes after the entry is on disk, since the default names the entry by its file name.
  if (auto mime = findProgram("xdg-mime", install.pathFolders))
    start({*mime, "default", std::string(appEntryName), "x-scheme-handler/lanternwick"}, report);
  return report;
}

}  // namespace lanternwick
