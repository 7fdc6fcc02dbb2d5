/*
 * Carries command-line starts to the instance already running, with both ends of the D-Bus
 * exchange. On the serving side, claim puts the object and the name on the bus, and the adaptor
 * passes incoming calls to the delegate, which it looks up anew for each call because there may be
 * none. On the calling side, queryRunningInstance and forwardToRunningInstance build a call, block
 * for the reply and turn a D-Bus error into a sentence to show. StopLeftBehind answers later, over
 * the connection that claim stored.
 */
#include "Lanternwick/Shell/AppBus.hpp"

#include "Lanternwick/Shell/AppDelegate.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFutureWatcher>

namespace lanternwick {

// ExportAdaptors finds the adaptor because it is a child of this object, which also deletes it.
AppBus::AppBus(QObject* parent) : QObject(parent) { new AppBusAdaptor(this); }

void AppBus::setDelegate(AppDelegate* delegate) { delegate_ = delegate; }

AppDelegate* AppBus::delegate() const { return delegate_; }

bool AppBus::claim(QDBusConnection bus) {
  if (!bus.isConnected()) return false;
  if (!bus.registerObject(QString::fromLatin1(appBusPath), this, QDBusConnection::ExportAdaptors)) return false;
  QDBusConnectionInterface* names = bus.interface();
  if (names == nullptr) return false;
  // Without queueing, a losing start learns at once that the name is taken, instead of inheriting
  // it when the owner quits.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      names->registerService(QString::fromLatin1(appBusName), QDBusConnectionInterface::DontQueueService,
                             QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    // Stored only on success; until then connection() gives the unconnected one the member starts
    // with.
    connection_ = bus;
    return true;
  }
  // Frees the path again, so a failed claim leaves nothing exported and a later one can register.
  bus.unregisterObject(QString::fromLatin1(appBusPath));
  return false;
}

AppBusAdaptor::AppBusAdaptor(AppBus* bus) : QDBusAbstractAdaptor(bus), bus_(bus) {}

QString AppBusAdaptor::selection() const {
  AppDelegate* delegate = bus_->delegate();
  return delegate ? delegate->selectionName() : QString();
}

bool AppBusAdaptor::mainWindowVisible() const {
  AppDelegate* delegate = bus_->delegate();
  return delegate && delegate->isMainWindowVisible();
}

void AppBusAdaptor::Activate(const QStringList& arguments, const QString& activationToken) {
  if (AppDelegate* delegate = bus_->delegate()) delegate->handleArguments(arguments, activationToken, true);
}

void AppBusAdaptor::Open(const QString& section, const QString& activationToken) {
  AppDelegate* delegate = bus_->delegate();
  if (!delegate) return;
  // The token has to be in place before openSection activates the window.
  delegate->useActivationToken(activationToken);
  // An empty string stands for "no section": Open("") shows the window and keeps the selection.
  delegate->openSection(section.isEmpty() ? std::nullopt : std::optional<QString>(section));
}

QString AppBusAdaptor::Status() {
  AppDelegate* delegate = bus_->delegate();
  if (!delegate) return QString::fromLatin1(notRunningSentence.data(), notRunningSentence.size());
  return QString::fromStdString(statusText(delegate->model()));
}

void AppBusAdaptor::Quit() {
  // Queued, so this slot returns and its reply goes out before quitting starts; the caller would
  // otherwise risk an error in place of the reply.
  if (AppDelegate* delegate = bus_->delegate())
    QMetaObject::invokeMethod(delegate, &AppDelegate::quit, Qt::QueuedConnection);
}

QString AppBusAdaptor::StopLeftBehind(const QDBusMessage& message) {
  AppDelegate* delegate = bus_->delegate();
  if (!delegate) return QString::fromLatin1(notRunningSentence.data(), notRunningSentence.size());
  // From here Qt sends no reply when the slot returns, and the empty string at the end is
  // discarded. The early return above still answers at once.
  message.setDelayedReply(true);
  auto* watcher = new QFutureWatcher<std::string>(this);
  QDBusConnection connection = bus_->connection();
  connect(watcher, &QFutureWatcherBase::finished, this, [watcher, message, connection]() mutable {
    // A cancelled future finishes without a result to read. The empty text is still sent, so the
    // caller isn't left blocking until its timeout.
    const QString text = watcher->future().isValid() && watcher->future().resultCount() > 0
                             ? QString::fromStdString(watcher->future().result())
                             : QString();
    connection.send(message.createReply(text));
    watcher->deleteLater();
  });
  // Set after connecting, so the finished signal can't be missed.
  watcher->setFuture(stopLeftBehindServers(delegate->model()));
  return {};
}

bool isInstanceRunning(QDBusConnection bus) {
  return bus.isConnected() && bus.interface() != nullptr &&
         bus.interface()->isServiceRegistered(QString::fromLatin1(appBusName)).value();
}

std::expected<CommandReply, std::string> queryRunningInstance(QDBusConnection bus, const QStringList& arguments) {
  // Without a bus there is no telling whether it runs.
  if (!bus.isConnected()) return std::unexpected(std::string(noSessionBusSentence));
  if (!isInstanceRunning(bus)) return commandReply(std::nullopt);
  // Needs at least one argument. A command that is neither of the two below is asked as Status.
  const QString& command = arguments.front();
  const bool stop = command == QLatin1String("stop-left-behind");
  const bool quit = command == QLatin1String("quit");
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(appBusName), QString::fromLatin1(appBusPath),
                                                     QString::fromLatin1(appBusInterface),
                                                     stop   ? QStringLiteral("StopLeftBehind")
                                                     : quit ? QStringLiteral("Quit")
                                                            : QStringLiteral("Status"));
  // Each stop may wait out its grace period; several in turn take a while.
  const QDBusMessage reply = bus.call(call, QDBus::Block, stop ? 10 * 60 * 1000 : 10000);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return std::unexpected("The running Lanternwick didn't answer: " + reply.errorMessage().toStdString() + ".");
  }
  // Quit returns nothing, so its reply has no arguments; the next check would take that for an
  // instance that isn't running.
  if (quit && reply.type() == QDBusMessage::ReplyMessage) return commandReply(std::string());
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return commandReply(std::nullopt);
  return commandReply(reply.arguments().front().toString().toStdString());
}

std::expected<void, std::string> forwardToRunningInstance(QDBusConnection bus, const QStringList& arguments,
                                                          const QString& activationToken) {
  QDBusMessage call;
  if (!arguments.isEmpty() && arguments.front() == QLatin1String("open")) {
    call = QDBusMessage::createMethodCall(QString::fromLatin1(appBusName), QString::fromLatin1(appBusPath),
                                          QString::fromLatin1(appBusInterface), QStringLiteral("Open"));
    // "open ports" sends "ports"; "open" alone sends an empty string, which Open reads as no
    // section.
    call << (arguments.size() > 1 ? arguments.at(1) : QString()) << activationToken;
  } else {
    call = QDBusMessage::createMethodCall(QString::fromLatin1(appBusName), QString::fromLatin1(appBusPath),
                                          QString::fromLatin1(appBusInterface), QStringLiteral("Activate"));
    call << arguments << activationToken;
  }
  // A timeout also comes back as an error message, so an instance that hangs for ten seconds ends
  // in the sentence below.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return std::unexpected("The running Lanternwick didn't answer: " + reply.errorMessage().toStdString() + ".");
  }
  return {};
}

QString startActivationToken() {
  // The first variable that isn't empty wins; an unset one reads as empty.
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const QString token = qEnvironmentVariable(name);
    if (!token.isEmpty()) return token;
  }
  return {};
}

}  // namespace lanternwick
