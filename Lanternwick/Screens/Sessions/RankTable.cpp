/*
 * Draws ranked usage totals as hand-painted rows whose bars are all scaled by one animated value
 * held by the table. Totals from the constructor or setRows pass through presentRankRows in
 * rebuild, which replaces every widget in the list, so a row keeps the look it was made with.
 * While the value runs from 0 to 1, each change repaints the rows, and a row reads the table's
 * progress and tone as it paints. Column edges follow from trackRect: paintEvent places the tokens
 * and the cost from its right end.
 */
#include "Lanternwick/Screens/Sessions/RankTable.hpp"

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lanternwick {
namespace {

constexpr int rowPadding = 9;
constexpr int spacing = 12;
constexpr int tokensWidth = 52;
constexpr int costWidth = 96;
constexpr int barHeight = 4;
constexpr int labelToBar = 6;
// Past this the cost is elided, not shrunk further; 13 pixels at 0.8 is 10.4, drawn at 10.
constexpr double minimumCostScale = 0.8;
// The least length of a fully grown bar, so a tiny or zero share still leaves a mark.
constexpr double stub = 3;

QFont labelFont() { return Studio::font(13, StudioWeight::regular); }
QFont tokensFont() { return Studio::mono(11, StudioWeight::regular); }
QFont costFont(double scale) {
  QFont font = Studio::mono(13, StudioWeight::semibold);
  // QFont accepts only pixel sizes above zero, hence the floor of 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(13 * scale))));
  return font;
}

}  // namespace

RankTable::RankTable(const QString& title, std::vector<UsageTotal> rows, StudioTone tone, RankLead lead,
                     QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), tone_(tone), lead_(std::move(lead)), grown_(this, 0) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(new StudioText(title, Studio::font(13, StudioWeight::semibold), Studio::ink), 0, Qt::AlignBaseline);
  header->addStretch(1);
  header->addWidget(
      new StudioText(QStringLiteral("tokens · cost"), Studio::mono(12, StudioWeight::regular), Studio::ink3), 0,
      Qt::AlignBaseline);
  column->addLayout(header);
  list_ = new QVBoxLayout;
  list_->setSpacing(0);
  list_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(list_);
  column->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioCard(content, 16, 0));
  connect(&grown_, &AnimatedValue::changed, this, [this] {
    // The constructor's own rows parameter, already moved from, would hide the method without
    // this->.
    for (RankRow* row : this->rows()) row->update();
  });
  // Has to follow the creation of list_, which rebuild empties and fills.
  rebuild();
}

void RankTable::setRows(std::vector<UsageTotal> rows) {
  if (rows == rows_) return;
  rows_ = std::move(rows);
  rebuild();
}

std::vector<RankRow*> RankTable::rows() const {
  std::vector<RankRow*> found;
  for (int index = 0; index < list_->count(); ++index) {
    // Hairlines and the empty text share this layout; the cast leaves only the rows, in rank
    // order.
    if (auto* row = qobject_cast<RankRow*>(list_->itemAt(index)->widget())) found.push_back(row);
  }
  return found;
}

bool RankTable::showsNothing() const {
  // A table with a single total also holds one item, so the count alone can't decide; the widget's
  // type does.
  return list_->count() == 1 && qobject_cast<StudioText*>(list_->itemAt(0)->widget()) != nullptr;
}

void RankTable::rebuild() {
  // Deleting a layout item leaves its widget alive, so both are deleted here. Pointers taken
  // earlier from rows() dangle afterwards.
  while (QLayoutItem* item = list_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (rows_.empty()) {
    auto* nothing =
        new StudioText(QStringLiteral("Nothing in this range."), Studio::font(13, StudioWeight::regular), Studio::ink3);
    nothing->setContentsMargins(0, 6, 0, 6);
    list_->addWidget(nothing);
    return;
  }
  bool first = true;
  for (RankRowLook& look : presentRankRows(rows_, lead_)) {
    // Lines go between rows only: three totals make five items in the layout.
    if (!first) list_->addWidget(new Hairline(this));
    first = false;
    list_->addWidget(new RankRow(std::move(look), *this, this));
  }
}

void RankTable::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget is shown again; the flag keeps the bars from
  // growing anew.
  if (hasGrown_) return;
  hasGrown_ = true;
  grown_.animateTo(1, 900, bezierCurve(0.2, 0.8, 0.2, 1.0), 150);
}

