#pragma once

// Follows the desktop's colour scheme (org.freedesktop.appearance
// color-scheme) and animation setting through the freedesktop portal's
// Settings interface, and hands both to the design system's `Appearance`.
// Asked without blocking: the answers and later changes arrive on the event
// loop. Without a portal nothing arrives and the palette's lightness stays.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace lanternwick {

class Appearance;

class AppearancePortal final : public QObject {
  Q_OBJECT
 public:
  explicit AppearancePortal(Appearance& appearance, QObject* parent = nullptr);

  // Reads both settings from the portal on this bus and follows their changes.
  void watch(QDBusConnection bus);

 private slots:
  void settingMessage(const QDBusMessage& message);

 private:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);
  Appearance& appearance_;
};

}  // namespace lanternwick
