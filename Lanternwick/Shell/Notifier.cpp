#include "Lanternwick/Shell/Notifier.hpp"

#include "LanternwickKit/Platform/UserDefaults.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <cstring>
#include <utility>

namespace lanternwick {
namespace {

constexpr auto serverName = "org.freedesktop.Notifications";
constexpr auto serverPath = "/org/freedesktop/Notifications";
constexpr auto serverInterface = "org.freedesktop.Notifications";
constexpr auto busName = "org.freedesktop.DBus";
constexpr auto busPath = "/org/freedesktop/DBus";
constexpr auto busInterface = "org.freedesktop.DBus";

constexpr auto defaultAction = "default";
// Specific to the app: the server sends every program's action keys to all.
constexpr auto sectionActionPrefix = "lanternwick-open:";
// A server that doesn't answer within this leaves the post undone; the next
// one is not held up longer.
constexpr int answerTimeLimitMs = 5000;
// Posts come a few at a time; a flood beyond this while the server is slow
// is dropped rather than kept.
constexpr std::size_t longestQueue = 64;
// Ids remembered for replacing and for clicks; the oldest go first.
constexpr std::size_t rememberedPosts = 256;

QDBusMessage busCall(const char* method) {
  return QDBusMessage::createMethodCall(QString::fromLatin1(busName), QString::fromLatin1(busPath),
                                        QString::fromLatin1(busInterface), QString::fromLatin1(method));
}

QDBusMessage serverCall(const QString& owner, const char* method) {
  return QDBusMessage::createMethodCall(owner, QString::fromLatin1(serverPath), QString::fromLatin1(serverInterface),
                                        QString::fromLatin1(method));
}

}  // namespace

Section notificationSection(PendingNotification::Kind kind) {
  using Kind = PendingNotification::Kind;
  switch (kind) {
    case Kind::strayServer:
    case Kind::autoStopped: return Section::ports;
    case Kind::configIssue:
    case Kind::toolUpdate: return Section::config;
    case Kind::weeklyDisk:
    case Kind::autoCleaned:
    case Kind::lowSpace: return Section::disk;
    case Kind::agentWaiting: return Section::sessions;
  }
  return Section::overview;
}

QString notificationBodyText(const std::string& body, bool serverReadsMarkup) {
  QString text = QString::fromStdString(body);
  return serverReadsMarkup ? text.toHtmlEscaped() : text;
}

Notifier::Notifier(QDBusConnection bus, UserDefaults* record, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), record_(record) {
  if (record_) {
    if (auto stored = record_->value(postedKey)) posted_ = PostedNotifications::fromJSON(*stored);
  }
  if (!bus_.isConnected()) return;
  // Naming the server makes the bus library take these signals only from
  // whoever owns the name, not from any program that sends one.
  bus_.connect(QString::fromLatin1(serverName), QString::fromLatin1(serverPath), QString::fromLatin1(serverInterface),
               QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString, QDBusMessage)));
  bus_.connect(QString::fromLatin1(serverName), QString::fromLatin1(serverPath), QString::fromLatin1(serverInterface),
               QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint, QDBusMessage)));
}

void Notifier::post(const PendingNotification& notification) {
  enqueue({notification.id, notification.title, notification.body, notificationSection(notification.kind)});
}

void Notifier::postNotice(const std::string& id, const std::string& title, const std::string& body, Section section) {
  enqueue({id, title, body, section});
}

void Notifier::enqueue(Post post) {
  if (!bus_.isConnected() || queue_.size() >= longestQueue) return;
  queue_.push_back(std::move(post));
  if (!busy_) startNext();
}

QString Notifier::sectionActionKey(Section section) {
  return QString::fromLatin1(sectionActionPrefix) + QString::fromUtf8(toText(section));
}

std::optional<Section> Notifier::sectionFromActionKey(const QString& key) {
  if (!key.startsWith(QLatin1String(sectionActionPrefix))) return std::nullopt;
  return sectionFromText(key.mid(qsizetype(std::strlen(sectionActionPrefix))).toStdString());
}

QString Notifier::iconName() {
  const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QStringLiteral("/icons/hicolor/256x256/apps/lanternwick.png");
  return QFileInfo(file).isFile() ? file : QStringLiteral("lanternwick");
}

template <typename Handler>
void Notifier::call(const QDBusMessage& message, Handler handler) {
  // The watcher is a child of the notifier: when the notifier goes first,
  // the answer is never handled.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, answerTimeLimitMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, handler = std::move(handler)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            handler(reply);
          });
}

void Notifier::startNext() {
  if (queue_.empty()) {
    busy_ = false;
    return;
  }
  busy_ = true;
  askForOwner();
}

