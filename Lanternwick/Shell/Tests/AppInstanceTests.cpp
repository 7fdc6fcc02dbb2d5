// The program itself on a private session bus: the first start owns the
// app's name, a second start hands its link over and ends with 0, and the
// first shows the screen the link names.

#include "Lanternwick/Shell/AppBus.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

class RunningApp {
 public:
  explicit RunningApp(const QString& busAddress) {
    const QString home = folder_.path();
    QDir().mkpath(home + "/.config/Lanternwick");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    environment_.insert("HOME", home);
    environment_.insert("XDG_CONFIG_HOME", home + "/.config");
    environment_.insert("XDG_DATA_HOME", home + "/.local/share");
    environment_.insert("XDG_CACHE_HOME", home + "/.cache");
    environment_.insert("XDG_RUNTIME_DIR", home + "/run");
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    // The app is ended with a signal, before its leak check could run.
    environment_.insert("ASAN_OPTIONS", "detect_leaks=0");
  }
  ~RunningApp() {
    if (first_.state() != QProcess::NotRunning) {
      first_.terminate();
      if (!first_.waitForFinished(5000)) first_.kill();
      first_.waitForFinished(5000);
    }
  }

  void setDefaults(const QByteArray& json) {
    QFile file(folder_.path() + "/.config/Lanternwick/defaults.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
  }
  QByteArray defaults() const {
    QFile file(folder_.path() + "/.config/Lanternwick/defaults.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  void start() {
    first_.setProcessEnvironment(environment_);
    first_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first_.start(QStringLiteral(LW_APP_PROGRAM), {});
  }
  bool isRunning() const { return first_.state() == QProcess::Running; }

  // A second start with these arguments; its exit code, or -1 when it hung.
  int runSecond(const QStringList& arguments) {
    QProcess second;
    second.setProcessEnvironment(environment_);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(LW_APP_PROGRAM), arguments);
    if (!second.waitForFinished(30000)) {
      second.kill();
      second.waitForFinished();
      return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  // A start that only asks the running app: its exit code and what it printed.
  std::pair<int, QString> runQuery(const QStringList& arguments) {
    QProcess query;
    query.setProcessEnvironment(environment_);
    query.start(QStringLiteral(LW_APP_PROGRAM), arguments);
    if (!query.waitForFinished(30000)) {
      query.kill();
      query.waitForFinished();
      return {-1, {}};
    }
    return {query.exitStatus() == QProcess::NormalExit ? query.exitCode() : -1,
            QString::fromUtf8(query.readAllStandardOutput())};
  }

 private:
  QTemporaryDir folder_;
  QProcessEnvironment environment_;
  QProcess first_;
};

class AppInstanceTests : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
      GTEST_SKIP() << "dbus-daemon is not installed";
    }
    bus_ = std::make_unique<SessionBusDaemon>();
    ASSERT_FALSE(bus_->address().isEmpty()) << "dbus-daemon did not start";
    connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_->address(), "tests"));
    ASSERT_TRUE(connection_->isConnected());
    app_ = std::make_unique<RunningApp>(bus_->address());
  }
  void TearDown() override {
    app_.reset();
    connection_.reset();
    QDBusConnection::disconnectFromBus("tests");
    bus_.reset();
  }

  bool waitForInstance() {
    return QTest::qWaitFor(
        [&] { return connection_->interface()->isServiceRegistered(QString::fromLatin1(appBusName)).value(); }, 60000);
  }
  QVariant property(const char* name) {
    QDBusInterface app(QString::fromLatin1(appBusName), QString::fromLatin1(appBusPath),
                       QString::fromLatin1(appBusInterface), *connection_);
    return app.property(name);
  }

  std::unique_ptr<SessionBusDaemon> bus_;
  std::unique_ptr<QDBusConnection> connection_;
  std::unique_ptr<RunningApp> app_;
};

TEST_F(AppInstanceTests, ASecondStartHandsItsLinkToTheFirstAndEnds) {
  app_->start();
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  EXPECT_EQ(property("Selection").toString(), "overview");

  EXPECT_EQ(app_->runSecond({"lanternwick://open/ports"}), 0);
  EXPECT_EQ(property("Selection").toString(), "ports");
  EXPECT_TRUE(property("MainWindowVisible").toBool());

  struct Case {
    const char* name;
    QStringList arguments;
    const char* selection;
  };
  const Case cases[] = {
      {"scheme in other letter case", {"Lanternwick://open/disk"}, "ports"},
      {"name in other letter case", {"lanternwick://open/Disk"}, "ports"},
      {"host only", {"lanternwick://open"}, "overview"},
      {"the open action", {"open", "sessions"}, "sessions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app_->runSecond(c.arguments), 0);
    EXPECT_EQ(property("Selection").toString(), c.selection);
  }
  EXPECT_TRUE(app_->isRunning());
}

TEST_F(AppInstanceTests, TheOpenSectionDefaultOpensPortsAtStartAndStaysSet) {
  app_->setDefaults(R"({"LanternwickOpenSection": "ports"})");
  app_->start();
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  EXPECT_EQ(property("Selection").toString(), "ports");
  EXPECT_TRUE(property("MainWindowVisible").toBool());
  EXPECT_TRUE(app_->defaults().contains("\"LanternwickOpenSection\""));
}

TEST_F(AppInstanceTests, StatusAsksTheRunningAppAndNeverStartsIt) {
  for (const char* action : {"status", "stop-left-behind"}) {
    SCOPED_TRACE(action);
    EXPECT_EQ(app_->runQuery({action}), std::make_pair(1, QString("Lanternwick isn't running.\n")));
  }
  EXPECT_FALSE(connection_->interface()->isServiceRegistered(QString::fromLatin1(appBusName)).value())
      << "a query started the app";

  app_->start();
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  const auto [status, text] = app_->runQuery({"status"});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(text.contains(" left behind, ") && text.endsWith(".\n")) << text.toStdString();
  EXPECT_TRUE(app_->isRunning());
}

}  // namespace
}  // namespace lanternwick
