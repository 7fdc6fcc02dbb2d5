// The notifier against a notification server written here, on a bus of the
// test's own: what the server is handed, replacing, clicks, and silence
// when there is no server.

#include "Lanternwick/Shell/Notifier.hpp"
#include "Lanternwick/Shell/Tests/Support/ShellTesting.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lanternwick {
namespace {

// Each bus test runs both ends in one process over a private bus. The fixture opens the connection
// that the Notifier gets, while ServerSide opens a second one, owns the well-known name and routes
// incoming calls to FakeNotificationServer. Posts end up in its `received` list and are answered
// with a number; the tests wait on that list or on `pendingCount()`, then send signals back
// through `announce` and count `sectionRequested`. The order is bus, app connection, server,
// notifier, and one server has to be gone before the next can take the name. The record of posted
// numbers and the kind-to-section table are tested without a bus.
constexpr auto serverName = "org.freedesktop.Notifications";
constexpr auto serverPath = "/org/freedesktop/Notifications";
// The same text as the service name but in another role: the name is what a connection owns, the
// interface is what calls are filtered by and signals are sent under.
constexpr auto serverInterface = "org.freedesktop.Notifications";

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object; the variable exists only to make the call happen.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreAppInTemporaryHome);

// One Notify call, unpacked. The fields don't follow the wire order, where the icon comes before
// the summary.
struct Received {
  QString appName;
  uint replacesID = 0;
  QString summary;
  QString body;
  QString icon;
  QStringList actions;
  QVariantMap hints;
  int expireTimeout = 0;
};

// A notification server as the desktop has one: answers GetCapabilities and
// Notify (a new number, or the replaced one), and records what it was handed.
class FakeNotificationServer final : public QDBusVirtualObject {
 public:
  QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
  std::vector<Received> received;
  // Given to the next notification that replaces nothing. Tests set it before posting so that they
  // know which numbers to announce later. It starts at 1 because 0 in a Notify call means
  // "replaces nothing".
  uint nextID = 1;

  QString introspect(const QString&) const override { return {}; }
  // Returning false makes Qt answer the caller with a D-Bus error, which is what a call to another
  // interface, an unknown member or a Notify without exactly eight arguments gets. Returning true
  // means the reply has been sent here.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(serverInterface)) return false;
    if (message.member() == QLatin1String("GetCapabilities")) {
      connection.send(message.createReply(QVariant(capabilities)));
      return true;
    }
    if (message.member() != QLatin1String("Notify") || message.arguments().size() != 8) return false;
    const QList<QVariant> arguments = message.arguments();
    Received notification;
    notification.appName = arguments[0].toString();
    notification.replacesID = arguments[1].toUInt();
    notification.icon = arguments[2].toString();
    notification.summary = arguments[3].toString();
    notification.body = arguments[4].toString();
    notification.actions = arguments[5].toStringList();
    // A map of variants arrives as a QDBusArgument that is still to be unpacked, so `toMap()`
    // would give an empty map. The string list before it is already converted by Qt.
    notification.hints = qdbus_cast<QVariantMap>(arguments[6]);
    notification.expireTimeout = arguments[7].toInt();
    // Recorded before the reply goes out, so a test that sees the entry can't yet assume that the
    // notifier knows its number.
    received.push_back(notification);
    // A replacement keeps its number and uses up no new one. With nextID at 7, a new post gets 7,
    // one replacing 7 gets 7 again, and the next new one gets 8.
    const uint id = notification.replacesID != 0 ? notification.replacesID : nextID++;
    connection.send(message.createReply(QVariant::fromValue(id)));
    return true;
  }
};

// A server on its own connection to the test's bus, holding the name.
class ServerSide {
 public:
  // The object is registered before the name is claimed, so whoever sees the name appear finds the
  // path already answering. Claiming fails if another connection owns the name, which
  // `registered()` reports.
  ServerSide(const std::string& address, const QString& connectionName)
      : name_(connectionName),
        connection_(QDBusConnection::connectToBus(QString::fromStdString(address), connectionName)) {
    connection_.registerVirtualObject(QString::fromLatin1(serverPath), &server);
    registered_ = connection_.registerService(QString::fromLatin1(serverName));
  }
  // Gives up the name and the path before the connection's own name is dropped, so that a later
  // ServerSide can claim the service and reuse the connection name.
  ~ServerSide() {
    connection_.unregisterService(QString::fromLatin1(serverName));
    connection_.unregisterObject(QString::fromLatin1(serverPath));
    QDBusConnection::disconnectFromBus(name_);
  }
  // A copy's destructor would release the name and the connection while the original still uses
  // them.
  ServerSide(const ServerSide&) = delete;
  ServerSide& operator=(const ServerSide&) = delete;

