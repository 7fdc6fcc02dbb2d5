/*
 * Turns the chosen shortcut into a system-wide one by one of two ways, picked once in the
 * constructor: key grabs on the X server, or the desktop's portal in a Wayland session. A non-null
 * `connection_` marks the first and a non-null `portal_` the second; with neither, the shortcut
 * can't be set. `setChoice` drops the old shortcut and asks for the new one, at once on X11 and
 * with a later answer from the portal. Presses come in through the native event filter or the
 * portal's signal, and both end in `pressed`.
 */
#include "Lanternwick/Shell/HotKey.hpp"

#include "Lanternwick/Shell/GlobalShortcutsPortal.hpp"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QStringList>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace lanternwick {
namespace {

Q_LOGGING_CATEGORY(hotKeyLog, "lanternwick.hotkey")

// Alt and Super sit on Mod1 and Mod4 in every keymap the desktops ship.
constexpr std::uint16_t altMask = XCB_MOD_MASK_1;
constexpr std::uint16_t superMask = XCB_MOD_MASK_4;
// Caps Lock and Num Lock (Mod2) are part of the state a press reports, so
// each combination is grabbed with every mix of them and they are ignored
// when a press is matched.
constexpr std::uint16_t lockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t ignoredMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

// Control, Alt and Super together give 4 + 8 + 64 = 76. The lock keys are left out, as `grabOnX11`
// adds them.
std::uint16_t modifierMask(const HotKeyCombination& combination) {
  std::uint16_t mask = 0;
  if (combination.control) mask |= XCB_MOD_MASK_CONTROL;
  if (combination.alt) mask |= altMask;
  if (combination.super) mask |= superMask;
  return mask;
}

// The root window of the screen Qt opened: the one DISPLAY names.
xcb_window_t rootWindow(xcb_connection_t* connection) {
  int screenNumber = 0;
  int displayNumber = 0;
  char* host = nullptr;
  const QByteArray display = qgetenv("DISPLAY");
  // The parser returns zero on failure, and screen 0 is taken then. A DISPLAY of ":0.1" gives
  // screen 1, the second in the list.
  if (!xcb_parse_display(display.constData(), &host, &displayNumber, &screenNumber)) screenNumber = 0;
  std::free(host);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; screens.rem > 0; xcb_screen_next(&screens), ++i) {
    if (i == screenNumber) return screens.data->root;
  }
  // The iterator is used up by now, so it starts afresh: a number beyond the list falls back to
  // the first screen. No screen at all gives `XCB_WINDOW_NONE`, which the constructor treats as no
  // X11.
  screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Every keycode that gives the keysym in the current keymap.
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t* connection, std::uint32_t keysym) {
  std::vector<xcb_keycode_t> keycodes;
  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection),
                                                                              &xcb_key_symbols_free);
  if (!symbols) return keycodes;
  // The library allocates this array with malloc, hence `std::free`, and ends it with
  // `XCB_NO_SYMBOL`, where the loop below stops.
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> found(xcb_key_symbols_get_keycode(symbols.get(), keysym),
                                                             &std::free);
  if (!found) return keycodes;
  for (const xcb_keycode_t* code = found.get(); *code != XCB_NO_SYMBOL; ++code) keycodes.push_back(*code);
  return keycodes;
}

QString refusalText(std::uint8_t errorCode) {
  // The X server answers a grab with this error when another client already holds the same key and
  // modifiers.
  if (errorCode == XCB_ACCESS) return QStringLiteral("another program holds it");
  return QStringLiteral("the X server refused it (error %1)").arg(errorCode);
}

}  // namespace

std::optional<HotKeyCombination> hotKeyCombination(HotKeyChoice choice) {
  switch (choice) {
    case HotKeyChoice::off: return std::nullopt;
    case HotKeyChoice::controlOptionCommandA: return HotKeyCombination{XK_a, true, true, true};
    case HotKeyChoice::optionCommandA: return HotKeyCombination{XK_a, false, true, true};
    case HotKeyChoice::controlOptionSpace: return HotKeyCombination{XK_space, true, true, false};
  }
  // Reached only by a value outside the enumerators, which then counts as off.
  return std::nullopt;
}

