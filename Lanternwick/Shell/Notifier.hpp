#pragma once

// Posts the model's notifications to the desktop's notification server
// (org.freedesktop.Notifications on the session bus) and turns a click on
// one into a request to open the screen it concerns.
//
// A notification keeps one place on the desktop: the model's id maps to the
// number the server gave it, which the next post under that id replaces.
// Server numbers mean something only to the server that gave them, so they
// are forgotten when another process takes the name, and a closed
// notification's number is never replaced (the server may give it to
// another program's notification).
//
// A click opens the screen the notification is about: the section rides in
// its action's key ("lanternwick-open:ports"), so an instance started after the one that
// posted it opens it too; only a known section's name is taken. A click on
// the body ("default") names only the server's number: the screen of each
// number is kept in the user defaults (`PostedNotifications`), so a later
// start answers it too, for the server that gave the number.
//
// Each post carries the app's icon (a file path the server reads, from the
// user's icon theme folder), or its theme name when that file is missing.
//
// Bodies carry outside text (commands, folder names, release notes), so they
// are escaped for servers that read markup in them; titles are always plain
// text. Posting never waits on the bus and never fails visibly: with no
// server, or one that errs or hangs, nothing is shown and nothing changes.

#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Shell/PostedNotifications.hpp"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

class QDBusMessage;

namespace lanternwick {

class UserDefaults;

// The screen a notification of that kind is about.
Section notificationSection(PendingNotification::Kind kind);

// The body as the server should be handed it: escaped when the server reads
// markup in bodies, else unchanged.
QString notificationBodyText(const std::string& body, bool serverReadsMarkup);

class Notifier final : public QObject, public NotificationSink {
  Q_OBJECT
 public:
  // The app hands in the session bus; tests a private one. `record` keeps
  // what the posts are about for a later start (none: for this run only).
  explicit Notifier(QDBusConnection bus, UserDefaults* record = nullptr, QObject* parent = nullptr);

  static constexpr std::string_view postedKey = "Lanternwick.postedNotifications";

  // Queued and sent in order, one at a time, so a second post under the
  // same id replaces the first even when both come at once.
  void post(const PendingNotification& notification) override;
  // A notice of the app's own (not the model's), opening `section` on a click.
  void postNotice(const std::string& id, const std::string& title, const std::string& body, Section section);

  // The action key that opens `section`, and the section a key names (none
  // for any other key or name).
  static QString sectionActionKey(Section section);
  static std::optional<Section> sectionFromActionKey(const QString& key);
  // The "app_icon" every post carries.
  static QString iconName();

  // How many posts are waiting or under way (for tests).
  std::size_t pendingCount() const { return queue_.size(); }

 signals:
  // A click on one of our notifications: the shell opens the main window on
  // this screen.
  void sectionRequested(lanternwick::Section section);

 private slots:
  void actionInvoked(uint serverID, const QString& actionKey, const QDBusMessage& message);
  void notificationClosed(uint serverID, uint reason, const QDBusMessage& message);

 private:
  // One post goes through these steps, each waiting for the bus's answer.
  void startNext();
  void askForOwner();
  void askWhetherActivatable();
  void askForCapabilities(const QString& owner);
  struct Post {
    std::string id;
    std::string title;
    std::string body;
    Section section = Section::overview;
  };
  void enqueue(Post post);
  void send(const QString& owner, bool serverReadsMarkup);
  void remember(const QString& sender, uint serverID);
  void finishCurrent();
  void forgetServerIDs();
  template <typename Handler>
  void call(const QDBusMessage& message, Handler handler);

  QDBusConnection bus_;
  std::deque<Post> queue_;
  bool busy_ = false;

  // The unique bus name of the server that gave the numbers below.
  QString serverOwner_;
  std::map<std::string, uint> serverIDs_;  // the model's id -> the server's
  std::map<uint, std::string> modelIDs_;   // and back
  std::deque<std::string> postedOrder_;    // oldest first, to keep the maps bounded
  UserDefaults* record_ = nullptr;
  PostedNotifications posted_;  // the server's ids -> their screens, as `record_` keeps them
  void savePosted();
};

}  // namespace lanternwick
