#pragma once

// The design system's pop-up menu: a QMenu (so the arrow keys, Return,
// Escape, typing an item's mnemonic and the accessibility of its actions all
// stay Qt's) that paints itself from the tokens each time it is drawn: a
// raised panel with a strong line about it, items in ink (ink3 while
// disabled), the active one on a soft ink wash, separators as hairlines,
// a check mark beside a checked item.

#include <QMenu>

namespace lanternwick {

class StudioMenu final : public QMenu {
  Q_OBJECT
 public:
  explicit StudioMenu(QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lanternwick
