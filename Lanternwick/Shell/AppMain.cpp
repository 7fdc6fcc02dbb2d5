#include "Lanternwick/Shell/AppMain.hpp"

#include "Lanternwick/DesignSystem/AppMark.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Shell/AppBus.hpp"
#include "Lanternwick/Shell/AppDelegate.hpp"
#include "Lanternwick/Shell/CommandLine.hpp"
#include "Lanternwick/Shell/DesktopEntry.hpp"
#include "Lanternwick/Shell/DesktopInstall.hpp"
#include "Lanternwick/Shell/DesktopServices.hpp"
#include "Lanternwick/Shell/HotKey.hpp"
#include "Lanternwick/Shell/Notifier.hpp"
#include "Lanternwick/Shell/WaylandProbe.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/StartingPlace.hpp"
#include "LanternwickKit/Platform/SystemLog.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <malloc.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

// How long a Wayland compositor has to answer: a live one answers within
// milliseconds, even on a busy machine.
constexpr std::chrono::milliseconds waylandAnswerTime{2000};

QStringList argumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int index = 1; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
  return arguments;
}

// Hands the start's arguments to the running app: the exit status.
int forwarded(QDBusConnection session, const QStringList& arguments) {
  if (auto handed = lanternwick::forwardToRunningInstance(session, arguments, lanternwick::startActivationToken());
      !handed) {
    std::fprintf(stderr, "lanternwick: %s\n", handed.error().c_str());
    return 1;
  }
  return 0;
}

// Whether an X server answers at `DISPLAY`.
bool reachesX() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// Whether a Wayland compositor answers at `WAYLAND_DISPLAY` (a name in the
// runtime folder, or a path).
bool reachesWayland() {
  const QByteArray name = qgetenv("WAYLAND_DISPLAY");
  if (name.isEmpty()) return false;
  const QByteArray path = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + "/" + name;
  return lanternwick::waylandCompositorAnswers(path.toStdString(), waylandAnswerTime);
}

// Whether Qt can show a window here: a platform named that needs no display
// (offscreen, vnc, a frame buffer), or an X or Wayland display that answers.
// Without one (none set, or one that is gone), QApplication would end the
// program with an abort.
bool hasDisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("xcb")) return reachesX();
  if (platform.startsWith("wayland")) return reachesWayland();
  if (!platform.isEmpty()) return true;
  return reachesX() || reachesWayland();
}

}  // namespace

