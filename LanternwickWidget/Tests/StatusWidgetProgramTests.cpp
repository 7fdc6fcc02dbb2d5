// The widget as a program: the timeline reading the shared folder in a
// temporary XDG data home, the click, the context menu, and the desktop's
// handler of the app's links.

#include "LanternwickWidget/SnapshotFile.hpp"
#include "LanternwickWidget/StatusTimeline.hpp"
#include "LanternwickWidget/StatusWidgetView.hpp"
#include "LanternwickWidget/Tests/Support/WidgetProgramTesting.hpp"
#include "LanternwickWidget/WidgetPlace.hpp"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <vector>

namespace lanternwick::widget {
namespace {

// A shared folder of its own under the test home's data home.
class SharedFolder {
 public:
  explicit SharedFolder(const QString& group) : group_(group) {
    const std::optional<QString> folder = snapshotFolder(group);
    path_ = folder.value_or(QString());
  }
  ~SharedFolder() {
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(path_).removeRecursively();
  }
  const QString& path() const { return path_; }
  QString file() const { return path_ + QStringLiteral("/widget.json"); }
  void make() const { ASSERT_TRUE(QDir().mkpath(path_)); }

 private:
  QString group_;
  QString path_;
};

std::optional<std::int64_t> shownLeftBehind(const StatusTimeline& timeline) {
  if (!timeline.entry().snapshot) return std::nullopt;
  return timeline.entry().snapshot->serversLeftBehind;
}

TEST(StatusTimeline, AnAtomicRewriteShowsWithinASecond) {
  SharedFolder shared(QStringLiteral("rewrite"));
  shared.make();
  writeAtomically(shared.file(), snapshotJSON(1));
  StatusTimeline timeline(shared.path());
  StatusWidgetView view(WidgetFamily::small);
  QObject::connect(&timeline, &StatusTimeline::entryChanged, &view, &StatusWidgetView::setEntry);
  timeline.start();
  ASSERT_EQ(shownLeftBehind(timeline), 1);

  writeAtomically(shared.file(), snapshotJSON(7));
  QTRY_COMPARE_WITH_TIMEOUT(shownLeftBehind(timeline), std::optional<std::int64_t>(7), 1000);
  EXPECT_EQ(view.entry(), timeline.entry());
  // And again: the new file is watched too.
  writeAtomically(shared.file(), snapshotJSON(3));
  QTRY_COMPARE_WITH_TIMEOUT(shownLeftBehind(timeline), std::optional<std::int64_t>(3), 1000);
}

TEST(StatusTimeline, ChangesWithinTheSettleTimeMakeOneRead) {
  SharedFolder shared(QStringLiteral("burst"));
  shared.make();
  StatusTimeline timeline(shared.path());
  timeline.start();
  const int before = timeline.readCount();
  QElapsedTimer sinceWrites;
  for (int i = 1; i <= 5; ++i) writeAtomically(shared.file(), snapshotJSON(i));
  sinceWrites.start();
  // Nothing is read before the folder has had its 200 ms to settle (checked
  // only when this machine really waited less than that)...
  QTest::qWait(StatusTimeline::settleMilliseconds / 4);
  if (sinceWrites.elapsed() < StatusTimeline::settleMilliseconds) {
    EXPECT_EQ(timeline.readCount(), before);
  }
  // ...then one read sees the last write.
  QTRY_COMPARE_WITH_TIMEOUT(shownLeftBehind(timeline), std::optional<std::int64_t>(5), 1000);
  QTest::qWait(StatusTimeline::settleMilliseconds * 2);
  EXPECT_EQ(timeline.readCount(), before + 1);
}

// The settle time isn't restarted by each change: a folder that changes more
// often than that is still read, at most a settle time after a change.
TEST(StatusTimeline, AFolderThatKeepsChangingIsStillRead) {
  SharedFolder shared(QStringLiteral("steady"));
  shared.make();
  StatusTimeline timeline(shared.path());
  timeline.start();
  const int before = timeline.readCount();
  QElapsedTimer changing;
  changing.start();
  int written = 0;
  while (changing.elapsed() < 6 * StatusTimeline::settleMilliseconds) {
    writeAtomically(shared.file(), snapshotJSON(++written));
    QTest::qWait(StatusTimeline::settleMilliseconds / 2);
  }
  EXPECT_GE(timeline.readCount() - before, 2) << written << " changes in " << changing.elapsed() << " ms";
}

TEST(StatusTimeline, AFolderMadeAfterStartIsPickedUp) {
  // Neither the group's folder nor the data home exist at start.
  QTemporaryDir elsewhere;
  const QString folder = elsewhere.path() + QStringLiteral("/share/lanternwick");
  StatusTimeline timeline(folder);
  timeline.start();
  EXPECT_FALSE(timeline.entry().snapshot);
  EXPECT_EQ(timeline.watchedPaths(), QStringList{elsewhere.path()});

  ASSERT_TRUE(QDir().mkpath(folder));
  QTRY_VERIFY_WITH_TIMEOUT(timeline.watchedPaths().contains(folder), 2000);
  writeAtomically(folder + QStringLiteral("/widget.json"), snapshotJSON(4));
  QTRY_COMPARE_WITH_TIMEOUT(shownLeftBehind(timeline), std::optional<std::int64_t>(4), 1000);
}

TEST(StatusTimeline, ReadsAgain900SecondsAfterEachRead) {
  SharedFolder shared(QStringLiteral("refresh"));
  shared.make();
  int tick = 0;
  const QDateTime start(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);
  StatusTimeline timeline(shared.path(), [&] { return start.addSecs(900 * tick++); });
  timeline.start();
  EXPECT_TRUE(timeline.refreshTimer().isActive());
  EXPECT_EQ(timeline.refreshTimer().interval(), 900 * 1000);
  EXPECT_TRUE(timeline.refreshTimer().isSingleShot());
  EXPECT_FALSE(timeline.entry().snapshot);

  // The app wrote while nobody watched (as a missed change would be).
  QFile::remove(shared.file());
  {
    QFile file(shared.file());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(snapshotJSON(6));
  }
  QSignalSpy entries(&timeline, &StatusTimeline::entryChanged);
  const int reads = timeline.readCount();
  ASSERT_TRUE(QMetaObject::invokeMethod(&timeline.refreshTimer(), "timeout", Qt::DirectConnection));
  EXPECT_EQ(timeline.readCount(), reads + 1);
  EXPECT_EQ(shownLeftBehind(timeline), 6);
  EXPECT_EQ(timeline.entry().date, start.addSecs(900));
  EXPECT_TRUE(timeline.refreshTimer().isActive());
  EXPECT_GE(entries.count(), 1);
}

// The folder's names, sizes and times, to show that reading changes nothing.
std::map<QString, QString> listing(const QString& folder) {
  std::map<QString, QString> entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    entries[path] = QStringLiteral("%1 %2.%3 %4.%5 %6.%7")
                        .arg(status.st_size)
                        .arg(status.st_mtim.tv_sec)
                        .arg(status.st_mtim.tv_nsec)
                        .arg(status.st_ctim.tv_sec)
                        .arg(status.st_ctim.tv_nsec)
                        .arg(status.st_atim.tv_sec)
                        .arg(status.st_atim.tv_nsec);
  }
  struct stat status {};
  ::stat(QFile::encodeName(folder).constData(), &status);
  entries[folder] = QStringLiteral("%1.%2 %3.%4")
                        .arg(status.st_mtim.tv_sec)
                        .arg(status.st_mtim.tv_nsec)
                        .arg(status.st_ctim.tv_sec)
                        .arg(status.st_ctim.tv_nsec);
  return entries;
}

TEST(StatusTimeline, ReadingLeavesTheFolderAsItWasAndNeedsNoWriteAccess) {
  SharedFolder shared(QStringLiteral("readonly"));
  shared.make();
  writeAtomically(shared.file(), snapshotJSON(2));
  // An access time older than the change, as a file read long after it was
  // written has: the first read would move it.
  const struct timespec times[2] = {{1'000'000'000, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(shared.file()).constData(), times, 0), 0);
  ASSERT_TRUE(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::ExeOwner));  // 0500
  const std::map<QString, QString> before = listing(shared.path());

  StatusTimeline timeline(shared.path());
  timeline.start();
  for (int i = 1; i < 20; ++i) timeline.read();
  EXPECT_EQ(timeline.readCount(), 20);
  EXPECT_EQ(shownLeftBehind(timeline), 2);
  EXPECT_EQ(listing(shared.path()), before);
}

TEST(StatusTimeline, NoGroupSettingShowsTheEmptyState) {
  SharedFolder shared(QStringLiteral("lanternwick"));
  shared.make();
  writeAtomically(shared.file(), snapshotJSON(2));
  StatusTimeline timeline(snapshotFolder(QString()));
  StatusWidgetView view(WidgetFamily::medium);
  QObject::connect(&timeline, &StatusTimeline::entryChanged, &view, &StatusWidgetView::setEntry);
  timeline.start();
  EXPECT_FALSE(view.entry().snapshot);
  EXPECT_EQ(statusContent(view.entry(), view.family()).caption,
            QStringLiteral("Open Lanternwick once to fill this in."));
  EXPECT_TRUE(timeline.watchedPaths().isEmpty());
}

TEST(StatusWidgetView, AClickOpensTheOverviewAndADragDoesNot) {
  StatusWidgetView view(WidgetFamily::small);
  std::vector<QUrl> opened;
  view.setOpener([&](const QUrl& url) { opened.push_back(url); });
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();

  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(60, 60));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), QStringLiteral("lanternwick://open/overview"));

  const QPoint before = view.pos();
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(&view, QPoint(60, 50));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 50));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(view.pos(), before + QPoint(40, 30));

  QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(60, 60));
  EXPECT_EQ(opened.size(), 1u);
}

