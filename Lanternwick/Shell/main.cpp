// Lanternwick: the tray utility and its windows. A start while another runs
// in this session hands its arguments to that one and ends.
//
//   lanternwick [lanternwick://open/<section>]...
//   lanternwick open [section]
//   lanternwick status | stop-left-behind     (ask the running app; never start it)
//   lanternwick --desktop-entry <installed program path>   (prints the entry)
//   lanternwick --demo-state FILE … --grab OUT.png   (builds with LW_DEMO: see Demo/DemoRunner.hpp)

#ifdef LW_DEMO
#include "Lanternwick/Demo/DemoRunner.hpp"
#endif
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Shell/AppBus.hpp"
#include "Lanternwick/Shell/AppDelegate.hpp"
#include "Lanternwick/Shell/DesktopEntry.hpp"
#include "Lanternwick/Shell/DesktopServices.hpp"
#include "Lanternwick/Shell/Notifier.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--desktop-entry") == 0) {
    auto entry = lanternwick::desktopEntryText(argv[2]);
    if (!entry) {
      std::fprintf(stderr, "lanternwick: %s\n", entry.error().c_str());
      return 1;
    }
    std::cout << *entry;
    return std::cout.good() ? 0 : 1;
  }
  // A tray utility lives all day, and its checks parse on several threads:
  // with a heap per thread, glibc keeps tens of megabytes free at the end of
  // each one after a large file. One heap keeps the resident size flat
  // (bench/ResidentMemoryBenchmark) and costs the checks no measurable time.
  ::mallopt(M_ARENA_MAX, 1);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lanternwick"));
  QApplication::setDesktopFileName(QStringLiteral("lanternwick"));
  const QStringList arguments = QApplication::arguments().mid(1);
#ifdef LW_DEMO
  // A picture of one screen from a demo state: no bus name, no tray, nothing
  // of the machine.
  if (lanternwick::isDemoRun(arguments)) {
    auto run = lanternwick::parseDemoRun(arguments);
    if (!run) {
      std::fprintf(stderr, "lanternwick: %s\n", run.error().c_str());
      return 2;
    }
    return lanternwick::runDemo(*run);
  }
#endif
  const QString token = lanternwick::startActivationToken();

  QDBusConnection session = QDBusConnection::sessionBus();
  if (lanternwick::isInstanceQuery(arguments)) {
    // Only asks the running app; never starts it.
    const lanternwick::CommandReply reply = lanternwick::queryRunningInstance(session, arguments);
    std::cout << reply.text << "\n";
    return reply.exitStatus;
  }
  lanternwick::AppBus bus;
  if (!bus.claim(session)) {
    // Another start owns the name: it gets the arguments. (Without a bus, or
    // when the name couldn't be had with no one owning it, this one runs on
    // its own.)
    if (session.isConnected() && session.interface() != nullptr &&
        session.interface()->isServiceRegistered(QString::fromLatin1(lanternwick::appBusName)).value()) {
      if (auto forwarded = lanternwick::forwardToRunningInstance(session, arguments, token); !forwarded) {
        std::fprintf(stderr, "lanternwick: %s\n", forwarded.error().c_str());
        return 1;
      }
      return 0;
    }
    std::fprintf(stderr, "lanternwick: no name on the session bus, so a second start can't reach this one.\n");
  }

  lanternwick::Studio::registerFonts();
  auto defaults = std::make_shared<lanternwick::UserDefaults>();
  auto notifier = std::make_shared<lanternwick::Notifier>(session);
  lanternwick::AppModel model(lanternwick::machineDependencies(defaults, notifier));
  lanternwick::AppDelegate delegate(model, *defaults);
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
