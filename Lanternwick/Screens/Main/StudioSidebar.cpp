/*
 * Paints and updates a column of section rows above a status card, both worked out from the model.
 * The constructor builds the widgets once; after that refresh asks navRows and sidebarStatus for
 * new contents and hands them to the existing rows, label and tool marks by position. Clicks
 * travel the other way: a row sets the model's selection, and the change signal that follows
 * brings the new look back through refresh. Arrow keys leave a row as stepRequested, which the
 * sidebar turns into a focus move. The rows draw their own ground and count, while the sidebar
 * paints the card's ground and the bar beside the selected row.
 */
#include "Lanternwick/Screens/Main/StudioSidebar.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/DesignSystem/WindowDragArea.hpp"
#include "Lanternwick/DesignSystem/Wordmark.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/OnChange.hpp"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace lanternwick {
namespace {

// The label shrinks its font down to 80 % before the text is cut.
class ShrinkingLabel final : public QLabel {
 public:
  ShrinkingLabel(int pixelSize, QWidget* parent) : QLabel(parent), pixelSize_(pixelSize) {
    // Plain text keeps characters such as < in a status from being read as markup.
    setTextFormat(Qt::PlainText);
    // Without an explicit minimum a one-line QLabel asks for the width of its text, and the layout
    // could not make it narrow enough for fit to have work to do.
    setMinimumWidth(1);
  }
  void setFullText(const QString& text) {
    // Kept apart from the label's own text, which may be the cut version: when the label widens
    // again, fit starts from the whole string.
    full_ = text;
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    fit();
  }

 private:
  // Tries sizes one pixel at a time from the largest down. For 12 the floor is 12 * 0.8 + 0.5 =
  // 10.1, cut to 10, so it tries 12, 11 and 10. At the floor the loop stops whether or not the
  // text fits, and the eliding below then shortens it; text that fits passes through unchanged.
  void fit() {
    QFont face = Studio::font(pixelSize_, StudioWeight::medium);
    const int smallest = static_cast<int>(pixelSize_ * 0.8 + 0.5);
    for (int size = pixelSize_; size >= smallest; --size) {
      face.setPixelSize(size);
      if (QFontMetrics(face).horizontalAdvance(full_) <= width() || size == smallest) break;
    }
    setFont(face);
    setText(QFontMetrics(face).elidedText(full_, Qt::ElideRight, width()));
  }

  int pixelSize_;
  QString full_;
};

}  // namespace

NavRow::NavRow(QWidget* parent) : QAbstractButton(parent), focusRing_(new FocusRing(this)) {
  // A row is one element, named "Ports, 2", selected when it is the section
  // shown, and pressed to show it.
  setAccessibleElement(*this, {.role = QAccessible::PageTab,
                               .name = [this] { return qText(text_.accessibleName); },
                               .state =
                                   [this](QAccessible::State& state) {
                                     state.selectable = true;
                                     // Read from text_ when the state is asked for, so it needs no
                                     // update of its own when setText replaces the contents.
                                     state.selected = text_.selected;
                                   },
                               .actions = {{QAccessibleActionInterface::pressAction(),
                                            [this] {
                                              click();
                                            }}},
                               .keepsChildren = true});
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(34);
  // Tab reaches a row but a mouse click does not move the focus to it. Calls to setFocus, as in
  // focusByKey, work regardless.
  setFocusPolicy(Qt::TabFocus);
}