int lanternwick::runApp(int argc, char** argv, const DemoEntry& demo) {
  const lanternwick::CommandLine command = lanternwick::parseCommandLine(argumentsOf(argc, argv), demo != nullptr);
  using Kind = lanternwick::CommandLine::Kind;
  // Before any child, thread or Qt helper starts: not the folder it was
  // started from, and no relative PATH entry (a project's programs). The
  // screen kit keeps its folder: its file arguments are relative to it, and
  // it starts nothing.
  if (command.kind != Kind::demo) lanternwick::settleStartingPlace(lanternwick::homeFolder());
  switch (command.kind) {
    case Kind::invalid: std::fprintf(stderr, "lanternwick: %s\n", command.error.c_str()); return 2;
    case Kind::help: std::cout << lanternwick::usageText(); return std::cout.flush().good() ? 0 : 1;
    case Kind::version:
      std::cout << "Lanternwick " << lanternwick::appVersionText(lanternwick::BuiltInfo{}) << "\n";
      return std::cout.flush().good() ? 0 : 1;
    case Kind::desktopEntry: {
      auto entry = lanternwick::desktopEntryText(command.arguments.front().toStdString());
      if (!entry) {
        std::fprintf(stderr, "lanternwick: %s\n", entry.error().c_str());
        return 1;
      }
      std::cout << *entry;
      return std::cout.flush().good() ? 0 : 1;
    }
    case Kind::query: {
      // Only asks the running app; never starts it, and needs no display
      // (ssh, cron): the session bus is all it uses.
      QCoreApplication application(argc, argv);
      const auto reply = lanternwick::queryRunningInstance(QDBusConnection::sessionBus(), command.arguments);
      if (!reply) {
        std::fprintf(stderr, "lanternwick: %s\n", reply.error().c_str());
        return 1;
      }
      if (!reply->text.empty()) std::cout << reply->text << "\n";
      return reply->exitStatus;
    }
    case Kind::run:
      if (!hasDisplay()) {
        // A link or an open for the running app needs only the session bus
        // (a terminal over ssh, a script); starting one needs a display.
        QCoreApplication application(argc, argv);
        QDBusConnection session = QDBusConnection::sessionBus();
        // Without a bus there is no telling whether it runs.
        if (!session.isConnected()) {
          std::fprintf(stderr,
                       "lanternwick: Couldn't ask Lanternwick: there's no session bus, and there's no display to show "
                       "Lanternwick on.\n");
          return 1;
        }
        if (!lanternwick::isInstanceRunning(session)) {
          std::fprintf(stderr,
                       "lanternwick: There's no display to show Lanternwick on, and no running Lanternwick to hand "
                       "this to.\n");
          return 1;
        }
        return forwarded(session, command.arguments);
      }
      break;
    case Kind::demo: break;
  }

  // A tray utility lives all day, and its checks parse on several threads:
  // with a heap per thread, glibc keeps tens of megabytes free at the end of
  // each one after a large file. One heap keeps the resident size flat
  // (bench/ResidentMemoryBenchmark) and costs the checks no measurable time.
  ::mallopt(M_ARENA_MAX, 1);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lanternwick"));
  QApplication::setDesktopFileName(QStringLiteral("lanternwick"));
  // Before the screen kit's branch too: the sidebar draws the app's icon.
  QApplication::setWindowIcon(lanternwick::appIcon());
  const QStringList& arguments = command.arguments;
  // A picture of one screen from a demo state: no bus name, no tray, nothing
  // of the machine.
  if (command.kind == Kind::demo) return demo(arguments);
  const QString token = lanternwick::startActivationToken();

  QDBusConnection session = QDBusConnection::sessionBus();
  lanternwick::AppBus bus;
  if (!bus.claim(session)) {
    // Another start owns the name: it gets the arguments. (Without a bus, or
    // when the name couldn't be had with no one owning it, this one runs on
    // its own.)
    if (lanternwick::isInstanceRunning(session)) return forwarded(session, arguments);
    std::fprintf(stderr, "lanternwick: no name on the session bus, so a second start can't reach this one.\n");
  }

  lanternwick::Studio::registerFonts();
  // The launcher, the link handler and the widget's entry, so that links
  // and the widget's click reach this program without an install step.
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  const lanternwick::DesktopInstallReport installed = lanternwick::installDesktopFiles({
      .appProgram = program,
      .widgetProgram = lanternwick::widgetProgramBeside(program),
      .dataHome = lanternwick::dataHome(),
      .pathFolders = lanternwick::absolutePathFolders(),
      .programLinkFolder = lanternwick::homeFolder() + "/.local/bin",
  });
  for (const std::string& problem : installed.problems) lanternwick::logError("desktop entry", problem);
  auto defaults = std::make_shared<lanternwick::UserDefaults>();
  auto notifier = std::make_shared<lanternwick::Notifier>(session, defaults.get());
  auto hotKey = std::make_shared<lanternwick::HotKey>();
  lanternwick::AppModel model(lanternwick::machineDependencies(defaults, notifier, hotKey));
  lanternwick::AppDelegate::Options shellOptions;
  shellOptions.hotKey = hotKey.get();
  shellOptions.command = installed.command;
  shellOptions.postNotice = [notifier](const std::string& title, const std::string& body) {
    notifier->postNotice("background", title, body, lanternwick::Section::overview);
  };
  lanternwick::AppDelegate delegate(model, *defaults, shellOptions);
  // A click on one of our notifications opens the screen of its kind.
  QObject::connect(notifier.get(), &lanternwick::Notifier::sectionRequested, &delegate,
                   [&](lanternwick::Section section) {
                     model.setSelection(section);
                     delegate.showMainWindow();
                   });
  bus.setDelegate(&delegate);
  delegate.launch();
  model.start();
  delegate.handleArguments(arguments, token, false);
  return application.exec();
}
