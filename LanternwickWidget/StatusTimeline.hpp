#pragma once

// When the widget reads the snapshot file. A read happens at start, when the
// shared folder changes (the app's atomic rename swaps the file in, so the
// folder is what shows it; changes within 200 ms make one read), and 900 s
// after the last read, whatever happened. While the folder doesn't exist yet,
// the nearest folder above it that does is watched for it to appear. Each read
// is one entry; nothing from a read is kept for the next.

#include "LanternwickWidget/StatusContent.hpp"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace lanternwick::widget {

class StatusTimeline final : public QObject {
  Q_OBJECT
 public:
  static constexpr int settleMilliseconds = 200;
  static constexpr int refreshSeconds = 900;

  // `folder` is where "widget.json" is (none: nothing to read, every entry
  // is empty); `now` dates the entries.
  explicit StatusTimeline(std::optional<QString> folder, std::function<QDateTime()> now = {},
                          QObject* parent = nullptr);

  // The first read, and watching from then on.
  void start();
  // One read now: a new entry, and the refresh timer armed again.
  void read();

  const StatusEntry& entry() const { return entry_; }
  int readCount() const { return readCount_; }
  // Exposed so a test can see it armed and fire it without waiting 900 s.
  QTimer& refreshTimer() { return refresh_; }
  QStringList watchedPaths() const;

 signals:
  void entryChanged(const lanternwick::widget::StatusEntry& entry);

 private:
  void changeSeen();
  void watch();

  std::optional<QString> folder_;
  std::function<QDateTime()> now_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
  QTimer refresh_;
  StatusEntry entry_;
  int readCount_ = 0;
};

}  // namespace lanternwick::widget
