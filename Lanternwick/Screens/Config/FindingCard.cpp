/*
 * Shows one rule's findings inside a StudioCard: a header, a clipped box of place rows with a
 * toggle below them, and a fix box. The findings and the showAll_ flag go through
 * presentFindingCard into look_, and the widgets are built from look_, so it must be refreshed
 * before makeHeader or fillPlaces runs. The header and the rows are deleted and rebuilt on a
 * change, while the boxes around them and the card surface stay. Hover and highlight take their
 * own path through updateSurface.
 */
#include "Lanternwick/Screens/Config/FindingCard.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Screens/Config/FixBox.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"

#include <QAccessible>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {
namespace {

StudioTone severityTone(SeverityLook::Tone tone) {
  switch (tone) {
    case SeverityLook::Tone::red: return StudioTone::red;
    case SeverityLook::Tone::accent: return StudioTone::accent;
    case SeverityLook::Tone::blue: return StudioTone::blue;
  }
  return StudioTone::red;
}

}  // namespace
namespace {

// The header gives its icon tile 34 and spaces its row by 12; 34 + 12 = 46, so the indented boxes
// start level with the titles. Change these numbers together.
constexpr int placesIndent = 46;
constexpr Spring showAllSpring{0.2, 0.85};

// "~/.claude/settings.json:12": the path in ink, shortened in the middle
// when too long, then the line in ink3, on one line.
class PlaceLine final : public QWidget {
 public:
  PlaceLine(QString path, QString line, QWidget* parent)
      : QWidget(parent), path_(std::move(path)), line_(std::move(line)) {
    setFont(Studio::mono(12, StudioWeight::regular));
    // Ignored lets the layout make the line narrower than its size hint, so a long path is
    // shortened instead of widening the card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(plainToolTip(path_ + line_));
    setAccessibleName(path_ + line_);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(path_ + line_), fontMetrics().height()}; }
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int lineWidth = fontMetrics().horizontalAdvance(line_);
    // The line text gets its room first and the path takes the rest: at width 200 with a line text
    // of 40, the path is cut to 160. A widget narrower than the line text would give a negative
    // width, so it stops at 0.
    const QString path = fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(0, width() - lineWidth));
    const int pathWidth = fontMetrics().horizontalAdvance(path);
    painter.setPen(Studio::color(Studio::ink));
    painter.drawText(QRect(0, 0, pathWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, path);
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QRect(pathWidth, 0, lineWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, line_);
  }

 private:
  QString path_;
  QString line_;
};

// "4 places" in a thin rounded outline.
class PlacesBadge final : public QWidget {
 public:
  PlacesBadge(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setFont(Studio::mono(11, StudioWeight::regular));
    setFixedSize(fontMetrics().horizontalAdvance(text_) + 16, fontMetrics().height() + 6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Studio::color(Studio::line), 1));
    // Half a pixel in on each side puts the 1-pixel stroke on pixel centres; on the bare rectangle
    // half of it would fall outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// The card's header row; screen readers take it as one heading.
class FindingCardHeader final : public QWidget {
 public:
  FindingCardHeader(QString spoken, QWidget* parent) : QWidget(parent), spoken_(std::move(spoken)) {
    setAccessibleElement(*this, {.role = QAccessible::Heading, .name = [this] {
                                   return spoken_;
                                 }});
  }

 private:
  QString spoken_;
};

// The card's content: it draws the severity bar over the card's leading edge.
class CardContent final : public QWidget {
 public:
  CardContent(StudioTone tone, QWidget* parent) : QWidget(parent), tone_(tone) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // The bar keeps 20 pixels clear at the top and bottom: a height of 100 gives a bar of 60, and
    // 40 or less leaves nothing to draw.
    if (height() <= 40) return;
    QPainter(this).fillRect(QRectF(0, 20, 3, height() - 40), Studio::color(tone_));
  }

 private:
  StudioTone tone_;
};

// The places, on the surface in a thin rounded outline, clipped to it.
class PlacesBox final : public QWidget {
 public:
  explicit PlacesBox(QWidget* parent) : QWidget(parent) {}

 protected:
  // Children paint after their parent and over it, so a rounded drawing alone would not hold them
  // in. The mask cuts a row's square hover fill at the corners, and it has to be rebuilt for each
  // new size.
  void resizeEvent(QResizeEvent*) override {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, Studio::color(Studio::surface));
    painter.setPen(QPen(Studio::color(Studio::line), 1));
    painter.drawPath(shape);
  }
};

// Adding the child to the layout makes holder its parent, whatever parent it was made with, so it
// is deleted along with the holder.
QWidget* indented(QWidget* child, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(placesIndent, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(child);
  return holder;
}

}  // namespace

