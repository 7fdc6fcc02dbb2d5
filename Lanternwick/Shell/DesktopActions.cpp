/*
 * Carries out desktop requests through other programs and the session bus, without waiting for
 * them to finish. Showing a file has two ways: a bus call to the file manager and, when that
 * fails, xdg-open on the folder that holds the item.
 */
#include "Lanternwick/Shell/DesktopActions.hpp"

#include "Lanternwick/Shell/TerminalLauncher.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace lanternwick {
namespace {

// Argv, never a shell line: the path or address is one argument whatever it holds.
void runOpener(const QString& target) { QProcess::startDetached("xdg-open", {target}); }

}  // namespace

QString FreedesktopDesktop::enclosingFolder(const std::string& path) {
  // Cleaning drops the trailing slash first: "/a/b/" becomes "/a/b" and gives "/a". With the slash
  // left on, the answer would be "/a/b" itself.
  QString cleaned = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(path)));
  // The root has no folder above it, so it stands for itself.
  if (cleaned == "/") return cleaned;
  return QFileInfo(cleaned).absolutePath();
}

void FreedesktopDesktop::reveal(const std::string& path) {
  const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(path)));
  const QString folder = enclosingFolder(path);
  if (!bus_.isConnected()) {
    runOpener(folder);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // The interface takes a list of file URIs, hence the absolute path and the encoding, and a
  // startup id, left empty here.
  call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
  // The watcher has no parent and its handler holds a copy of `folder` but not `this`, so the
  // fallback still works if this object is gone by then. The handler must delete the watcher, as
  // nothing else does.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
    // No answer within the five seconds counts as an error too, and so does a bus without a file
    // manager.
    if (QDBusPendingReply<> reply = *finished; reply.isError()) runOpener(folder);
    finished->deleteLater();
  });
}

void FreedesktopDesktop::openURL(const std::string& url) {
  // Other addresses are dropped without a word, because xdg-open would start whatever program
  // handles their scheme.
  if (!isBrowserURL(url)) return;
  runOpener(QString::fromStdString(url));
}

void FreedesktopDesktop::copyText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

std::optional<std::string> FreedesktopDesktop::openTerminal(const std::string& folder) {
  return startTerminal(folder, QProcessEnvironment::systemEnvironment());
}

}  // namespace lanternwick