void NavRow::setText(const NavRowText& text) {
  // The sidebar sends texts to its rows on each refresh; equal ones end here, without a repaint or
  // a restarted fade.
  if (text == text_) return;
  const bool renamed = text.accessibleName != text_.accessibleName;
  // The old count and its mark must be saved before text_ is overwritten. The fade then starts
  // from 0 even if an earlier one is still running. On a new row the previous count is empty, so
  // its first count fades in from nothing. A change of metaNeedsYou alone is drawn at once,
  // without a fade.
  if (text.meta != text_.meta) {
    previousMeta_ = text_.meta;
    previousNeedsYou_ = text_.metaNeedsYou;
    metaChange_.jumpTo(0);
    metaChange_.animateTo(1, 300, easeOut());
  }
  text_ = text;
  update();
  // Sent after text_ is replaced, so a screen reader that asks for the name in response gets the
  // new one.
  if (renamed) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QSize NavRow::sizeHint() const { return {180, 34}; }

void NavRow::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void NavRow::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Space and Return select, as for every button (the style runs a button on
// Return), and the arrows move along the column (a button's own arrows go by
// the Tab order, both ways forward).
void NavRow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      // On macOS the arrow keys carry the keypad modifier, so it has to be masked out or the plain
      // arrows would not count. With Shift, Control or another modifier held, the key goes on to
      // QAbstractButton.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      emit stepRequested(event->key() == Qt::Key_Up ? -1 : 1);
      return;
    default: break;
  }
  QAbstractButton::keyPressEvent(event);
}

void NavRow::focusByKey() {
  setFocus(Qt::OtherFocusReason);
  // The focus reason given above does not say that a key was behind the move, so the ring is told
  // separately.
  focusRing_->movedByKeyboard();
}

// Draws from the back forwards: the selected or hovered ground, the focus ring, the symbol, the
// count and last the title. The count comes before the title because its left edge decides how
// much room the title has.
void NavRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (text_.selected) {
    drawShadow(painter, box, 10, Studio::color(Studio::shadow, 0.4), 6, {0, 3});
    fillShape(painter, box, 10, Studio::color(Studio::selected));
    innerBorder(painter, box, 10, 1, Studio::color(Studio::lineStrong));
  } else if (hovering_) {
    fillShape(painter, box, 10, Studio::color(Studio::hover));
  }
  focusRing_->paint(painter, box, 10);
  const QColor ink = Studio::color(text_.selected || hovering_ ? Studio::ink : Studio::ink2);
  double x = 10;
  paintSymbol(painter, qText(text_.symbol), QRectF(x, (height() - 18) / 2.0, 18, 18), ink);
  // The 10 pixel margin, the 18 pixel symbol and a 10 pixel gap put the title's start at 38.
  x += 18 + 10;
  const double change = metaChange_.value();
  // During a fade both counts are drawn against the same right edge with opacities that add up to
  // 1: at 0.25 the old one has 0.75. The title's limit comes from the new count from the start, so
  // it does not slide along with the fade.
  if (change < 1) paintMeta(painter, previousMeta_, previousNeedsYou_, width() - 10, 1 - change);
  const double right = paintMeta(painter, text_.meta, text_.metaNeedsYou, width() - 10, change);
  painter.setFont(Studio::font(13, StudioWeight::medium));
  painter.setPen(ink);
  // In a very narrow row the count may reach left of the title's start; the width is then held at
  // 0 instead of going negative.
  painter.drawText(QRectF(x, 0, std::max(0.0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(qText(text_.title), Qt::ElideRight, int(std::max(0.0, right - x))));
}

double NavRow::paintMeta(QPainter& painter, const std::string& text, bool needsYou, double right, double opacity) {
  // Without a count the title may run up to the right margin itself.
  if (text.empty()) return right;
  const QFont face = Studio::mono(11, StudioWeight::regular);
  const QString meta = qText(text);
  const double textWidth = QFontMetricsF(face).horizontalAdvance(meta);
  // Restored below, so that the fade's opacity, font and pen do not carry over to what paintEvent
  // draws next.
  painter.save();
  painter.setOpacity(opacity);
  painter.setFont(face);
  double left = 0;
  if (needsYou) {
    const double lineHeight = QFontMetricsF(face).height();
    // The pill is 12 wider and 4 taller than the text, so 6 on either side and 2 above and below.
    const QRectF pill(right - textWidth - 12, (height() - lineHeight - 4) / 2.0, textWidth + 12, lineHeight + 4);
    fillShape(painter, pill, 6, Studio::color(Studio::accent, 0.14));
    painter.setPen(Studio::color(Studio::accent));
    painter.drawText(pill, Qt::AlignCenter, meta);
    left = pill.left();
  } else {
    const QRectF area(right - textWidth, 0, textWidth, height());
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignRight, meta);
    left = area.left();
  }
  painter.restore();
  // Leaves 4 pixels between count and title. With right at 170 and a text 14 wide, a plain count
  // starts at 156 and the title ends at 152; in a pill it starts at 144 and the title ends at 140.
  return left - 4;
}

