#pragma once

// The widget on the desktop: one frameless window that draws the status of
// one entry in the small (170 × 170) or medium (364 × 170) size. A click that
// isn't a drag opens the app on its overview; a drag moves the widget; the
// context menu picks the size, keeps the widget on the desktop at login or
// closes it. It talks to the app in no other way. Without a compositor a
// window has no see-through corners (they would show black), so it is drawn
// square then.

#include "LanternwickWidget/StatusContent.hpp"

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QUrl>
#include <QWidget>

#include <functional>

class QMenu;

namespace lanternwick::widget {

inline constexpr auto overviewLink = "lanternwick://open/overview";

QSize widgetSize(WidgetFamily family);

// The app's interface face at a pixel size; the system's font where the
// face couldn't be registered.
QFont widgetFont(int pixelSize, QFont::Weight weight);

class StatusWidgetView final : public QWidget {
  Q_OBJECT
 public:
  // Hands a link to the desktop; QDesktopServices::openUrl unless a test
  // records it.
  using Opener = std::function<void(const QUrl&)>;

  explicit StatusWidgetView(WidgetFamily family, QWidget* parent = nullptr);

  WidgetFamily family() const { return family_; }
  void setFamily(WidgetFamily family);
  void setEntry(const StatusEntry& entry);
  const StatusEntry& entry() const { return entry_; }
  void setOpener(Opener opener) { opener_ = std::move(opener); }

  // Whether a compositor draws the window's see-through corners.
  void setComposited(bool composited);
  bool isComposited() const { return composited_; }
  // Whether the login starts the widget, as the menu shows it.
  void setKeptAtLogin(bool kept) { keptAtLogin_ = kept; }

  // Small, Medium, Keep on Desktop at Login and Close, as the context menu
  // shows them.
  QMenu* makeContextMenu(QWidget* parent);

 signals:
  void removeRequested();
  void familyChanged(lanternwick::widget::WidgetFamily family);
  // A drag ended with the window's top left corner here.
  void moved(QPoint position);
  void keepAtLoginRequested(bool kept);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  WidgetFamily family_;
  StatusEntry entry_;
  Opener opener_;
  bool composited_ = true;
  bool keptAtLogin_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressGlobal_;
  QPoint pressWindowPosition_;
};

}  // namespace lanternwick::widget
