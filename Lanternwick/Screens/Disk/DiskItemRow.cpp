/*
 * Draws one disk item as a selectable row with a checkbox, titles, a size bar and the size. The
 * row keeps its own copy of the item and derives its look through presentDiskItemRow; the
 * selection itself lives in the model. A click, Space or an accessibility press all go through
 * toggle, which changes only the model, and the row then follows the model's selection change
 * through refresh. Texts, chip and lock line are built once in the constructor, so a changed item
 * needs a new row. SizeBar grows its fill the first time it is shown.
 */
#include "Lanternwick/Screens/Disk/DiskItemRow.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/RoundCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"
#include "Lanternwick/Screens/Disk/CategoryTone.hpp"

#include <QAccessible>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace lanternwick {
namespace {

const StudioToken* statusToken(DiskItemRowLook::Status status) {
  switch (status) {
    case DiskItemRowLook::Status::locked: return &Studio::ink3;
    case DiskItemRowLook::Status::safe: return &Studio::green;
    case DiskItemRowLook::Status::review: return &Studio::blue;
    case DiskItemRowLook::Status::risky: return &Studio::accent;
  }
  // Reached only for a value outside the enum. The switch has no default, so compilers that check
  // enum switches can point out a status that lacks a case.
  return nullptr;
}

// "lock.fill" and the reason, in the accent.
class LockLine final : public QWidget {
 public:
  LockLine(const QString& reason, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolIcon("lock.fill", Studio::accent).pixmap(12, 12));
    row->addWidget(symbol);
    row->addWidget(new StudioText(reason, Studio::font(12, StudioWeight::regular), Studio::accent,
                                  StudioText::Lines::wrap, Qt::AlignLeft, this),
                   1);
  }
};

}  // namespace

StudioText* diskPathLine(const QString& path, QWidget* parent) {
  const QFont font = Studio::mono(11, StudioWeight::regular);
  auto* line = middleElidedText(path, font, Studio::ink3, parent);
  // Ignored makes the layout disregard the text's own width, so a long path cannot widen the row;
  // it gets the width that is left and is shortened in the middle.
  line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  line->setFixedHeight(QFontMetrics(font).height());
  return line;
}

// grown_ starts at 0, so the bar shows only its track until showEvent starts the growth.
SizeBar::SizeBar(double fraction, DiskCategory category, bool dim, QWidget* parent)
    : QWidget(parent), fraction_(fraction), category_(category), dim_(dim), grown_(this, 0) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SizeBar::setDim(bool dim) {
  if (dim_ == dim) return;
  dim_ = dim;
  update();
}

// The full-grown fill for the current width. It leaves the growth out; paintEvent applies that on
// top.
QRectF SizeBar::fillRect() const { return {0, 0, sizeBarFillWidth(fraction_, width()), static_cast<double>(height())}; }

QColor SizeBar::fillColor() const { return categoryColor(category_, dim_ ? sizeBarDimOpacity : 1.0); }

void SizeBar::showEvent(QShowEvent*) {
  // Showing the bar again, after its page was hidden for instance, must not replay the growth.
  if (started_) return;
  started_ = true;
  grown_.animateTo(1, 800, bezierCurve(0.2, 0.8, 0.2, 1.0), 100);
}

void SizeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect());
  painter.fillPath(capsuleShape(track), Studio::color(Studio::line));
  QRectF fill = fillRect();
  // Scales the final width by the growth so far: a fill of 120 with grown_ at 0.5 is painted 60
  // wide.
  fill.setWidth(fill.width() * grown_.value());
  // With no width yet, only the track is drawn.
  if (fill.width() <= 0) return;
  painter.fillPath(capsuleShape(fill), fillColor());
}

