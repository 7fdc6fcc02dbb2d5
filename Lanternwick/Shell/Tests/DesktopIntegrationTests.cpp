// The program on a desktop it was never installed on: an X display and a
// session bus of the test's own and a fresh home. One start of the app is
// enough for the desktop's own tools to find it: xdg-mime names its entry as
// the handler of its links, `gio open` of a link reaches it, its window has
// an icon, and the widget's launcher entry starts the widget. Each check
// skips with a message when a tool it needs is missing.

#include "Lanternwick/Shell/AppBus.hpp"
#include "Lanternwick/Shell/Tests/Support/ShellTesting.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <iostream>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

class DesktopIntegrationTests : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* needed : {"dbus-daemon", "Xvfb"})
      if (tool(needed).isEmpty()) GTEST_SKIP() << needed << " is not installed";
    display_ = VirtualDisplay::start();
    if (!display_) GTEST_SKIP() << "Xvfb did not start";
    bus_ = std::make_unique<SessionBusDaemon>();
    ASSERT_FALSE(bus_->address().isEmpty()) << "dbus-daemon did not start";
    connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_->address(), "desktop"));
    ASSERT_TRUE(connection_->isConnected());

    const QString home = folder_.path();
    for (const char* sub : {"/.config", "/.local/share", "/.cache", "/run"}) QDir().mkpath(home + sub);
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    environment_.insert("DISPLAY", QString::fromStdString(display_->name()));
    environment_.insert("HOME", home);
    environment_.insert("XDG_CONFIG_HOME", home + "/.config");
    environment_.insert("XDG_DATA_HOME", home + "/.local/share");
    environment_.insert("XDG_CACHE_HOME", home + "/.cache");
    environment_.insert("XDG_RUNTIME_DIR", home + "/run");
    // The machine's handlers for the scheme, if any, stay out of it.
    environment_.insert("XDG_DATA_DIRS", home + "/system-data");
    environment_.insert("XDG_CONFIG_DIRS", home + "/system-config");
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
      environment_.remove(name);
    environment_.insert("ASAN_OPTIONS", "detect_leaks=0");
  }
  void TearDown() override {
    for (QProcess* process : {&app_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished(5000);
    }
    for (qint64 pid : started_) ::kill(static_cast<pid_t>(pid), SIGTERM);
    connection_.reset();
    QDBusConnection::disconnectFromBus("desktop");
    bus_.reset();
  }

  QString home() const { return folder_.path(); }

  void startApp(const QString& program) {
    app_.setProcessEnvironment(environment_);
    app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app_.start(program, {});
  }
  bool waitForInstance() {
    return QTest::qWaitFor(
        [&] { return connection_->interface()->isServiceRegistered(QString::fromLatin1(appBusName)).value(); }, 60000);
  }
  QString selection() {
    QDBusInterface app(QString::fromLatin1(appBusName), QString::fromLatin1(appBusPath),
                       QString::fromLatin1(appBusInterface), *connection_);
    return app.property("Selection").toString();
  }

  // Runs a desktop tool in the test's session to its end: exit code and output.
  std::pair<int, QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return {-1, {}};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
  }

  // The windows whose WM_CLASS instance name is `program`'s, by xdotool.
  QStringList windows(const QString& program) {
    const auto [status, output] = run(tool("xdotool"), {"search", "--classname", "^" + program + "$"});
    return status == 0 ? output.split('\n', Qt::SkipEmptyParts) : QStringList();
  }

  std::optional<VirtualDisplay> display_;
  std::unique_ptr<SessionBusDaemon> bus_;
  std::unique_ptr<QDBusConnection> connection_;
  QTemporaryDir folder_;
  QProcessEnvironment environment_;
  QProcess app_;
  std::vector<qint64> started_;
};

