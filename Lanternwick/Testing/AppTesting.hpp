#pragma once

// Helpers for the tests of the app's screens and shell: a QApplication on
// the offscreen platform with HOME and the XDG folders in a temporary folder
// and no session bus, made before the first test of a program that
// registers it:
//
//   [[maybe_unused]] auto* const environment =
//       ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);
//
// a bus daemon a test starts for itself, and a count of what the app paints
// while one lives. Several files of one program may each register the
// environment: the first to be set up makes the application, the others use
// it.

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace lanternwick {

class OffscreenAppEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<QApplication> application_;
};

// A session bus of its own: `dbus-daemon --session`, ended with the value.
// `address()` is empty when the daemon couldn't start (or isn't installed).
class SessionBusDaemon {
 public:
  SessionBusDaemon();
  ~SessionBusDaemon();
  SessionBusDaemon(const SessionBusDaemon&) = delete;
  SessionBusDaemon& operator=(const SessionBusDaemon&) = delete;

  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

// Counts the paints of every widget of the app, by class, while it lives:
// what a pass that changes nothing shown still draws.
class AllPaints final : public QObject {
 public:
  AllPaints() { qApp->installEventFilter(this); }
  ~AllPaints() override { qApp->removeEventFilter(this); }
  std::map<std::string, int> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++painted[watched->metaObject()->className()];
    return false;
  }
};

}  // namespace lanternwick
