/*
 * Shows a running cleanup and keeps it in step with the DiskArea. Each change signal leads to
 * refresh, which asks presentCleanupProgress for a complete new look and pushes it into the
 * labels, the bar and the rows; a change of items first rebuilds the rows, and a change of the
 * current item then scrolls to it. rows_ runs parallel to the look's rows, so the model's index of
 * the current item also picks its row. The bar and the list animate from where they stand, or jump
 * when motion is reduced or they are hidden.
 */
#include "Lanternwick/Screens/Disk/CleanupProgressView.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Screens/Disk/FittingScrollArea.hpp"

#include <QAccessible>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVariantAnimation>

namespace lanternwick {

// A status line of at most two lines, the second cut with an ellipsis when
// the text runs on; the row grows to fit.
class TwoLineText final : public QWidget {
 public:
  TwoLineText(QFont font, QWidget* parent) : QWidget(parent) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    // Without this flag the size policy wouldn't tell layouts to ask heightForWidth, and a second
    // line would get no room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // Keeps the address of the ink, not a copy, so the token must live as long as this widget uses
  // it. The new text may wrap to another number of lines, hence updateGeometry besides the
  // repaint.
  void setText(QString text, const StudioToken& ink) {
    text_ = std::move(text);
    ink_ = &ink;
    setAccessibleName(text_);
    updateGeometry();
    update();
  }
  QString text() const { return text_; }
  QColor color() const { return Studio::color(*ink_); }
  // Wraps the text at the given width and stops after two lines. If the second line ends before
  // the text does, it is made again from all the text left, so that the ellipsis falls at the
  // edge. With 50 characters and 20 to a line, the second ends at 40, so characters 20 onwards are
  // elided to fit.
  QStringList lines(int width) const {
    QStringList out;
    if (width <= 0) return out;
    QTextLayout layout(text_, font());
    layout.beginLayout();
    for (int count = 0; count < 2; ++count) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      QString piece = text_.mid(line.textStart(), line.textLength());
      if (count == 1 && line.textStart() + line.textLength() < text_.size())
        piece = fontMetrics().elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
      // A wrapped line can carry the space it broke at, which is trimmed here.
      out << piece.trimmed();
    }
    layout.endLayout();
    return out;
  }
  QStringList shownLines() const { return lines(width()); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // At least one line is counted, so the row keeps its height when lines returns nothing, as it
    // does for a width of 0.
    return std::max<int>(1, static_cast<int>(lines(width).size())) * fontMetrics().lineSpacing();
  }
  QSize sizeHint() const override {
    return {std::min(fontMetrics().horizontalAdvance(text_), 360), fontMetrics().lineSpacing()};
  }
  QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(color());
    // drawText takes the baseline, not the top, so the first line starts one ascent down.
    int y = fontMetrics().ascent();
    for (const QString& line : shownLines()) {
      painter.drawText(QPoint(0, y), line);
      y += fontMetrics().lineSpacing();
    }
  }

 private:
  QString text_;
  // Has a default so that color works before the first setText.
  const StudioToken* ink_ = &Studio::ink2;
};

CleanupProgressBar::CleanupProgressBar(QWidget* parent) : QWidget(parent), move_(new QVariantAnimation(this)) {
  setAccessibleElement(*this, {.role = QAccessible::ProgressBar,
                               .name = [] { return QStringLiteral("Cleanup progress"); },
                               .value = [this] { return spokenValue(); },
                               .keepsChildren = true});
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  move_->setDuration(300);
  move_->setEasingCurve(easeOut());
  connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown_ = value.toDouble();
    update();
  });
}

// Stores the spoken value before the early return, so it stays current even when the fraction is
// the same. The total is raised to at least 1 to avoid dividing by zero: 0 of 0 gives 0, and 2 of
// 4 gives 0.5.
void CleanupProgressBar::setProgress(std::int64_t done, std::int64_t total, QString spoken) {
  spoken_ = std::move(spoken);
  const double target = static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
  // An unchanged target leaves a running animation alone instead of starting it over.
  if (target == target_) return;
  target_ = target;
  if (motionReduced() || !isVisible()) {
    move_->stop();
    shown_ = target;
    update();
    return;
  }
  move_->stop();
  // Starts from the fraction shown now: if the bar is at 0.4 on its way to 0.5 when 0.75 arrives,
  // it goes on from 0.4 without a jump.
  move_->setStartValue(shown_);
  move_->setEndValue(target);
  move_->start();
}

double CleanupProgressBar::shownFraction() const { return shown_; }

void CleanupProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(capsuleShape(QRectF(rect())), Studio::color(Studio::line));
  // Caps the drawn width at the full bar should done exceed total; shownFraction still returns the
  // uncapped value.
  const double width = std::min(shown_, 1.0) * this->width();
  if (width > 0) painter.fillPath(capsuleShape(QRectF(0, 0, width, height())), Studio::color(Studio::ink));
}

