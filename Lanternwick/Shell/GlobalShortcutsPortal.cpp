/*
 * Keeps one wish, the latest trigger, and brings the portal in line with it step by step. `bind`
 * and each finished exchange end in `carryOut`, which starts work only when the portal is known to
 * be there, nothing is under way and the wish has changed. An exchange is CreateSession followed
 * by BindShortcuts, each sent through `request` and finished by `requestAnswered`. `busy_` spans
 * both, so the single pair of pending fields never serves two requests at once.
 */
#include "Lanternwick/Shell/GlobalShortcutsPortal.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QList>

#include <utility>

namespace lanternwick {
namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr auto requestInterface = "org.freedesktop.portal.Request";
constexpr auto sessionInterface = "org.freedesktop.portal.Session";
constexpr auto shortcutID = "show-main-window";
// The portal may show the user a dialog before it answers a Request; this
// limit is for the method call itself.
constexpr int callTimeLimitMs = 5000;

}  // namespace

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

// The order and nesting here make up the wire type (sa{sv}), which has to match what BindShortcuts
// takes.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

// Registering the type with Qt's D-Bus library needs this reader as well as the writer above; it
// must read the fields in the same order.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace lanternwick

// Stands outside the namespace because the macro specialises one of Qt's own templates.
Q_DECLARE_METATYPE(lanternwick::PortalShortcut)

namespace lanternwick {

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  // Both registrations come before any message is sent: the list is the type that goes on the bus,
  // and it is marshalled through its element's operators.
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
  // Without a bus the answer is already known: no portal. `present_` stays false, so `carryOut`
  // does nothing from then on.
  if (!bus_.isConnected()) {
    presenceKnown_ = true;
    return;
  }
  bus_.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
               QString::fromLatin1(shortcutsInterface), QStringLiteral("Activated"), this,
               SLOT(shortcutActivated(QDBusMessage)));
  QDBusMessage ask =
      QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  // The version serves just to see whether the interface answers. Its value isn't read; an error
  // or a timeout counts as no portal.
  ask << QString::fromLatin1(shortcutsInterface) << QStringLiteral("version");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, callTimeLimitMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    presenceKnown_ = true;
    present_ = finished->reply().type() == QDBusMessage::ReplyMessage;
    emit stateChanged();
    // Carries out a wish that `bind` stored before this answer came.
    carryOut();
  });
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() { closeSession(); }

void GlobalShortcutsPortal::bind(std::optional<QString> trigger) {
  // Overwrites an earlier wish that hasn't been started, so of several quick calls during an
  // exchange only the last is carried out afterwards.
  wanted_ = std::move(trigger);
  dirty_ = true;
  carryOut();
}

void GlobalShortcutsPortal::carryOut() {
  if (!presenceKnown_ || !present_ || busy_ || !dirty_) return;
  // Cleared before the work starts, so that a `bind` arriving meanwhile sets it again and the
  // `carryOut` at the end of the exchange notices.
  dirty_ = false;
  closeSession();
  if (bound_) {
    bound_ = false;
    emit stateChanged();
  }
  if (!wanted_) return;
  busy_ = true;
  // Copied, as `wanted_` may change before CreateSession is answered.
  const QString trigger = *wanted_;
  const QString sessionToken = newToken();
  const QString handleToken = newToken();
  const QVariantMap options{{QStringLiteral("handle_token"), handleToken},
                            {QStringLiteral("session_handle_token"), sessionToken}};
  request(QStringLiteral("CreateSession"), {options}, handleToken, [this, trigger](std::optional<QVariantMap> results) {
    const QVariant handle = results ? results->value(QStringLiteral("session_handle")) : QVariant();
    // The handle is accepted as an object path or as a plain string.
    QString session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    // Covers a failed call, a refusal and an answer without a handle. The same trigger isn't tried
    // again: `dirty_` is false unless a newer wish came in.
    if (session.isEmpty()) {
      busy_ = false;
      emit stateChanged();
      return carryOut();
    }
    // Stored before the shortcut is bound, so that the session can be closed later even if the
    // binding is refused.
    session_ = session;
    const QList<PortalShortcut> shortcuts{{QString::fromLatin1(shortcutID),
                                           {{QStringLiteral("description"), QStringLiteral("Open Lanternwick")},
                                            {QStringLiteral("preferred_trigger"), trigger}}}};
    const QString bindToken = newToken();
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString(),
             QVariantMap{{QStringLiteral("handle_token"), bindToken}}},
            bindToken, [this](std::optional<QVariantMap> bound) {
              // If "A" is being bound when "B" is asked for, "A" is first reported as bound;
              // `carryOut` then closes its session and starts over with "B".
              busy_ = false;
              bound_ = bound.has_value();
              emit stateChanged();
              carryOut();
            });
  });
}

