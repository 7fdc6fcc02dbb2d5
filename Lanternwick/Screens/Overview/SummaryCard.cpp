/*
 * Lays out a summary card and ties its movement to the pointer. The caller's fields are kept in
 * fields_, which fills the texts, the icon tile, the glow and the figure's colour, first in the
 * constructor and later in setFields. Entering or leaving drives one animated value, hover_,
 * between 0 and 1; the card's vertical position and the link's chevron gap are both computed from
 * it, so they move together. The visual and the rows each sit in a slot that stays hidden while it
 * has no child.
 */
#include "Lanternwick/Screens/Overview/SummaryCard.hpp"

#include "Lanternwick/DesignSystem/FigureText.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lanternwick {
namespace {

constexpr int inset = 18;
constexpr int hoverMilliseconds = 200;
// chevronGap blends these by the hover value: halfway through the animation the gap is 4 + (8 - 4)
// * 0.5 = 6.
constexpr double restingGap = 4, hoveredGap = 8;
constexpr double chevronSide = 10;

QFont valueFont() {
  QFont font = Studio::mono(40, StudioWeight::medium);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
  return font;
}
QFont unitFont() { return Studio::mono(15, StudioWeight::regular); }
QFont linkFont() { return Studio::font(13, StudioWeight::medium); }

// The card's ground under its content: a faint glow of the tone from above
// the card's leading corner. Painted only; it takes no clicks.
class GlowContent final : public QWidget {
 public:
  explicit GlowContent(StudioTone tone) : tone_(tone) {}
  void setTone(StudioTone tone) {
    tone_ = tone;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The centre lies above the top edge by 0.4 of the height, with a fixed radius of 300. At a
    // height of 330 it sits at y = -132, so along the left edge the glow has faded out by y = 168.
    QRadialGradient glow(QPointF(0, -0.4 * height()), 300);
    glow.setColorAt(0, Studio::color(tone_, 0.08));
    glow.setColorAt(1, Studio::color(tone_, 0));
    painter.fillPath(roundedShape(QRectF(rect()), 16), glow);
  }

 private:
  StudioTone tone_;
};

// The link at the card's foot: its text and a chevron, the whole row
// clickable; the chevron's gap comes from the card's hover.
class LinkRow final : public QAbstractButton {
 public:
  LinkRow(const QString& text, const SummaryCard& card) : card_(card) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::over(this, 6);
    setLink(text);
  }
  void setLink(const QString& text) {
    setText(text);
    setAccessibleName(text);
    update();
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(linkFont());
    // Reserves the wider hovered gap whatever the current one, so the hint stays the same while
    // the chevron moves.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + hoveredGap + chevronSide)),
            static_cast<int>(std::ceil(std::max(metrics.height(), 20.0)))};
  }
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(linkFont());
    // The text gets what the gap and the chevron leave: at width 200 that is 186 at rest and 182
    // under the pointer, so long text gives way rather than push the chevron out.
    const double room = std::max(0.0, width() - card_.chevronGap() - chevronSide);
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
    painter.setFont(linkFont());
    painter.setPen(Studio::color(Studio::ink));
    painter.drawText(QRectF(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // Measured from the text as shown, after eliding, so the chevron follows its visible end.
    const double left = metrics.horizontalAdvance(shown) + card_.chevronGap();
    paintSymbol(painter, QStringLiteral("chevron.right"),
                QRectF(left, (height() - chevronSide) / 2.0, chevronSide, chevronSide), Studio::color(Studio::ink),
                StudioWeight::bold);
  }

 private:
  const SummaryCard& card_;
};

// The rows' frame: a hairline across the full width, then 8 of space.
class RowsFrame final : public QWidget {
 public:
  RowsFrame() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
  }

 protected:
  // The frame reaches past the column for its rows' highlights (see
  // MiniRow::addHolderTo); the line keeps to the column.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(MiniRow::outset, 0, width() - 2 * MiniRow::outset, 1), Studio::color(Studio::line));
  }
};

// The old child is hidden at once, so it takes no room while deleteLater waits for the event loop.
// Passing the current widget again does nothing, which keeps it from being deleted; null empties
// and hides the slot.
void replaceChild(QWidget* slot, QWidget*& current, QWidget* replacement) {
  if (current == replacement) return;
  if (current) {
    current->hide();
    current->deleteLater();
  }
  current = replacement;
  if (current) slot->layout()->addWidget(current);
  slot->setVisible(current != nullptr);
}

}  // namespace