CleanupProgressRow::CleanupProgressRow(CleanupProgressRowLook look, QWidget* parent)
    : QWidget(parent), look_(std::move(look)) {
  setAccessibleElement(*this, {.role = QAccessible::ListItem, .name = [this] {
                                 return qText(look_.title) + ", " + qText(look_.status) + ", " + qText(look_.sizeText);
                               }});
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(12);
  // The symbol and the spinner share one fixed slot, so swapping them doesn't shift the texts. The
  // 16 pixel spinner is moved by 1 to sit centred in 18.
  auto* markSlot = new QWidget(this);
  markSlot->setFixedSize(18, 18);
  mark_ = new SymbolView({}, Studio::ink2, {18, 18}, 18, StudioWeight::medium, markSlot);
  spinner_ = new StudioSpinner(16, markSlot);
  spinner_->move(1, 1);
  row->addWidget(markSlot, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new StudioText(qText(look_.title), Studio::font(13, StudioWeight::medium), Studio::ink,
                          StudioText::Lines::one, Qt::AlignLeft, this);
  texts->addWidget(title_);
  status_ = new TwoLineText(Studio::font(12, StudioWeight::regular), this);
  texts->addWidget(status_);
  row->addLayout(texts, 1);
  size_ = new StudioText(qText(look_.sizeText), Studio::mono(12, StudioWeight::regular), Studio::ink2,
                         StudioText::Lines::one, Qt::AlignRight, this);
  row->addWidget(size_, 0, Qt::AlignVCenter);
  apply();
}

// Returns early when nothing compared here differs, as refresh calls this for the rows on every
// change. The title and size labels keep their text from construction, so other items need new
// rows, which rebuildRows makes.
void CleanupProgressRow::setLook(CleanupProgressRowLook look) {
  if (look.status == look_.status && look.mark == look_.mark && look.opacity == look_.opacity &&
      look.highlighted == look_.highlighted)
    return;
  look_ = std::move(look);
  apply();
}

void CleanupProgressRow::apply() {
  using Mark = CleanupProgressRowLook::Mark;
  const auto mark = [this](QString symbol, const StudioToken& ink) {
    mark_->setSymbol(std::move(symbol));
    mark_->setInk(ink);
  };
  switch (look_.mark) {
    case Mark::cleared: mark("checkmark.circle.fill", Studio::green); break;
    case Mark::skipped: mark("minus.circle.fill", Studio::ink2); break;
    case Mark::failed: mark("xmark.circle.fill", Studio::red); break;
    case Mark::pending: mark("circle.dashed", Studio::ink2); break;
    // The symbol keeps its last shape here, since it is hidden while the spinner shows.
    case Mark::spinner: break;
  }
  mark_->setVisible(look_.mark != Mark::spinner);
  spinner_->setVisible(look_.mark == Mark::spinner);
  status_->setText(qText(look_.status), look_.statusFailed ? Studio::red : Studio::ink2);
  // The effect is made once and then reused; setGraphicsEffect hands its ownership to the row.
  if (!fade_) {
    fade_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(fade_);
  }
  fade_->setOpacity(look_.opacity);
  // At full opacity the effect is switched off, so the row is painted directly.
  fade_->setEnabled(look_.opacity < 1);
  // The highlight is read in paintEvent, so a change to it needs a repaint.
  update();
}

QString CleanupProgressRow::statusText() const { return status_->text(); }
QColor CleanupProgressRow::statusColor() const { return status_->color(); }
QStringList CleanupProgressRow::statusLines() const { return status_->shownLines(); }

void CleanupProgressRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A parent paints before its children, so the highlight lies behind the texts and the mark.
  if (look_.highlighted) painter.fillRect(rect(), Studio::color(Studio::hover));
}

