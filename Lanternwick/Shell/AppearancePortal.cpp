/*
 * Feeds two desktop settings into `Appearance` from two sources: the replies to a pair of start-up
 * reads, and the portal's change signals. Both paths meet in settingChanged, which strips the
 * variant wrapping and picks the setter by group and key. Nothing is cached here, so the latest
 * value to arrive is the one that counts.
 */
#include "Lanternwick/Shell/AppearancePortal.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariant>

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
  // Peels until a plain value is left, however deep the nesting: a reply holding
  // variant(variant(1)) arrives here as variant(1), takes one turn and gives 1. A value without a
  // wrapper passes through untouched.
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

}  // namespace

AppearancePortal::AppearancePortal(Appearance& appearance, QObject* parent)
    : QObject(parent), appearance_(appearance) {}

void AppearancePortal::watch(QDBusConnection bus) {
  // The subscription comes before the two reads, so a change made while they are under way is
  // still heard.
  if (!bus.isConnected()) return;
  // Only the portal's own signals count. (A slot taking the message: QtDBus
  // refuses to connect one that takes the variant argument itself.)
  bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
              SLOT(settingMessage(QDBusMessage)));
  const auto ask = [&](const char* group, const char* key) {
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
    message << QString::fromLatin1(group) << QString::fromLatin1(key);
    // Gives up after two seconds. The watcher is a child of this object, so it goes too if the
    // object is destroyed before the answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    // `group` and `key` are captured as bare pointers, which outlive this call because they point
    // at string literals. A caller passing a temporary's characters would leave them dangling.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* call) {
      QDBusPendingReply<QDBusVariant> reply = *call;
      // An error, such as no portal or an unknown key, leaves `Appearance` as it was.
      if (!reply.isError()) settingChanged(QString::fromLatin1(group), QString::fromLatin1(key), reply.value());
      call->deleteLater();
    });
  };
  ask(appearanceGroup, schemeKey);
  ask(interfaceGroup, animationsKey);
}

void AppearancePortal::settingMessage(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  // The signal carries group, key and value; any other shape is dropped before the indexing below.
  if (arguments.size() != 3) return;
  settingChanged(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2).value<QDBusVariant>());
}

void AppearancePortal::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  const QVariant plain = unwrap(value.variant());
  if (group == QLatin1String(appearanceGroup) && key == QLatin1String(schemeKey)) {
    // A value that isn't a number becomes 0 here. Settings outside the two known pairs fall
    // through unheeded, since the signal reports other groups as well.
    appearance_.setSystemScheme(plain.toInt());
  } else if (group == QLatin1String(interfaceGroup) && key == QLatin1String(animationsKey)) {
    appearance_.setSystemAnimations(plain.toBool());
  }
}

}  // namespace lanternwick