TEST_F(DesktopIntegrationTests, OneStartTiesTheAppIntoTheDesktop) {
  startApp(QStringLiteral(LW_APP_PROGRAM));
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  const QString applications = home() + "/.local/share/applications";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(applications + "/lanternwick-widget.desktop"); }, 20000));
  ASSERT_TRUE(QFileInfo::exists(applications + "/lanternwick.desktop"));
  EXPECT_TRUE(QFileInfo::exists(home() + "/.local/share/icons/hicolor/scalable/apps/lanternwick.svg"));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    EXPECT_TRUE(
        QFileInfo::exists(home() + QStringLiteral("/.local/share/icons/hicolor/%1x%1/apps/lanternwick.png").arg(size)))
        << size;

  if (tool("desktop-file-validate").isEmpty()) {
    std::cerr << "desktop-file-validate is not installed: the entries are not validated\n";
  } else {
    for (const char* name : {"lanternwick.desktop", "lanternwick-widget.desktop"}) {
      const auto [status, output] = run(tool("desktop-file-validate"), {applications + "/" + name});
      EXPECT_EQ(status, 0) << name << ": " << output.toStdString();
    }
  }

  if (tool("xdg-mime").isEmpty()) {
    std::cerr << "xdg-mime is not installed: the handler's registration is not checked\n";
  } else {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return run(tool("xdg-mime"), {"query", "default", "x-scheme-handler/lanternwick"}).second.trimmed() ==
                 "lanternwick.desktop";
        },
        20000));
  }

  if (tool("gio").isEmpty()) {
    std::cerr << "gio is not installed: a link opened by the desktop is not checked\n";
  } else {
    EXPECT_EQ(run(tool("gio"), {"open", "lanternwick://open/ports"}).first, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selection() == "ports"; }, 30000)) << selection().toStdString();
  }

  if (tool("xdotool").isEmpty() || tool("xprop").isEmpty()) {
    std::cerr << "xdotool or xprop is not installed: the window's icon is not checked\n";
  } else {
    QStringList found;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(found = windows("lanternwick")).isEmpty(); }, 20000));
    bool hasIcon = false;
    for (const QString& window : found) {
      const QString icon = run(tool("xprop"), {"-id", window, "_NET_WM_ICON"}).second;
      hasIcon = hasIcon || (icon.contains("_NET_WM_ICON(CARDINAL)") && icon.contains("Icon ("));
    }
    EXPECT_TRUE(hasIcon) << "no window of the app has _NET_WM_ICON";
  }

  // The widget's launcher starts it.
  const QString widgetEntry = applications + "/lanternwick-widget.desktop";
  ASSERT_TRUE(QFileInfo::exists(widgetEntry));
  QFile entry(widgetEntry);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QByteArray text = entry.readAll();
  EXPECT_TRUE(text.contains("\nActions=small;medium;\n")) << text.toStdString();
  if (tool("gio").isEmpty() || tool("xdotool").isEmpty()) {
    std::cerr << "gio or xdotool is not installed: the widget's launcher is not started\n";
  } else {
    EXPECT_EQ(run(tool("gio"), {"launch", widgetEntry}).first, 0);
    QStringList widget;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(widget = windows("lanternwick-widget")).isEmpty(); }, 20000));
    for (const QString& window : widget) {
      const auto [status, pid] = run(tool("xdotool"), {"getwindowpid", window});
      if (status == 0) started_.push_back(pid.trimmed().toLongLong());
    }
  }
}

// A program path holding %, spaces, quotes or backslashes still starts from
// its entry: GLib refuses an entry whose program holds a doubled %.
TEST_F(DesktopIntegrationTests, AProgramPathWithPercentQuotesAndBackslashesStillStartsFromItsEntry) {
  if (tool("gio").isEmpty()) GTEST_SKIP() << "gio is not installed";
  const QString folder = home() + "/apps/50% off \"beta\" back\\slash $HOME";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString program = folder + "/lanternwick";
  // A hard link where the file system allows one; the program names itself
  // by the path it was started as.
  if (::link(LW_APP_PROGRAM, program.toLocal8Bit().constData()) != 0) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(LW_APP_PROGRAM), program));
  }
  startApp(program);
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  const QString entry = home() + "/.local/share/applications/lanternwick.desktop";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(entry); }, 10000));
  // gio launch asks GLib to read the entry and start its Exec with the link.
  const auto [status, output] = run(tool("gio"), {"launch", entry, "lanternwick://open/disk"});
  EXPECT_EQ(status, 0) << output.toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return selection() == "disk"; }, 30000)) << selection().toStdString();
}

}  // namespace
}  // namespace lanternwick
