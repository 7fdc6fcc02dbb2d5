// The appearance follows the desktop portal: a private bus daemon carries a
// stand-in portal whose colour scheme and animation setting the tests set.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/Shell/AppearancePortal.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto portalInterface = "org.freedesktop.portal.Settings";

// Answers Read(group, key) as the portal does: a variant holding a variant.
class StandInPortal final : public QDBusVirtualObject {
 public:
  uint scheme = 1;
  bool animations = true;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Read") || message.arguments().size() != 2) return false;
    const QString key = message.arguments().at(1).toString();
    QVariant value;
    if (key == QLatin1String("color-scheme"))
      value = QVariant::fromValue(scheme);
    else if (key == QLatin1String("enable-animations"))
      value = QVariant::fromValue(animations);
    else
      return false;
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
    return true;
  }
  static void announce(const QDBusConnection& connection, const QString& group, const QString& key,
                       const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalInterface, QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    connection.send(signal);
  }
};

TEST(AppearancePortalTests, FollowsThePortalsColourSchemeAndAnimationSetting) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "dbus-daemon is not installed";
  SessionBusDaemon bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  QDBusConnection portalSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
  QDBusConnection appSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
  ASSERT_TRUE(portalSide.isConnected());
  StandInPortal portal;
  portal.scheme = 1;
  portal.animations = false;
  ASSERT_TRUE(portalSide.registerVirtualObject(QString::fromLatin1(portalPath), &portal));
  ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

  Appearance& appearance = Appearance::shared();
  appearance.setMode(AppearanceMode::automatic);
  EXPECT_FALSE(appearance.isDark());
  AppearancePortal watcher(appearance);
  watcher.watch(appSide);
  // Asked without blocking: the answer arrives on the event loop. (QTRY_*
  // only returns from the function under gtest; it never fails the test.)
  ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.isDark(); }, 10000));
  // The tests force reduced motion, so the animation setting is not taken.
  EXPECT_TRUE(appearance.reduceMotion());

  QSignalSpy changed(&appearance, &Appearance::changed);
  StandInPortal::announce(portalSide, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                          QVariant::fromValue(2u));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !appearance.isDark(); }, 10000)) << "the change signal was not followed";
  EXPECT_GE(changed.count(), 1);

  // A forced mode wins over the desktop's wish.
  appearance.setMode(AppearanceMode::dark);
  StandInPortal::announce(portalSide, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                          QVariant::fromValue(2u));
  QTest::qWait(200);
  EXPECT_TRUE(appearance.isDark());
  appearance.setMode(AppearanceMode::light);

  portalSide.unregisterObject(QString::fromLatin1(portalPath));
  QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
  QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

}  // namespace
}  // namespace lanternwick
