#pragma once

// The page column: the content in a column at most 960 wide, centred, with
// 28 at the sides and the given space above and below, so it lines up with
// the header. Screens pass 20 and 36 (the disk screen 20 and 120).

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

namespace lanternwick {

class StudioColumn final : public QWidget {
  Q_OBJECT
 public:
  StudioColumn(QWidget* content, int top = 20, int bottom = 36, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect contentRect(const QRect& area) const;
  QRect centringArea(const QRect& area) const;

  QWidget* content_;
  int top_;
  int bottom_;
};

// A page's scroll area: the widget (given now or set later) in a frameless
// area that scrolls only up and down and paints no ground of its own, so the
// window's backdrop shows through.
QScrollArea* pageScrollArea(QWidget* widget = nullptr, QWidget* parent = nullptr);

}  // namespace lanternwick
