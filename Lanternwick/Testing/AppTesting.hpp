#pragma once

// Helpers for the tests of the app's screens and shell: a QApplication on
// the offscreen platform with HOME and the XDG folders in a temporary folder
// and no session bus, made before the first test of a program that
// registers it:
//
//   [[maybe_unused]] auto* const environment =
//       ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);
//
// and a bus daemon a test starts for itself. Several files of one program may
// each register it: the first to be set up makes the application, the others
// use it.

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace lanternwick
