#pragma once

// The desktop's GlobalShortcuts portal (org.freedesktop.portal.Desktop on
// the session bus), which binds a system-wide shortcut for a Wayland
// program. One session holds one shortcut, "show-main-window"; binding
// another trigger closes that session and opens a new one, as the portal
// keeps a session's shortcuts for its life.
//
// Every call is asked without waiting; the portal answers through a
// Request object's Response signal. Whether the portal is there is known
// only after its first answer: `presenceKnown` and `stateChanged` tell when.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lanternwick {

class GlobalShortcutsPortal final : public QObject {
  Q_OBJECT
 public:
  explicit GlobalShortcutsPortal(QDBusConnection bus, QObject* parent = nullptr);
  ~GlobalShortcutsPortal() override;

  bool presenceKnown() const { return presenceKnown_; }
  bool isPresent() const { return present_; }
  // Whether the portal bound the last trigger asked for.
  bool isBound() const { return bound_; }

  // Binds the shortcut with this preferred trigger ("CTRL+ALT+space"), or
  // removes it when none. Before the portal is known to be there the wish
  // is kept and carried out when it is.
  void bind(std::optional<QString> trigger);

 signals:
  void activated();
  void stateChanged();

 private slots:
  void shortcutActivated(const QDBusMessage& message);
  void requestAnswered(uint response, const QVariantMap& results);

 private:
  void carryOut();
  void closeSession();
  // Calls a portal method that answers through a Request; `answered` gets
  // the results, or none when the call failed or the user declined.
  void request(const QString& method, const QList<QVariant>& arguments, const QString& token,
               std::function<void(std::optional<QVariantMap>)> answered);
  QString requestPath(const QString& token) const;
  QString newToken();

  QDBusConnection bus_;
  bool presenceKnown_ = false;
  bool present_ = false;
  bool bound_ = false;
  bool busy_ = false;
  std::optional<QString> wanted_;
  std::optional<QString> applied_;
  bool dirty_ = false;
  QString session_;
  QString pendingRequest_;
  std::function<void(std::optional<QVariantMap>)> pendingAnswer_;
  unsigned tokenCount_ = 0;
};

}  // namespace lanternwick
