#pragma once

// Helpers for the shell's tests: a QApplication on the offscreen platform
// with HOME and the XDG folders in a temporary folder and no session bus
// (made once per test program, before the first test), and a private bus
// daemon a test starts for itself.

#include <QProcess>
#include <QString>

namespace lanternwick {

// The temporary home every test of the program shares.
QString testHome();

// A session bus of its own: `dbus-daemon --session`, ended with the value.
// `address()` is empty when the daemon couldn't start (or isn't installed).
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

}  // namespace lanternwick