TEST(StatusWidgetView, TheContextMenuPicksTheSizeKeepsItAtLoginOrClosesIt) {
  StatusWidgetView view(WidgetFamily::small);
  QSignalSpy removed(&view, &StatusWidgetView::removeRequested);
  QSignalSpy resized(&view, &StatusWidgetView::familyChanged);
  QSignalSpy kept(&view, &StatusWidgetView::keepAtLoginRequested);
  view.setKeptAtLogin(true);
  std::unique_ptr<QMenu> menu(view.makeContextMenu(nullptr));
  std::vector<QString> titles;
  std::map<QString, QAction*> actions;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    titles.push_back(action->text());
    actions[action->text()] = action;
  }
  EXPECT_EQ(titles, (std::vector<QString>{"Small", "Medium", "Keep on Desktop at Login", "Close"}));
  EXPECT_TRUE(actions["Small"]->isChecked());
  EXPECT_TRUE(actions["Keep on Desktop at Login"]->isChecked());

  actions["Medium"]->trigger();
  EXPECT_EQ(view.family(), WidgetFamily::medium);
  EXPECT_EQ(view.size(), QSize(364, 170));
  actions["Small"]->trigger();
  EXPECT_EQ(view.size(), QSize(170, 170));
  EXPECT_EQ(resized.count(), 2);
  actions["Keep on Desktop at Login"]->trigger();
  ASSERT_EQ(kept.count(), 1);
  EXPECT_FALSE(kept.at(0).at(0).toBool());
  EXPECT_EQ(removed.count(), 0);
  actions["Close"]->trigger();
  EXPECT_EQ(removed.count(), 1);
}

