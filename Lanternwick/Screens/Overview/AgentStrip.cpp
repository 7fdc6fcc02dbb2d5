/*
 * Shows the live sessions as a row of clickable chips beside a heading and a count. A change of
 * liveSessions runs refresh, which has the model's functions turn the sessions into looks and
 * replaces the chips when those looks differ from the ones kept in looks_. The chips sit in a
 * sideways scroll area, ahead of a trailing stretch, and the area's height is set from the tallest
 * chip. A click on a chip sets the model's selection and changes nothing in the strip itself.
 */
#include "Lanternwick/Screens/Overview/AgentStrip.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StatusPill.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/OnChange.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace lanternwick {
namespace {

// The switch has no default, so compilers that check enums can warn when a tone is added without a
// case. The return after it covers a value outside the enum.
StudioTone toneOf(AgentChipLook::Tone tone) {
  switch (tone) {
    case AgentChipLook::Tone::green: return StudioTone::green;
    case AgentChipLook::Tone::accent: return StudioTone::accent;
    case AgentChipLook::Tone::neutral: return StudioTone::neutral;
  }
  return StudioTone::neutral;
}

StatusPill::Motion motionOf(AgentChipLook::Motion motion) {
  switch (motion) {
    case AgentChipLook::Motion::levels: return StatusPill::Motion::levels;
    case AgentChipLook::Motion::ping: return StatusPill::Motion::ping;
    case AgentChipLook::Motion::still: return StatusPill::Motion::still;
  }
  return StatusPill::Motion::still;
}

// A row that scrolls sideways, the wheel's turns included, and shows no bars.
class SidewaysScrollArea final : public QScrollArea {
 public:
  SidewaysScrollArea() {
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is stretched to the width of the viewport when the chips need less, and keeps its
    // minimum width when they need more, which is what gives the bar a range to scroll.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    // Touchpads give pixels, which are used as they come. A plain wheel gives angles, 120 for a
    // usual notch, so half of that moves the row by 60 pixels.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    // A sideways turn wins; otherwise the vertical one is used, so an ordinary wheel moves the row
    // too. A notch of -120 becomes -60 and, subtracted below, moves the bar forward by 60.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    // When the chips all fit, the event is passed up, so something around the strip can scroll
    // instead. With a range to scroll it is accepted even at either end, where setValue clamps to
    // the limit.
    if (bar->maximum() == 0) {
      event->ignore();
      return;
    }
    bar->setValue(bar->value() - step);
    event->accept();
  }
};

// One session: a hairline at its leading edge, then the tool's mark, the
// folder's name and the state. Any chip opens the Sessions section.
class AgentChip final : public QAbstractButton {
 public:
  AgentChip(const AgentChipLook& look, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // The button does not draw this text, as paintEvent leaves it out; it is kept so that the
    // folder label below can read it back through text().
    setText(qText(look.folder));
    setAccessibleName(qText(look.folder + ", " + look.pillText));
    // QAbstractButton has no size hint of its own, so the chip's comes from this layout, and
    // refresh reads it to set the strip's height.
    auto* row = new QHBoxLayout(this);
    // Of the 19 pixels on the left the hairline takes 1, which leaves 18 before the mark, the same
    // as the gap between chips.
    row->setContentsMargins(19, 0, 0, 0);
    row->setSpacing(10);
    auto* mark = new ToolMark(qText(look.toolID), ToolMark::Size::medium, this);
    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* folder = new StudioText(text(), Studio::font(12, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                                  Qt::AlignLeft, texts);
    folder->setMaximumWidth(220);
    folder->setToolTip(plainToolTip(text()));
    auto* pill = new StatusPill(qText(look.pillText), toneOf(look.tone), motionOf(look.motion), texts);
    column->addWidget(folder);
    column->addWidget(pill, 0, Qt::AlignLeft);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addWidget(texts, 0, Qt::AlignVCenter);
    // Mouse events pass through the mark, the texts and their children to the button beneath;
    // otherwise a press on a label might not count as a click on the chip.
    for (QWidget* part : {static_cast<QWidget*>(mark), texts}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    FocusRing::over(this, 8);
  }

 protected:
  // QAbstractButton leaves painting to its subclasses. The hairline is all the chip draws itself;
  // the rest is its child widgets.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, 1, height()), Studio::color(Studio::line));
  }
};

}  // namespace

AgentStrip::AgentStrip(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 14, 18, 14);
  row->setSpacing(18);
  auto* heading = new QWidget(this);
  heading->setMinimumWidth(120);
  auto* headingColumn = new QVBoxLayout(heading);
  headingColumn->setContentsMargins(0, 0, 0, 0);
  headingColumn->setSpacing(2);
  headingColumn->addWidget(new StudioText(QStringLiteral("Agents right now"), Studio::font(13, StudioWeight::semibold),
                                          Studio::ink, StudioText::Lines::one, Qt::AlignLeft, heading));
  count_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::one,
                          Qt::AlignLeft, heading);
  headingColumn->addWidget(count_);
  row->addWidget(heading, 0, Qt::AlignVCenter);

  scroll_ = new SidewaysScrollArea;
  row_ = new QWidget;
  auto* chips = new QHBoxLayout(row_);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(18);
  // The stretch holds the chips at the leading edge; refresh inserts them in front of it.
  chips->addStretch(1);
  scroll_->setWidget(row_);
  // Taking the row, the area made it paint a ground of its own; the band shows through instead.
  row_->setAutoFillBackground(false);
  row->addWidget(scroll_, 1, Qt::AlignVCenter);

  onChange(model_.sessions(), {SessionsArea::Field::liveSessions}, this, [this] { refresh(); });
  refresh();
}

