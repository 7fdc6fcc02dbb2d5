#pragma once

// One leftover inside a category card: tick, title with its tool and status
// chip, location, notes, lock line, a size bar against the largest leftover,
// when it was last used, and its size. A click anywhere ticks or unticks it
// through the model (never for a locked item); its menu shows it in the file
// manager through the model's desktop, which never opens it.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Disk/DiskItemRowPresenter.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <QWidget>

class QLabel;

namespace lanternwick {

class TokenLabel;

class StudioMenu;

class RoundCheckbox;

// The row's proportional bar: a track and a fill in the category's colour
// that grows from the leading edge when first shown.
class StudioText;

// An item's folder under its title: mono 11 in ink3, cut in its middle, as
// tall as the face's whole-pixel line.
StudioText* diskPathLine(const QString& path, QWidget* parent);

class SizeBar final : public QWidget {
  Q_OBJECT
 public:
  SizeBar(double fraction, DiskCategory category, bool dim, QWidget* parent = nullptr);
  void setDim(bool dim);
  bool dim() const { return dim_; }
  // The fill's rectangle once grown.
  QRectF fillRect() const;
  QColor fillColor() const;

  QSize sizeHint() const override { return {150, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  double fraction_;
  DiskCategory category_;
  bool dim_;
  AnimatedValue grown_;
  bool started_ = false;
};

class DiskItemRow final : public QWidget {
  Q_OBJECT
 public:
  DiskItemRow(DiskArea& disk, Desktop& desktop, DiskItem item, std::int64_t largest, QWidget* parent = nullptr);

  const DiskItem& item() const { return item_; }
  const DiskItemRowLook& look() const { return look_; }
  SizeBar* sizeBar() const { return bar_; }

  // Ticks or unticks the item as read from the model now; nothing for a
  // locked item.
  void toggle();
  // Reveals the item's place; nothing when it has none.
  void showInFolder();
  // The context menu as it would open now; the caller owns it.
  StudioMenu* makeMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh();

  DiskArea& disk_;
  Desktop& desktop_;
  DiskItem item_;
  std::int64_t largest_;
  DiskItemRowLook look_;
  bool hovering_ = false;
  RoundCheckbox* checkbox_ = nullptr;
  SizeBar* bar_ = nullptr;
  TokenLabel* size_ = nullptr;
};

}  // namespace lanternwick
