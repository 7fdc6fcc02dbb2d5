#include "LanternwickWidget/StatusTimeline.hpp"

#include "LanternwickWidget/SnapshotFile.hpp"

#include <QFileInfo>

namespace lanternwick::widget {

StatusTimeline::StatusTimeline(std::optional<QString> folder, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), now_(std::move(now)) {
  if (!now_)
    now_ = [] {
      return QDateTime::currentDateTimeUtc();
    };
  settle_.setSingleShot(true);
  settle_.setInterval(settleMilliseconds);
  refresh_.setSingleShot(true);
  refresh_.setInterval(refreshSeconds * 1000);
  connect(&settle_, &QTimer::timeout, this, [this] {
    watch();
    read();
  });
  connect(&refresh_, &QTimer::timeout, this, &StatusTimeline::read);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &StatusTimeline::changeSeen);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &StatusTimeline::changeSeen);
}

void StatusTimeline::start() {
  watch();
  read();
}

void StatusTimeline::read() {
  entry_ = StatusEntry{now_(), loadSnapshot(folder_)};
  ++readCount_;
  refresh_.start();
  // A rewrite is a new file: watch the one now in place.
  watch();
  emit entryChanged(entry_);
}

void StatusTimeline::changeSeen() {
  // Not restarted by further changes, so a folder that keeps changing is
  // still read every 200 ms.
  if (!settle_.isActive()) settle_.start();
}

QStringList StatusTimeline::watchedPaths() const { return watcher_.directories() + watcher_.files(); }

void StatusTimeline::watch() {
  if (!folder_) return;
  QStringList wanted;
  const QFileInfo folder(*folder_);
  if (folder.isDir()) {
    wanted << folder.absoluteFilePath();
    // The folder tells of renames and new files; the file itself of a
    // rewrite in place.
    const QFileInfo file(folder.absoluteFilePath() + QLatin1Char('/') + QLatin1String(snapshotFileName));
    if (file.isFile()) wanted << file.absoluteFilePath();
  } else {
    QString above = folder.absolutePath();
    while (!QFileInfo(above).isDir() && above != QLatin1String("/")) above = QFileInfo(above).absolutePath();
    wanted << above;
  }
  QStringList stale;
  for (const QString& path : watchedPaths()) {
    if (!wanted.contains(path)) stale << path;
  }
  // A watched file stays tied to the inode it had when added; after a
  // rename over it that inode is gone from the folder, so it is watched anew.
  stale << watcher_.files();
  stale.removeDuplicates();
  if (!stale.isEmpty()) watcher_.removePaths(stale);
  const QStringList watched = watchedPaths();
  QStringList missing;
  for (const QString& path : wanted) {
    if (!watched.contains(path)) missing << path;
  }
  if (!missing.isEmpty()) watcher_.addPaths(missing);
}

}  // namespace lanternwick::widget