// The row copies its finding and works out its look once, here. It has no setter, so
// FindingCard::fillPlaces makes a new row for changed data.
FindingInstance::FindingInstance(ConfigArea& config, ConfigActions& actions, Desktop& desktop, Finding finding,
                                 QWidget* parent)
    : QWidget(parent), config_(config), actions_(actions), desktop_(desktop), finding_(std::move(finding)) {
  look_ = presentFindingInstance(finding_, config_.context().home, config_.toolName(finding_.tool));
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 11, 14, 11);
  row->setSpacing(14);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new PlaceLine(qText(look_.place), qText(look_.lineText), this));
  message_ = new MarkdownLabel(look_.message, Studio::font(12, StudioWeight::regular), Studio::ink2,
                               openingIn(desktop_), this);
  texts->addWidget(message_);
  if (look_.changedIn) {
    texts->addWidget(new StudioText(qText(*look_.changedIn), Studio::font(11, StudioWeight::regular), Studio::ink3,
                                    StudioText::Lines::wrap, Qt::AlignLeft, this));
  }
  row->addLayout(texts, 1);
  row->addSpacing(8);

  reveal_ = symbolButton(QString(), "folder", StudioButtonStyle::Kind::ghost, this);
  reveal_->setToolTip("Show in Folder");
  reveal_->setAccessibleName(qText(look_.revealName));
  connect(reveal_, &QAbstractButton::clicked, this, &FindingInstance::reveal);
  row->addWidget(reveal_);
  // The callback drops the path and line it is handed and calls open(), which uses finding_, so a
  // click and a direct call do the same.
  open_ = makeOpenFileButton(
      qText(finding_.path), static_cast<int>(finding_.line), qText(look_.place),
      [this](const QString&, int) { open(); }, this);
  open_->setToolTip(plainToolTip(qText(look_.openHelp)));
  row->addWidget(open_);
}

void FindingInstance::reveal() { desktop_.reveal(finding_.path); }

void FindingInstance::open() { actions_.openInEditor(finding_.path, static_cast<int>(finding_.line)); }

void FindingInstance::paintEvent(QPaintEvent*) {
  if (hovering_) QPainter(this).fillRect(rect(), Studio::color(Studio::hover));
}

// Qt sends a parent no leave event when the pointer moves onto its child, so the row stays lit
// over its buttons.
void FindingInstance::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void FindingInstance::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