SummaryCard::SummaryCard(Fields fields, std::function<void()> open, QWidget* viz, QWidget* rows, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), open_(std::move(open)), hover_(this, 0) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAttribute(Qt::WA_Hover);
  content_ = new GlowContent(fields_.tone);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(inset, inset, inset, inset);
  column_->setSpacing(8);
  column_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  auto* header = new QWidget(content_);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(10);
  tile_ = new IconTile(fields_.systemImage, fields_.tone, 32, header);
  title_ = new StudioText(fields_.title, Studio::font(13, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                          Qt::AlignLeft, header);
  headerRow->addWidget(tile_, 0, Qt::AlignVCenter);
  headerRow->addWidget(title_, 1, Qt::AlignVCenter);
  column_->addWidget(header);

  column_->addSpacing(8);
  // The colour callback reads fields_.tone each time it is called, so a later change of tone needs
  // no new FigureText.
  figure_ = new FigureText({valueFont(), unitFont(), 6, [this] { return figureColor(fields_.tone); },
                            [] {
                              return Studio::color(Studio::ink2);
                            }});
  figure_->setFigure(fields_.value, fields_.unit);
  column_->addWidget(figure_);

  detail_ = new StudioText(fields_.detail, Studio::font(13, StudioWeight::regular), Studio::ink2,
                           StudioText::Lines::wrap, Qt::AlignLeft | Qt::AlignTop, content_);
  detail_->setMinimumHeight(minimumDetailHeight);
  detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  column_->addWidget(detail_);

  vizSlot_ = new QWidget(content_);
  auto* vizLayout = new QVBoxLayout(vizSlot_);
  vizLayout->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(vizSlot_);
  // A null visual equals the initial viz_, so setViz leaves the slot as it is; the empty slot must
  // be hidden here.
  vizSlot_->hide();

  rowsSlot_ = new RowsFrame;
  MiniRow::addHolderTo(*column_, rowsSlot_);
  rowsSlot_->hide();

  // Takes up spare height above the link, which keeps the link at the foot when the card is taller
  // than its content.
  column_->addItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));

  auto* link = new LinkRow(fields_.link, *this);
  link_ = link;
  connect(link_, &QAbstractButton::clicked, this, [this] {
    if (open_) open_();
  });
  column_->addWidget(link_);

  card_ = new StudioCard(content_, 16, 0, this);
  card_->setMinimumHeight(minimumCardHeight);
  // Each step of the animation moves the card and repaints the link, which reads the gap only
  // while painting.
  connect(&hover_, &AnimatedValue::changed, this, [this] {
    placeCard();
    link_->update();
  });

  // These need the slots, and placeCard needs card_, so they come last.
  setViz(viz);
  setRows(rows);
  placeCard();
}

void SummaryCard::setFields(Fields fields) {
  if (fields == fields_) return;
  // Compared before the move below, while fields_ still holds the old values.
  const bool newTile = fields.tone != fields_.tone || fields.systemImage != fields_.systemImage;
  fields_ = std::move(fields);
  if (newTile) {
    auto* tile = new IconTile(fields_.systemImage, fields_.tone, 32, tile_->parentWidget());
    // replaceWidget hands back the old layout item, which the caller owns, and leaves the old
    // widget alive; hence the two deletes.
    delete tile_->parentWidget()->layout()->replaceWidget(tile_, tile);
    delete tile_;
    tile_ = tile;
    tile_->show();
    static_cast<GlowContent*>(content_)->setTone(fields_.tone);
  }
  title_->setText(fields_.title);
  figure_->setFigure(fields_.value, fields_.unit);
  // Repaints even when value and unit are unchanged, since the tone alone may have altered the
  // colour.
  figure_->update();
  detail_->setText(fields_.detail);
  static_cast<LinkRow*>(link_)->setLink(fields_.link);
  updateGeometry();
}

void SummaryCard::setViz(QWidget* viz) {
  replaceChild(vizSlot_, viz_, viz);
  updateGeometry();
}

void SummaryCard::setRows(QWidget* rows) {
  if (rows == rows_) return;
  // Used only to remove the old rows, as the new ones go in through MiniRow::addHolderTo rather
  // than a plain addWidget. Without the check above, passing the current rows again would delete
  // them.
  replaceChild(rowsSlot_, rows_, nullptr);
  rows_ = rows;
  if (rows_) MiniRow::addHolderTo(static_cast<QBoxLayout&>(*rowsSlot_->layout()), rows_);
  rowsSlot_->setVisible(rows_ != nullptr);
  updateGeometry();
}

QColor SummaryCard::figureColor(StudioTone tone) {
  if (tone == StudioTone::red || tone == StudioTone::accent) return Studio::color(tone);
  return Studio::color(Studio::ink);
}

double SummaryCard::liftOffset() const { return lift * hover_.value(); }

double SummaryCard::chevronGap() const { return restingGap + (hoveredGap - restingGap) * hover_.value(); }

QSize SummaryCard::sizeHint() const {
  const QSize card = card_->sizeHint();
  // The slot is the card plus the lift: a card hint of 300 is raised to 330 and gives 332, one of
  // 400 gives 402.
  return {card.width(), std::max(card.height(), minimumCardHeight) + lift};
}

QSize SummaryCard::minimumSizeHint() const {
  const QSize card = card_->minimumSizeHint();
  return {card.width(), std::max(card.height(), minimumCardHeight) + lift};
}

int SummaryCard::heightForWidth(int width) const {
  const int card = card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
  return std::max(card, minimumCardHeight) + lift;
}

void SummaryCard::enterEvent(QEnterEvent* event) {
  setHovering(true);
  QWidget::enterEvent(event);
}

void SummaryCard::leaveEvent(QEvent* event) {
  setHovering(false);
  QWidget::leaveEvent(event);
}

void SummaryCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCard();
}

void SummaryCard::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  card_->setHovering(hovering);
  hover_.animateTo(hovering ? 1 : 0, hoverMilliseconds, easeOut());
}

void SummaryCard::placeCard() {
  // Rounded to whole pixels: a hover value of 0.2 gives 0.4 and offset 0, 0.5 gives offset 1, 1
  // gives 2. The top goes from 2 to 0 while the height stays the same, so the card moves without
  // being resized.
  const int offset = static_cast<int>(std::lround(liftOffset()));
  card_->setGeometry(0, lift - offset, width(), std::max(0, height() - lift));
}

}  // namespace lanternwick
