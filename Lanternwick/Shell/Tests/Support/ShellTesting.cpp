/*
 * Helpers that give a test program surroundings of its own, wait on the event loop and run outside
 * programs. CoreAppInTemporaryHome makes a folder, points the process's variables at it and only
 * then creates the application. PrivateBus and VirtualDisplay take the same path: find the program
 * on PATH, start it as a child, wait for the line it prints, and keep child and line together. A
 * step that fails there gives an empty optional, so the caller decides whether to skip or fail.
 */
#include "Lanternwick/Shell/Tests/Support/ShellTesting.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <utility>

namespace lanternwick {

void CoreAppInTemporaryHome::SetUp() {
  folder_ = std::make_unique<TemporaryFolder>();
  useTemporaryHome(folder_->path());
  // Static because QCoreApplication keeps references to argc and argv, which must stay valid as
  // long as it lives.
  static int argc = 1;
  static char name[] = "shell-tests";
  static char* argv[] = {name, nullptr};
  application_ = std::make_unique<QCoreApplication>(argc, argv);
}

void CoreAppInTemporaryHome::TearDown() {
  // The application goes first, while the home folder it ran over still exists.
  application_.reset();
  folder_.reset();
}
namespace {

constexpr auto startTimeLimit = std::chrono::seconds(20);

}  // namespace

bool waitUntil(const std::function<bool()>& condition, int timeLimitMs) {
  QDeadlineTimer deadline(timeLimitMs);
  // The condition is tested before the deadline, so a limit of 0 still tests it once and each
  // pause is followed by one more test.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents returns at once when nothing is pending; the pause keeps the loop from
    // spinning.
    QThread::msleep(5);
  }
  return true;
}

void useTemporaryHome(const std::string& home) {
  ::mkdir((home + "/run").c_str(), 0700);
  // The run folder is open to its owner alone, as XDG_RUNTIME_DIR must be. The other folders are
  // only named here, not created.
  const std::pair<const char*, std::string> variables[] = {
      {"HOME", home},
      {"XDG_CONFIG_HOME", home + "/.config"},
      {"XDG_DATA_HOME", home + "/.local/share"},
      {"XDG_CACHE_HOME", home + "/.cache"},
      {"XDG_STATE_HOME", home + "/.local/state"},
      {"XDG_RUNTIME_DIR", home + "/run"},
      {"TZ", "UTC"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
  };
  for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
}

std::optional<std::string> programPath(std::string_view name) {
  const char* path = ::getenv("PATH");
  // An unset PATH falls back to the usual folders, while one set to nothing finds no program.
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t end = folders.find(':');
    const std::string_view folder = folders.substr(0, end);
    // "/a::/b" gives "/a", an empty entry that is skipped, and "/b"; without a further colon the
    // rest becomes empty and the loop ends.
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    if (folder.empty()) continue;
    std::string candidate = std::string(folder) + "/" + std::string(name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool runProgram(const std::string& path, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& extraEnvironment) {
  ChildProcess::Environment environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Split at the first equals sign only: "A=b=c" is the name "A" with the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    environment[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
  }
  // Laid over the copied variables, so an extra one replaces an inherited one of the same name;
  // this process's own environment stays unchanged.
  for (const auto& [name, value] : extraEnvironment) environment[name] = value;
  auto child = ChildProcess::start({.executable = path, .arguments = arguments, .environment = environment});
  if (!child) return false;
  if (!child->waitForEnd(ChildProcess::Clock::now() + std::chrono::seconds(10))) return false;
  return child->status() == 0;
}

std::optional<PrivateBus> PrivateBus::start() {
  const auto daemon = programPath("dbus-daemon");
  if (!daemon) return std::nullopt;
  // --nofork keeps the daemon as the child process held here, and --print-address=1 writes its
  // address to standard output, where it is read below.
  auto child = ChildProcess::start(
      {.executable = *daemon, .arguments = {"--session", "--nofork", "--nopidfile", "--print-address=1"}});
  if (!child) return std::nullopt;
  auto address = child->readLine(ChildProcess::Stream::standardOutput, ChildProcess::Clock::now() + startTimeLimit);
  if (!address || address->empty()) return std::nullopt;
  return PrivateBus(std::move(*child), std::move(*address));
}

std::optional<VirtualDisplay> VirtualDisplay::start() {
  const auto xvfb = programPath("Xvfb");
  if (!xvfb) return std::nullopt;
  // The server picks a free display number and writes it to standard
  // output once it takes connections.
  auto child = ChildProcess::start(
      {.executable = *xvfb, .arguments = {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"}});
  if (!child) return std::nullopt;
  auto number = child->readLine(ChildProcess::Stream::standardOutput, ChildProcess::Clock::now() + startTimeLimit);
  if (!number || number->empty()) return std::nullopt;
  // A printed "99" becomes the display name ":99".
  return VirtualDisplay(std::move(*child), ":" + *number);
}

}  // namespace lanternwick