StudioSidebar::StudioSidebar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  // The left margin is wider because paintEvent draws the selected row's bar in it.
  column->setContentsMargins(20, 0, 12, 14);
  column->setSpacing(0);

  auto* drag = new WindowDragArea(this);
  drag->setFixedHeight(44);
  column->addWidget(drag);

  auto* brand = new QWidget(this);
  auto* brandRow = new QHBoxLayout(brand);
  brandRow->setContentsMargins(0, 0, 0, 0);
  brandRow->setSpacing(10);
  auto* icon = new QLabel(brand);
  icon->setFixedSize(30, 30);
  const QIcon appIcon = QApplication::windowIcon();
  // Without an application icon the label stays blank but keeps its 30 by 30 place, so the names
  // do not move.
  if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(30, 30));
  brandRow->addWidget(icon);
  auto* names = new QVBoxLayout;
  names->setSpacing(1);
  names->addWidget(new Wordmark(18, brand));
  auto* version = new TokenLabel(Studio::ink3, brand);
  version->setText(QString::fromStdString(appVersionText(model_.context().build)));
  version->setFont(Studio::mono(11, StudioWeight::regular));
  names->addWidget(version);
  brandRow->addLayout(names);
  brandRow->addStretch(1);
  brand->setAccessibleName(QStringLiteral("Lanternwick ") + version->text());
  column->addWidget(brand);
  column->addSpacing(18);

  // Rows are made here and nowhere else, and each click handler keeps the section its row had at
  // this moment. refresh later matches texts to rows by index, so navRows has to give the same
  // sections in the same order on later calls.
  for (const NavRowText& text : navRows(SidebarFacts::of(model_))) {
    auto* row = new NavRow(this);
    row->setText(text);
    const Section section = text.section;
    connect(row, &NavRow::clicked, this, [this, section] { model_.setSelection(section); });
    connect(row, &NavRow::stepRequested, this, [this, row](int step) { focusNextTo(row, step); });
    rows_.push_back(row);
    column->addWidget(row);
    column->addSpacing(2);
  }
  column->addStretch(1);
  column->addSpacing(16);

  auto* card = new QWidget(this);
  // paintEvent finds the card by this name, so the two strings must stay alike.
  card->setObjectName(QStringLiteral("statusCard"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(12, 12, 12, 12);
  cardColumn->setSpacing(10);
  auto* first = new QHBoxLayout;
  first->setSpacing(9);
  first->addWidget(new LiveDot(StudioTone::green, true, 1.0, card));
  auto* status = new ShrinkingLabel(12, card);
  // Stored as a plain QLabel pointer, which refresh casts back to ShrinkingLabel without a check;
  // nothing but a ShrinkingLabel may be put here.
  status_ = status;
  first->addWidget(status_, 1);
  cardColumn->addLayout(first);
  tools_ = new QWidget(card);
  toolsLayout_ = new QHBoxLayout(tools_);
  toolsLayout_->setContentsMargins(0, 0, 0, 0);
  toolsLayout_->setSpacing(8);
  // This stretch stays the last item: it keeps the marks at the leading edge, and refresh counts
  // on it when it clears and refills the row.
  toolsLayout_->addStretch(1);
  cardColumn->addWidget(tools_);
  column->addWidget(card);

  // Has to come after the rows and the card, whose label and tools row it fills for the first
  // time.
  refresh();
  // Only what the rows and the card are counted from: the live loop changes
  // other fields many times a minute, and the projects' roll-up is not free.
  onChange(model_, {AppModel::Field::selection}, this, [this] { refresh(); });
  onChange(model_.config(), {ConfigArea::Field::report}, this, [this] { refresh(); });
  onChange(model_.servers(), {ServersArea::Field::servers, ServersArea::Field::hasScannedPorts}, this,
           [this] { refresh(); });
  onChange(model_.sessions(), {SessionsArea::Field::liveSessions, SessionsArea::Field::hasScannedSessions}, this,
           [this] { refresh(); });
  onChange(model_.disk(), {DiskArea::Field::diskReport}, this, [this] { refresh(); });
  onChange(model_.worktrees(), {WorktreesArea::Field::worktrees}, this, [this] { refresh(); });
  connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
}

void StudioSidebar::focusNextTo(NavRow* row, int step) {
  const auto at = std::ranges::find(rows_, row);
  if (at == rows_.end()) return;
  // The difference is signed, so Up on the first row gives -1 rather than a huge index. The check
  // below turns that away, as it does Down on the last row, so focus stops at the ends instead of
  // wrapping round.
  const auto index = (at - rows_.begin()) + step;
  if (index < 0 || index >= std::ssize(rows_)) return;
  rows_[static_cast<std::size_t>(index)]->focusByKey();
}

// Worked out from the report rather than read from the label, whose text may be cut short.
QString StudioSidebar::statusText() const { return qText(sidebarStatus(model_.config().report()).text); }

void StudioSidebar::refresh() {
  const std::vector<NavRowText> texts = navRows(SidebarFacts::of(model_));
  bool selectionMoved = false;
  for (std::size_t index = 0; index < texts.size() && index < rows_.size(); ++index) {
    // Compared before setText, which overwrites the row's old selected flag.
    selectionMoved = selectionMoved || rows_[index]->text().selected != texts[index].selected;
    rows_[index]->setText(texts[index]);
  }
  const SidebarStatus status = sidebarStatus(model_.config().report());
  static_cast<ShrinkingLabel*>(status_)->setFullText(qText(status.text));
  status_->setAccessibleName(qText(status.text));
  // The marks are made again when the list of tools differs, not at each refresh.
  if (status.tools != shownTools_) {
    shownTools_ = status.tools;
    // Removes from the front until one item is left, the stretch at the end.
    while (toolsLayout_->count() > 1) {
      QLayoutItem* item = toolsLayout_->takeAt(0);
      delete item->widget();
      delete item;
    }
    int at = 0;
    for (const std::string& tool : status.tools) {
      auto* mark = new ToolMark(qText(tool), ToolMark::Size::small, tools_);
      mark->setToolTip(plainToolTip(qText(model_.config().toolName(tool))));
      // Counting up from 0 keeps the order of the tools and pushes the stretch along: two marks
      // land at 0 and 1, and the stretch ends at 2.
      toolsLayout_->insertWidget(at++, mark);
    }
  }
  // Of what the sidebar paints itself only the selected row's bar follows the
  // model (the rows and the card's label draw themselves again): a refresh
  // of the live loop, many a minute, repaints nothing else.
  if (selectionMoved) update();
}

void StudioSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Studio::color(Studio::sidebar));
  painter.setRenderHint(QPainter::Antialiasing);
  // The status card's ground and edge.
  if (QWidget* card = findChild<QWidget*>(QStringLiteral("statusCard"))) {
    const QRectF box = QRectF(card->geometry());
    fillShape(painter, box, 12, Studio::color(Studio::hover));
    innerBorder(painter, box, 12, 1, Studio::color(Studio::line));
  }
  // The selected row's bar, in the margin left of it.
  for (NavRow* row : rows_) {
    if (!row->text().selected) continue;
    const QRect area = row->geometry();
    // With rows starting at x = 20 the bar runs from 20 - 10 - 1.5 = 8.5 to 11.5, which centres it
    // in the left margin.
    painter.fillRect(QRectF(area.left() - 10 - 1.5, area.center().y() - 8 + 0.5, 3, 16), Studio::color(Studio::ink));
  }
  // The hairline down the trailing edge.
  painter.fillRect(QRectF(width() - 1, 0, 1, height()), Studio::color(Studio::line));
}

}  // namespace lanternwick
