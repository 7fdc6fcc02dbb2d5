// The program itself on a private session bus: the first start owns the
// app's name, a second start hands its link over and ends with 0, and the
// first shows the screen the link names.

#include "Lanternwick/Shell/AppBus.hpp"
#include "Lanternwick/Shell/WaylandProbe.hpp"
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

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// A socket in a folder of the test's that takes every connection and
// answers it as a compositor would, or as something else listening there.
class WaylandSocket {
 public:
  enum class Answer { compositor, nothing, hangsUp, otherProtocol };
  WaylandSocket(const QString& path, Answer answer) : answer_(answer) {
    sockaddr_un address{};
    const QByteArray bytes = path.toLocal8Bit();
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::listen(listening_, 16) == 0;
    EXPECT_TRUE(bound) << path.toStdString();
    // One that says nothing never even accepts: the connection waits in the
    // queue, as with a program that listens and hangs.
    if (bound && answer != Answer::nothing) thread_ = std::thread([this] { serve(); });
  }
  ~WaylandSocket() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listening_);
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd waiting{.fd = listening_, .events = POLLIN, .revents = 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::uint32_t request[3] = {};
      pollfd sent{.fd = client, .events = POLLIN, .revents = 0};
      if (::poll(&sent, 1, 5000) > 0 && ::recv(client, request, sizeof request, MSG_WAITALL) == sizeof request) {
        if (answer_ == Answer::compositor) {
          // wl_callback.done on the new object, then wl_display.delete_id.
          const std::uint32_t events[] = {request[2], 12u << 16, 1, 1, (12u << 16) | 1, request[2]};
          (void)::send(client, events, sizeof events, MSG_NOSIGNAL);
        } else if (answer_ == Answer::otherProtocol) {
          const char text[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
          (void)::send(client, text, sizeof text - 1, MSG_NOSIGNAL);
        }
      }
      ::close(client);
    }
  }

  Answer answer_;
  int listening_ = -1;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST(WaylandProbe, OnlyACompositorsAnswerCountsAsADisplay) {
  QTemporaryDir folder;
  using Answer = WaylandSocket::Answer;
  struct Case {
    const char* name;
    std::optional<Answer> answer;
    bool display;
  };
  const Case cases[] = {
      {"a compositor", Answer::compositor, true},
      {"no one listening", std::nullopt, false},
      {"a program that says nothing", Answer::nothing, false},
      {"a program that hangs up", Answer::hangsUp, false},
      {"another protocol", Answer::otherProtocol, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder.filePath(QString::fromUtf8(c.name).replace(' ', '-'));
    std::optional<WaylandSocket> socket;
    if (c.answer) socket.emplace(path, *c.answer);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(waylandCompositorAnswers(path.toStdString(), std::chrono::milliseconds(500)), c.display);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "the wait is bounded";
  }
}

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

  QString home() const { return folder_.path(); }
  qint64 processID() const { return first_.processId(); }
  void setVariable(const QString& name, const QString& value) { environment_.insert(name, value); }
  void setWorkingFolder(const QString& folder) { first_.setWorkingDirectory(folder); }
  bool waitForEnd(int timeLimitMs) { return first_.waitForFinished(timeLimitMs); }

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

  // A start that only asks the running app, or answers by itself, as from
  // ssh or cron: no display and no platform named. Its exit code and what
  // it printed on standard output and error.
  struct Answer {
    int status = -1;
    QString output;
    QString error;
  };
  // `display` adds variables back (a display that is gone, say); `unset`
  // takes more away.
  Answer runQuery(const QStringList& arguments, const QProcessEnvironment& display = {},
                  const QStringList& unset = {}) {
    QProcess query;
    QProcessEnvironment withoutDisplay = environment_;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) withoutDisplay.remove(name);
    for (const QString& name : unset) withoutDisplay.remove(name);
    for (const QString& name : display.keys()) withoutDisplay.insert(name, display.value(name));
    query.setProcessEnvironment(withoutDisplay);
    query.start(QStringLiteral(LW_APP_PROGRAM), arguments);
    if (!query.waitForFinished(30000)) {
      query.kill();
      query.waitForFinished();
      return {};
    }
    return {query.exitStatus() == QProcess::NormalExit ? query.exitCode() : -1,
            QString::fromUtf8(query.readAllStandardOutput()), QString::fromUtf8(query.readAllStandardError())};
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
  for (const char* action : {"status", "stop-left-behind", "quit"}) {
    SCOPED_TRACE(action);
    const RunningApp::Answer answer = app_->runQuery({action});
    EXPECT_EQ(answer.status, 1) << answer.error.toStdString();
    EXPECT_EQ(answer.output, QString("Lanternwick isn't running.\n"));
  }
  EXPECT_FALSE(connection_->interface()->isServiceRegistered(QString::fromLatin1(appBusName)).value())
      << "a query started the app";

  app_->start();
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  const RunningApp::Answer answer = app_->runQuery({"status"});
  EXPECT_EQ(answer.status, 0) << answer.error.toStdString();
  EXPECT_TRUE(answer.output.contains(" left behind, ") && answer.output.endsWith(".\n")) << answer.output.toStdString();
  EXPECT_TRUE(app_->isRunning());

  // Without the session bus (none named, or one that is gone) it can't know
  // whether the app runs: it says it couldn't ask, never that it isn't.
  QTemporaryDir gone;
  QProcessEnvironment goneBus;
  goneBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + gone.filePath("bus"));
  for (const char* action : {"status", "stop-left-behind", "quit"}) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE(std::string(action) + (named ? ", a bus that is gone" : ", no bus named"));
      const RunningApp::Answer without =
          named ? app_->runQuery({action}, goneBus) : app_->runQuery({action}, {}, {"DBUS_SESSION_BUS_ADDRESS"});
      EXPECT_EQ(without.status, 1);
      EXPECT_EQ(without.output, QString());
      EXPECT_EQ(without.error, QString("lanternwick: Couldn't ask Lanternwick: there's no session bus.\n"));
    }
  }
  EXPECT_TRUE(app_->isRunning());

  // The launcher's Quit action.
  EXPECT_EQ(app_->runQuery({"quit"}).status, 0);
  EXPECT_TRUE(app_->waitForEnd(30000)) << "quit left the app running";
}

