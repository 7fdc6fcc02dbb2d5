#pragma once

// What the shell's tests run beside themselves: a session bus and an X
// display of their own (so nothing reaches the desktop the tests run on),
// and outside programs such as xdotool, run to their end.

#include "LanternwickKit/System/ChildProcess.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// Runs the event loop until the condition holds (true) or the time is up
// (false). Qt's QTRY macros report to a QTest run, which a gtest program
// hasn't, and would pass on a timeout.
bool waitUntil(const std::function<bool()>& condition, int timeLimitMs = 10000);

// Sets HOME and the XDG folders to folders under `home` and forgets the
// desktop's bus and displays, for the whole test program.
void useTemporaryHome(const std::string& home);

// A core application for the whole test program, over a temporary home
// (see useTemporaryHome); register it with AddGlobalTestEnvironment.
class CoreAppInTemporaryHome final : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::unique_ptr<TemporaryFolder> folder_;
  std::unique_ptr<QCoreApplication> application_;
};

// The program's path when it is on PATH and executable.
std::optional<std::string> programPath(std::string_view name);

// Runs a program to its end (10 seconds at most) with extra environment
// variables; true when it exited with 0.
bool runProgram(const std::string& path, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& extraEnvironment = {});

// A dbus-daemon of the test's own; ended when this goes.
class PrivateBus {
 public:
  // None when dbus-daemon is missing or doesn't start.
  static std::optional<PrivateBus> start();
  const std::string& address() const { return address_; }

 private:
  PrivateBus(ChildProcess daemon, std::string address) : daemon_(std::move(daemon)), address_(std::move(address)) {}
  ChildProcess daemon_;
  std::string address_;
};

// An Xvfb server on a display number no other server uses; ended when this
// goes.
class VirtualDisplay {
 public:
  // None when Xvfb is missing or doesn't start.
  static std::optional<VirtualDisplay> start();
  // ":N".
  const std::string& name() const { return name_; }

 private:
  VirtualDisplay(ChildProcess server, std::string name) : server_(std::move(server)), name_(std::move(name)) {}
  ChildProcess server_;
  std::string name_;
};

}  // namespace lanternwick