QString hotKeyCombinationText(const HotKeyCombination& combination) {
  QStringList parts;
  if (combination.control) parts << QStringLiteral("Ctrl");
  if (combination.alt) parts << QStringLiteral("Alt");
  if (combination.super) parts << QStringLiteral("Super");
  // The keysyms of Latin-1 characters equal their character codes, so `XK_a` (0x61) becomes "a"
  // and then "A". A keysym outside that range would need a name of its own, as the space has for
  // readability.
  const QString key = QString(QChar(char16_t(combination.keysym)));
  parts << (combination.keysym == XK_space ? QStringLiteral("Space") : key.toUpper());
  return parts.join(QLatin1Char('+'));
}

// The portal's own spelling: modifiers in capitals, Super as LOGO, and the key by its keysym name,
// not raised to upper case. Control, Alt and Super with a give "CTRL+ALT+LOGO+a".
QString portalTriggerText(const HotKeyCombination& combination) {
  QStringList parts;
  if (combination.control) parts << QStringLiteral("CTRL");
  if (combination.alt) parts << QStringLiteral("ALT");
  if (combination.super) parts << QStringLiteral("LOGO");
  parts << (combination.keysym == XK_space ? QStringLiteral("space") : QString(QChar(char16_t(combination.keysym))));
  return parts.join(QLatin1Char('+'));
}

HotKey::HotKey(QObject* parent) : QObject(parent) {
  connect(this, &HotKey::stateChanged, this, [this] {
    if (availabilityChanged_) availabilityChanged_();
  });
  const QString platform = QGuiApplication::platformName();
  // Under XWayland an X grab fires only while an X window has the focus, so
  // a Wayland session asks its portal whichever way Qt draws.
  const bool waylandSession =
      platform.startsWith(QLatin1String("wayland")) || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
  if (platform == QLatin1String("xcb") && !waylandSession) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      connection_ = x11->connection();
      root_ = rootWindow(connection_);
    }
    // The filter goes in only when there is both a connection and a root window. Otherwise the
    // connection is forgotten, since the other methods take a non-null one to mean that grabbing
    // works.
    if (connection_ && root_ != XCB_WINDOW_NONE) {
      QCoreApplication::instance()->installNativeEventFilter(this);
      filterInstalled_ = true;
    } else {
      connection_ = nullptr;
    }
  } else if (waylandSession) {
    portal_ = new GlobalShortcutsPortal(QDBusConnection::sessionBus(), this);
    connect(portal_, &GlobalShortcutsPortal::activated, this, &HotKey::pressed);
    connect(portal_, &GlobalShortcutsPortal::stateChanged, this, &HotKey::stateChanged);
  }
}