// A start that only hands something to the running app needs no display (a
// terminal over ssh, a script); without a running app and without a display
// it says why in one sentence and ends with 1, never with an abort.
TEST_F(AppInstanceTests, WithoutADisplayAStartHandsItsLinkToTheRunningApp) {
  // None set, or one set that is gone: an X display no server holds, a
  // Wayland socket no compositor listens on, or one that something else
  // holds.
  QTemporaryDir runtime;
  int gone = 4200;
  while (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(gone))) ++gone;
  const auto display = [&](std::initializer_list<std::pair<const char*, QString>> variables) {
    QProcessEnvironment variablesSet;
    for (const auto& [name, value] : variables) variablesSet.insert(name, value);
    return variablesSet;
  };
  const QProcessEnvironment displays[] = {
      {},
      display({{"DISPLAY", QString(":%1").arg(gone)}}),
      display({{"DISPLAY", QString(":%1").arg(gone)}, {"QT_QPA_PLATFORM", "xcb"}}),
      display({{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", runtime.path()}}),
      display({{"WAYLAND_DISPLAY", runtime.path() + "/wayland-gone"}, {"QT_QPA_PLATFORM", "wayland"}}),
      // A socket that takes the connection but isn't a compositor.
      display({{"WAYLAND_DISPLAY", "wayland-other"}, {"XDG_RUNTIME_DIR", runtime.path()}}),
      display({{"WAYLAND_DISPLAY", runtime.path() + "/wayland-hangs-up"}, {"QT_QPA_PLATFORM", "wayland"}}),
      display({{"WAYLAND_DISPLAY", runtime.path() + "/wayland-silent"}}),
  };
  const WaylandSocket other(runtime.filePath("wayland-other"), WaylandSocket::Answer::otherProtocol);
  const WaylandSocket hangsUp(runtime.filePath("wayland-hangs-up"), WaylandSocket::Answer::hangsUp);
  const WaylandSocket silent(runtime.filePath("wayland-silent"), WaylandSocket::Answer::nothing);
  const QStringList forms[] = {{"lanternwick://open/ports"}, {"open", "disk"}, {"open"}, {}};
  for (const QProcessEnvironment& variables : displays) {
    for (const QStringList& arguments : forms) {
      SCOPED_TRACE((variables.toStringList().join(' ') + " " + arguments.join(' ')).toStdString());
      const RunningApp::Answer answer = app_->runQuery(arguments, variables);
      EXPECT_EQ(answer.status, 1);
      EXPECT_EQ(answer.output, QString());
      EXPECT_EQ(answer.error, QString("lanternwick: There's no display to show Lanternwick on, and no running "
                                      "Lanternwick to hand this to.\n"));
    }
  }
  EXPECT_FALSE(connection_->interface()->isServiceRegistered(QString::fromLatin1(appBusName)).value());

  app_->start();
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  struct Case {
    QStringList arguments;
    const char* selection;
  };
  const Case cases[] = {
      {{"lanternwick://open/ports"}, "ports"}, {{"open", "disk"}, "disk"}, {{"open"}, "disk"}, {{}, "disk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const RunningApp::Answer answer = app_->runQuery(c.arguments);
    EXPECT_EQ(answer.status, 0) << answer.error.toStdString();
    EXPECT_EQ(property("Selection").toString(), c.selection);
  }
  EXPECT_EQ(app_->runQuery({"lanternwick://open/ports"}, displays[1]).status, 0) << "handed over past a gone display";
  EXPECT_EQ(property("Selection").toString(), "ports");

  // Without the session bus (none named, or one that is gone) it can't know
  // whether the app runs: it says it couldn't ask, never that none runs.
  QTemporaryDir goneFolder;
  QProcessEnvironment goneBus;
  goneBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + goneFolder.filePath("bus"));
  for (const QStringList& arguments : forms) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE(arguments.join(' ').toStdString() + (named ? ", a bus that is gone" : ", no bus named"));
      const RunningApp::Answer without =
          named ? app_->runQuery(arguments, goneBus) : app_->runQuery(arguments, {}, {"DBUS_SESSION_BUS_ADDRESS"});
      EXPECT_EQ(without.status, 1);
      EXPECT_EQ(without.output, QString());
      EXPECT_EQ(without.error, QString("lanternwick: Couldn't ask Lanternwick: there's no session bus, and there's "
                                       "no display to show Lanternwick on.\n"));
    }
  }
  EXPECT_EQ(property("Selection").toString(), "ports");
  EXPECT_TRUE(app_->isRunning());
}

