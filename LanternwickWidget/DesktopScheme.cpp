/*
 * Keeps two inputs, the portal's scheme and a forced one, and reapplies the palette whenever
 * either is set. The portal's first answer and its later signals both arrive through
 * `settingChanged`.
 */
#include "LanternwickWidget/DesktopScheme.hpp"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QWidget>

namespace lanternwick::widget {
namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto portalInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto schemeKey = "color-scheme";

// The portal wraps a value in one variant, some versions in two.
QVariant unwrapped(QVariant value) {
  while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  return value;
}

}  // namespace

// Takes the desktop's palette before `apply` replaces it, so the QApplication must already exist.
DesktopScheme::DesktopScheme(QObject* parent) : QObject(parent), desktop_(QApplication::palette()) {}

void DesktopScheme::force(ColorScheme scheme) {
  // Forcing `noPreference` lifts the force and lets the portal's scheme through again.
  forced_ = scheme;
  apply();
}

void DesktopScheme::watchPortal(QDBusConnection bus) {
  if (!bus.isConnected()) return;
  // Subscribes before reading, so a change made in between isn't missed.
  bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath), QString::fromLatin1(portalInterface),
              QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QString, QString, QDBusVariant)));
  QDBusMessage message =
      QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                     QString::fromLatin1(portalInterface), QStringLiteral("Read"));
  message << QString::fromLatin1(appearanceGroup) << QString::fromLatin1(schemeKey);
  // Waits at most 2000 ms for the reply, without blocking. As a child of this object the watcher
  // dies with it, so the lambda can't outlive `this`.
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    QDBusPendingReply<QDBusVariant> reply = *finished;
    if (!reply.isError()) {
      settingChanged(QString::fromLatin1(appearanceGroup), QString::fromLatin1(schemeKey), reply.value());
    }
    // Deleted later because the watcher is still emitting this signal.
    finished->deleteLater();
  });
}

void DesktopScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  // The signal reports every portal setting, not just this one.
  if (group != QLatin1String(appearanceGroup) || key != QLatin1String(schemeKey)) return;
  portal_ = colorSchemeFromPortal(unwrapped(value.variant()).toInt());
  apply();
}

void DesktopScheme::apply() {
  // Starts from the saved palette, not the current one, so repeated switches don't build on each
  // other.
  QApplication::setPalette(widgetPalette(scheme(), desktop_));
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->update();
}

}  // namespace lanternwick::widget
