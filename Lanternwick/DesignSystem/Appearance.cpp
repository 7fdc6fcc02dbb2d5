#include "Lanternwick/DesignSystem/Appearance.hpp"

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStyleFactory>
#include <QWidget>

namespace lanternwick {
namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto portalInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto schemeKey = "color-scheme";
constexpr auto interfaceGroup = "org.gnome.desktop.interface";
constexpr auto animationsKey = "enable-animations";

// The portal wraps each value in one variant, and some versions in two.
QVariant unwrap(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

}  // namespace

bool prefersDark(int portalScheme, bool paletteIsDark) {
  if (portalScheme == 1) return true;
  if (portalScheme == 2) return false;
  return paletteIsDark;
}

AppearanceMode appearanceModeFromText(const QString& text) {
  if (text == QLatin1String("light")) return AppearanceMode::light;
  if (text == QLatin1String("dark")) return AppearanceMode::dark;
  return AppearanceMode::automatic;
}

Appearance& Appearance::shared() {
  static Appearance* instance = new Appearance();
  return *instance;
}

Appearance::Appearance() {
  const QPalette system = QGuiApplication::palette();
  systemPaletteDark_ = system.color(QPalette::Window).lightness() < system.color(QPalette::WindowText).lightness();
  const QByteArray forced = qgetenv("LW_REDUCE_MOTION");
  if (!forced.isEmpty()) {
    reduceMotionForced_ = true;
    reduceMotion_ = forced != "0";
  }
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    application->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  watchPortal(QDBusConnection::sessionBus());
  apply();
}

void Appearance::setMode(AppearanceMode mode) {
  mode_ = mode;
  apply();
}

void Appearance::setReduceMotion(bool reduce) {
  reduceMotionForced_ = true;
  if (reduceMotion_ == reduce) return;
  reduceMotion_ = reduce;
  emit reduceMotionChanged();
}

void Appearance::watchPortal(QDBusConnection bus) {
  if (!bus.isConnected()) return;
  bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
              SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  // Asked without waiting: the answers arrive on the event loop.
  const auto ask = [&](const char* group, const char* key) {
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
    message << QString::fromLatin1(group) << QString::fromLatin1(key);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* call) {
      QDBusPendingReply<QDBusVariant> reply = *call;
      if (!reply.isError()) {
        portalSettingChanged(QString::fromLatin1(group), QString::fromLatin1(key), reply.value());
      }
      call->deleteLater();
    });
  };
  ask(appearanceGroup, schemeKey);
  ask(interfaceGroup, animationsKey);
}

void Appearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  const QVariant plain = unwrap(value.variant());
  if (group == QLatin1String(appearanceGroup) && key == QLatin1String(schemeKey)) {
    systemScheme_ = plain.toInt();
    apply();
  } else if (group == QLatin1String(interfaceGroup) && key == QLatin1String(animationsKey)) {
    if (reduceMotionForced_) return;
    const bool reduce = !plain.toBool();
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
  }
}

void Appearance::apply() {
  switch (mode_) {
    case AppearanceMode::light: dark_ = false; break;
    case AppearanceMode::dark: dark_ = true; break;
    case AppearanceMode::automatic: dark_ = prefersDark(systemScheme_, systemPaletteDark_); break;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::setPalette(palette(dark_));
    // Nothing caches a resolved colour, so a repaint is all a switch needs.
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
  }
  emit changed();
}

QPalette Appearance::palette(bool dark) {
  const auto c = [dark](const StudioToken& token) { return Studio::resolve(token, dark); };
  const auto opaqueOn = [&](const StudioToken& token, const StudioToken& ground) {
    return Studio::over(c(token), c(ground));
  };
  QPalette palette;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, c(Studio::ground));
    palette.setColor(group, QPalette::WindowText, c(disabled ? Studio::ink3 : Studio::ink));
    palette.setColor(group, QPalette::Base, c(Studio::surface));
    palette.setColor(group, QPalette::AlternateBase, c(Studio::raised));
    palette.setColor(group, QPalette::Text, c(disabled ? Studio::ink3 : Studio::ink));
    palette.setColor(group, QPalette::PlaceholderText, c(Studio::ink3));
    palette.setColor(group, QPalette::Button, c(Studio::raised));
    palette.setColor(group, QPalette::ButtonText, c(disabled ? Studio::ink3 : Studio::ink));
    palette.setColor(group, QPalette::BrightText, c(Studio::red));
    palette.setColor(group, QPalette::Highlight, c(Studio::accent));
    palette.setColor(group, QPalette::HighlightedText, c(Studio::ground));
    palette.setColor(group, QPalette::Link, c(Studio::blue));
    palette.setColor(group, QPalette::ToolTipBase, c(Studio::raised));
    palette.setColor(group, QPalette::ToolTipText, c(Studio::ink));
    palette.setColor(group, QPalette::Light, opaqueOn(Studio::lineStrong, Studio::raised));
    palette.setColor(group, QPalette::Midlight, opaqueOn(Studio::line, Studio::raised));
    palette.setColor(group, QPalette::Mid, opaqueOn(Studio::lineStrong, Studio::ground));
    palette.setColor(group, QPalette::Dark, opaqueOn(Studio::lineStrong, Studio::ground));
    palette.setColor(group, QPalette::Shadow, c(Studio::shadow));
  }
  return palette;
}

}  // namespace lanternwick