// Each size opens where it was last put, apart from the other; a place on
// no screen now (a monitor unplugged) gives way to the size's own spot.
TEST(WidgetPlaces, EachSizeKeepsItsOwnPlace) {
  QTemporaryDir config;
  const std::vector<QRect> screens{QRect(0, 0, 1920, 1080)};
  WidgetPlaces places(config.path());
  const QPoint small = widgetPosition(places.remembered(WidgetFamily::small), WidgetFamily::small, screens);
  const QPoint medium = widgetPosition(places.remembered(WidgetFamily::medium), WidgetFamily::medium, screens);
  EXPECT_EQ(small, QPoint(1920 - 24 - 170, 24));
  EXPECT_EQ(medium, QPoint(1920 - 24 - 364, 24 + 170 + 16));

  places.remember(WidgetFamily::small, QPoint(100, 200));
  places.remember(WidgetFamily::medium, QPoint(400, 600));
  WidgetPlaces reopened(config.path());
  EXPECT_EQ(widgetPosition(reopened.remembered(WidgetFamily::small), WidgetFamily::small, screens), QPoint(100, 200));
  EXPECT_EQ(widgetPosition(reopened.remembered(WidgetFamily::medium), WidgetFamily::medium, screens), QPoint(400, 600));
  reopened.remember(WidgetFamily::small, QPoint(2500, 200));
  EXPECT_EQ(widgetPosition(reopened.remembered(WidgetFamily::small), WidgetFamily::small, screens), small);
}