// ruleID_ reads findings_ and not the parameter, which has been moved from by then. This needs
// findings_ to be declared before ruleID_ in the class.
FindingCard::FindingCard(ConfigArea& config, ConfigActions& actions, Desktop& desktop, std::vector<Finding> findings,
                         bool highlighted, std::size_t collapsedCount, QWidget* parent)
    : QWidget(parent),
      config_(config),
      actions_(actions),
      desktop_(desktop),
      findings_(std::move(findings)),
      ruleID_(findings_.empty() ? std::string() : findings_.front().ruleID),
      collapsedCount_(collapsedCount),
      highlighted_(highlighted) {
  look_ = presentFindingCard(findings_, collapsedCount_, showAll_);
  const StudioTone tone = severityTone(look_.severity.tone);

  auto* content = new CardContent(tone, nullptr);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(22, 18, 18, 18);
  stack->setSpacing(14);

  header_ = makeHeader(content);
  stack->addWidget(header_);

  places_ = new PlacesBox(content);
  auto* placesStack = new QVBoxLayout(places_);
  placesStack->setContentsMargins(0, 0, 0, 0);
  placesStack->setSpacing(0);
  rows_ = new QWidget(places_);
  auto* rows = new QVBoxLayout(rows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  placesStack->addWidget(rows_);
  // The toggle sits outside rows_, so fillPlaces can delete the whole list during the toggle's own
  // click without deleting the button that sent it.
  toggleRow_ = new QWidget(places_);
  auto* toggleStack = new QVBoxLayout(toggleRow_);
  toggleStack->setContentsMargins(0, 0, 0, 0);
  toggleStack->setSpacing(0);
  toggleStack->addWidget(new Hairline(toggleRow_));
  toggle_ = new StudioButton(QString(), {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, toggleRow_);
  connect(toggle_, &QAbstractButton::clicked, this, &FindingCard::toggleShowAll);
  auto* toggleHolder = new QHBoxLayout;
  toggleHolder->setContentsMargins(8, 8, 8, 8);
  toggleHolder->addWidget(toggle_);
  toggleHolder->addStretch(1);
  toggleStack->addLayout(toggleHolder);
  placesStack->addWidget(toggleRow_);
  stack->addWidget(indented(places_, content));

  fixBox_ = new FixBox(config_, actions_, desktop_, findings_, content);
  stack->addWidget(indented(fixBox_, content));

  fillPlaces();

  card_ = new StudioCard(content, 16, 0, this);
  card_->setAttribute(Qt::WA_Hover);
  // Hover is watched on card_: WA_Hover makes Qt send it the HoverEnter and HoverLeave events that
  // eventFilter turns into hovering_.
  card_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
  updateSurface();

  grow_.setEasingCurve(springCurve(showAllSpring));
  grow_.setDuration(springMilliseconds(showAllSpring));
  connect(&grow_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { places_->setMaximumHeight(value.toInt()); });
  // Lifts the limit once the run is over; a maximum left at the last value would cut off rows that
  // a later report or a narrower window makes taller.
  connect(&grow_, &QVariantAnimation::finished, this, [this] { places_->setMaximumHeight(QWIDGETSIZE_MAX); });
}

QWidget* FindingCard::makeHeader(QWidget* parent) {
  const StudioTone tone = severityTone(look_.severity.tone);
  auto* header = new FindingCardHeader(qText(look_.spokenHeader), parent);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(12);
  auto* tile = new IconTile(qText(look_.severity.symbol), tone, 34, header);
  tile->setAccessibleName(qText(look_.severity.spokenLabel));
  headerRow->addWidget(tile);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* word = new StudioText(qText(look_.severity.word), Studio::font(10, StudioWeight::bold), Studio::token(tone),
                              StudioText::Lines::one, Qt::AlignLeft, header);
  word->setLetterSpacing(0.9);
  word->setCapitals(true);
  titles->addWidget(word);
  titles->addWidget(new StudioText(qText(look_.title), Studio::font(15, StudioWeight::semibold), Studio::ink,
                                   StudioText::Lines::wrap, Qt::AlignLeft, header));
  headerRow->addLayout(titles, 1);
  headerRow->addSpacing(8);
  auto* marks = new QHBoxLayout;
  marks->setSpacing(6);
  for (const std::string& tool : look_.toolIDs) {
    auto* mark = new ToolMark(qText(tool), ToolMark::Size::medium, header);
    mark->setToolTip(plainToolTip(qText(config_.toolName(tool))));
    mark->setObjectName("toolMark");
    marks->addWidget(mark);
  }
  headerRow->addLayout(marks);
  headerRow->addWidget(new PlacesBadge(qText(look_.placesBadge), header));
  return header;
}

void FindingCard::setFindings(std::vector<Finding> findings) {
  // An equal list keeps the present rows. An empty one is turned away because the card must hold
  // at least one finding: FindingsList::applyFilter reads findings().front() without a check.
  if (findings == findings_ || findings.empty()) return;
  findings_ = std::move(findings);
  look_ = presentFindingCard(findings_, collapsedCount_, showAll_);
  QWidget* old = header_;
  header_ = makeHeader(old->parentWidget());
  // replaceWidget puts the new header in the old one's slot and hands back the old layout item for
  // the caller to delete. That does not delete the old widget, which needs the next line.
  delete old->parentWidget()->layout()->replaceWidget(old, header_);
  delete old;
  fillPlaces();
  fixBox_->setFindings(findings_);
}

void FindingCard::fillPlaces() {
  QLayout* rows = rows_->layout();
  // takeAt gives up ownership of the item, and deleting an item leaves its widget alive, so both
  // are deleted by hand.
  while (QLayoutItem* item = rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // A divider goes before each row but the first: 3 listed places give 3 rows and 2 hairlines. The
  // second test keeps the index within findings_ should listedCount be larger.
  for (std::size_t index = 0; index < look_.listedCount && index < findings_.size(); ++index) {
    if (index > 0) rows->addWidget(new Hairline(rows_));
    rows->addWidget(new FindingInstance(config_, actions_, desktop_, findings_[index], rows_));
  }
  // Without a title there is nothing to toggle, and hiding the row takes its hairline and margins
  // out of the layout too.
  toggleRow_->setVisible(look_.toggleTitle.has_value());
  toggle_->setText(qText(look_.toggleTitle.value_or("")));
}

void FindingCard::toggleShowAll() {
  // Read before fillPlaces replaces the rows, as the animation starts from this height. A click
  // during a run starts from the height reached so far.
  const int before = places_->height();
  showAll_ = !showAll_;
  look_ = presentFindingCard(findings_, collapsedCount_, showAll_);
  fillPlaces();
  if (motionReduced() || !isVisible()) return;
  places_->layout()->activate();
  // Wrapped text makes the height depend on the width, so the box is asked for its height at the
  // present width; the size hint serves only where there is no such dependence.
  const int after =
      places_->hasHeightForWidth() ? places_->heightForWidth(places_->width()) : places_->sizeHint().height();
  grow_.stop();
  grow_.setStartValue(before);
  grow_.setEndValue(after);
  places_->setMaximumHeight(before);
  grow_.start();
}

std::vector<FindingInstance*> FindingCard::instances() const {
  // The hairlines share this parent but not the type, so they are left out. Children come in the
  // order they were added, which is the order of the findings.
  const auto found = rows_->findChildren<FindingInstance*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}

void FindingCard::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  updateSurface();
}

bool FindingCard::drawsSelected() const { return card_->selected(); }

void FindingCard::updateSurface() {
  // Hover wins over the highlight: a highlighted card under the pointer is not drawn selected, and
  // is again once the pointer leaves. So drawsSelected() can differ from highlighted().
  card_->setSelected(highlighted_ && !hovering_);
  card_->setHovering(hovering_);
}

bool FindingCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_ && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
    hovering_ = event->type() == QEvent::HoverEnter;
    updateSurface();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lanternwick
