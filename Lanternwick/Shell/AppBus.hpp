#pragma once

// The running app on the session bus: one instance per user session. The
// first start owns the name "org.lanternwick.Lanternwick"; a later start
// hands its arguments (and the desktop's activation token) to it and ends.
// The session bus lets only the user's own programs call it, unlike a socket
// in a shared folder. The object's methods are the command-line actions.

#include "Lanternwick/Model/Shortcuts/CommandActions.hpp"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <expected>
#include <string>
#include <string_view>

namespace lanternwick {

class AppDelegate;

inline constexpr auto appBusName = "org.lanternwick.Lanternwick";
inline constexpr auto appBusPath = "/org/lanternwick/Lanternwick";
inline constexpr auto appBusInterface = "org.lanternwick.Lanternwick1";

// The object exported on the bus. Calls arrive on the event loop, so they
// reach the delegate once it is set, never before the app has started.
class AppBus final : public QObject {
  Q_OBJECT
 public:
  explicit AppBus(QObject* parent = nullptr);

  // Exports the object and then asks for the name without queueing, so a
  // caller that finds the name finds the object too. True when this process
  // owns the name now.
  bool claim(QDBusConnection bus);
  void setDelegate(AppDelegate* delegate);
  AppDelegate* delegate() const;
  // The bus the object was exported on (for replies sent later).
  QDBusConnection connection() const { return connection_; }

 private:
  QPointer<AppDelegate> delegate_;
  QDBusConnection connection_{QString()};
};

class AppBusAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.lanternwick.Lanternwick1")
  Q_PROPERTY(QString Selection READ selection)
  Q_PROPERTY(bool MainWindowVisible READ mainWindowVisible)

 public:
  explicit AppBusAdaptor(AppBus* bus);

  QString selection() const;
  bool mainWindowVisible() const;

 public slots:
  // What a second start was given: links and actions, in order; none
  // reopens the main window when no window shows.
  void Activate(const QStringList& arguments, const QString& activationToken);
  // Opens the main window on the named section (unchanged when the name is
  // not a section's).
  void Open(const QString& section, const QString& activationToken);
  // "lanternwick status": the one-line status.
  QString Status();
  // "lanternwick stop-left-behind": refreshes the servers and stops the
  // unprotected ones left behind; the reply, the sentence to print, comes
  // once every stop has ended.
  QString StopLeftBehind(const QDBusMessage& message);
  // "lanternwick quit" (and the launcher's Quit action): quits as the
  // tray's Quit does, after a running cleanup's current item.
  void Quit();

 private:
  AppBus* bus_;
};

// Whether a running instance owns the app's name on the bus.
bool isInstanceRunning(QDBusConnection bus);

// Hands a start's arguments to the running instance: `open [section]` as
// Open, anything else as Activate. The sentence to show when it can't.
[[nodiscard]] std::expected<void, std::string> forwardToRunningInstance(QDBusConnection bus,
                                                                        const QStringList& arguments,
                                                                        const QString& activationToken);

// "status", "stop-left-behind" or "quit": asks the running instance and gives what the command prints and its exit
// status ("Lanternwick isn't running." and 1 without one). The sentence to show when it couldn't ask: there is no
// session bus, or the app that owns the name didn't answer.
[[nodiscard]] std::expected<CommandReply, std::string> queryRunningInstance(QDBusConnection bus,
                                                                            const QStringList& arguments);

inline constexpr std::string_view noSessionBusSentence = "Couldn't ask Lanternwick: there's no session bus.";

// The token the desktop gave this start to raise a window with
// ($XDG_ACTIVATION_TOKEN on Wayland, $DESKTOP_STARTUP_ID on X11).
QString startActivationToken();

}  // namespace lanternwick