// The login brings the widget back in the size it had, through an XDG
// autostart entry that starts this very program, whatever its path holds.
TEST(WidgetPlaces, KeepingItAtLoginWritesAnAutostartEntry) {
  QTemporaryDir config;
  WidgetPlaces places(config.path());
  EXPECT_FALSE(places.isKeptAtLogin());
  ASSERT_TRUE(places.setKeptAtLogin(true, QStringLiteral("/opt/lw/lanternwick-widget"), WidgetFamily::medium));
  EXPECT_TRUE(places.isKeptAtLogin());
  QFile entry(config.path() + QStringLiteral("/autostart/lanternwick-widget.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("\nExec=\"/opt/lw/lanternwick-widget\" --size medium\n"));
  ASSERT_TRUE(places.setKeptAtLogin(false, QString(), WidgetFamily::small));
  EXPECT_FALSE(places.isKeptAtLogin());

  struct Case {
    const char* name;
    QString program;
    QString exec;  // empty: refused
  };
  const Case cases[] = {
      {"space and quote", "/opt/my \"lw\"/w", "Exec=\"/opt/my \\\\\"lw\\\\\"/w\" --size small\n"},
      {"dollar and backslash", "/opt/$x\\y/w", "Exec=\"/opt/\\\\$x\\\\\\\\y/w\" --size small\n"},
      {"percent: through env", "/opt/50% off/w", "Exec=/usr/bin/env \"/opt/50%% off/w\" --size small\n"},
      {"relative", "w", ""},
      {"line break", "/opt/a\nb/w", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = widgetAutostartEntry(c.program, WidgetFamily::small);
    if (c.exec.isEmpty()) {
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    } else {
      EXPECT_TRUE(text.contains("\n" + c.exec)) << text.toStdString();
    }
  }
}

TEST(StatusWidgetView, SitsFramelessBelowOtherWindowsAndOffTheTaskbar) {
  StatusWidgetView view(WidgetFamily::medium);
  const Qt::WindowFlags flags = view.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnBottomHint));
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
}