  bool registered() const { return registered_; }
  // Broadcasts a signal from the connection that owns the service name, so it counts as the
  // server's own. Each argument travels as the type its QVariant holds, which is why callers wrap
  // numbers as unsigned. It returns without waiting for delivery.
  void announce(const char* member, const QList<QVariant>& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(serverPath),
                                                     QString::fromLatin1(serverInterface), QString::fromLatin1(member));
    signal.setArguments(arguments);
    connection_.send(signal);
  }

  // Declared before the connection and so destroyed after it: the connection holds a plain pointer
  // to this object.
  FakeNotificationServer server;

 private:
  QString name_;
  QDBusConnection connection_;
  bool registered_ = false;
};

class NotifierTests : public ::testing::Test {
 protected:
  // Without a bus the test is skipped, not failed. A skip or a failed assertion here keeps the
  // test body from running, so bodies may use `bus_` unchecked.
  void SetUp() override {
    bus_ = PrivateBus::start();
    if (!bus_) GTEST_SKIP() << "dbus-daemon is missing or did not start (scripts/install-deps test installs it)";
    appSide_ = QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), QStringLiteral("app"));
    ASSERT_TRUE(appSide_.isConnected());
  }
  // Connection names are global to the process. Left in place, "app" would still stand for this
  // test's bus when the next test connects to its own.
  void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("app")); }

  // Checks with EXPECT because ASSERT can't be used in a function that returns a value. A second
  // server alive at the same time needs its own connection name, and would still fail to get the
  // service name.
  std::unique_ptr<ServerSide> startServer(const QString& connectionName = QStringLiteral("server")) {
    auto side = std::make_unique<ServerSide>(bus_->address(), connectionName);
    EXPECT_TRUE(side->registered());
    return side;
  }

  std::optional<PrivateBus> bus_;
  // QDBusConnection has no default constructor, so this starts as a handle to a name that was
  // never connected, until SetUp replaces it.
  QDBusConnection appSide_{QStringLiteral("none")};
};

// Title and body both carry markup characters, so a test can tell which of the two gets escaped.
PendingNotification waitingAgent(std::string id = "agent:4242") {
  return {PendingNotification::Kind::agentWaiting, std::move(id), "<i>Claude Code</i> is waiting", "Asked in <b>&x"};
}

