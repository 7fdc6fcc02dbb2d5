#pragma once

// A tall status tile for one area of the machine: a header with its tile and
// name, one large figure with its unit, a sentence, an optional small visual,
// a short list of rows and, at its foot, a full-width link to the area's
// screen. It holds no model data: every text, the tone, the link's action and
// the two child widgets come from the caller.
//
// Under the pointer the card is drawn 2 px higher and the link's chevron
// moves from 4 to 8 px after its text, eased over 0.2 s. The lift is an
// offset inside the card's own slot (the slot keeps 2 px above the card), so
// the neighbours in the layout never move.

#include "Lanternwick/DesignSystem/FigureText.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace lanternwick {

class StudioCard;
class StudioText;
class IconTile;

class SummaryCard final : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    QString title;
    QString systemImage;
    StudioTone tone = StudioTone::neutral;
    QString value;
    QString unit;  // empty for none
    QString detail;
    QString link;
    bool operator==(const Fields&) const = default;
  };

  static constexpr int minimumCardHeight = 330;
  static constexpr int minimumDetailHeight = 36;
  static constexpr int lift = 2;

  SummaryCard(Fields fields, std::function<void()> open, QWidget* viz = nullptr, QWidget* rows = nullptr,
              QWidget* parent = nullptr);

  // New texts and tone; a new value cross-fades in.
  void setFields(Fields fields);
  const Fields& fields() const { return fields_; }
  // Replace the visual or the rows (the old widget is deleted; none removes it).
  void setViz(QWidget* viz);
  void setRows(QWidget* rows);
  QWidget* viz() const { return viz_; }
  QWidget* rows() const { return rows_; }

  // The figure's colour: the tone's for red and accent, else ink.
  static QColor figureColor(StudioTone tone);

  bool hovering() const { return hovering_; }
  // How far the card is drawn above its resting place now (0 to 2).
  double liftOffset() const;
  // The gap between the link's text and its chevron now (4 to 8).
  double chevronGap() const;
  StudioCard* card() const { return card_; }
  QAbstractButton* linkButton() const { return link_; }
  FigureText* figure() const { return figure_; }
  StudioText* detail() const { return detail_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setHovering(bool hovering);
  void placeCard();

  Fields fields_;
  std::function<void()> open_;
  QWidget* content_;
  QVBoxLayout* column_;
  StudioCard* card_;
  IconTile* tile_ = nullptr;
  StudioText* title_;
  FigureText* figure_;
  StudioText* detail_;
  QWidget* vizSlot_;
  QWidget* rowsSlot_;
  QWidget* viz_ = nullptr;
  QWidget* rows_ = nullptr;
  QAbstractButton* link_;
  bool hovering_ = false;
  AnimatedValue hover_;  // 0 at rest, 1 under the pointer
};

}  // namespace lanternwick