// A window of its own name with the app's icon, written in the app's face
// (not the main window's title, no icon and the system's font).
TEST(StatusWidgetView, IsNamedAsItsLauncherWithTheAppsIconAndFace) {
  // The icon theme as the app leaves it in the data home.
  QTemporaryDir icons;
  ASSERT_TRUE(QDir().mkpath(icons.filePath("hicolor/48x48/apps")));
  QFile index(icons.filePath("hicolor/index.theme"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
  index.close();
  QImage lantern(48, 48, QImage::Format_ARGB32);
  lantern.fill(Qt::darkYellow);
  ASSERT_TRUE(lantern.save(icons.filePath("hicolor/48x48/apps/lanternwick.png")));
  const QStringList searchPaths = QIcon::themeSearchPaths();
  const QString themeName = QIcon::themeName();
  QIcon::setThemeSearchPaths({icons.path()});
  QIcon::setThemeName(QStringLiteral("hicolor"));
  // A theme icon is looked up when it is used: the test's theme stays until
  // the checks are done.
  const auto restoreTheme = qScopeGuard([&] {
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
  });
  StatusWidgetView view(WidgetFamily::small);

  EXPECT_EQ(view.windowTitle(), QStringLiteral("Lanternwick Widget"));
  EXPECT_EQ(view.windowIcon().name(), QStringLiteral("lanternwick"));
  EXPECT_FALSE(view.windowIcon().isNull());
  const QFontInfo caption(widgetFont(12, QFont::Normal));
  EXPECT_EQ(caption.family(), QStringLiteral("Geist"));
  EXPECT_EQ(caption.pixelSize(), 12);
  const QFontInfo headline(widgetFont(15, QFont::DemiBold));
  EXPECT_EQ(headline.family(), QStringLiteral("Geist"));
  EXPECT_EQ(headline.styleName(), QStringLiteral("SemiBold"));
}

// The link the widget hands over reaches the handler the desktop has for the
// app's scheme, through xdg-open on a session bus of its own.
TEST(OverviewLink, ReachesTheSchemeHandlerThroughXdgOpen) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  if (xdgOpen.isEmpty() || session.isEmpty()) GTEST_SKIP() << "xdg-open or dbus-run-session is not installed";

  QTemporaryDir temporary;
  const QString root = temporary.path();
  const QString received = root + QStringLiteral("/received");
  const QString handler = root + QStringLiteral("/handler");
  {
    QFile script(handler);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written aside and renamed, so the file appears whole.
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/received.part\" && mv \"$(dirname "
        "\"$0\")/received.part\" "
        "\"$(dirname \"$0\")/received\"\n");
  }
  QFile::setPermissions(handler, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/config")));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/data/applications")));
  {
    QFile desktop(root + QStringLiteral("/data/applications/lanternwick-stub.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Lanternwick stub\nExec=" + QFile::encodeName(handler) +
                  " %u\nMimeType=x-scheme-handler/lanternwick;\nNoDisplay=true\n");
  }
  {
    QFile mimeapps(root + QStringLiteral("/config/mimeapps.list"));
    ASSERT_TRUE(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write("[Default Applications]\nx-scheme-handler/lanternwick=lanternwick-stub.desktop\n");
  }

  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), root);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
  environment.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/data"));
  environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/config"));
  environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
  environment.remove(QStringLiteral("DESKTOP_SESSION"));
  // xdg-open asks the desktop's handlers only inside a graphical session; the
  // widget always runs in one. Nothing here connects to the display.
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  process.setProcessEnvironment(environment);
  process.start(session, {QStringLiteral("--"), xdgOpen, QString::fromLatin1(overviewLink)});
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(received), 5000);
  QFile result(received);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_EQ(result.readAll(), QByteArray("lanternwick://open/overview\n"));
}

// Started from a project's folder with the project's programs first on PATH
// ("node_modules/.bin", as a package script has it), a click still reaches
// the desktop's own opener: the widget leaves that folder and PATH's
// relative entries behind as it starts. The click is a real one, on an X
// server of the test's own.
TEST(WidgetProgram, AClickFromAProjectFolderRunsNoneOfTheProjectsPrograms) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xvfb.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";

  QTemporaryDir temporary;
  const QString root = temporary.path();
  const auto writeOpener = [&](const QString& folder, const QByteArray& who) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile script(folder + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s %s\\n' " + who + " \"$1\" >> '" + QFile::encodeName(root) + "/opened'\n");
    script.close();
    QFile::setPermissions(script.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  writeOpener(root + QStringLiteral("/project/node_modules/.bin"), "project");
  writeOpener(root + QStringLiteral("/desktop"), "desktop");

  QProcess display;
  display.start(xvfb,
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                 QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
  ASSERT_TRUE(display.waitForStarted(10000));
  while (!display.canReadLine() && display.waitForReadyRead(20000)) {
  }
  const QString number = QString::fromLatin1(display.readLine()).trimmed();
  ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display";

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + number);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
  environment.insert(QStringLiteral("PATH"),
                     QStringLiteral("node_modules/.bin:") + root + QStringLiteral("/desktop:/usr/bin:/bin"));
  // On a real X display libxkbcommon-x11 strndup()s an atom name that isn't
  // NUL-terminated within its length, which strict string checks report
  // though strndup reads no further: the shell's tests on a display drop them too.
  environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  // The widget moves to its home folder: a temporary one, with its settings and data there too.
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/home")));
  environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/.local/share"));
  QProcess widget;
  widget.setProcessEnvironment(environment);
  widget.setWorkingDirectory(root + QStringLiteral("/project"));
  widget.start(QStringLiteral(LW_WIDGET_PROGRAM), {QStringLiteral("--size"), QStringLiteral("small")});
  ASSERT_TRUE(widget.waitForStarted(10000));

  const auto xdo = [&](const QStringList& arguments) {
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(xdotool, arguments);
    return run.waitForFinished(10000) && run.exitCode() == 0;
  };
  // The small widget sits at the top right corner of the only screen.
  const QStringList click = {QStringLiteral("mousemove"), QStringLiteral("690"), QStringLiteral("100"),
                             QStringLiteral("click"), QStringLiteral("1")};
  const QString opened = root + QStringLiteral("/opened");
  // Each wait ends at the event; the bound is only there for a broken run.
  const auto waitUntil = [](const std::function<bool()>& done) {
    for (int round = 0; round < 600; ++round) {
      if (done()) return true;
      QTest::qWait(50);
    }
    return false;
  };
  ASSERT_TRUE(waitUntil([&] {
    return xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(widget.processId())});
  })) << "the widget never showed";
  ASSERT_TRUE(xdo(click));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(opened); })) << "the click opened nothing";
  widget.kill();
  widget.waitForFinished(10000);
  display.kill();
  display.waitForFinished(10000);
  QFile result(opened);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_EQ(result.readAll().toStdString(), "desktop lanternwick://open/overview\n");
}

