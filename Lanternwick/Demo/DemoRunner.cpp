#include "Lanternwick/Demo/DemoRunner.hpp"

#include "Lanternwick/Demo/DemoState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/Screens/DemoControls.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Panel/MenuBarView.hpp"
#include "Lanternwick/Shell/AppWindows.hpp"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace lanternwick {
namespace {

constexpr int exitFailed = 1;
constexpr int exitUnknown = 2;
// How long a screen may take to come to rest: generous, as a sanitizer
// build on a loaded two-core machine is many times slower than a user's.
constexpr int restSeconds = 30;

int fail(int status, const std::string& sentence) {
  std::fprintf(stderr, "lanternwick: %s\n", sentence.c_str());
  return status;
}

// The widget of the window the kit asks: the window itself, else the first
// of its children (in creation order) that takes part.
DemoControls* controlsIn(QWidget* window) {
  if (auto* controls = dynamic_cast<DemoControls*>(window)) return controls;
  for (QWidget* child : window->findChildren<QWidget*>())
    if (auto* controls = dynamic_cast<DemoControls*>(child)) return controls;
  return nullptr;
}

// Runs the event loop until the model's pools are idle (but for held jobs)
// and a few turns in a row delivered nothing, and at least `minimumMs` went by.
bool waitUntilStill(ModelHarness& harness, int minimumMs) {
  QDeadlineTimer deadline(restSeconds * 1000);
  QElapsedTimer elapsed;
  elapsed.start();
  int quietTurns = 0;
  while (!deadline.hasExpired()) {
    const bool delivered = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    QApplication::sendPostedEvents();
    const bool idle = harness.poolsIdle();
    quietTurns = idle && !delivered ? quietTurns + 1 : 0;
    if (quietTurns >= 5 && elapsed.elapsed() >= minimumMs) return true;
    QThread::msleep(2);
  }
  return false;
}

// Keeps the event loop running, untouched, for the seconds and answers the
// process's CPU time meanwhile as a percentage of one core.
double idleCPUPercent(int seconds) {
  const auto cpuNanoseconds = [] {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
  };
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  QElapsedTimer wall;
  const double before = cpuNanoseconds();
  wall.start();
  loop.exec();
  const double used = cpuNanoseconds() - before;
  return 100.0 * used / (static_cast<double>(wall.nsecsElapsed()));
}

}  // namespace

bool isDemoRun(const QStringList& arguments) { return arguments.contains(QStringLiteral("--demo-state")); }

std::expected<DemoRun, std::string> parseDemoRun(const QStringList& arguments) {
  DemoRun run;
  for (qsizetype index = 0; index < arguments.size(); ++index) {
    const QString option = arguments[index];
    auto value = [&]() -> std::optional<std::string> {
      if (index + 1 >= arguments.size()) return std::nullopt;
      return arguments[++index].toStdString();
    };
    const std::optional<std::string> text = value();
    if (!text) return std::unexpected("The option " + option.toStdString() + " needs a value.");
    if (option == QLatin1String("--demo-state")) {
      run.state = *text;
    } else if (option == QLatin1String("--now")) {
      const std::optional<Date> now = parseISODate(*text);
      if (!now) return std::unexpected("The time \"" + *text + "\" isn't an ISO 8601 date.");
      run.now = *now;
    } else if (option == QLatin1String("--appearance")) {
      if (*text != "light" && *text != "dark") return std::unexpected("The appearance is light or dark.");
      run.appearance = *text == "dark" ? AppearanceMode::dark : AppearanceMode::light;
    } else if (option == QLatin1String("--section")) {
      run.section = sectionFromText(*text);
      if (!run.section) return std::unexpected("There is no section \"" + *text + "\".");
    } else if (option == QLatin1String("--tab")) {
      run.tab = *text;
    } else if (option == QLatin1String("--state")) {
      const std::size_t equals = text->find('=');
      if (equals == std::string::npos || equals == 0)
        return std::unexpected("A state is key=value, not \"" + *text + "\".");
      run.keys.emplace_back(text->substr(0, equals), text->substr(equals + 1));
    } else if (option == QLatin1String("--window")) {
      if (*text == "main") {
        run.window = DemoRun::Window::main;
      } else if (*text == "settings") {
        run.window = DemoRun::Window::settings;
      } else if (*text == "panel") {
        run.window = DemoRun::Window::panel;
      } else {
        return std::unexpected("There is no window \"" + *text + "\".");
      }
    } else if (option == QLatin1String("--size")) {
      if (*text != "default" && *text != "minimum") return std::unexpected("The size is default or minimum.");
      run.minimumSize = *text == "minimum";
    } else if (option == QLatin1String("--grab")) {
      run.grab = *text;
    } else if (option == QLatin1String("--idle")) {
      bool number = false;
      run.idleSeconds = QString::fromStdString(*text).toInt(&number);
      if (!number || run.idleSeconds < 1 || run.idleSeconds > 600)
        return std::unexpected("The idle time is 1 to 600 seconds, not \"" + *text + "\".");
    } else {
      return std::unexpected("The option " + option.toStdString() + " isn't known.");
    }
  }
  if (run.state.empty()) return std::unexpected("A demo run needs --demo-state FILE.");
  if (run.grab.empty()) return std::unexpected("A demo run needs --grab OUT.png.");
  return run;
}