void GlobalShortcutsPortal::closeSession() {
  if (session_.isEmpty() || !bus_.isConnected()) return;
  QDBusMessage close = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), session_,
                                                      QString::fromLatin1(sessionInterface), QStringLiteral("Close"));
  // The reply isn't awaited. Messages of one connection stay in order, so the close goes ahead of
  // the next CreateSession, and with `session_` cleared a late Activated signal is ignored.
  bus_.asyncCall(close, callTimeLimitMs);
  session_.clear();
}

// Counts up before use, so tokens don't repeat within this object: the first exchange takes 1 for
// its session, 2 for CreateSession and 3 for BindShortcuts.
QString GlobalShortcutsPortal::newToken() { return QStringLiteral("lanternwick%1").arg(++tokenCount_); }

// Works out the path the portal will give the Request, from the connection's unique name and the
// token: ":1.42" with "lanternwick2" ends in "/request/1_42/lanternwick2".
QString GlobalShortcutsPortal::requestPath(const QString& token) const {
  QString sender = bus_.baseService();
  sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void GlobalShortcutsPortal::request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                                    std::function<void(std::optional<QVariantMap>)> answered) {
  // Listening before the call: the answer may come before the call's reply.
  pendingRequest_ = requestPath(token);
  pendingAnswer_ = std::move(answered);
  bus_.connect(QString::fromLatin1(portalService), pendingRequest_, QString::fromLatin1(requestInterface),
               QStringLiteral("Response"), this, SLOT(requestAnswered(uint, QVariantMap)));
  QDBusMessage message =
      QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                     QString::fromLatin1(shortcutsInterface), method);
  message.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, callTimeLimitMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, expected = pendingRequest_](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            // Answered already (the Response may come first), perhaps with the
            // next request under way.
            if (!pendingAnswer_ || pendingRequest_ != expected) return;
            const QDBusMessage reply = finished->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
              // No Response will follow a failed call, so one is made up here; without it `busy_`
              // would stay set and later wishes would never start.
              requestAnswered(2, {});
              return;
            }
            // An older portal names its own Request object: listen there instead.
            const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!path.isEmpty() && path != pendingRequest_) {
              bus_.disconnect(QString::fromLatin1(portalService), pendingRequest_,
                              QString::fromLatin1(requestInterface), QStringLiteral("Response"), this,
                              SLOT(requestAnswered(uint, QVariantMap)));
              // Has to follow the new path, since `requestAnswered` stops listening at whatever
              // path is stored here.
              pendingRequest_ = path;
              bus_.connect(QString::fromLatin1(portalService), pendingRequest_, QString::fromLatin1(requestInterface),
                           QStringLiteral("Response"), this, SLOT(requestAnswered(uint, QVariantMap)));
            }
          });
}

void GlobalShortcutsPortal::requestAnswered(uint response, const QVariantMap& results) {
  if (!pendingAnswer_) return;
  bus_.disconnect(QString::fromLatin1(portalService), pendingRequest_, QString::fromLatin1(requestInterface),
                  QStringLiteral("Response"), this, SLOT(requestAnswered(uint, QVariantMap)));
  // Both fields are emptied before the callback runs, because the callback may send the next
  // request, which fills them again; clearing them afterwards would lose it.
  auto answered = std::exchange(pendingAnswer_, nullptr);
  pendingRequest_.clear();
  // 0 is success; 1 the user declined, 2 anything else.
  answered(response == 0 ? std::optional<QVariantMap>(results) : std::nullopt);
}

// Taken as the whole message and read here: the bus library refused a slot
// with the signal's own typed parameters (o, s, t, a{sv}).
void GlobalShortcutsPortal::shortcutActivated(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  // Without a session there is nothing of ours to match, and the session and shortcut id are read
  // from the first two arguments.
  if (session_.isEmpty() || arguments.size() < 2) return;
  const bool ours =
      arguments[0].value<QDBusObjectPath>().path() == session_ && arguments[1].toString() == QLatin1String(shortcutID);
  if (!ours) return;
  emit activated();
}

}  // namespace lanternwick