TEST_F(NotifierTests, HandsTheServerAPlainTitleTheBodyEscapedForMarkupTheDefaultActionAndTheDesktopEntry) {
  struct Case {
    const char* name;
    bool serverReadsMarkup;
    QString expectedBody;
  };
  const Case cases[] = {
      {"server reads markup", true, QStringLiteral("Asked in &lt;b&gt;&amp;x")},
      {"server shows bodies as they are", false, QStringLiteral("Asked in <b>&x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto side = startServer();
    // Set before the notifier exists, so the full list is there whenever it asks. With
    // "body-markup", `<b>&x` has to arrive as `&lt;b&gt;&amp;x`; without it, unchanged. The title
    // stays as written in both cases.
    if (c.serverReadsMarkup) side->server.capabilities << QStringLiteral("body-markup");
    Notifier notifier(appSide_);
    notifier.post(waitingAgent());
    ASSERT_TRUE(waitUntil([&] { return side->server.received.size() == std::size_t{1}; }));
    const Received& got = side->server.received.front();
    EXPECT_EQ(got.appName, QStringLiteral("Lanternwick"));
    EXPECT_EQ(got.replacesID, 0u);
    EXPECT_EQ(got.summary, QStringLiteral("<i>Claude Code</i> is waiting"));
    EXPECT_EQ(got.body, c.expectedBody);
    // The list alternates key and label: two actions, the second carrying the section's name in
    // its key.
    EXPECT_EQ(got.actions, (QStringList{"default", "Open Lanternwick", "lanternwick-open:sessions", "Open Sessions"}));
    // No icon file in the test's home: the theme's name.
    EXPECT_EQ(got.icon, QStringLiteral("lanternwick"));
    EXPECT_EQ(got.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("lanternwick")));
    const QVariant urgency = got.hints.value(QStringLiteral("urgency"));
    // The notification specification makes urgency a byte. `toUInt()` would accept any number
    // type, so the type is checked separately.
    EXPECT_EQ(urgency.metaType(), QMetaType::fromType<uchar>());
    EXPECT_EQ(urgency.toUInt(), 1u);
    EXPECT_EQ(got.expireTimeout, -1);
  }
}

TEST_F(NotifierTests, AClickOnOurNotificationOpensItsScreenAndNothingElseDoes) {
  auto side = startServer();
  Notifier notifier(appSide_);
  QSignalSpy opened(&notifier, &Notifier::sectionRequested);
  notifier.post(waitingAgent());
  notifier.post({PendingNotification::Kind::lowSpace, "low-space", "Low on disk space", "12 GB left"});
  ASSERT_TRUE(waitUntil([&] { return side->server.received.size() == std::size_t{2}; }));
  // Two posts received doesn't mean that both replies are back. A click announced earlier could
  // name a number the notifier hasn't learnt. From here the waiting agent is number 1 and low
  // space number 2.
  ASSERT_TRUE(waitUntil([&] { return notifier.pendingCount() == std::size_t{0}; }));

  // Another program's notification (number 99) and an action other than
  // the default one are not ours to answer.
  side->announce("ActionInvoked", {QVariant::fromValue(99u), QStringLiteral("default")});
  side->announce("ActionInvoked", {QVariant::fromValue(1u), QStringLiteral("other")});
  // Anyone on the bus can send the signal; only the server's counts.
  {
    QDBusConnection stranger =
        QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), QStringLiteral("stranger"));
    QDBusMessage forged = QDBusMessage::createSignal(
        QString::fromLatin1(serverPath), QString::fromLatin1(serverInterface), QStringLiteral("ActionInvoked"));
    // Number and key are the ones that open a section below, so the sender is the only difference.
    forged << 1u << QStringLiteral("default");
    stranger.send(forged);
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
  }
  // Something that must not happen can't be polled for, so the test lets events run for a fixed
  // time. The genuine clicks afterwards show that the signals do get through.
  QTest::qWait(300);
  EXPECT_EQ(opened.count(), 0);

  side->announce("ActionInvoked", {QVariant::fromValue(1u), QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
  EXPECT_EQ(opened.at(0).at(0).value<Section>(), Section::sessions);
  side->announce("ActionInvoked", {QVariant::fromValue(2u), QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return opened.count() == 2; }));
  EXPECT_EQ(opened.at(1).at(0).value<Section>(), Section::disk);
}

