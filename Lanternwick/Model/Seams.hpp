#pragma once

// The model's ways out to the desktop, each an interface so that tests and
// the screen kit hand in recording fakes: the build's Info keys, posted
// notifications, the widget's snapshot file, the editor, launch at login and
// the system-wide shortcut. The real notifier, editor launcher, autostart
// file and hot key live with the shell.

#include "Lanternwick/Model/HotKeyChoice.hpp"
#include "LanternwickKit/Attention/NotificationPolicy.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class BuildInfo {
 public:
  virtual ~BuildInfo() = default;
  // The text of an Info key: none when missing or empty.
  virtual std::optional<std::string> infoString(std::string_view key) const = 0;
};

// The keys this build was configured with.
class BuiltInfo final : public BuildInfo {
 public:
  std::optional<std::string> infoString(std::string_view key) const override;
};

// "2.4 (57)": the short version and the build number, "0.1.0" and "1" when
// the build has none.
std::string appVersionText(const BuildInfo& build);

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  // Posting never fails as far as the model is concerned: a notification
  // counts as sent once it is handed over.
  virtual void post(const PendingNotification& notification) = 0;
};

class WidgetWriter {
 public:
  virtual ~WidgetWriter() = default;
  // Writes the widget's snapshot, given as its compact JSON text; the
  // failure sentence, or none.
  virtual std::optional<std::string> write(const std::string& json) = 0;
};

class EditorLauncher {
 public:
  virtual ~EditorLauncher() = default;
  // Opens the file at the line in the user's editor, else with its default
  // application.
  virtual void open(const std::string& path, int line) = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Shows the item selected in the file manager, else opens the folder that
  // holds it; never opens the item itself, since opening a file can run it.
  virtual void reveal(const std::string& path) = 0;
  // Opens an http or https address in the browser; anything else goes
  // nowhere (a "file:" or "javascript:" address could run something).
  virtual void openURL(const std::string& url) = 0;
  // Puts the text on the clipboard as plain text.
  virtual void copyText(const std::string& text) = 0;
  // Opens a terminal window in the folder (see `startTerminal`); the failure
  // sentence, or none.
  virtual std::optional<std::string> openTerminal(const std::string& folder) = 0;
};

// Whether an address may be handed to the browser: http or https with a host.
bool isBrowserURL(std::string_view url);

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual bool isEnabled() const = 0;
  // The failure sentence, or none.
  virtual std::optional<std::string> setEnabled(bool enabled) = 0;
};

// The one system-wide shortcut that brings up the main window.
class GlobalHotKey {
 public:
  virtual ~GlobalHotKey() = default;
  // Whether this desktop lets the app take a shortcut at all.
  virtual bool canGrab() const = 0;
  // What to tell the user when it can't.
  virtual std::string unavailableHint() const = 0;
  // Replaces the registered combination; off removes it. Never fails
  // visibly: one that can't be had leaves none registered.
  virtual void setChoice(HotKeyChoice choice) = 0;
  // Called on the GUI thread when `canGrab` may have changed (a portal
  // answers later); replaces the handler before, none removes it.
  virtual void onAvailabilityChanged(std::function<void()> handler) = 0;
};

class URLOpener {
 public:
  virtual ~URLOpener() = default;
  // Hands the URL to the desktop (its scheme's handler, or a file's default
  // application for a file URL); never through a shell.
  virtual void open(const std::string& url) = 0;
};

}  // namespace lanternwick
