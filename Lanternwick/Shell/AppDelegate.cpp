/*
 * Ties the tray, the windows, the hot key and forwarded arguments to the one model. After launch
 * has connected them, requests for the main window end in setDockIconVisible, which creates it on
 * first use and then reuses it. Quit requests from the tray, the main window and Ctrl+Q are
 * queued, so the code that sent them finishes before quit runs. An activation token has to be
 * stored before the window it is meant for is activated.
 */
#include "Lanternwick/Shell/AppDelegate.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/EndEditingOnClickOutside.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Panel/QuitAfterCleanup.hpp"
#include "Lanternwick/Shell/AppLinks.hpp"
#include "Lanternwick/Shell/AppWindows.hpp"
#include "Lanternwick/Shell/AppearancePortal.hpp"
#include "Lanternwick/Shell/HotKey.hpp"
#include "Lanternwick/Shell/TrayIcon.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QKeyEvent>
#include <QWindow>

namespace lanternwick {
namespace {

// Ctrl+Q quits from every window of the app: the settings window, a dialog
// or sheet over either window, the tray's panel. The main window answers it
// with an action of its own first, so this sees only the presses no window
// took.
class QuitKey final : public QObject {
 public:
  explicit QuitKey(AppDelegate* delegate) : QObject(delegate), delegate_(delegate) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // An application filter sees a press first for the QWindow and then for the widget that
    // receives it; only the widget's counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be Ctrl alone, so Ctrl+Shift+Q passes through, and holding the keys down
    // doesn't ask again.
    if (key->isAutoRepeat() || key->key() != Qt::Key_Q || key->modifiers() != Qt::ControlModifier) return false;
    QMetaObject::invokeMethod(delegate_, &AppDelegate::quit, Qt::QueuedConnection);
    return true;
  }

 private:
  AppDelegate* delegate_;
};

}  // namespace

AppDelegate::AppDelegate(AppModel& model, UserDefaults& defaults, Options options)
    : model_(model), defaults_(defaults), options_(options) {}

// The tray icon goes first, while the windows its signals lead to still exist. A window already
// destroyed has left its QPointer null, and deleting null does nothing.
AppDelegate::~AppDelegate() {
  tray_.reset();
  delete mainWindow_;
  delete settingsWindow_;
}

