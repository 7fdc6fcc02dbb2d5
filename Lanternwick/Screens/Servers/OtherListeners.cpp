/*
 * Draws a card that folds: a header that toggles it and, while collapsed, previews the listening
 * apps as chips, above a body with one row per app. Servers enter through setServers, which groups
 * them into apps, updates the keyed rows and rebuilds the preview when the apps changed. Folding
 * goes through setExpanded, which switches the state at once and starts an animation;
 * applyProgress turns each animated value into chevron angle, opacity and height. The preview
 * exists as several prebuilt candidates, and a resize only changes which one is visible.
 */
#include "Lanternwick/Screens/Servers/OtherListeners.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/AppIcon.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {
namespace {

constexpr int animationMilliseconds = 200;

// The card's header: a plain button whose whole area reacts; it draws
// nothing itself (the card paints behind it).
class ListenersHeader final : public QAbstractButton {
 public:
  // Screen readers get it as one button, expanded or collapsed.
  explicit ListenersHeader(QWidget* parent) : QAbstractButton(parent) {
    // The name, value and state are functions, so they read the button when called; a title or
    // fold state set later by the card needs no new registration.
    setAccessibleElement(
        *this, {.role = QAccessible::Button,
                .name = [this] { return accessibleName(); },
                .value = [this] { return expanded() ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"); },
                .state =
                    [this](QAccessible::State& state) {
                      state.expandable = true;
                      state.expanded = expanded();
                      state.collapsed = !state.expanded;
                    }});
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::over(this, 12);
  }
  // OtherListeners::setExpanded writes this property. Until it has, the property is unset and
  // reads as false, so collapsed.
  bool expanded() const { return property("lwExpanded").toBool(); }
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
  // Zero width lets the card become narrower than title and preview together, while the height
  // still follows the layout.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  // QAbstractButton leaves paintEvent pure virtual, so an empty override is required.
  void paintEvent(QPaintEvent*) override {}
};

// An app's icon at the row's 26 points, drawn from a pixmap twice that size.
class IconView final : public QWidget {
 public:
  IconView(QPixmap pixmap, QWidget* parent) : QWidget(parent), pixmap_(std::move(pixmap)) { setFixedSize(26, 26); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole pixmap is scaled into the widget's rectangle, hence the smooth transform above.
    painter.drawPixmap(rect(), pixmap_);
  }

 private:
  QPixmap pixmap_;
};

// Holds the preview that fits; it never makes the header wider, since a
// smaller candidate takes its place when the room shrinks.
class PreviewSlot final : public QWidget {
 public:
  using QWidget::QWidget;
  QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
};

// Builds one preview candidate. The parent owns the returned line, and the line owns its chips.
QWidget* chipLine(const std::vector<std::string>& texts, int spacing, QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (const std::string& text : texts) layout->addWidget(new Chip(qText(text), nullptr, true, line));
  // Covers the chips inside too, so a click on one reaches the header and toggles the card.
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  return line;
}

}  // namespace

// Lays out empty slots and texts only; applyLook at the end fills them, so it has to run after all
// of them exist.
OtherListenerRow::OtherListenerRow(ListenerApp app, QWidget* parent) : QWidget(parent), app_(std::move(app)) {
  // One element named by its app and ports.
  setAccessibleElement(*this, {.role = QAccessible::ListItem, .name = [this] {
                                 return accessibleName();
                               }});
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 9, 18, 9);
  row->setSpacing(12);
  // A fixed slot with its own layout lets the icon be replaced without moving the texts beside it.
  icon_ = new QWidget(this);
  icon_->setFixedSize(26, 26);
  new QHBoxLayout(icon_);
  icon_->layout()->setContentsMargins(0, 0, 0, 0);
  row->addWidget(icon_);
  auto* names = new QVBoxLayout;
  names->setSpacing(1);
  name_ = new StudioText(QString(), Studio::font(13, StudioWeight::regular), Studio::ink, StudioText::Lines::one,
                         Qt::AlignLeft, this);
  processes_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::one,
                              Qt::AlignLeft, this);
  names->addWidget(name_);
  names->addWidget(processes_);
  row->addLayout(names);
  row->addStretch(1);
  row->addSpacing(12);
  chips_ = new QWidget(this);
  new QHBoxLayout(chips_);
  chips_->layout()->setContentsMargins(0, 0, 0, 0);
  row->addWidget(chips_);
  applyLook();
}