// Allowed when the name is owned now, or when the bus can start a server
// for it.
void Notifier::askForOwner() {
  QDBusMessage message = busCall("GetNameOwner");
  message << QString::fromLatin1(serverName);
  call(message, [this](const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      askForCapabilities(reply.arguments().constFirst().toString());
    } else {
      askWhetherActivatable();
    }
  });
}

void Notifier::askWhetherActivatable() {
  call(busCall("ListActivatableNames"), [this](const QDBusMessage& reply) {
    const bool activatable = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                             reply.arguments().constFirst().toStringList().contains(QString::fromLatin1(serverName));
    if (!activatable) return finishCurrent();
    // Calling the well-known name starts the server; its numbers are new.
    askForCapabilities(QString::fromLatin1(serverName));
  });
}

void Notifier::askForCapabilities(const QString& owner) {
  // Numbers another process gave mean nothing to this one.
  if (owner != QString::fromLatin1(serverName) && owner != serverOwner_) forgetServerIDs();
  call(serverCall(owner, "GetCapabilities"), [this, owner](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return finishCurrent();
    const QStringList capabilities = reply.arguments().constFirst().toStringList();
    send(owner, capabilities.contains(QStringLiteral("body-markup")));
  });
}

void Notifier::send(const QString& owner, bool serverReadsMarkup) {
  const Post& notification = queue_.front();
  uint replacesID = 0;
  if (owner == serverOwner_) {
    if (auto found = serverIDs_.find(notification.id); found != serverIDs_.end()) replacesID = found->second;
  }
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("lanternwick"));
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{1}));
  QDBusMessage message = serverCall(owner, "Notify");
  message << QStringLiteral("Lanternwick") << replacesID << iconName() << QString::fromStdString(notification.title)
          << notificationBodyText(notification.body, serverReadsMarkup)
          // Servers that show the default action as a button too show two:
          // each says where it leads.
          << QStringList{QString::fromLatin1(defaultAction), QStringLiteral("Open Lanternwick"),
                         sectionActionKey(notification.section),
                         QStringLiteral("Open ") + QString::fromUtf8(sectionTitle(notification.section))}
          << hints << int{-1};
  call(message, [this](const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      remember(reply.service(), reply.arguments().constFirst().toUInt());
    }
    finishCurrent();
  });
}

void Notifier::remember(const QString& sender, uint serverID) {
  if (serverID == 0 || sender.isEmpty()) return;
  if (sender != serverOwner_) {
    forgetServerIDs();
    serverOwner_ = sender;
  }
  const Post& notification = queue_.front();
  if (auto old = serverIDs_.find(notification.id); old != serverIDs_.end()) {
    modelIDs_.erase(old->second);
  } else {
    postedOrder_.push_back(notification.id);
  }
  serverIDs_[notification.id] = serverID;
  modelIDs_[serverID] = notification.id;
  while (postedOrder_.size() > rememberedPosts) {
    if (auto oldest = serverIDs_.find(postedOrder_.front()); oldest != serverIDs_.end()) {
      modelIDs_.erase(oldest->second);
      serverIDs_.erase(oldest);
    }
    postedOrder_.pop_front();
  }
  posted_.remember(sender.toStdString(), serverID, notification.section);
  savePosted();
}

void Notifier::savePosted() {
  if (record_) (void)record_->setValue(postedKey, posted_.jsonValue());
}

void Notifier::finishCurrent() {
  if (!queue_.empty()) queue_.pop_front();
  startNext();
}

void Notifier::forgetServerIDs() {
  serverOwner_.clear();
  serverIDs_.clear();
  modelIDs_.clear();
  postedOrder_.clear();
}

void Notifier::actionInvoked(uint serverID, const QString& actionKey, const QDBusMessage& message) {
  // The key names its section, so a notification posted before a restart
  // opens it too.
  if (auto section = sectionFromActionKey(actionKey)) {
    emit sectionRequested(*section);
    return;
  }
  if (actionKey != QLatin1String(defaultAction)) return;
  // The signal goes to every program on the bus; only the numbers the
  // sending server gave us count, also those given before a restart.
  if (auto section = posted_.sectionOf(message.service().toStdString(), serverID)) emit sectionRequested(*section);
}

void Notifier::notificationClosed(uint serverID, uint /*reason*/, const QDBusMessage& message) {
  if (posted_.sectionOf(message.service().toStdString(), serverID)) {
    posted_.forget(serverID);
    savePosted();
  }
  const auto found = modelIDs_.find(serverID);
  if (found == modelIDs_.end()) return;
  serverIDs_.erase(found->second);
  std::erase(postedOrder_, found->second);
  modelIDs_.erase(found);
}

}  // namespace lanternwick