CleanupProgressView::CleanupProgressView(DiskArea& disk, QWidget* parent) : QWidget(parent), disk_(disk) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(18);

  auto* header = new QVBoxLayout;
  header->setSpacing(8);
  auto* titleRow = new QHBoxLayout;
  title_ = new StudioText("Cleaning up", Studio::font(20, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                          Qt::AlignLeft, this);
  count_ = new StudioText("0 of 0", Studio::mono(12, StudioWeight::regular), Studio::ink2, StudioText::Lines::one,
                          Qt::AlignRight, this);
  titleRow->addWidget(title_, 0, Qt::AlignBottom);
  titleRow->addStretch(1);
  titleRow->addWidget(count_, 0, Qt::AlignBottom);
  header->addLayout(titleRow);
  bar_ = new CleanupProgressBar(this);
  header->addWidget(bar_);
  stack->addLayout(header);

  listContent_ = new QWidget;
  auto* rows = new QVBoxLayout(listContent_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* card = new QWidget;
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(2, 2, 2, 8);
  cardLayout->addWidget(cardBackground(listContent_, 0));
  list_ = new FittingScrollArea(card, 300, this);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  stack->addWidget(list_);
  scroll_ = new QVariantAnimation(this);
  scroll_->setDuration(300);
  scroll_->setEasingCurve(easeOut());
  // The animation moves the list through its scroll bar, so follow can compute its target in
  // scroll bar units.
  connect(scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { list_->verticalScrollBar()->setValue(value.toInt()); });

  auto* footer = new QHBoxLayout;
  footer->setSpacing(12);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  freed_ = new StudioText(QString(), Studio::font(13, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                          Qt::AlignLeft, this);
  caption_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap,
                            Qt::AlignLeft, this);
  words->addWidget(freed_);
  words->addWidget(caption_);
  footer->addLayout(words, 1);
  stop_ = new StudioButton("Stop", {StudioButtonStyle::Kind::accent, StudioButtonStyle::Size::regular}, this);
  connect(stop_, &QAbstractButton::clicked, this, [this] { disk_.stopCleanup(); });
  footer->addWidget(stop_, 0, Qt::AlignVCenter);
  stack->addLayout(footer);

  // The rows must exist before refresh fills them in, and both run once here because the signal
  // reports later changes only.
  rebuildRows();
  refresh();
  connect(&disk_, &DiskArea::changed, this, [this](DiskArea::Field field) {
    switch (field) {
      case DiskArea::Field::cleanupItems:
        rebuildRows();
        refresh();
        break;
      case DiskArea::Field::cleanupCurrent:
        // Refreshing first gives the rows their new status texts, whose wrapping can change their
        // heights, before follow measures positions.
        refresh();
        if (disk_.cleanupCurrent()) follow(*disk_.cleanupCurrent());
        break;
      case DiskArea::Field::cleanupOutcomes:
      case DiskArea::Field::cleanupStopRequested: refresh(); break;
      default: break;
    }
  });
}

// Replaces all the rows and their lines with new ones for the model's present items. Pointers
// handed out earlier by rows() are dangling after this.
void CleanupProgressView::rebuildRows() {
  QLayout* layout = listContent_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    // takeAt gives back just the layout item; the widget still belongs to listContent_, so it is
    // deleted separately, and first, while the item can still name it.
    delete item->widget();
    delete item;
  }
  rows_.clear();
  look_ = presentCleanupProgress(disk_.cleanupItems(), disk_.cleanupOutcomes(), disk_.cleanupCurrent(),
                                 disk_.cleanupStopRequested(), disk_.cleanupFreedBytes());
  for (std::size_t i = 0; i < look_.rows.size(); ++i) {
    // Lines go between rows, not around them: 3 items make 5 layout entries, so a row's place in
    // the layout isn't its index in rows_.
    if (i > 0) {
      auto* line = new Hairline(listContent_);
      line->setInset(40);
      layout->addWidget(line);
    }
    auto* row = new CleanupProgressRow(look_.rows[i], listContent_);
    rows_.push_back(row);
    layout->addWidget(row);
  }
  fitList();
}

void CleanupProgressView::fitList() {
  // A scroll area notices its widget's new size, not a grown minimum inside
  // it: setting it resizable again makes it lay the rows out afresh.
  listContent_->layout()->activate();
  // The card's layout comes second, because its size depends on the rows' layout inside it.
  list_->widget()->layout()->activate();
  list_->setWidgetResizable(true);
}

void CleanupProgressView::refresh() {
  look_ = presentCleanupProgress(disk_.cleanupItems(), disk_.cleanupOutcomes(), disk_.cleanupCurrent(),
                                 disk_.cleanupStopRequested(), disk_.cleanupFreedBytes());
  title_->setText(qText(look_.title));
  count_->setText(qText(look_.countText));
  bar_->setProgress(look_.done, look_.barTotal, qText(look_.accessibleValue));
  freed_->setText(qText(look_.freedText));
  caption_->setText(qText(look_.caption));
  stop_->setText(qText(look_.stopTitle));
  stop_->setEnabled(look_.stopEnabled);
  // Both lengths bound the loop, so if the look and the built rows differ in number, just the
  // pairs that exist are updated.
  for (std::size_t i = 0; i < rows_.size() && i < look_.rows.size(); ++i) rows_[i]->setLook(look_.rows[i]);
}

// Scrolls so that the row at this index is centred. An index without a row is ignored and not
// counted; otherwise the count goes up even if the list is already in place.
void CleanupProgressView::follow(std::int64_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return;
  ++followCount_;
  QWidget* row = rows_[static_cast<std::size_t>(index)];
  // Positions are only right once the layouts have settled, so this comes before mapTo and the
  // scroll bar's range.
  fitList();
  const QPoint top = row->mapTo(list_->widget(), QPoint(0, 0));
  QScrollBar* bar = list_->verticalScrollBar();
  // Puts the row's middle at the viewport's middle, within the bar's range. A row 50 high at 400
  // in a 300 high viewport gives 400 + 25 - 150 = 275; one at 2 gives -123, which becomes the
  // minimum, 0.
  const int target =
      std::clamp(top.y() + row->height() / 2 - list_->viewport()->height() / 2, bar->minimum(), bar->maximum());
  scroll_->stop();
  if (motionReduced() || !isVisible()) {
    bar->setValue(target);
    return;
  }
  // Starts at the bar's present value, so a list the user has scrolled moves on from there.
  scroll_->setStartValue(bar->value());
  scroll_->setEndValue(target);
  scroll_->start();
}

// Read from the label, so this is the text on screen.
QString CleanupProgressView::titleText() const { return title_->text(); }
QString CleanupProgressView::captionText() const { return caption_->text(); }

}  // namespace lanternwick
