#pragma once

// A segmented tab bar whose selection pill slides between the tabs with a
// spring. Options are values with titles; the caller owns the selection.
// With focus, the arrow keys, Home and End pick a tab.

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace lanternwick {

class FocusRing;

struct TabOption {
  QVariant value;
  QString title;
};

class StudioTabs final : public QWidget {
  Q_OBJECT
 public:
  StudioTabs(QList<TabOption> options, QVariant selection, QWidget* parent = nullptr);

  const QVariant& selection() const { return selection_; }
  // Sets the selection from outside: the pill moves without the spring.
  void setSelection(const QVariant& value);
  // Picks the option at `index` as a click on its tab does.
  void choose(int index);
  const QList<TabOption>& options() const { return options_; }
  // The position of the first option equal to the selection, if any.
  std::optional<int> selectedIndex() const;
  QRectF tabRect(int index) const;
  // The pill as drawn now; empty when no option is selected.
  QRectF pillRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void selectionChanged(const QVariant& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void placePill(bool animated);

  QList<TabOption> options_;
  QVariant selection_;
  QRectF pillFrom_;
  QRectF pillTo_;
  AnimatedValue pillProgress_;
  FocusRing* focusRing_;
};

}  // namespace lanternwick
