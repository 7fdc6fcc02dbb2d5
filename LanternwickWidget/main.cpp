// lanternwick-widget: the status of Lanternwick on the desktop, read from the
// snapshot the app leaves in the shared folder.
//
//   lanternwick-widget [--size small|medium] [--preview]
//
// --preview draws the sample status and reads nothing.

#include "LanternwickWidget/DesktopScheme.hpp"
#include "LanternwickWidget/SnapshotFile.hpp"
#include "LanternwickWidget/StatusTimeline.hpp"
#include "LanternwickWidget/StatusWidgetView.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include <cstdio>

using namespace lanternwick::widget;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("lanternwick-widget"));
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

  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    view.move(free.right() - view.width() - 24, free.top() + 24);
  }
  view.show();
  return application.exec();
}
