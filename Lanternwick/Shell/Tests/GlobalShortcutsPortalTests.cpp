// The GlobalShortcuts portal client against a portal written here, on a bus
// of the test's own: binding, replacing and removing the shortcut, its
// activation, and a missing or refusing portal.

#include "Lanternwick/Shell/GlobalShortcutsPortal.hpp"
#include "Lanternwick/Shell/Tests/Support/ShellTesting.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lanternwick {
namespace {

constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreAppInTemporaryHome);

// One shortcut as the client asked for it, with the session it belongs to.
struct Binding {
  QString session;
  QString id;
  QString trigger;
};

// The portal as a desktop runs it: a Request object per call that answers
// through its Response signal, sessions under ".../session/<sender>/<token>".
class FakePortal final : public QDBusVirtualObject {
 public:
  // Read when BindShortcuts arrives, so a test must set it before the client's call gets here.
  uint bindResponse = 0;  // 1: the user declined
  // Grows in order of arrival and keeps the bindings of closed sessions, so an index names the
  // same request for the whole test.
  std::vector<Binding> bindings;
  std::vector<QString> closedSessions;

  QString introspect(const QString&) const override { return {}; }
  // Returning true means the message was dealt with, so each such branch sends its own reply.
  // False leaves it to QtDBus, which answers the caller with an error.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    // The Properties interface returns its value inside a D-Bus variant, hence the QDBusVariant
    // within the QVariant. Whatever property is asked for, the answer is an unsigned 1.
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))));
      return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
      closedSessions.push_back(message.path());
      connection.send(message.createReply());
      return true;
    }
    if (message.interface() != QLatin1String(shortcutsInterface)) return false;
    const QList<QVariant> arguments = message.arguments();
    // A unique bus name such as ":1.42" becomes "1_42": the colon is cut off and dots are
    // replaced, since neither may stand in an object path.
    QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    if (member == QLatin1String("CreateSession")) {
      const auto options = qdbus_cast<QVariantMap>(arguments.value(0));
      const QString request = requestPath(sender, options);
      // The reply goes out before the Response signal, which follows at once. A client that starts
      // listening only after the reply can miss it; it can work out the path beforehand, as sender
      // 1_42 with handle_token t gives ".../request/1_42/t".
      connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
      const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                  .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
      respond(connection, request, 0, {{QStringLiteral("session_handle"), session}});
      return true;
    }
    if (member == QLatin1String("BindShortcuts") && arguments.size() == 4) {
      const QString session = arguments[0].value<QDBusObjectPath>().path();
      // const matters here: on a non-const QDBusArgument, beginStructure and its like pick the
      // overloads for writing instead of those for reading.
      const QDBusArgument list = arguments[1].value<QDBusArgument>();
      list.beginArray();
      while (!list.atEnd()) {
        QString id;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        // Recorded before the answer goes out and also when it will be a refusal. So a new element
        // shows that the request arrived, not that the client is bound.
        bindings.push_back({session, id, properties.value(QStringLiteral("preferred_trigger")).toString()});
      }
      list.endArray();
      const QString request = requestPath(sender, qdbus_cast<QVariantMap>(arguments[3]));
      connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
      respond(connection, request, bindResponse, {});
      return true;
    }
    return false;
  }

  // Sends the signal with any session and id, so that a test can also send ones the client must
  // ignore.
  static void activate(const QDBusConnection& connection, const QString& session, const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(portalPath), QString::fromLatin1(shortcutsInterface), QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << QVariant::fromValue(qulonglong{1})
           << QVariantMap();
    connection.send(signal);
  }

 private:
  // Both calls name their request by the caller's handle_token, so a client that uses a new token
  // each time gets a path of its own for every answer.
  static QString requestPath(const QString& sender, const QVariantMap& options) {
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(sender, options.value(QStringLiteral("handle_token")).toString());
  }
  static void respond(const QDBusConnection& connection, const QString& request, uint response,
                      const QVariantMap& results) {
    QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    signal << response << results;
    connection.send(signal);
  }
};