QString AgentStrip::countText() const { return count_->text(); }

std::vector<QAbstractButton*> AgentStrip::chipButtons() const {
  std::vector<QAbstractButton*> buttons;
  auto* layout = row_->layout();
  // The stretch is a layout item without a widget, so the cast gives null and it is passed over.
  for (int index = 0; index < layout->count(); ++index)
    if (auto* chip = qobject_cast<QAbstractButton*>(layout->itemAt(index)->widget())) buttons.push_back(chip);
  return buttons;
}

void AgentStrip::refresh() {
  count_->setText(qText(runningText(model_.sessions().liveSessions().size())));
  std::vector<AgentChipLook> looks = agentChips(model_.sessions().liveSessions());
  // Equal looks keep the present chips, and with them their focus and running motion. The second
  // test lets a strip without chips go on, so that the first call sets the height even when there
  // are no sessions.
  if (looks == looks_ && !chipButtons().empty()) return;
  looks_ = std::move(looks);
  auto* layout = static_cast<QHBoxLayout*>(row_->layout());
  for (QAbstractButton* chip : chipButtons()) {
    // Taken out of the layout and hidden at once, so neither chipButtons nor the eye finds the old
    // chip beside the new ones. The deletion itself waits for the event loop, so a chip whose
    // signal is still being delivered outlives this call.
    layout->removeWidget(chip);
    chip->hide();
    chip->deleteLater();
  }
  int index = 0;
  int height = 0;
  for (const AgentChipLook& look : looks_) {
    auto* chip = new AgentChip(look, row_);
    connect(chip, &QAbstractButton::clicked, this, [this] { model_.setSelection(Section::sessions); });
    // The running index keeps the order of the looks and leaves the stretch last.
    layout->insertWidget(index++, chip, 0, Qt::AlignVCenter);
    height = std::max(height, chip->sizeHint().height());
  }
  // Chips of 36 and 40 pixels give 40, enough for the tallest, as the area offers no vertical
  // scroll bar. Without sessions the height is 0 and the heading alone decides how tall the strip
  // is.
  scroll_->setFixedHeight(height);
}

void AgentStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillShape(painter, QRectF(rect()), 16, Studio::color(Studio::hover));
  innerBorder(painter, QRectF(rect()), 16, 1, Studio::color(Studio::line));
}

}  // namespace lanternwick
