// lanternwick-widget: the status of Lanternwick on the desktop, read from the
// snapshot the app leaves in the shared folder.
//
//   lanternwick-widget [--size small|medium] [--preview]
//
// --preview draws the sample status and reads nothing.

#include "LanternwickKit/Platform/StartingPlace.hpp"
#include "LanternwickWidget/Compositor.hpp"
#include "LanternwickWidget/DesktopScheme.hpp"
#include "LanternwickWidget/SnapshotFile.hpp"
#include "LanternwickWidget/StatusTimeline.hpp"
#include "LanternwickWidget/StatusWidgetView.hpp"
#include "LanternwickWidget/WidgetPlace.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>

#include <cstdio>
#include <vector>

using namespace lanternwick::widget;

int main(int argc, char** argv) {
  // A click hands the app's link to the desktop, which looks its opener up
  // on PATH: started from a project's folder, the widget would run the
  // project's own. It settles where it stands as the app does, first thing.
  lanternwick::settleStartingPlace(QFile::encodeName(QDir::homePath()).toStdString());
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("lanternwick-widget"));
  // Wayland compositors and task switchers find the name and icon by it.
  QApplication::setDesktopFileName(QStringLiteral("lanternwick-widget"));
  QApplication::setQuitOnLastWindowClosed(true);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The status of Lanternwick on the desktop."));
  parser.addHelpOption();
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("small or medium"), QStringLiteral("size"),
                                QStringLiteral("small"));
  const QCommandLineOption preview(QStringLiteral("preview"), QStringLiteral("Draw the sample status; read nothing."));
  parser.addOption(size);
  parser.addOption(preview);
#ifdef LW_DEMO
  const QCommandLineOption appearance(QStringLiteral("appearance"), QStringLiteral("light or dark"),
                                      QStringLiteral("appearance"));
  const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Save the widget as a PNG and quit."),
                                QStringLiteral("file"));
  parser.addOption(appearance);
  parser.addOption(grab);
#endif
  parser.process(application);

  DesktopScheme scheme;
#ifdef LW_DEMO
  if (parser.isSet(appearance)) {
    const QString value = parser.value(appearance);
    if (value != QLatin1String("light") && value != QLatin1String("dark")) {
      std::fprintf(stderr, "lanternwick-widget: --appearance takes light or dark\n");
      return 2;
    }
    scheme.force(value == QLatin1String("dark") ? ColorScheme::dark : ColorScheme::light);
  } else
#endif
  {
    scheme.watchPortal(QDBusConnection::sessionBus());
  }

  StatusWidgetView view(widgetFamilyFromText(parser.value(size)));
  QObject::connect(&view, &StatusWidgetView::removeRequested, &application, &QCoreApplication::quit);

  StatusTimeline timeline(parser.isSet(preview) ? std::nullopt : snapshotFolder(QStringLiteral(LW_APP_GROUP)));
  if (parser.isSet(preview)) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    view.setEntry(StatusEntry{now, sampleSnapshot(now)});
  } else {
    QObject::connect(&timeline, &StatusTimeline::entryChanged, &view, &StatusWidgetView::setEntry);
    timeline.start();
  }

#ifdef LW_DEMO
  if (parser.isSet(grab)) {
    view.ensurePolished();
    const bool saved = view.grab().save(parser.value(grab), "PNG");
    if (!saved) std::fprintf(stderr, "lanternwick-widget: couldn't save %s\n", qPrintable(parser.value(grab)));
    return saved ? 0 : 1;
  }
#endif

  // Each size opens where it was last put; a move, a size or the login
  // choice is kept at once, so a widget closed any way comes back the same.
  WidgetPlaces places(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  const auto placeView = [&] {
    std::vector<QRect> screens;
    if (const QScreen* primary = QApplication::primaryScreen()) screens.push_back(primary->availableGeometry());
    for (const QScreen* screen : QApplication::screens()) screens.push_back(screen->availableGeometry());
    view.move(widgetPosition(places.remembered(view.family()), view.family(), screens));
  };
  const QString program = QCoreApplication::applicationFilePath();
  QObject::connect(&view, &StatusWidgetView::moved, &view,
                   [&](QPoint position) { places.remember(view.family(), position); });
  QObject::connect(&view, &StatusWidgetView::familyChanged, &view, [&](WidgetFamily family) {
    placeView();
    if (places.isKeptAtLogin()) places.setKeptAtLogin(true, program, family);
  });
  QObject::connect(&view, &StatusWidgetView::keepAtLoginRequested, &view, [&](bool kept) {
    places.setKeptAtLogin(kept, program, view.family());
    view.setKeptAtLogin(places.isKeptAtLogin());
  });
  view.setKeptAtLogin(places.isKeptAtLogin());
  view.setComposited(compositorRunning());
  placeView();
  view.show();
  return application.exec();
}