// The row keeps a reference to the table, which must outlive it.
RankRow::RankRow(RankRowLook look, const RankTable& table, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), table_(table) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip(plainToolTip(QString::fromStdString(look_.label)));
  // Fixed before the mark is placed, because the mark is centred by height().
  setFixedHeight(sizeHint().height());
  if (look_.toolID) {
    auto* mark = new ToolMark(QString::fromStdString(*look_.toolID), ToolMark::Size::small, this);
    mark->move(0, (height() - mark->height()) / 2);
  }
  // One element for screen readers: the label, the tokens and the cost.
  setAccessibleName(qText(look_.accessibleName));
}

QSize RankRow::sizeHint() const {
  const int height = rowPadding + QFontMetrics(labelFont()).height() + labelToBar + barHeight + rowPadding;
  return {360, height};
}

QSize RankRow::minimumSizeHint() const { return {160, sizeHint().height()}; }

double RankRow::labelLeft() const {
  if (!look_.toolID) return 0;
  return ToolMark::glyphSide(ToolMark::Size::small) + spacing;
}

QRectF RankRow::trackRect() const {
  const double left = labelLeft();
  // Adding the spacing back below makes the track end 172 short of the row's right edge. At width
  // 360 without a mark it spans 0 to 188, the tokens 200 to 252 and the cost 264 to 360.
  const double right = width() - spacing - tokensWidth - spacing - costWidth - spacing;
  const double top = rowPadding + QFontMetricsF(labelFont()).height() + labelToBar;
  return QRectF(left, top, std::max(0.0, right - left + spacing), barHeight);
}

QRectF RankRow::barRect() const {
  const QRectF track = trackRect();
  // On a 188-wide track a share of 0.01 gives 1.88 and is raised to 3. Growth multiplies
  // afterwards, so even the stub starts from nothing.
  const double full = std::max(look_.fraction * track.width(), stub);
  return QRectF(track.left(), track.top(), full * table_.grown(), track.height());
}

double RankRow::costScale() const {
  const double natural = QFontMetricsF(costFont(1)).horizontalAdvance(qText(look_.costText));
  if (natural <= costWidth) return 1;
  // A text 120 wide gives 96 / 120 = 0.8, the limit; one 110 wide gives about 0.87.
  return std::max(minimumCostScale, costWidth / natural);
}

QString RankRow::shownCost() const {
  return QFontMetrics(costFont(costScale())).elidedText(qText(look_.costText), Qt::ElideRight, costWidth);
}

void RankRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = trackRect();
  const double labelTop = rowPadding;
  const double labelHeight = QFontMetricsF(labelFont()).height();
  painter.setFont(labelFont());
  painter.setPen(Studio::color(Studio::ink));
  const QRectF labelBox(track.left(), labelTop, track.width(), labelHeight);
  painter.drawText(
      labelBox, Qt::AlignLeft | Qt::AlignVCenter,
      QFontMetrics(labelFont())
          .elidedText(QString::fromStdString(look_.label), Qt::ElideMiddle, static_cast<int>(labelBox.width())));

  painter.setPen(Qt::NoPen);
  painter.setBrush(Studio::color(Studio::line));
  painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
  const QRectF bar = barRect();
  if (bar.width() > 0) {
    painter.setBrush(Studio::color(table_.tone()));
    // The horizontal radius follows a bar narrower than its height: a 3-wide stub gets 1.5 instead
    // of 2.
    painter.drawRoundedRect(bar, std::min(bar.width(), double(barHeight)) / 2, barHeight / 2.0);
  }

  const double tokensLeft = track.right() + spacing;
  painter.setFont(tokensFont());
  painter.setPen(Studio::color(Studio::ink3));
  painter.drawText(QRectF(tokensLeft, 0, tokensWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                   qText(look_.tokensText));

  painter.setFont(costFont(costScale()));
  painter.setPen(Studio::color(look_.priced ? Studio::ink : Studio::ink3));
  painter.drawText(QRectF(tokensLeft + tokensWidth + spacing, 0, costWidth, height()),
                   Qt::AlignRight | Qt::AlignVCenter, shownCost());
}

}  // namespace lanternwick
