/*
 * Works out the widget's top left corner, stores a position for each size and writes or removes
 * the login entry. A stored position is only a candidate: widgetPosition checks it against the
 * present screens and otherwise uses the default corner. The size names from familyKey serve both
 * as settings keys and as the `--size` argument in the login entry, so changing one loses stored
 * positions and alters the command line.
 */
#include "LanternwickWidget/WidgetPlace.hpp"

#include "LanternwickWidget/StatusWidgetView.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace lanternwick::widget {
namespace {

constexpr int margin = 24;
constexpr int spacing = 16;

QString familyKey(WidgetFamily family) {
  return family == WidgetFamily::small ? QStringLiteral("small") : QStringLiteral("medium");
}

QSettings placesFile(const QString& configHome) {
  return QSettings(configHome + QStringLiteral("/Lanternwick/widget.conf"), QSettings::IniFormat);
}

// One argument of an Exec key: double quotes with `"`, `` ` ``, `$` and `\`
// escaped, `%` doubled, then the file's own escape of the backslash.
QString execArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Must come last, so that it doubles the backslashes added above as well: `a$b` becomes `a\$b`
  // and then `a\\$b` in the file.
  return quoted.replace('\\', QStringLiteral("\\\\"));
}

}  // namespace

QPoint defaultWidgetPosition(WidgetFamily family, QRect available) {
  const QSize size = widgetSize(family);
  const int top = available.top() + margin +
                  (family == WidgetFamily::small ? 0 : widgetSize(WidgetFamily::small).height() + spacing);
  // QRect::right() is the last column inside the rectangle, hence the 1. On a screen 1280 wide
  // starting at 0, the widget's right edge falls at 1256.
  return {available.right() + 1 - margin - size.width(), top};
}

QPoint widgetPosition(const std::optional<QPoint>& remembered, WidgetFamily family, const std::vector<QRect>& screens) {
  if (remembered) {
    const QRect placed(*remembered, widgetSize(family));
    // At least half the width and half the height must lie on one screen; parts on different
    // screens aren't added together.
    for (const QRect& screen : screens)
      if (screen.intersected(placed).width() >= placed.width() / 2 &&
          screen.intersected(placed).height() >= placed.height() / 2)
        return *remembered;
  }
  return defaultWidgetPosition(family, screens.empty() ? QRect(0, 0, 1280, 800) : screens.front());
}

WidgetPlaces::WidgetPlaces(QString configHome) : configHome_(std::move(configHome)) {}

std::optional<QPoint> WidgetPlaces::remembered(WidgetFamily family) const {
  const QVariant value = placesFile(configHome_).value(QStringLiteral("position/") + familyKey(family));
  // A key never written gives an invalid value, which can't convert to a point.
  if (!value.canConvert<QPoint>() || value.isNull()) return std::nullopt;
  return value.toPoint();
}

void WidgetPlaces::remember(WidgetFamily family, QPoint position) {
  QSettings file = placesFile(configHome_);
  file.setValue(QStringLiteral("position/") + familyKey(family), position);
  // Written at once, since remembered() opens the settings anew on each call.
  file.sync();
}

QString WidgetPlaces::autostartPath() const {
  return configHome_ + QStringLiteral("/autostart/lanternwick-widget.desktop");
}

bool WidgetPlaces::isKeptAtLogin() const { return QFileInfo(autostartPath()).isFile(); }

bool WidgetPlaces::setKeptAtLogin(bool kept, const QString& program, WidgetFamily family) {
  const QString path = autostartPath();
  // Removing an entry that isn't there counts as success.
  if (!kept) return !QFileInfo::exists(path) || QFile::remove(path);
  const QString entry = widgetAutostartEntry(program, family);
  if (entry.isEmpty() || !QDir().mkpath(QFileInfo(path).path())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(entry.toUtf8());
  // QSaveFile replaces the old entry only here, and commit() also fails if the write before it
  // did, so that result needn't be tested separately.
  return file.commit();
}

QString widgetAutostartEntry(const QString& program, WidgetFamily family) {
  // The path must be absolute, and a line break in it would end the Exec line early.
  if (!program.startsWith('/') || program.contains('\n') || program.contains('\r') || program.contains(QChar(0)))
    return {};
  QString exec;
  if (program.contains('%')) {
    // env reads an argument holding `=` as a variable to set.
    if (program.contains('=')) return {};
    const QString env =
        QStandardPaths::findExecutable(QStringLiteral("env"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (env.isEmpty()) return {};
    exec = env + ' ';
  }
  // For `/opt/50%/w` in the small size, with env in /usr/bin, this gives `/usr/bin/env
  // "/opt/50%%/w" --size small`.
  exec += execArgument(program) + QStringLiteral(" --size ") + familyKey(family);
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Lanternwick Widget\n"
             "Comment=Lanternwick's status on the desktop\n"
             "Exec=%1\n"
             "Icon=lanternwick\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(exec);
}

}  // namespace lanternwick::widget
