#include "Lanternwick/Shell/AppWindows.hpp"

#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"

#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

namespace lanternwick {

MainWindowHost::MainWindowHost(AppModel& model, QWidget* parent)
    : QMainWindow(parent), content_(new MainWindow(model)) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Lanternwick"));
  setCentralWidget(content_);
  content_->setMinimumSize(minimumContentSize);
  resize(defaultSize);
  QMenu* menu = menuBar()->addMenu(QStringLiteral("&Lanternwick"));
  QAction* settings = menu->addAction(QStringLiteral("Settings…"));
  settings->setShortcut(QKeySequence::Preferences);
  connect(settings, &QAction::triggered, this, &MainWindowHost::settingsRequested);
  // Packages update the app; it never downloads and runs code of its own.
  menu->addAction(QStringLiteral("Check for Updates…"))->setEnabled(false);
  menu->addSeparator();
  QAction* quit = menu->addAction(QStringLiteral("&Quit"));
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &MainWindowHost::quitRequested);
}

void MainWindowHost::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  emit closed();
}

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings"));
  setWindowTitle(QStringLiteral("Lanternwick Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SettingsScreen(model, this));
  resize(defaultSize);
}

}  // namespace lanternwick