// Takes a newer state of the app. The icon is rebuilt only when it differs, while texts and chips
// are left to applyLook.
void OtherListenerRow::setApp(ListenerApp app) {
  if (app == app_) return;
  // Compared before app_ is overwritten; afterwards the two would always be equal.
  const bool sameIcon = app.icon == app_.icon;
  app_ = std::move(app);
  if (!sameIcon) {
    // This frees only the layout item, and the next line deletes the icon widget. The emptied
    // layout is what tells applyLook to build a new icon.
    delete icon_->layout()->takeAt(0);
    qDeleteAll(icon_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  }
  applyLook();
}

void OtherListenerRow::applyLook() {
  const ListenerRowLook next = presentListenerRow(app_);
  // look_ still holds the previous look here, so this must come before the assignment. Unchanged
  // chips are then kept instead of rebuilt.
  const bool chipsChanged = next.portChips != look_.portChips;
  look_ = next;
  setAccessibleName(qText(look_.accessibleName));
  name_->setText(qText(look_.name));
  processes_->setText(qText(look_.processesText.value_or("")));
  // Without a processes text the line is hidden, not just blank, so it takes no room under the
  // name.
  processes_->setVisible(look_.processesText.has_value());
  if (icon_->layout()->count() == 0) {
    // An app without an icon name, or one for which no icon comes back, gets the terminal symbol
    // instead.
    const std::optional<QIcon> icon = appIcon(app_.icon ? std::optional<QString>(qText(*app_.icon)) : std::nullopt);
    if (icon) {
      icon_->layout()->addWidget(new IconView(icon->pixmap(QSize(52, 52)), icon_));
    } else {
      auto* terminal = new SymbolView("terminal", Studio::ink3, {26, 26}, 12, StudioWeight::regular, icon_);
      terminal->setBackdrop(&Studio::raised, 7);
      icon_->layout()->addWidget(terminal);
    }
  }
  if (chipsChanged) {
    QLayout* layout = chips_->layout();
    // takeAt hands over the item but not its widget, so both are deleted. Deleting at once, not
    // later, keeps chipTexts from finding old chips among the children.
    while (QLayoutItem* item = layout->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    static_cast<QHBoxLayout*>(layout)->setSpacing(4);
    for (const std::string& text : look_.portChips) layout->addWidget(new Chip(qText(text), nullptr, true, chips_));
  }
}

QStringList OtherListenerRow::chipTexts() const {
  QStringList texts;
  for (Chip* chip : chips_->findChildren<Chip*>(Qt::FindDirectChildrenOnly)) texts << chip->text();
  return texts;
}

OtherListeners::OtherListeners(std::vector<DevServer> servers, bool expanded, QWidget* parent)
    : QWidget(parent), servers_(std::move(servers)), expanded_(expanded), progress_(this, expanded ? 1 : 0) {
  // In a scroll area a card keeps its height rather than squeeze its rows.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  setAttribute(Qt::WA_Hover);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  header_ = new ListenersHeader(this);
  auto* line = new QHBoxLayout(header_);
  line->setContentsMargins(18, 14, 18, 14);
  line->setSpacing(12);
  chevron_ = new SymbolView("chevron.right", Studio::ink3, {12, 12}, 10, StudioWeight::bold, header_);
  line->addWidget(chevron_);
  titleBlock_ = new QWidget(header_);
  titleBlock_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* titles = new QVBoxLayout(titleBlock_);
  titles->setContentsMargins(0, 0, 0, 0);
  titles->setSpacing(2);
  titles->addWidget(new StudioText("Other apps listening", Studio::font(13, StudioWeight::semibold), Studio::ink,
                                   StudioText::Lines::one, Qt::AlignLeft, titleBlock_));
  titles->addWidget(new StudioText("Not dev servers, so Lanternwick leaves them alone.",
                                   Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::one,
                                   Qt::AlignLeft, titleBlock_));
  // Minimum makes the size hint the narrowest width, so a tight header takes room from the preview
  // and not from the title.
  titleBlock_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  line->addWidget(titleBlock_);
  line->addSpacing(16);
  line->addStretch(1);
  preview_ = new PreviewSlot(header_);
  preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
  new QHBoxLayout(preview_);
  preview_->layout()->setContentsMargins(0, 0, 0, 0);
  line->addWidget(preview_);
  stack->addWidget(header_);
  // The signal is emitted after the state has changed, so a slot that calls expanded() reads the
  // new value.
  connect(header_, &QAbstractButton::clicked, this, [this] {
    setExpanded(!expanded_);
    emit expandedChanged(expanded_);
  });

  rowsHolder_ = new QWidget(this);
  auto* rowsLayout = new QVBoxLayout(rowsHolder_);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  // applyProgress casts the holder's effect to this type without a check, so no other kind of
  // effect may be set on it.
  rowsHolder_->setGraphicsEffect(new QGraphicsOpacityEffect(rowsHolder_));
  stack->addWidget(rowsHolder_, 0, Qt::AlignTop);
  rows_ = std::make_unique<KeyedList<ListenerApp, std::string, OtherListenerRow>>(
      rowsLayout, KeyedList<ListenerApp, std::string, OtherListenerRow>::Parts{
                      .key = [](const ListenerApp& app) { return app.name; },
                      .make = [](const ListenerApp& app, std::size_t) { return new OtherListenerRow(app); },
                      .update = [](OtherListenerRow& row, const ListenerApp& app, std::size_t) { row.setApp(app); },
                      .separators = true,
                  });
  connect(&progress_, &AnimatedValue::changed, this, &OtherListeners::applyProgress);

  // These calls use the header, preview, holder and rows, so they come after all of those are
  // built. The argument is a copy, which makes assigning it back to servers_ harmless.
  setServers(servers_);
  setExpanded(expanded_);
  // Puts the progress at its end value, so a new card appears at rest in its initial state instead
  // of unfolding.
  progress_.jumpTo(expanded_ ? 1 : 0);
  applyProgress();
}

OtherListeners::~OtherListeners() = default;

void OtherListeners::setServers(std::vector<DevServer> servers) {
  servers_ = std::move(servers);
  std::vector<ListenerApp> apps = listenerApps(servers_);
  // An empty app list equals the initial apps_, so the test for no candidates is what gets the
  // first preview built even then.
  const bool changed = apps != apps_ || candidates_.empty();
  apps_ = std::move(apps);
  header_->setAccessibleName(qText(otherListenersAccessibleName(apps_.size())));
  rows_->show(apps_);
  if (changed) rebuildPreview();
}

void OtherListeners::rebuildPreview() {
  QLayout* layout = preview_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The old pointers refer to widgets deleted just above and must go before anything measures
  // them.
  candidates_.clear();
  for (const std::vector<std::string>& chips : listenerPreviewCandidates(apps_)) {
    QWidget* candidate = chipLine(chips, 6, preview_);
    // Candidates start hidden; a size hint can be read without showing them.
    candidate->hide();
    layout->addWidget(candidate);
    candidates_.push_back(candidate);
  }
  choosePreviewForWidth();
}

void OtherListeners::choosePreviewForWidth() {
  if (candidates_.empty()) return;
  const QMargins margins = header_->layout()->contentsMargins();
  const int spacing = static_cast<QBoxLayout*>(header_->layout())->spacing();
  // Room is what the header has left for chips. With a card 600 wide, a title of 300 and a chevron
  // of 12, it is 600 - 18 - 18 - 12 - 300 - 16 - 36 = 200. The 16 repeats the spacing added before
  // the stretch in the constructor, so the two must change together.
  const double room = width() - margins.left() - margins.right() - chevron_->width() - titleBlock_->sizeHint().width() -
                      16 - 3 * spacing;
  std::vector<double> widths;
  for (QWidget* candidate : candidates_) widths.push_back(candidate->sizeHint().width());
  const std::size_t chosen = choosePreview(widths, room);
  // Exactly the chosen index is shown, so two candidates never appear side by side.
  for (std::size_t index = 0; index < candidates_.size(); ++index) candidates_[index]->setVisible(index == chosen);
}

// expanded_ is the target state and changes at once, while progress_ follows over the animation.
// The preview therefore disappears as soon as unfolding begins.
void OtherListeners::setExpanded(bool expanded) {
  expanded_ = expanded;
  header_->setProperty("lwExpanded", expanded_);
  preview_->setVisible(!expanded_);
  if (expanded_) rowsHolder_->show();
  progress_.animateTo(expanded_ ? 1 : 0, animationMilliseconds, QEasingCurve(QEasingCurve::OutCubic));
  applyProgress();
  // The flags here say which states changed, not their new values, so both are set for folding and
  // unfolding alike. The property is written earlier so that a reader asking now gets the new
  // state.
  QAccessible::State change;
  change.expanded = true;
  change.collapsed = true;
  QAccessibleStateChangeEvent event(header_, change);
  QAccessible::updateAccessibility(&event);
}

// At progress 0.5 with rows 200 high, the chevron stands at 45 degrees, the opacity is 0.5 and the
// height is capped at 100.
void OtherListeners::applyProgress() {
  const double progress = progress_.value();
  chevron_->setRotation(90 * progress);
  static_cast<QGraphicsOpacityEffect*>(rowsHolder_->graphicsEffect())->setOpacity(progress);
  // Taken from the layout's hint, since the holder's own height is limited by the cap being
  // computed.
  const int full = rowsHolder_->layout()->sizeHint().height();
  // Fully open, the cap is lifted so that rows added later can make the card taller.
  rowsHolder_->setMaximumHeight(progress >= 1 ? QWIDGETSIZE_MAX : static_cast<int>(full * progress));
  // While folding, expanded_ is already false; the progress keeps the rows visible until it
  // reaches 0.
  rowsHolder_->setVisible(expanded_ || progress > 0);
}

// Follows the target state, so it is empty from the start of a fold, even while rows still fade
// out.
std::vector<OtherListenerRow*> OtherListeners::rows() const {
  if (!expanded_) return {};
  return rows_->widgets();
}

QStringList OtherListeners::previewTexts() const {
  QStringList texts;
  if (expanded_) return texts;
  for (QWidget* candidate : candidates_) {
    // isHidden tells whether this candidate itself was hidden, so the answer holds even before the
    // card is on screen.
    if (candidate->isHidden()) continue;
    for (Chip* chip : candidate->findChildren<Chip*>(Qt::FindDirectChildrenOnly)) texts << chip->text();
  }
  return texts;
}

void OtherListeners::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The half-point inset centers the 1-point border inside the widget: a line at 0.5 covers 0 to 1
  // and isn't cut off at the edge.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  painter.fillPath(shape, Studio::color(Studio::hover));
  painter.setPen(QPen(Studio::color(hovering_ ? Studio::lineStrong : Studio::line), 1));
  painter.drawPath(shape);
}

void OtherListeners::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void OtherListeners::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void OtherListeners::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width needs no new chips, only another choice among the candidates.
  choosePreviewForWidth();
}

}  // namespace lanternwick