class GlobalShortcutsPortalTests : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = PrivateBus::start();
    if (!bus_) GTEST_SKIP() << "dbus-daemon is missing or did not start (scripts/install-deps test installs it)";
    const QString address = QString::fromStdString(bus_->address());
    // Two connections under different Qt names have different unique names on the bus, so client
    // and portal talk over the bus as two programs would, though they share a process.
    appSide_ = QDBusConnection::connectToBus(address, QStringLiteral("app"));
    portalSide_ = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
    ASSERT_TRUE(appSide_.isConnected());
    ASSERT_TRUE(portalSide_.isConnected());
  }
  void TearDown() override {
    // gtest runs this after a skipped SetUp too, when the connection is still the unconnected one
    // from the member's initializer. The handler is taken off before the connections close.
    portalSide_.unregisterObject(QString::fromLatin1(portalPath), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
  }

  void startPortal() {
    // The object comes before the service name, so a client that sees the name appear already
    // finds something to answer it. SubPath also brings in calls to paths below the portal's, such
    // as Close on a session.
    ASSERT_TRUE(portalSide_.registerVirtualObject(QString::fromLatin1(portalPath), &portal_, QDBusConnection::SubPath));
    ASSERT_TRUE(portalSide_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  }

  // Declared first and so destroyed last: the bus outlives the connection objects that refer to
  // it.
  std::optional<PrivateBus> bus_;
  // QDBusConnection has no default constructor; a name nobody opened gives an unconnected object
  // until SetUp assigns the real one.
  QDBusConnection appSide_{QStringLiteral("none")};
  QDBusConnection portalSide_{QStringLiteral("none")};
  FakePortal portal_;
};

TEST_F(GlobalShortcutsPortalTests, BindsReplacesAndRemovesTheShortcutAndAnswersOnlyItsOwnActivation) {
  startPortal();
  GlobalShortcutsPortal client(appSide_);
  QSignalSpy activated(&client, &GlobalShortcutsPortal::activated);
  // Asked for before the portal is known to be there: carried out once it is.
  client.bind(QStringLiteral("CTRL+ALT+space"));
  ASSERT_TRUE(waitUntil([&] { return client.isBound(); }));
  EXPECT_TRUE(client.isPresent());
  ASSERT_EQ(portal_.bindings.size(), 1u);
  EXPECT_EQ(portal_.bindings[0].id, QStringLiteral("show-main-window"));
  EXPECT_EQ(portal_.bindings[0].trigger, QStringLiteral("CTRL+ALT+space"));
  const QString firstSession = portal_.bindings[0].session;

  // The first signal has the right session with a foreign id, the second the right id with a
  // foreign session, so both parts have to match.
  FakePortal::activate(portalSide_, firstSession, QStringLiteral("something-else"));
  FakePortal::activate(portalSide_, QStringLiteral("/org/freedesktop/portal/desktop/session/x/other"),
                       QStringLiteral("show-main-window"));
  // That nothing happens can only be seen by waiting; this gives the two signals time to arrive
  // and be ignored.
  QTest::qWait(300);
  EXPECT_EQ(activated.count(), 0);
  FakePortal::activate(portalSide_, firstSession, QStringLiteral("show-main-window"));
  ASSERT_TRUE(waitUntil([&] { return activated.count() == 1; }));

  client.bind(QStringLiteral("ALT+LOGO+a"));
  // Waits for the second request first, so that a bound state left from the first one can't
  // satisfy the next wait.
  ASSERT_TRUE(waitUntil([&] { return portal_.bindings.size() == std::size_t{2}; }));
  ASSERT_TRUE(waitUntil([&] { return client.isBound(); }));
  EXPECT_EQ(portal_.bindings[1].trigger, QStringLiteral("ALT+LOGO+a"));
  // A new trigger gets a new session, and the old one is closed, rather than a second binding in
  // the same session.
  EXPECT_NE(portal_.bindings[1].session, firstSession);
  ASSERT_TRUE(waitUntil([&] { return portal_.closedSessions.size() == std::size_t{1}; }));
  EXPECT_EQ(portal_.closedSessions[0], firstSession);
  // The closed session's shortcut no longer counts.
  FakePortal::activate(portalSide_, firstSession, QStringLiteral("show-main-window"));
  QTest::qWait(300);
  EXPECT_EQ(activated.count(), 1);

  // The client reads as unbound at once, while the Close call takes its time to reach the portal.
  client.bind(std::nullopt);
  EXPECT_FALSE(client.isBound());
  ASSERT_TRUE(waitUntil([&] { return portal_.closedSessions.size() == std::size_t{2}; }));
  EXPECT_EQ(portal_.closedSessions[1], portal_.bindings[1].session);
}

TEST_F(GlobalShortcutsPortalTests, AMissingOrRefusingPortalBindsNothing) {
  {
    SCOPED_TRACE("no portal on the bus");
    GlobalShortcutsPortal client(appSide_);
    client.bind(QStringLiteral("CTRL+ALT+space"));
    // isPresent is false before the bus has answered as well, so the test waits until the answer
    // is known before it relies on that.
    ASSERT_TRUE(waitUntil([&] { return client.presenceKnown(); }));
    EXPECT_FALSE(client.isPresent());
    EXPECT_FALSE(client.isBound());
  }
  {
    SCOPED_TRACE("the user declined");
    // Set before the portal appears, so that the first and only bind request is already declined.
    portal_.bindResponse = 1;
    startPortal();
    GlobalShortcutsPortal client(appSide_);
    QSignalSpy changed(&client, &GlobalShortcutsPortal::stateChanged);
    client.bind(QStringLiteral("CTRL+ALT+space"));
    ASSERT_TRUE(waitUntil([&] { return portal_.bindings.size() == std::size_t{1}; }));
    // The portal records the binding before its Response reaches the client. Waiting for the
    // client's state changes as well keeps the checks below from running before the refusal has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return changed.count() >= 2; }));
    EXPECT_TRUE(client.isPresent());
    EXPECT_FALSE(client.isBound());
  }
}

}  // namespace
}  // namespace lanternwick