// Takes a copy of the item, so the row does not depend on the report it came from. largest is the
// size the bar's fraction is measured against, and it stays fixed for the life of the row.
DiskItemRow::DiskItemRow(DiskArea& disk, Desktop& desktop, DiskItem item, std::int64_t largest, QWidget* parent)
    : QWidget(parent), disk_(disk), desktop_(desktop), item_(std::move(item)), largest_(largest) {
  // The row as one element: its label, "Selected" or "Not selected", and a
  // default action that ticks it as a click does.
  setAccessibleElement(*this, {.role = QAccessible::Button,
                               .name = [this] { return QString::fromStdString(look_.accessibleLabel); },
                               .value = [this] { return QString::fromStdString(look_.accessibleValue); },
                               .actions = {{QAccessibleActionInterface::pressAction(), [this] {
                                              toggle();
                                            }}}});
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the row and Space ticks it; Return stays the page's, for
  // Review….
  setFocusPolicy(Qt::StrongFocus);
  FocusRing::over(this, 12);
  // Needed before any child is made, since the look decides which children exist, such as the tool
  // mark, the notes and the lock line. The accessibility callbacks above read look_ only when
  // called, so they give the current state.
  look_ = presentDiskItemRow(item_, disk_.diskSelection(), largest_, disk_.context().home, disk_.context().clock.now());

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 14, 18, 14);
  row->setSpacing(16);

  checkbox_ = new RoundCheckbox(look_.selected, look_.checkboxEnabled, this);
  row->addWidget(checkbox_, 0, Qt::AlignVCenter);

  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  if (look_.toolID) first->addWidget(new ToolMark(qText(*look_.toolID), ToolMark::Size::small, this));
  auto* title = new StudioText(qText(look_.title), Studio::font(13, StudioWeight::semibold), Studio::ink,
                               StudioText::Lines::one, Qt::AlignLeft, this);
  // Preferred lets the title shrink below its natural width when the row is narrow, while the
  // stretch after the chip keeps the chip right beside a short title.
  title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  first->addWidget(title);
  first->addWidget(new Chip(qText(look_.statusText), statusToken(look_.status), false, this));
  first->addStretch(1);
  titles->addLayout(first);
  titles->addWidget(diskPathLine(qText(look_.subtitle), this));
  for (const std::string& note : look_.notes) {
    // Its ink is the token's at each paint, so it follows a switch of appearance.
    auto* label =
        new MarkdownLabel(note, Studio::font(12, StudioWeight::regular), Studio::ink2, openingIn(desktop_), this);
    label->setLinksOnly();
    titles->addWidget(label);
  }
  if (look_.lockLine) titles->addWidget(new LockLine(qText(*look_.lockLine), this));
  row->addLayout(titles, 1);

  auto* sizeColumn = new QWidget(this);
  // This width and the one on size_ are fixed so that bars and sizes line up from row to row,
  // whatever the text in them.
  sizeColumn->setFixedWidth(150);
  auto* sizeStack = new QVBoxLayout(sizeColumn);
  sizeStack->setContentsMargins(0, 0, 0, 0);
  sizeStack->setSpacing(6);
  bar_ = new SizeBar(look_.fraction, item_.category, look_.barDimmed, sizeColumn);
  sizeStack->addWidget(bar_);
  if (look_.usedText)
    sizeStack->addWidget(new StudioText(qText(*look_.usedText), Studio::font(11, StudioWeight::regular), Studio::ink3,
                                        StudioText::Lines::one, Qt::AlignLeft, sizeColumn));
  row->addWidget(sizeColumn, 0, Qt::AlignVCenter);

  size_ = new TokenLabel(look_.selected ? Studio::ink : Studio::ink2, this);
  size_->setText(qText(look_.sizeText));
  QFont sizeFont = Studio::mono(15, StudioWeight::semibold);
  sizeFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  size_->setFont(sizeFont);
  size_->setFixedWidth(84);
  size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(size_, 0, Qt::AlignVCenter);

  // The effect fades the row together with its children. It is set only on locked rows because an
  // effect makes Qt paint the widget through an offscreen buffer, and once is enough because item_
  // does not change.
  if (look_.locked) {
    auto* faded = new QGraphicsOpacityEffect(this);
    faded->setOpacity(look_.opacity);
    setGraphicsEffect(faded);
  }
  refresh();
  // Only the selection is followed, as the other inputs to the row's widgets are fixed when it is
  // built.
  onChange(disk_, {DiskArea::Field::diskSelection}, this, [this] { refresh(); });
}

// Brings the parts that depend on the selection up to date: the tick, the bar's dimming, the ink
// of the size and, through update, the wash behind the row. It runs on each selection change, also
// when another row was ticked.
void DiskItemRow::refresh() {
  look_ = presentDiskItemRow(item_, disk_.diskSelection(), largest_, disk_.context().home, disk_.context().clock.now());
  checkbox_->setOn(look_.selected);
  bar_->setDim(look_.barDimmed);
  size_->setToken(look_.selected ? Studio::ink : Studio::ink2);
  update();
}

void DiskItemRow::toggle() {
  // A blocked item cannot be ticked by any route, because mouse, keyboard and accessibility all
  // end here.
  if (item_.blockedReason) return;
  // Passes the opposite of the current state: with "a" selected, toggling "a" sends false and
  // toggling "b" sends true. Nothing is redrawn here; that happens when the model announces the
  // new selection.
  disk_.setDiskItemSelected(item_, !disk_.diskSelection().contains(item_.id));
}

void DiskItemRow::showInFolder() {
  if (look_.revealPath) desktop_.reveal(*look_.revealPath);
}

// The menu is a child of the row and is not shown here. A caller that opens it has to see to its
// deletion, or it lives as long as the row.
StudioMenu* DiskItemRow::makeMenu() {
  auto* menu = new StudioMenu(this);
  QAction* reveal = menu->addAction("Show in Folder");
  reveal->setEnabled(look_.revealPath.has_value());
  connect(reveal, &QAction::triggered, this, &DiskItemRow::showInFolder);
  return menu;
}

void DiskItemRow::contextMenuEvent(QContextMenuEvent* event) {
  StudioMenu* menu = makeMenu();
  // popup returns at once, so the menu has to outlive this method. Deleting itself on close keeps
  // menus from piling up under the row with each right click.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void DiskItemRow::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release and only inside the row, so a press can be called off by dragging away before
  // letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
}

void DiskItemRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    // Holding Space ticks once, not over and over. The repeats are still swallowed by the return,
    // so they do not travel up to a parent that might act on them.
    if (!event->isAutoRepeat()) toggle();
    return;
  }
  // The base class ignores keys it has no use for, which lets Return go on to the page.
  QWidget::keyPressEvent(event);
}

void DiskItemRow::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void DiskItemRow::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void DiskItemRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Selection wins over hover, so a selected row looks the same with the pointer on it.
  if (look_.selected) {
    // The wash fades out at 70 percent of the width: in a row 600 wide it ends at 420, and the
    // rest gets the last, transparent colour.
    QLinearGradient wash(0, 0, width() * 0.7, 0);
    wash.setColorAt(0, Studio::color(Studio::ink, 0.05));
    wash.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), wash);
  } else if (hovering_ && look_.hoverTints) {
    painter.fillRect(rect(), Studio::color(Studio::hover));
  }
}

}  // namespace lanternwick