int runDemo(const DemoRun& run) {
  Studio::registerFonts();
  Appearance::shared().setMode(run.appearance);
  auto state = DemoState::load(run.state, run.now);
  if (!state) return fail(exitFailed, state.error());
  AppModel& model = (*state)->model();
  ModelHarness& harness = (*state)->harness();
  if (run.section) model.setSelection(*run.section);

  InertPanelHost inertPanelHost;  // outlives the panel
  std::unique_ptr<QWidget> window;
  DemoControls* controls = nullptr;
  DemoControls* windowControls = nullptr;  // keys of the window around the screen (the main window's alert)
  switch (run.window) {
    case DemoRun::Window::main: {
      auto host = std::make_unique<MainWindowHost>(model);
      host->show();
      controls = dynamic_cast<DemoControls*>(host->content().screen());
      windowControls = &host->content();
      window = std::move(host);
      break;
    }
    case DemoRun::Window::settings:
      window = std::make_unique<SettingsWindow>(model);
      window->show();
      controls = controlsIn(window.get());
      break;
    case DemoRun::Window::panel:
      window = std::make_unique<MenuBarView>(model, inertPanelHost);
      window->adjustSize();
      window->show();
      controls = controlsIn(window.get());
      break;
  }
  // Qt holds a window at the least its layout allows: a screen that needs
  // more than the window's declared minimum shows as a wider picture.
  if (run.minimumSize && run.window != DemoRun::Window::panel) window->resize(1, 1);
  if (!waitUntilStill(harness, 0))
    return fail(exitFailed, "The screen didn't come to rest within " + std::to_string(restSeconds) + " seconds.");

  if (run.tab && (controls == nullptr || !controls->showDemoTab(*run.tab)))
    return fail(exitUnknown, "The screen has no tab \"" + *run.tab + "\".");
  QWidget* dialog = nullptr;
  int settleMs = 0;
  for (const auto& [key, value] : run.keys) {
    DemoKeyOutcome outcome = controls != nullptr ? controls->applyDemoKey(key, value) : DemoKeyOutcome::unknown();
    if (outcome.kind == DemoKeyOutcome::Kind::unknown && windowControls != nullptr)
      outcome = windowControls->applyDemoKey(key, value);
    switch (outcome.kind) {
      case DemoKeyOutcome::Kind::unknown: return fail(exitUnknown, "The screen has no state key \"" + key + "\".");
      case DemoKeyOutcome::Kind::badValue:
        return fail(exitUnknown, "The state " + key + " can't be \"" + value + "\": " + outcome.problem);
      case DemoKeyOutcome::Kind::applied:
        if (outcome.dialog != nullptr) dialog = outcome.dialog;
        settleMs = std::max(settleMs, outcome.settleMs);
        break;
    }
  }
  if (dialog != nullptr) dialog->show();
  // What a key waits for on the model's scheduler (a search's debounce, a
  // mark that clears later) runs on virtual time: move it on as far.
  if (settleMs > 0) harness.clock().advance(settleMs / 1000.0);
  if (!waitUntilStill(harness, settleMs))
    return fail(exitFailed, "The screen didn't come to rest within " + std::to_string(restSeconds) + " seconds.");

  QWidget* target = dialog != nullptr ? dialog : window.get();
  const QPixmap picture = target->grab();
  if (picture.isNull() || !picture.save(QString::fromStdString(run.grab), "PNG"))
    return fail(exitFailed, "The picture couldn't be saved to " + run.grab + ".");
  if (run.idleSeconds > 0) std::printf("idle_cpu_percent=%.2f\n", idleCPUPercent(run.idleSeconds));
  return 0;
}

}  // namespace lanternwick
