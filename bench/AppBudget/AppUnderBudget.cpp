// The app as Shell/main.cpp starts it (same steps, same order, same
// libraries), with what AppBudgetBenchmark reads: the moment its first window
// is painted and its resident size then, and one of
//
//   AppBudgetApp --first-paint        ends after the first paint
//   AppBudgetApp --passes N           then N live passes one after the other
//                                     (servers, live sessions, free space, as
//                                     the model's live loop runs them), with
//                                     the resident size after the first and
//                                     after the last
//   AppBudgetApp --idle SETTLE WINDOW then every window closed: after SETTLE
//                                     seconds, the CPU time spent in the next
//                                     WINDOW seconds
//
// The starter gives it a temporary home and a private session bus.

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Shell/AppBus.hpp"
#include "Lanternwick/Shell/AppDelegate.hpp"
#include "Lanternwick/Shell/DesktopServices.hpp"
#include "Lanternwick/Shell/HotKey.hpp"
#include "Lanternwick/Shell/Notifier.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "bench/AppBudget/BudgetReport.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QFuture>
#include <QTimer>
#include <QWidget>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace lanternwick;
using namespace lanternwick::budget;

void waitFor(const QFuture<void>& future) {
  while (!future.isFinished())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void livePass(AppModel& model) {
  waitFor(model.servers().refreshServers());
  waitFor(model.refreshLiveSessions());
  waitFor(model.checkLowSpace());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: AppBudgetApp --first-paint | --passes N | --idle SETTLE WINDOW\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int passes = mode == "--passes" && argc > 2 ? std::atoi(argv[2]) : 0;
  const int settleSeconds = mode == "--idle" && argc > 3 ? std::atoi(argv[2]) : 0;
  const int idleSeconds = mode == "--idle" && argc > 3 ? std::atoi(argv[3]) : 0;

  // Shell/main.cpp from here, but for the arguments it hands on (none).
  ::mallopt(M_ARENA_MAX, 1);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Lanternwick"));
  QApplication::setDesktopFileName(QStringLiteral("lanternwick"));
  const QString token = startActivationToken();
  QDBusConnection session = QDBusConnection::sessionBus();
  AppBus bus;
  if (!bus.claim(session)) std::fprintf(stderr, "AppBudgetApp: no name on the session bus.\n");

  Studio::registerFonts();
  auto defaults = std::make_shared<UserDefaults>();
  auto notifier = std::make_shared<Notifier>(session);
  auto hotKey = std::make_shared<HotKey>();
  AppModel model(machineDependencies(defaults, notifier, hotKey));
  AppDelegate::Options shellOptions;
  shellOptions.hotKey = hotKey.get();
  AppDelegate delegate(model, *defaults, shellOptions);
  QObject::connect(notifier.get(), &Notifier::sectionRequested, &delegate, [&](Section section) {
    model.setSelection(section);
    delegate.showMainWindow();
  });
  bus.setDelegate(&delegate);

  FirstPaint firstPaint([&] {
    report("rss_start_kb", static_cast<double>(residentKilobytes()));
    if (passes > 0) {
      for (int pass = 1; pass <= passes; ++pass) {
        livePass(model);
        if (pass == 1) report("rss_pass1_kb", static_cast<double>(residentKilobytes()));
      }
      report("rss_last_pass_kb", static_cast<double>(residentKilobytes()));
      QApplication::quit();
      return;
    }
    if (idleSeconds > 0) {
      for (QWidget* window : QApplication::topLevelWidgets()) window->close();
      QTimer::singleShot(settleSeconds * 1000, qApp, [idleSeconds] {
        const double before = cpuSeconds();
        const std::int64_t started = monotonicNanoseconds();
        QTimer::singleShot(idleSeconds * 1000, qApp, [before, started] {
          report("idle_cpu_seconds", cpuSeconds() - before);
          report("idle_wall_seconds", static_cast<double>(monotonicNanoseconds() - started) / 1e9);
          report("rss_idle_kb", static_cast<double>(residentKilobytes()));
          QApplication::quit();
        });
      });
      return;
    }
    QApplication::quit();
  });

  delegate.launch();
  model.start();
  delegate.handleArguments({}, token, false);
  return application.exec();
}
