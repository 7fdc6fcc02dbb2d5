/*
 * Wraps the two screen widgets in top-level windows that decide nothing themselves: the main
 * window turns its shortcuts and its close into signals, and whoever connects to them acts. The
 * model is passed straight on to the screens and not kept here.
 */
#include "Lanternwick/Shell/AppWindows.hpp"

#include "Lanternwick/DesignSystem/ReadingOrder.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QVBoxLayout>

namespace lanternwick {

MainWindowHost::MainWindowHost(AppModel& model, QWidget* parent)
    : QMainWindow(parent), content_(new MainWindow(model)) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Lanternwick"));
  setCentralWidget(content_);
  // The lower limit is set on the content; the window's layout carries it outward, so the window
  // can't be shrunk below what the screen needs.
  content_->setMinimumSize(minimumContentSize);
  resize(defaultSize);
  // No menu strip across the window: Settings and Quit answer their keys
  // anywhere in it; the Settings section and the tray's menu reach them too.
  const auto windowKey = [this](const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // With no menu to hold it, the action must be added to the window itself, or its shortcut
    // would never fire.
    addAction(action);
    return action;
  };
  connect(windowKey(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)), &QAction::triggered, this,
          &MainWindowHost::settingsRequested);
  connect(windowKey(QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered, this,
          &MainWindowHost::quitRequested);
}

void MainWindowHost::closeEvent(QCloseEvent* event) {
  // The base class deals with the event first, so listeners of closed() run after that.
  QMainWindow::closeEvent(event);
  emit closed();
}

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings"));
  setWindowTitle(QStringLiteral("Lanternwick Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SettingsScreen(model, this));
  setMinimumSize(minimumSize);
  resize(defaultSize);
}

// Tab and Shift+Tab arrive here, the latter with `next` false; this order replaces Qt's own focus
// chain.
bool SettingsWindow::focusNextPrevChild(bool next) { return focusInReadingOrder(*this, next); }

}  // namespace lanternwick
