#include "Lanternwick/Shell/TrayIcon.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/ReadingOrder.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Panel/MenuBarView.hpp"
#include "Lanternwick/Shell/TrayLabel.hpp"

#include <QAccessible>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace lanternwick {

TrayIcon::TrayIcon(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
  connect(menu_.addAction(QStringLiteral("Show Status Panel")), &QAction::triggered, this, &TrayIcon::showPanel);
  connect(menu_.addAction(QStringLiteral("Open Lanternwick")), &QAction::triggered, this,
          &TrayIcon::openMainWindowRequested);
  connect(menu_.addAction(QStringLiteral("Settings…")), &QAction::triggered, this, &TrayIcon::settingsRequested);
  // Packages update the app; it never downloads and runs code of its own.
  menu_.addAction(QStringLiteral("Check for Updates…"))->setEnabled(false);
  menu_.addSeparator();
  connect(menu_.addAction(QStringLiteral("Quit")), &QAction::triggered, this, &TrayIcon::quitRequested);
  icon_.setContextMenu(&menu_);
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) showPanel();
  });
  refresh();
  // The count reads the root's settings and four areas.
  connect(&model_, &AppModel::changed, this, &TrayIcon::refresh);
  connect(&model_.config(), &ConfigArea::changed, this, &TrayIcon::refresh);
  connect(&model_.servers(), &ServersArea::changed, this, &TrayIcon::refresh);
  connect(&model_.sessions(), &SessionsArea::changed, this, &TrayIcon::refresh);
  connect(&model_.disk(), &DiskArea::changed, this, &TrayIcon::refresh);
}

TrayIcon::~TrayIcon() { delete panel_; }

void TrayIcon::show() { icon_.show(); }

void TrayIcon::hidePanel() {
  if (panel_) panel_->close();
}

// A tool window, not a popup: Qt lists a popup to screen readers as a menu
// only, never among the application's windows, where a reader looks for the
// panel. It closes as a popup would, once the user turns to another window.
StatusPanelWindow::StatusPanelWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  // Qt gives a plain widget the role of a client area, even as a window: its
  // own interface says window, so AT-SPI lists the panel with the app's
  // other windows.
  setAccessibleElement(*this, {.role = QAccessible::Window, .keepsChildren = true});
}

bool StatusPanelWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) close();
  return QWidget::event(event);
}

void TrayIcon::refresh() {
  const int count = model_.attentionCount();
  if (count == count_) return;
  count_ = count;
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(trayIconImage(count, size)));
  icon_.setIcon(icon);
  icon_.setToolTip(trayAccessibleText(count));
  if (panel_) panel_->setAccessibleDescription(trayAccessibleText(count));
}

void TrayIcon::showPanel() {
  if (panel_) {
    panel_->close();
    return;
  }
  auto* panel = new StatusPanelWindow;
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("statusPanelPopup"));
  // A screen reader reaches a popup only as a window with a name.
  panel->setWindowTitle(QStringLiteral("Lanternwick"));
  panel->setAccessibleName(QStringLiteral("Lanternwick status"));
  panel->setAccessibleDescription(trayAccessibleText(count_));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new MenuBarView(model_, *this, panel));
  panel->adjustSize();
  const QPoint cursor = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), panel->size());
  panel->move(popupPosition(cursor, panel->size(), available));
  panel_ = panel;
  panel->show();
  panel->raise();
  panel->activateWindow();
}

bool StatusPanelWindow::focusNextPrevChild(bool next) { return focusInReadingOrder(*this, next); }

}  // namespace lanternwick
