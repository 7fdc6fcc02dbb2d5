// The desktop's file manager, browser and clipboard, on a private session bus
// with a stand-in file manager, and with a stand-in xdg-open on PATH.

#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Shell/DesktopActions.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Checks desktop actions by what leaves the process. A reveal or an opened URL ends either as a
// D-Bus call recorded by the fake file manager or as a run of the fake xdg-open, which logs its
// arguments to a file the test polls. Connection names and PATH are process-wide, so each test
// uses its own connection names and the fake opener puts PATH back when it goes. Clipboard and
// tooltip text are read back through Qt itself.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Answers ShowItems and keeps the URIs it was given.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  QStringList shown;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems") return false;
    // Calls add up here, so a second call or an extra item would show in the list. A message
    // without arguments adds nothing, as value(0) is then an invalid variant.
    shown += message.arguments().value(0).toStringList();
    connection.send(message.createReply());
    return true;
  }
};

// An xdg-open on PATH that writes its arguments, one a line, to a file.
class FakeOpener {
 public:
  FakeOpener() : savedPath_(qgetenv("PATH")) {
    const QString script = folder_.path() + "/xdg-open";
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The log appears whole (written aside, then renamed), so a reader that
    // sees it never reads half of it.
    const QString log = "'" + folder_.path() + "/log'";
    // Each run copies the old log and adds its own arguments, so runs with /tmp/x and then /tmp/y
    // leave two lines. On the first run cat finds no log and its complaint is dropped.
    file.write(("#!/bin/sh\n{ cat " + log + " 2>/dev/null; printf '%s\\n' \"$@\"; } > " + log + ".$$ && mv " + log +
                ".$$ " + log + "\n")
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder goes first so that this xdg-open is found before an installed one; the old PATH
    // stays behind it because the script needs cat and mv.
    qputenv("PATH", (folder_.path() + ":" + savedPath_).toUtf8());
  }
  // Openers alive together must end in reverse order, since each restores the PATH it found.
  ~FakeOpener() { qputenv("PATH", savedPath_); }

  // What it was run with so far, waiting up to `wait` for a first call.
  QStringList received(int waitMilliseconds = 0) const {
    QDeadlineTimer deadline(waitMilliseconds);
    QFile log(folder_.path() + "/log");
    // With a wait of 0 the deadline has already expired, so the log is looked for just once.
    while (!log.exists() && !deadline.hasExpired()) {
      QCoreApplication::processEvents();
      QThread::msleep(20);
    }
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir folder_;
  QByteArray savedPath_;
};

TEST(DesktopActionsTests, RevealAsksTheFileManagerForTheItem) {
  SessionBusDaemon daemon;
  if (daemon.address().isEmpty()) GTEST_SKIP() << "dbus-daemon could not start";
  QDBusConnection bus = QDBusConnection::connectToBus(daemon.address(), "reveal-with-manager");
  ASSERT_TRUE(bus.isConnected());
  FakeFileManager manager;
  ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
  ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
  // The manager answers on its own connection, so the call goes out on another.
  QDBusConnection caller = QDBusConnection::connectToBus(daemon.address(), "reveal-caller");
  FakeOpener opener;

  FreedesktopDesktop(caller).reveal("/tmp/x/a b.txt");
  QDeadlineTimer deadline(5000);
  // The manager lives on this thread, so events must be processed here for the call to reach it.
  while (manager.shown.isEmpty() && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  EXPECT_EQ(manager.shown, QStringList{"file:///tmp/x/a%20b.txt"});
  EXPECT_EQ(opener.received(200), QStringList{}) << "the folder is not opened as well";
  QDBusConnection::disconnectFromBus("reveal-caller");
  QDBusConnection::disconnectFromBus("reveal-with-manager");
}

TEST(DesktopActionsTests, WithoutAFileManagerRevealOpensTheFolderNeverTheItem) {
  SessionBusDaemon daemon;
  if (daemon.address().isEmpty()) GTEST_SKIP() << "dbus-daemon could not start";
  QDBusConnection bus = QDBusConnection::connectToBus(daemon.address(), "reveal-without-manager");
  FakeOpener opener;
  FreedesktopDesktop(bus).reveal("/tmp/x/a b.txt");
  EXPECT_EQ(opener.received(5000), QStringList{"/tmp/x"});
  QDBusConnection::disconnectFromBus("reveal-without-manager");

  FakeOpener withoutBus;
  // A connection name that was never connected gives a disconnected bus. The trailing slash must
  // not count as a level: /tmp/x/y/ still opens /tmp/x.
  FreedesktopDesktop(QDBusConnection("no bus")).reveal("/tmp/x/y/");
  EXPECT_EQ(withoutBus.received(5000), QStringList{"/tmp/x"});
}

TEST(DesktopActionsTests, OnlyWebAddressesReachTheBrowser) {
  struct Case {
    std::string url;
    bool opened;
  };
  const Case cases[] = {
      {"http://localhost:3000", true},
      {"HTTPS://example.com/a?b=c", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http:///nohost", false},
      {"-x http://localhost", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(isBrowserURL(c.url), c.opened);
    FakeOpener opener;
    FreedesktopDesktop(QDBusConnection("no bus")).openURL(c.url);
    // An accepted address returns as soon as the log appears, while a refused one waits the full
    // 200 ms to show that nothing ran.
    EXPECT_EQ(opener.received(c.opened ? 5000 : 200),
              c.opened ? QStringList{QString::fromStdString(c.url)} : QStringList{});
  }
}

TEST(DesktopActionsTests, CopiedTextIsPlain) {
  FreedesktopDesktop(QDBusConnection("no bus")).copyText("4242");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "4242");
}

TEST(DesktopActionsTests, ToolTipsShowTagsAsText) {
  for (const QString& text : {QString("<b>x</b>"), QString("npm run dev -- --host <ip>"), QString("a & b\n<i>c</i>"),
                              QString("plain text")}) {
    SCOPED_TRACE(text.toStdString());
    const QString tip = plainToolTip(text);
    if (!Qt::mightBeRichText(tip)) {
      EXPECT_EQ(tip, text);  // Qt shows it as it is
      continue;
    }
    QTextDocument shown;
    shown.setHtml(tip);
    // Rendering the markup must give back the exact input, including the line break, which HTML
    // would otherwise fold into a space.
    EXPECT_EQ(shown.toPlainText(), text);
  }
}

}  // namespace
}  // namespace lanternwick