// The section rides in the action's key: a notifier that never posted (the
// app after a restart) opens it, and takes only known sections' names.
TEST_F(NotifierTests, AClickOnANotificationPostedBeforeARestartOpensItsScreen) {
  auto side = startServer();
  Notifier notifier(appSide_);
  QSignalSpy opened(&notifier, &Notifier::sectionRequested);
  struct Case {
    const char* name;
    QString key;
    std::optional<Section> opens;
  };
  const Case cases[] = {
      {"a known section", QStringLiteral("lanternwick-open:ports"), Section::ports},
      {"the disk", QStringLiteral("lanternwick-open:disk"), Section::disk},
      {"an unknown name", QStringLiteral("lanternwick-open:../../etc"), std::nullopt},
      {"letter case differs", QStringLiteral("lanternwick-open:Ports"), std::nullopt},
      {"another program's key", QStringLiteral("open:ports"), std::nullopt},
      {"the default action of a number we never gave", QStringLiteral("default"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The spy adds up over the whole test; each case needs to count from zero.
    opened.clear();
    side->announce("ActionInvoked", {QVariant::fromValue(7u), c.key});
    if (c.opens) {
      ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
      EXPECT_EQ(opened.at(0).at(0).value<Section>(), *c.opens);
    } else {
      QTest::qWait(150);
      EXPECT_EQ(opened.count(), 0);
    }
  }
}

// A click on the body names only the server's number: the app started
// again finds its screen in the record the one that posted it kept, for the
// server that gave the number.
TEST_F(NotifierTests, ABodyClickAfterARestartOpensTheScreenOfItsNotification) {
  TemporaryFolder folder;
  UserDefaults defaults(folder.path() + "/defaults.json");
  auto side = startServer();
  // The waiting agent becomes number 5 and low space number 6.
  side->server.nextID = 5;
  {
    Notifier before(appSide_, &defaults);
    before.post(waitingAgent());
    before.post({PendingNotification::Kind::lowSpace, "low-space", "Low on disk space", "12 GB left"});
    ASSERT_TRUE(waitUntil([&] { return before.pendingCount() == std::size_t{0}; }));
  }
  // `pendingCount()` also falls to zero when there is no server, so this confirms that the posts
  // really arrived.
  ASSERT_EQ(side->server.received.size(), 2u);
  // A second object on the same path, so the record has to come from the file and not from the
  // first object's memory.
  UserDefaults reread(folder.path() + "/defaults.json");
  Notifier after(appSide_, &reread);
  QSignalSpy opened(&after, &Notifier::sectionRequested);
  side->announce("ActionInvoked", {QVariant::fromValue(6u), QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
  EXPECT_EQ(opened.at(0).at(0).value<Section>(), Section::disk);
  // Closed, its number is no longer ours.
  side->announce("NotificationClosed", {QVariant::fromValue(5u), QVariant::fromValue(2u)});
  // D-Bus keeps the order of messages from one sender, so the closing is seen before this click.
  side->announce("ActionInvoked", {QVariant::fromValue(5u), QStringLiteral("default")});
  QTest::qWait(300);
  EXPECT_EQ(opened.count(), 1);

  // Another server's number 6 is not the notification the record names.
  side.reset();
  // The new connection gets a unique bus name of its own, which is how the same number from two
  // servers can be told apart.
  auto other = startServer(QStringLiteral("other"));
  other->announce("ActionInvoked", {QVariant::fromValue(6u), QStringLiteral("default")});
  QTest::qWait(300);
  EXPECT_EQ(opened.count(), 1);
}

TEST(PostedNotificationsTests, ANumberOpensItsScreenOnlyForTheServerThatGaveIt) {
  PostedNotifications posted;
  posted.remember(":1.7", 3, Section::ports);
  posted.remember(":1.7", 4, Section::sessions);
  posted.remember(":1.7", 3, Section::disk);  // replaced
  // The cases below use the copy read back from JSON, so they cover storing as well as looking up.
  const PostedNotifications stored = PostedNotifications::fromJSON(posted.jsonValue());
  EXPECT_EQ(stored, posted);
  PostedNotifications gone = stored;
  gone.forget(4);
  PostedNotifications elsewhere = stored;
  elsewhere.remember(":1.9", 1, Section::config);
  PostedNotifications unknownSection = stored;
  // Added to the list directly, since `remember` takes a Section and can't be given an unknown
  // name.
  unknownSection.posts.push_back({9, "../etc"});
  struct Case {
    const char* name;
    const PostedNotifications& record;
    std::string server;
    uint32_t number;
    std::optional<Section> opens;
  };
  const Case cases[] = {
      {"a number we posted", stored, ":1.7", 4, Section::sessions},
      {"replaced under the same number", stored, ":1.7", 3, Section::disk},
      {"a number we never posted", stored, ":1.7", 8, std::nullopt},
      {"another server's number", stored, ":1.8", 4, std::nullopt},
      {"closed", gone, ":1.7", 4, std::nullopt},
      {"a post to a new server drops the old one's numbers", elsewhere, ":1.7", 4, std::nullopt},
      {"the new server's number", elsewhere, ":1.9", 1, Section::config},
      {"a section no longer known", unknownSection, ":1.7", 9, std::nullopt},
      {"no sender", stored, "", 4, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record.sectionOf(c.server, c.number), c.opens);
  }
  // Bounded, the oldest going first; a damaged record reads as empty.
  PostedNotifications many;
  // Two more than fit: numbers 1 and 2 drop out and 3 is the oldest left.
  for (uint32_t number = 1; number <= PostedNotifications::kept + 2; ++number)
    many.remember(":1.7", number, Section::ports);
  EXPECT_EQ(many.posts.size(), PostedNotifications::kept);
  EXPECT_EQ(many.sectionOf(":1.7", 2), std::nullopt);
  EXPECT_EQ(many.sectionOf(":1.7", 3), Section::ports);
  EXPECT_EQ(PostedNotifications::fromJSON(Value::string("x")), PostedNotifications{});
}

TEST_F(NotifierTests, APostUnderTheSameIdReplacesTheServersNotificationUntilItIsClosed) {
  auto side = startServer();
  side->server.nextID = 7;
  Notifier notifier(appSide_);
  // Posted at once: the second must still wait for the first's number.
  notifier.post(waitingAgent("agent:1"));
  // The server's number for "agent:1" is 7. The second post goes out as a replacement of 7, while
  // "agent:2" is new and gets 8.
  notifier.post(waitingAgent("agent:1"));
  notifier.post(waitingAgent("agent:2"));
  ASSERT_TRUE(waitUntil([&] { return side->server.received.size() == std::size_t{3}; }));
  EXPECT_EQ(side->server.received[0].replacesID, 0u);
  EXPECT_EQ(side->server.received[1].replacesID, 7u);
  EXPECT_EQ(side->server.received[2].replacesID, 0u);

  // A closed notification's number may go to another program's next one.
  side->announce("NotificationClosed", {QVariant::fromValue(7u), QVariant::fromValue(2u)});
  // Nothing visible tells when the notifier has handled the closing; posting too early could still
  // send 7.
  QTest::qWait(300);
  notifier.post(waitingAgent("agent:1"));
  ASSERT_TRUE(waitUntil([&] { return side->server.received.size() == std::size_t{4}; }));
  EXPECT_EQ(side->server.received[3].replacesID, 0u);
  notifier.post(waitingAgent("agent:2"));
  ASSERT_TRUE(waitUntil([&] { return side->server.received.size() == std::size_t{5}; }));
  // Closing 7 has left the number of "agent:2" alone.
  EXPECT_EQ(side->server.received[4].replacesID, 8u);

  // A new server's numbers have nothing to do with the old one's.
  side.reset();
  auto restarted = startServer(QStringLiteral("restarted"));
  notifier.post(waitingAgent("agent:2"));
  ASSERT_TRUE(waitUntil([&] { return restarted->server.received.size() == std::size_t{1}; }));
  EXPECT_EQ(restarted->server.received[0].replacesID, 0u);
}

TEST_F(NotifierTests, WithoutAServerPostingIsSilentAndLaterPostsStillArrive) {
  Notifier notifier(appSide_);
  QSignalSpy opened(&notifier, &Notifier::sectionRequested);
  for (int i = 0; i < 3; ++i) notifier.post(waitingAgent("agent:" + std::to_string(i)));
  // The posts have to be given up when nobody answers, not kept waiting for a server.
  ASSERT_TRUE(waitUntil([&] { return notifier.pendingCount() == std::size_t{0}; }));
  EXPECT_EQ(opened.count(), 0);

  auto side = startServer();
  notifier.post(waitingAgent());
  ASSERT_TRUE(waitUntil([&] { return side->server.received.size() == std::size_t{1}; }));

  // No bus at all: nothing queued, nothing sent.
  Notifier offline(QDBusConnection(QStringLiteral("not-connected")));
  offline.post(waitingAgent());
  // Checked without any wait: on an unconnected bus the post must be dropped within the call
  // itself.
  EXPECT_EQ(offline.pendingCount(), 0u);
}

TEST(NotificationSectionTests, EachKindOpensItsScreen) {
  using Kind = PendingNotification::Kind;
  struct Case {
    Kind kind;
    Section section;
  };
  const Case cases[] = {
      {Kind::strayServer, Section::ports},     {Kind::configIssue, Section::config}, {Kind::weeklyDisk, Section::disk},
      {Kind::autoStopped, Section::ports},     {Kind::autoCleaned, Section::disk},   {Kind::lowSpace, Section::disk},
      {Kind::agentWaiting, Section::sessions}, {Kind::toolUpdate, Section::config},
  };
  for (const Case& c : cases) {
    // The kind's own text labels a failing row, as this table has no name column.
    SCOPED_TRACE(std::string(toText(c.kind)));
    EXPECT_EQ(notificationSection(c.kind), c.section);
  }
}

}  // namespace
}  // namespace lanternwick