void AppDelegate::applyAppearance(AppearanceChoice choice) {
  const std::string_view text = toText(choice);
  // The choice crosses from one type to the other as text, so both must keep the same spellings.
  Appearance::shared().setMode(appearanceModeFromText(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

void AppDelegate::launch() {
  // The app lives in the tray: closing its last window keeps it running.
  QApplication::setQuitOnLastWindowClosed(false);
  applyAppearance(model_.preferences().appearance());
  // The null checks here and on quitKey_ keep a repeated launch from adding a second watcher or
  // event filter.
  if (options_.followPortal && portal_ == nullptr) {
    portal_ = new AppearancePortal(Appearance::shared(), this);
    portal_->watch(QDBusConnection::sessionBus());
  }
  EndEditingOnClickOutside::install();
  if (quitKey_ == nullptr) {
    quitKey_ = new QuitKey(this);
    // Installed on the application, the filter sees the events of every window, including ones
    // created later.
    QApplication::instance()->installEventFilter(quitKey_);
  }
  // The model registers the stored shortcut when it starts.
  if (options_.hotKey)
    connect(options_.hotKey, &HotKey::pressed, this, &AppDelegate::showMainWindow, Qt::UniqueConnection);
  // The desktop notifier is the model's NotificationSink (see main); a click
  // on one comes back through showSection.

  if (options_.allowTray && (options_.assumeTray || QSystemTrayIcon::isSystemTrayAvailable())) {
    tray_ = std::make_unique<TrayIcon>(model_);
    connect(tray_.get(), &TrayIcon::openMainWindowRequested, this, &AppDelegate::showMainWindow);
    connect(tray_.get(), &TrayIcon::settingsRequested, this, &AppDelegate::openSettings);
    connect(tray_.get(), &TrayIcon::dockIconVisibilityRequested, this, &AppDelegate::setDockIconVisible);
    connect(tray_.get(), &TrayIcon::quitRequested, this, &AppDelegate::quit, Qt::QueuedConnection);
    tray_->show();
    if (model_.isFirstRun()) showMainWindow();
  } else {
    showMainWindow();
  }

  // Runs with or without a tray. A name that is no section opens nothing here, whereas openSection
  // would still show the window.
  if (auto name = defaults_.string(openSectionKey)) {
    if (auto section = sectionFromText(*name)) {
      model_.setSelection(*section);
      showMainWindow();
    }
  }
}

void AppDelegate::setDockIconVisible(bool visible) {
  if (!visible) return;
  // Null before the first use and again if the window was destroyed, so the signals are connected
  // once for each window.
  if (!mainWindow_) {
    mainWindow_ = new MainWindowHost(model_);
    connect(mainWindow_, &MainWindowHost::settingsRequested, this, &AppDelegate::openSettings);
    connect(mainWindow_, &MainWindowHost::quitRequested, this, &AppDelegate::quit, Qt::QueuedConnection);
    connect(mainWindow_, &MainWindowHost::closed, this, &AppDelegate::mainWindowClosed);
  }
  // show() alone would leave a minimized window minimized.
  if (mainWindow_->isMinimized()) mainWindow_->showNormal();
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->activateWindow();
}

void AppDelegate::mainWindowClosed() {
  // An unset key counts as not yet posted. Without a postNotice function the key stays unset, so
  // the notice remains due.
  if (tray_ || !options_.postNotice || defaults_.boolean(backgroundNoticeKey).value_or(false)) return;
  // Remembered first: a notice that can't be shown is not tried again each close.
  (void)defaults_.setBoolean(backgroundNoticeKey, true);
  options_.postNotice(std::string(backgroundNoticeTitle), backgroundNoticeBody(options_.command));
}

// With "lanternwick" the text names "lanternwick open" and "lanternwick quit"; a full path is put
// in the same way.
std::string AppDelegate::backgroundNoticeBody(const std::string& command) {
  return "Open it again from your app launcher or with \"" + command + " open\"; quit it with the launcher's Quit " +
         "action or \"" + command + " quit\".";
}

void AppDelegate::openSection(const std::optional<QString>& name) {
  if (name) {
    if (auto section = sectionFromText(name->toStdString())) model_.setSelection(*section);
  }
  showMainWindow();
}

void AppDelegate::openLink(const QString& link) {
  if (auto name = linkSectionName(link.toStdString())) openSection(QString::fromStdString(*name));
}

void AppDelegate::quit() {
  quitAfterCleanup(model_, [] { QCoreApplication::quit(); });
}

void AppDelegate::openSettings() {
  // Created on first use; closing and reopening reuses it unless it was destroyed.
  if (!settingsWindow_) settingsWindow_ = new SettingsWindow(model_);
  settingsWindow_->show();
  settingsWindow_->raise();
  settingsWindow_->activateWindow();
}

void AppDelegate::handleArguments(const QStringList& arguments, const QString& activationToken, bool reopen) {
  // Comes first, since each path below may activate a window.
  useActivationToken(activationToken);
  if (arguments.isEmpty()) {
    // A visible settings window is enough to keep the main window from being shown.
    if (reopen && !anyWindowVisible()) showMainWindow();
    return;
  }
  for (qsizetype index = 0; index < arguments.size(); ++index) {
    const QString& argument = arguments.at(index);
    if (argument == QLatin1String("open")) {
      const bool named = index + 1 < arguments.size();
      openSection(named ? std::optional<QString>(arguments.at(index + 1)) : std::nullopt);
      // Skips the name just used, so it isn't read again as a link. For "open", "ports" and then a
      // link, index 0 takes "ports" and the loop goes on with the link at index 2.
      if (named) ++index;
    } else {
      openLink(argument);
    }
  }
}

void AppDelegate::useActivationToken(const QString& token) {
  // Qt reads the token from the environment when it next activates a window.
  if (token.isEmpty()) return;
  // Both variables are set because Wayland and X11 use different ones. An empty token has returned
  // above and leaves earlier values alone.
  qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
  qputenv("DESKTOP_STARTUP_ID", token.toUtf8());
}

QString AppDelegate::selectionName() const {
  const auto& selection = model_.selection();
  return selection ? QString::fromUtf8(toText(*selection)) : QString();
}

bool AppDelegate::isMainWindowVisible() const { return mainWindow_ && mainWindow_->isVisible(); }

bool AppDelegate::anyWindowVisible() const {
  return isMainWindowVisible() || (settingsWindow_ && settingsWindow_->isVisible());
}

}  // namespace lanternwick
