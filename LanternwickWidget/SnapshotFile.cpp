/*
 * Finds the shared folder, reads the snapshot file within a size limit and hands the bytes to the
 * decoder. Each step returns nothing on failure and `loadSnapshot` passes that on, so callers see
 * one kind of absence.
 */
#include "LanternwickWidget/SnapshotFile.hpp"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lanternwick::widget {
namespace {

// Closes its descriptor on every return path. Copying is deleted because two owners would close
// the same number twice; a negative value, from a failed open, is left alone.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

int openForReading(const QByteArray& path) {
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  while (true) {
    // O_NOATIME is refused (EPERM) for a file another user owns.
    int descriptor = ::open(path.constData(), flags | O_NOATIME);
    if (descriptor < 0 && errno == EPERM) descriptor = ::open(path.constData(), flags);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

}  // namespace

std::optional<QString> snapshotFolder(const QString& appGroup, const QByteArray& xdgDataHome, const QByteArray& home) {
  // The group must be a single path component, or `cleanPath` could resolve it to somewhere
  // outside the data home.
  if (appGroup.isEmpty() || appGroup == QLatin1String(".") || appGroup == QLatin1String("..") ||
      appGroup.contains(QLatin1Char('/')) || appGroup.contains(QChar(0))) {
    return std::nullopt;
  }
  QString dataHome;
  // An unset variable arrives empty and fails this test like a relative path does, so both fall
  // through to HOME.
  if (xdgDataHome.startsWith('/')) {
    dataHome = QFile::decodeName(xdgDataHome);
  } else if (home.startsWith('/')) {
    dataHome = QFile::decodeName(home) + QLatin1String("/.local/share");
  } else {
    return std::nullopt;
  }
  return QDir::cleanPath(dataHome + QLatin1Char('/') + appGroup);
}

std::optional<QString> snapshotFolder(const QString& appGroup) {
  return snapshotFolder(appGroup, qgetenv("XDG_DATA_HOME"), qgetenv("HOME"));
}

std::optional<QByteArray> readSnapshotBytes(const QString& path, std::size_t sizeLimit) {
  const Descriptor file(openForReading(QFile::encodeName(path)));
  if (file.get() < 0) return std::nullopt;
  struct stat status {};
  // Checks the open descriptor and not the path, so the file examined is the one read.
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > sizeLimit) return std::nullopt;

  // The size may change under the read: read one byte past the limit to tell.
  QByteArray bytes(static_cast<qsizetype>(sizeLimit) + 1, Qt::Uninitialized);
  qsizetype filled = 0;
  // A read may return less than asked, so it repeats until end of file or a full buffer.
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, static_cast<std::size_t>(bytes.size() - filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += got;
  }
  // A full buffer is limit + 1 bytes: the file grew after the size check.
  if (static_cast<std::size_t>(filled) > sizeLimit) return std::nullopt;
  bytes.truncate(filled);
  return bytes;
}

std::optional<WidgetSnapshot> loadSnapshot(const std::optional<QString>& folder) {
  if (!folder) return std::nullopt;
  std::optional<QByteArray> bytes = readSnapshotBytes(*folder + QLatin1Char('/') + QLatin1String(snapshotFileName));
  if (!bytes) return std::nullopt;
  return decodeWidgetSnapshot(*bytes);
}

}  // namespace lanternwick::widget