HotKey::~HotKey() {
  // The application may already be gone at exit, and with it the
  // connection; the X server drops a closed connection's grabs itself.
  if (QCoreApplication::instance() != nullptr) {
    releaseX11();
    if (filterInstalled_) QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool HotKey::canGrab() const {
  if (connection_ != nullptr) return true;
  // False until the portal has answered; its `stateChanged` then tells listeners to ask again.
  return portal_ != nullptr && portal_->presenceKnown() && portal_->isPresent();
}

bool HotKey::isActive() const {
  if (connection_ != nullptr) return !grabs_.empty();
  return portal_ != nullptr && portal_->isBound();
}

QString HotKey::desktopSettingsHint() {
  return QStringLiteral("Use your desktop's keyboard settings to run: lanternwick open");
}

void HotKey::setChoice(HotKeyChoice choice) {
  choice_ = choice;
  const auto combination = hotKeyCombination(choice);
  if (connection_ != nullptr) {
    // Only a change between held and not held is reported, so swapping one working combination for
    // another emits nothing.
    const bool wasActive = !grabs_.empty();
    releaseX11();
    if (combination) grabOnX11(*combination);
    if (wasActive != !grabs_.empty()) emit stateChanged();
  } else if (portal_ != nullptr) {
    portal_->bind(combination ? std::optional<QString>(portalTriggerText(*combination)) : std::nullopt);
  }
}

void HotKey::grabOnX11(const HotKeyCombination& combination) {
  const std::vector<xcb_keycode_t> keycodes = keycodesFor(connection_, combination.keysym);
  if (keycodes.empty()) {
    qCWarning(hotKeyLog).noquote() << "The keyboard shortcut" << hotKeyCombinationText(combination)
                                   << "is not set: no key gives it in this keyboard layout.";
    return;
  }
  const std::uint16_t modifiers = modifierMask(combination);
  // All requests go out before any answer is awaited: one round trip.
  struct Sent {
    Grab grab;
    xcb_void_cookie_t cookie;
  };
  std::vector<Sent> sent;
  // Each keycode is grabbed four times, once per mix of locks: a keysym found on two keys makes
  // eight requests.
  for (xcb_keycode_t keycode : keycodes) {
    for (std::uint16_t locks : lockMasks) {
      const auto mask = static_cast<std::uint16_t>(modifiers | locks);
      // With both modes asynchronous the grab doesn't freeze the keyboard or pointer, so no call
      // is needed to let events flow again.
      sent.push_back(
          {{keycode, mask},
           xcb_grab_key_checked(connection_, 1, root_, mask, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    }
  }
  std::optional<std::uint8_t> refusal;
  std::vector<Grab> taken;
  for (const Sent& request : sent) {
    // Checked: the error comes back here rather than to the event queue,
    // whose error handling would end the process.
    if (xcb_generic_error_t* error = xcb_request_check(connection_, request.cookie)) {
      // The first refusal is the one reported; the loop still goes on, so that each request's
      // answer is collected and each error freed.
      if (!refusal) refusal = error->error_code;
      std::free(error);
    } else {
      taken.push_back(request.grab);
    }
  }
  // Stored before the refusal is looked at, because `releaseX11` gives back what `grabs_` holds. A
  // partial success is undone: otherwise the shortcut might work only with Num Lock off, say.
  grabs_ = std::move(taken);
  modifiers_ = modifiers;
  if (refusal) {
    releaseX11();
    qCWarning(hotKeyLog).noquote() << "The keyboard shortcut" << hotKeyCombinationText(combination)
                                   << "is not set:" << refusalText(*refusal) + QLatin1Char('.');
  }
}

void HotKey::releaseX11() {
  if (connection_ == nullptr || grabs_.empty()) return;
  for (const Grab& grab : grabs_) xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers);
  // xcb buffers requests, so without the flush the old shortcut could stay held until something
  // else is sent.
  xcb_flush(connection_);
  grabs_.clear();
}

bool HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (grabs_.empty() || eventType != QByteArrayLiteral("xcb_generic_event_t")) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only marks an event sent by another client, so it is masked off before the type is
  // compared.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  // The low eight bits hold the modifiers; those above are mouse buttons. Ctrl+Alt with Num Lock
  // on reports 4 + 8 + 16 = 28, and without the lock bits 12 is left, which equals `modifiers_`.
  if (press->root != root_ || (press->state & 0xff & ~ignoredMasks) != modifiers_) return false;
  bool ours = false;
  for (const Grab& grab : grabs_) ours = ours || grab.keycode == press->detail;
  if (!ours) return false;
  // Told after the filter returns, so whatever opens a window doesn't run
  // inside Qt's event dispatch.
  QMetaObject::invokeMethod(this, &HotKey::pressed, Qt::QueuedConnection);
  // Tells Qt that the press is dealt with, so it isn't delivered to a window as well.
  return true;
}

}  // namespace lanternwick
