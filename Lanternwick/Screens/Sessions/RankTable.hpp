#pragma once

// A card of usage totals ranked, each row with an optional tool mark, its
// label over a bar for its share of the largest row, its tokens and its cost.
// The bars grow from the leading edge once, when the table first shows; new
// rows later show at full length at once.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Sessions/UsageChartsPresenter.hpp"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace lanternwick {

class RankRow;

class RankTable final : public QWidget {
  Q_OBJECT
 public:
  RankTable(const QString& title, std::vector<UsageTotal> rows, StudioTone tone, RankLead lead,
            QWidget* parent = nullptr);

  void setRows(std::vector<UsageTotal> rows);

  // 0 → 1 while the bars grow.
  double grown() const { return grown_.value(); }
  StudioTone tone() const { return tone_; }
  std::vector<RankRow*> rows() const;
  // Whether "Nothing in this range." stands in for the rows.
  bool showsNothing() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  std::vector<UsageTotal> rows_;
  StudioTone tone_;
  RankLead lead_;
  QVBoxLayout* list_ = nullptr;
  bool hasGrown_ = false;
  AnimatedValue grown_;
};

// One row of a rank table, painted: mark, label and bar, tokens, cost.
class RankRow final : public QWidget {
  Q_OBJECT
 public:
  RankRow(RankRowLook look, const RankTable& table, QWidget* parent = nullptr);

  const RankRowLook& look() const { return look_; }
  // The bar's track and its filled part as painted now.
  QRectF trackRect() const;
  QRectF barRect() const;
  // Where the label starts.
  double labelLeft() const;
  // The cost as drawn: its scale (down to 0.8) and its text (elided past that).
  double costScale() const;
  QString shownCost() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RankRowLook look_;
  const RankTable& table_;
};

}  // namespace lanternwick
