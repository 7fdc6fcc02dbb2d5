#include "Lanternwick/DesignSystem/AppIcon.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTextStream>

namespace lanternwick {
namespace {

int lookups = 0;

struct DesktopEntry {
  QString tryExec, exec, icon;
};

// The [Desktop Entry] group's TryExec, Exec and Icon; other groups (actions)
// are skipped.
std::optional<DesktopEntry> readEntry(const QString& file) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly | QIODevice::Text) || input.size() > 1024 * 1024) return std::nullopt;
  DesktopEntry entry;
  bool inMain = false;
  QTextStream stream(&input);
  while (!stream.atEnd()) {
    const QString line = stream.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inMain = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inMain) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    const QString key = line.left(equals).trimmed(), value = line.mid(equals + 1).trimmed();
    if (key == QLatin1String("TryExec")) entry.tryExec = value;
    if (key == QLatin1String("Exec")) entry.exec = value;
    if (key == QLatin1String("Icon")) entry.icon = value;
  }
  if (entry.icon.isEmpty()) return std::nullopt;
  return entry;
}

// The program an Exec line starts: its first word (quotes honoured), past an
// "env" and its assignments.
QString execProgram(const QString& exec) {
  QStringList words;
  QString word;
  bool quoted = false, started = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      started = true;
    } else if (c == QLatin1Char('\\') && quoted && i + 1 < exec.size()) {
      word += exec[++i];
    } else if (c.isSpace() && !quoted) {
      if (started) words << word;
      word.clear();
      started = false;
    } else {
      word += c;
      started = true;
    }
  }
  if (started) words << word;
  qsizetype index = 0;
  if (index < words.size() && QFileInfo(words[index]).fileName() == QLatin1String("env")) {
    ++index;
    while (index < words.size() && words[index].contains(QLatin1Char('=')) && !words[index].startsWith(QLatin1Char('-'))) ++index;
  }
  return index < words.size() ? words[index] : QString();
}

QString realProgram(const QString& program) {
  if (program.isEmpty()) return {};
  const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  if (found.isEmpty()) return {};
  const QString real = QFileInfo(found).canonicalFilePath();
  return real.isEmpty() ? QDir::cleanPath(found) : real;
}

QStringList applicationFolders() {
  QStringList folders;
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    folders << QDir(data).filePath(QStringLiteral("applications"));
  }
  folders.removeDuplicates();
  return folders;
}

// Real program path → Icon value, and desktop id → Icon value; the first
// folder (the user's) wins.
struct DesktopIndex {
  QHash<QString, QString> byProgram;
  QHash<QString, QString> byID;
};

const DesktopIndex& desktopIndex() {
  static const DesktopIndex index = [] {
    DesktopIndex built;
    for (const QString& folder : applicationFolders()) {
      QDir dir(folder);
      const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
      for (const QFileInfo& file : files) {
        const auto entry = readEntry(file.filePath());
        if (!entry) continue;
        const QString id = file.completeBaseName();
        if (!built.byID.contains(id)) built.byID.insert(id, entry->icon);
        // A launcher (flatpak run, snap run) starts every app alike: it names none.
        const QString program = realProgram(entry->tryExec.isEmpty() ? execProgram(entry->exec) : entry->tryExec);
        const QString name = QFileInfo(program).fileName();
        if (program.isEmpty() || name == QLatin1String("flatpak") || name == QLatin1String("snap")) continue;
        if (!built.byProgram.contains(program)) built.byProgram.insert(program, entry->icon);
      }
    }
    return built;
  }();
  return index;
}

std::optional<QIcon> iconNamed(const QString& icon) {
  if (icon.isEmpty()) return std::nullopt;
  QIcon result = QDir::isAbsolutePath(icon) ? (QFileInfo(icon).isFile() ? QIcon(icon) : QIcon()) : QIcon::fromTheme(icon);
  if (result.isNull() || result.pixmap(16).isNull()) return std::nullopt;
  return result;
}

std::optional<QIcon> lookUp(const QString& path) {
  ++lookups;
  const DesktopIndex& index = desktopIndex();
  if (const auto id = sandboxedAppID(path)) {
    return iconNamed(index.byID.value(*id, *id));
  }
  const QString real = QFileInfo(path).canonicalFilePath();
  const QString key = real.isEmpty() ? QDir::cleanPath(path) : real;
  const auto found = index.byProgram.constFind(key);
  if (found == index.byProgram.constEnd()) return std::nullopt;
  return iconNamed(*found);
}

}  // namespace

std::optional<QString> sandboxedAppID(const QString& executablePath) {
  const QStringList parts = QDir::cleanPath(executablePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i + 2 < parts.size(); ++i) {
    if (parts[i] == QLatin1String("flatpak") && parts[i + 1] == QLatin1String("app") && !parts[i + 2].isEmpty()) {
      return parts[i + 2];
    }
  }
  if (QDir::cleanPath(executablePath).startsWith(QLatin1String("/snap/")) && parts.size() >= 3 &&
      parts[1] != QLatin1String("bin")) {
    return parts[1];
  }
  return std::nullopt;
}

std::optional<QIcon> appIcon(const std::optional<QString>& executablePath) {
  if (!executablePath || executablePath->isEmpty()) return std::nullopt;
  static QHash<QString, std::optional<QIcon>> cache;
  const auto found = cache.constFind(*executablePath);
  if (found != cache.constEnd()) return *found;
  const std::optional<QIcon> icon = lookUp(*executablePath);
  cache.insert(*executablePath, icon);
  return icon;
}

int appIconLookups() { return lookups; }

}  // namespace lanternwick