// Answered without a display and without the running app.
TEST_F(AppInstanceTests, TheCommandLineAnswersLikeACommandLine) {
  struct Case {
    const char* name;
    QStringList arguments;
    int status;
    const char* outputStart;
    const char* error;
  };
  const Case cases[] = {
      {"help", {"--help"}, 0, "Usage: lanternwick [command]\n", ""},
      {"short help", {"-h"}, 0, "Usage: lanternwick [command]\n", ""},
      {"version", {"--version"}, 0, "Lanternwick ", ""},
      {"unknown command",
       {"frobnicate"},
       2,
       "",
       "lanternwick: Unknown command \"frobnicate\"; lanternwick --help lists what it takes.\n"},
      {"unknown option",
       {"--frobnicate"},
       2,
       "",
       "lanternwick: Unknown option \"--frobnicate\"; lanternwick --help lists what it takes.\n"},
      {"open settings",
       {"open", "settings"},
       2,
       "",
       "lanternwick: open takes one of overview, projects, sessions, ports, disk, worktrees, config, not "
       "\"settings\".\n"},
      {"a query with more after it", {"status", "now"}, 2, "", "lanternwick: status takes nothing after it.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunningApp::Answer answer = app_->runQuery(c.arguments);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_TRUE(answer.output.toStdString().starts_with(c.outputStart)) << answer.output.toStdString();
    EXPECT_EQ(answer.error, QString::fromUtf8(c.error));
  }
  const QString usage = app_->runQuery({"--help"}).output;
  for (const char* command : {"open [screen]", "status", "stop-left-behind", "quit", "--version"})
    EXPECT_TRUE(usage.contains(QString::fromUtf8(command))) << command;
  EXPECT_FALSE(connection_->interface()->isServiceRegistered(QString::fromLatin1(appBusName)).value());
}

// Started from a project's folder with a PATH naming the project's programs
// by relative entries: the app stands in the home folder with absolute
// entries only, so no child of it (nor Qt's helpers) can find them.
TEST_F(AppInstanceTests, StartsInTheHomeFolderWithOnlyAbsolutePathEntries) {
  QTemporaryDir project;
  const auto writeScript = [](const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(text);
    script.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  // The app registers its link handler with xdg-mime on its first start:
  // the project's planted one must never run, the user's must, in the home
  // folder and with no relative PATH entry.
  const QString tools = app_->home() + "/tools";
  writeScript(tools + "/xdg-mime",
              "#!/bin/sh\nprintf '%s\\n%s\\n' \"$PWD\" \"$PATH\" > \"$HOME/xdg-mime-part\" && mv "
              "\"$HOME/xdg-mime-part\" \"$HOME/xdg-mime-ran\"\n");
  writeScript(project.path() + "/node_modules/.bin/xdg-mime", "#!/bin/sh\ntouch \"$HOME/planted-ran\"\n");
  writeScript(project.path() + "/xdg-mime", "#!/bin/sh\ntouch \"$HOME/planted-ran\"\n");
  app_->setWorkingFolder(project.path());
  app_->setVariable("PATH", "node_modules/.bin::.:" + tools + ":/usr/bin:bin:/bin");
  app_->start();
  ASSERT_TRUE(waitForInstance()) << "the app never took its name on the bus";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(app_->home() + "/xdg-mime-ran"); }, 20000));
  QFile ran(app_->home() + "/xdg-mime-ran");
  ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = ran.readAll().split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(QFileInfo(QString::fromUtf8(lines[0])).canonicalFilePath(), QFileInfo(app_->home()).canonicalFilePath());
  EXPECT_EQ(lines[1], (tools + ":/usr/bin:/bin").toUtf8());
  EXPECT_FALSE(QFileInfo::exists(app_->home() + "/planted-ran"));
}

}  // namespace
}  // namespace lanternwick