#ifdef LW_DEMO
// The program itself, as the screen kit runs it: it finds the build's group
// folder under the data home, and --preview draws the sample whatever the
// folder holds (here a FIFO in the file's place).
TEST(WidgetProgram, GrabsWhatItReadsAndThePreviewDrawsTheSample) {
  QTemporaryDir temporary;
  const QString dataHome = temporary.path() + QStringLiteral("/share");
  const QString folder = dataHome + QStringLiteral("/") + QStringLiteral(LW_APP_GROUP);
  ASSERT_TRUE(QDir().mkpath(folder));
  writeAtomically(folder + QStringLiteral("/widget.json"), snapshotJSON(2));
  const QString fifoHome = temporary.path() + QStringLiteral("/fifo");
  ASSERT_TRUE(QDir().mkpath(fifoHome + QStringLiteral("/") + QStringLiteral(LW_APP_GROUP)));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifoHome + QStringLiteral("/") + QStringLiteral(LW_APP_GROUP) +
                                       QStringLiteral("/widget.json"))
                         .constData(),
                     0600),
            0);

  const auto grab = [&](const QString& home, const QStringList& arguments, const QString& name) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    const QString out = temporary.path() + QLatin1Char('/') + name;
    process.start(QStringLiteral(LW_WIDGET_PROGRAM), arguments + QStringList{QStringLiteral("--grab"), out});
    EXPECT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QImage(out);
  };
  const QImage small = grab(dataHome, {"--size", "small", "--appearance", "light"}, "small.png");
  const QImage medium = grab(dataHome, {"--size", "medium", "--appearance", "dark"}, "medium.png");
  const QImage preview = grab(fifoHome, {"--size", "medium", "--preview", "--appearance", "dark"}, "preview.png");
  const QImage empty = grab(temporary.path(), {"--size", "medium", "--appearance", "dark"}, "empty.png");
  EXPECT_EQ(small.size(), QSize(170, 170));
  EXPECT_EQ(medium.size(), QSize(364, 170));
  EXPECT_EQ(preview.size(), QSize(364, 170));
  // Light and dark grounds; the left-behind status, the sample and the empty
  // state are three different pictures.
  EXPECT_GT(small.pixelColor(85, 85).lightness(), 200);
  EXPECT_LT(medium.pixelColor(182, 150).lightness(), 60);
  EXPECT_NE(medium, preview);
  EXPECT_NE(medium, empty);
  EXPECT_NE(preview, empty);
}
#endif

}  // namespace
}  // namespace lanternwick::widget
