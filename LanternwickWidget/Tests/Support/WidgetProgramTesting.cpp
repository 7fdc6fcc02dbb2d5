/*
 * Points the process's environment at a throwaway home, then builds the one QApplication the tests
 * share and tears both down after the last test. The order is fixed: folder, variables,
 * application, because Qt reads the platform name and locale while the application is constructed.
 * The helpers below supply snapshot text and put files in place by renaming.
 */
#include "LanternwickWidget/Tests/Support/WidgetProgramTesting.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lanternwick::widget {
namespace {

// Null until SetUp runs and again after TearDown, so testHome() may be called only while tests
// run, not from static initialisers.
QTemporaryDir* home = nullptr;

class WidgetProgramEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    home = new QTemporaryDir();
    ASSERT_TRUE(home->isValid());
    const QByteArray path = QFile::encodeName(home->path());
    QDir(home->path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home->path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::pair<const char*, QByteArray> variables[] = {
        {"HOME", path},
        {"XDG_CONFIG_HOME", path + "/.config"},
        {"XDG_DATA_HOME", path + "/.local/share"},
        {"XDG_CACHE_HOME", path + "/.cache"},
        {"XDG_RUNTIME_DIR", path + "/run"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TZ", "UTC"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
    };
    for (const auto& [name, value] : variables) ::setenv(name, value.constData(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are static
    // rather than locals of SetUp.
    static int argc = 1;
    static char name[] = "lanternwick-widget-tests";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
  }

  void TearDown() override {
    // The application goes first, while its home folder still exists.
    delete application_;
    application_ = nullptr;
    delete home;
    home = nullptr;
  }

 private:
  QApplication* application_ = nullptr;
};

// Registered during static initialisation, before the tests start; GoogleTest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WidgetProgramEnvironment);

}  // namespace

QString testHome() { return home->path(); }

void writeAtomically(const QString& path, const QByteArray& bytes) {
  const QString temporary = path + QStringLiteral(".tmp");
  QFile file(temporary);
  // A failed ASSERT leaves only this helper; the calling test carries on with the failure
  // recorded.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  // std::rename replaces an existing target, which QFile::rename refuses to do.
  ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

QByteArray snapshotJSON(int serversLeftBehind, int devServers, int configErrors, int configIssues, int liveSessions,
                        int workingSessions) {
  return QStringLiteral(R"({"updated":"2026-12-16T10:00:00Z","serversLeftBehind":%1,"devServers":%2,"configErrors":%3,)"
                        R"("configIssues":%4,"reclaimableBytes":1500000,"liveSessions":%5,"workingSessions":%6})")
      .arg(serversLeftBehind)
      .arg(devServers)
      .arg(configErrors)
      .arg(configIssues)
      .arg(liveSessions)
      .arg(workingSessions)
      .toUtf8();
}

}  // namespace lanternwick::widget
