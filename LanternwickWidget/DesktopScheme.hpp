#pragma once

// Follows the desktop's colour scheme through the freedesktop portal
// (org.freedesktop.appearance color-scheme) and keeps the application's
// palette to it (`widgetPalette`). Without a portal the desktop's own palette
// stands. A forced scheme (the screen kit's --appearance) wins over both.

#include "LanternwickWidget/WidgetLook.hpp"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>

namespace lanternwick::widget {

class DesktopScheme final : public QObject {
  Q_OBJECT
 public:
  explicit DesktopScheme(QObject* parent = nullptr);

  void force(ColorScheme scheme);
  // Reads the scheme from the portal on this bus, without waiting, and
  // follows its changes.
  void watchPortal(QDBusConnection bus);

  ColorScheme scheme() const { return forced_ != ColorScheme::noPreference ? forced_ : portal_; }

 private slots:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void apply();

  QPalette desktop_;
  ColorScheme portal_ = ColorScheme::noPreference;
  ColorScheme forced_ = ColorScheme::noPreference;
};

}  // namespace lanternwick::widget
