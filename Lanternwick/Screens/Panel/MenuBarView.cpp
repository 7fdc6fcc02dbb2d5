/*
 * Builds a fixed-width panel that sums up the model and keeps it current. The constructor makes
 * the widgets and subscribes to the model; a change to a watched field runs refresh, which
 * recomputes the headline, tiles, stray lines, agent rows and first error and hands the repeated
 * parts to keyed lists. While the panel is shown, a repeating tick redraws the stray lines so that
 * their ages advance, and the servers area is told that a viewer is present. Clicks that lead to a
 * section go through open, which hides the panel before it asks for the main window.
 */
#include "Lanternwick/Screens/Panel/MenuBarView.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/StatusPill.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/DesignSystem/Wordmark.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "Lanternwick/Screens/Panel/StrayLine.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {
namespace {

StudioTone studioTone(PanelTone tone) {
  switch (tone) {
    case PanelTone::neutral: return StudioTone::neutral;
    case PanelTone::accent: return StudioTone::accent;
    case PanelTone::green: return StudioTone::green;
    case PanelTone::red: return StudioTone::red;
  }
  return StudioTone::neutral;
}

// The tone's colour for a figure (ink when neutral) or for a detail (ink2).
const StudioToken& figureToken(PanelTone tone) {
  return tone == PanelTone::neutral ? Studio::ink : Studio::token(studioTone(tone));
}
const StudioToken& detailToken(PanelTone tone) {
  return tone == PanelTone::neutral ? Studio::ink2 : Studio::token(studioTone(tone));
}

QFont labelFont() {
  QFont font = Studio::font(10, StudioWeight::semibold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
  font.setCapitalization(QFont::AllUppercase);
  return font;
}

// Repeats labelFont's size, weight, spacing and capitals through StudioText's own setters. A
// change to one has to be made in the other for section labels and tile titles to keep the same
// look.
StudioText* sectionLabel(const QString& text, QWidget* parent) {
  auto* label = new StudioText(text, Studio::font(10, StudioWeight::semibold), Studio::ink3, StudioText::Lines::one,
                               Qt::AlignLeft, parent);
  label->setLetterSpacing(0.9);
  label->setCapitals(true);
  return label;
}

StudioButton* iconButton(const QString& symbol, const QString& help, QWidget* parent) {
  auto* button = new StudioButton(QString(), {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, parent);
  button->setIcon(symbolIcon(symbol, Studio::ink2));
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

}  // namespace

// A summary tile: its title, a large figure and a detail line, in one
// rounded box that takes the click and reads as one element.
class SummaryTile final : public QAbstractButton {
 public:
  SummaryTile(PanelTile tile, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // As tall as the row, whose height the tile with the most lines sets.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FocusRing::over(this, 12);
    setTile(std::move(tile));
  }
  void setTile(PanelTile tile) {
    tile_ = std::move(tile);
    setAccessibleName(QString::fromStdString(tile_.title + ", " + tile_.value + ", " + tile_.detail));
    // A new detail may wrap to another number of lines, so the layout is asked to measure again.
    updateGeometry();
    update();
  }
  QSize sizeHint() const override { return {100, heightForWidth(100)}; }
  QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }
  bool hasHeightForWidth() const override { return true; }
  // The detail wraps onto a second line rather than lose its end.
  int heightForWidth(int width) const override {
    // Must match paintEvent step by step: 10 above, title, 4, value, 4, detail, 10 below. With
    // line heights of 13, 28 and 14 and a detail of two lines that is 10 + 13 + 4 + 28 + 4 + 32 +
    // 10 = 101.
    return 10 + QFontMetrics(labelFont()).height() + 4 + QFontMetrics(valueFont()).height() + 4 +
           detailHeight(width - 24) + 10;
  }
  // The detail as drawn at the current width, one entry a line.
  QStringList detailLines() const { return wrapped(QString::fromStdString(tile_.detail), width() - 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel, which puts the 1 px border on pixel centres and keeps its outer half
    // within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, Studio::color(Studio::hover));
    painter.setPen(QPen(Studio::color(Studio::line), 1));
    painter.drawPath(shape);

    const int left = 12;
    const int textWidth = width() - 24;
    int y = 10;
    // Draws one line at y and moves y down by its height plus 4, so the order of the calls below
    // is the order on the tile.
    const auto line = [&](const QString& text, const QFont& font, const StudioToken& ink) {
      const QFontMetrics metrics(font);
      painter.setFont(font);
      painter.setPen(Studio::color(ink));
      painter.drawText(QRect(left, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(text, Qt::ElideRight, textWidth));
      y += metrics.height() + 4;
    };
    line(QString::fromStdString(tile_.title), labelFont(), Studio::ink3);
    line(QString::fromStdString(tile_.value), valueFont(), figureToken(tile_.tone));
    for (const QString& part : detailLines()) line(part, detailFont(), detailToken(tile_.tone));
  }

 private:
  static QFont valueFont() {
    QFont font = Studio::mono(22, StudioWeight::medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return font;
  }

  static QFont detailFont() { return Studio::font(11, StudioWeight::regular); }

  // The text broken at spaces into lines of at most `width`; a word wider
  // than that is cut on its line.
  static QStringList wrapped(const QString& text, int width) {
    const QFontMetrics metrics(detailFont());
    QStringList lines;
    // Fills each line greedily. With a width of 76 and a space of 3, words of 30, 35 and 20 give
    // 30 + 3 + 35 = 68 on the first line; adding 3 + 20 makes 91, so the third word starts a
    // second line. Skipping empty parts turns runs of spaces into one.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= width) {
        lines.back() += QLatin1Char(' ') + word;
      } else {
        lines << word;
      }
    }
    // Empty text still yields one blank line. detailHeight relies on this: zero lines would give a
    // height of -4.
    if (lines.isEmpty()) lines << QString();
    return lines;
  }

  int detailHeight(int width) const {
    const int lines = static_cast<int>(wrapped(QString::fromStdString(tile_.detail), width).size());
    return lines * QFontMetrics(detailFont()).height() + (lines - 1) * 4;
  }

  PanelTile tile_;
};

namespace {

// One live agent: its tool's mark, its folder and its state, 38 high; the
// whole row takes the click.
class AgentRow final : public QAbstractButton {
 public:
  AgentRow(const AgentRowLook& look, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* mark = new ToolMark(QString::fromStdString(look.toolID), ToolMark::Size::medium, this);
    folder_ = new StudioText(QString(), Studio::font(13, StudioWeight::medium), Studio::ink, StudioText::Lines::one,
                             Qt::AlignLeft, this);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addWidget(folder_, 1, Qt::AlignVCenter);
    // The parts let the mouse through, so a press on them reaches the row itself.
    for (QWidget* part : {static_cast<QWidget*>(mark), static_cast<QWidget*>(folder_)})
      part->setAttribute(Qt::WA_TransparentForMouseEvents);
    FocusRing::over(this, 8);
    setLook(look);
  }
  // The same session, a newer look: its folder and its state.
  void setLook(const AgentRowLook& look) {
    // Set first, as the label and its tooltip below read it back through text().
    setText(QString::fromStdString(look.folder));
    setAccessibleName(QString::fromStdString(look.folder + ", " + look.pillText));
    folder_->setText(text());
    folder_->setToolTip(plainToolTip(text()));
    StatusPill::Motion motion = StatusPill::Motion::still;
    if (look.motion == AgentRowLook::Motion::levels) motion = StatusPill::Motion::levels;
    if (look.motion == AgentRowLook::Motion::ping) motion = StatusPill::Motion::ping;
    // The pill is built anew for each look rather than changed. The first call appends it after
    // the folder; later ones put it in the old one's place and delete both the returned layout
    // item and the old pill.
    auto* pill = new StatusPill(QString::fromStdString(look.pillText), studioTone(look.tone), motion, this);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (pill_) {
      delete layout()->replaceWidget(pill_, pill);
      delete pill_;
    } else {
      static_cast<QBoxLayout*>(layout())->addWidget(pill, 0, Qt::AlignVCenter);
    }
    pill_ = pill;
  }

 protected:
  // QAbstractButton leaves paintEvent pure virtual, so it has to be defined; the child widgets do
  // the drawing.
  void paintEvent(QPaintEvent*) override {}

 private:
  StudioText* folder_ = nullptr;
  QWidget* pill_ = nullptr;
};

// The first configuration error: a red mark, the finding's title and where
// it is, the path shortened in the middle.
class ErrorRow final : public QAbstractButton {
 public:
  ErrorRow(const ErrorRowLook& look, QWidget* parent)
      : QAbstractButton(parent), location_(QString::fromStdString(look.location)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(QString::fromStdString(look.title));
    setAccessibleName(text() + ", " + location_);
    setToolTip(plainToolTip(text() + "\n" + location_));
    FocusRing::over(this, 6);
  }
  const QString& location() const { return location_; }
  QSize sizeHint() const override {
    return {200, QFontMetrics(titleFont()).height() + 2 + QFontMetrics(locationFont()).height()};
  }
  QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics title(titleFont());
    const QFontMetrics place(locationFont());
    // Centres the 12 px mark on the title line, not on the whole row: a title height of 16 puts it
    // at y = 2.
    const double markTop = (title.height() - 12) / 2.0;
    paintSymbol(painter, QStringLiteral("xmark.octagon.fill"), QRectF(0, markTop, 12, 12), Studio::color(Studio::red),
                StudioWeight::semibold);
    const int left = 20;
    const int textWidth = width() - left;
    painter.setFont(titleFont());
    painter.setPen(Studio::color(Studio::ink));
    painter.drawText(QRect(left, 0, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(locationFont());
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QRect(left, title.height() + 2, textWidth, place.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     place.elidedText(location_, Qt::ElideMiddle, textWidth));
  }

 private:
  static QFont titleFont() { return Studio::font(12, StudioWeight::medium); }
  static QFont locationFont() { return Studio::mono(11, StudioWeight::regular); }
  QString location_;
};

// The footer's ground: a hairline along its top.
class Footer final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Studio::color(Studio::line));
  }
};

// A rebuild may come from a click on one of the widgets it replaces, so they
// go once control is back in the event loop (or with the panel).
void discard(QWidget* widget) {
  if (widget == nullptr) return;
  // A layout leaves out hidden widgets, so the old one frees its room at once although it lives on
  // until the event loop runs.
  widget->hide();
  widget->deleteLater();
}

}  // namespace

// Sets up the widgets, then subscribes, then calls refresh once to fill the panel. A widget that
// refresh touches must be created above that first call. The sections are added to layout_ in the
// order they appear on screen.
MenuBarView::MenuBarView(AppModel& model, PanelHost& host, QWidget* parent)
    : QWidget(parent), model_(model), host_(host) {
  setObjectName(QStringLiteral("statusPanel"));
  setFixedWidth(width);
  // The view holds focus as the panel opens, for Return and Escape; it is no
  // stop of Tab, which goes on from it to the panel's controls.
  setFocusPolicy(Qt::ClickFocus);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(14, 14, 14, 14);
  layout_->setSpacing(14);

  // Header: the app's icon, the wordmark over the headline, then the buttons.
  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  auto* icon = new QLabel(this);
  icon->setFixedSize(28, 28);
  icon->setPixmap(QApplication::windowIcon().pixmap(28, 28));
  icon->setScaledContents(true);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(new Wordmark(15, this), 0, Qt::AlignLeft);
  headline_ = new StudioText(QString(), Studio::font(12, StudioWeight::medium), Studio::green, StudioText::Lines::one,
                             Qt::AlignLeft, this);
  titles->addWidget(headline_);
  checkAgain_ = iconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Check again"), this);
  connect(checkAgain_, &QAbstractButton::clicked, this, &MenuBarView::checkAgain);
  settings_ = iconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), this);
  connect(settings_, &QAbstractButton::clicked, this, [this] { open(Section::settings); });
  header->addWidget(icon, 0, Qt::AlignVCenter);
  header->addLayout(titles, 1);
  header->addWidget(checkAgain_, 0, Qt::AlignVCenter);
  header->addWidget(settings_, 0, Qt::AlignVCenter);
  layout_->addLayout(header);

  tileRow_ = new QWidget(this);
  auto* tiles = new QHBoxLayout(tileRow_);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(8);
  layout_->addWidget(tileRow_);
  // The click handler copies the section when the button is made, and update only hands over the
  // new tile. This holds because the section is also the key: a button updated in place must stand
  // for the same section as before.
  tileList_ = std::make_unique<KeyedList<PanelTile, Section, SummaryTile>>(
      tiles, KeyedList<PanelTile, Section, SummaryTile>::Parts{
                 .key = [](const PanelTile& tile) { return tile.section; },
                 .make =
                     [this](const PanelTile& tile, std::size_t) {
                       auto* button = new SummaryTile(tile, tileRow_);
                       connect(button, &QAbstractButton::clicked, this,
                               [this, section = tile.section] { open(section); });
                       return button;
                     },
                 .update = [](SummaryTile& button, const PanelTile& tile, std::size_t) { button.setTile(tile); },
                 .discard = discard,
             });

  strays_ = new QWidget(this);
  auto* strays = new QVBoxLayout(strays_);
  strays->setContentsMargins(0, 0, 0, 0);
  strays->setSpacing(6);
  strays->addWidget(sectionLabel(QStringLiteral("Left behind"), strays_));
  // make and update look up the server through leftBehindServer, so leftBehind_ must already hold
  // the servers whose looks are shown. showStrays keeps that order.
  strayList_ = std::make_unique<KeyedList<StrayLineLook, ProcessIdentity, StrayLine>>(
      strays, KeyedList<StrayLineLook, ProcessIdentity, StrayLine>::Parts{
                  .key = [](const StrayLineLook& look) { return look.id; },
                  .make =
                      [this](const StrayLineLook& look, std::size_t) {
                        return new StrayLine(model_.servers(), leftBehindServer(look.id), look, strays_);
                      },
                  .update = [this](StrayLine& line, const StrayLineLook& look,
                                   std::size_t) { line.setLine(leftBehindServer(look.id), look); },
                  // The Stop button may be the one whose click brought the change.
                  .discard = discard,
              });
  showAll_ = new StudioButton(QString(), {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, strays_);
  connect(showAll_, &QAbstractButton::clicked, this, [this] { open(Section::ports); });
  strays->addWidget(showAll_, 0, Qt::AlignHCenter);
  layout_->addWidget(strays_);

  agentSection_ = new QWidget(this);
  auto* agents = new QVBoxLayout(agentSection_);
  agents->setContentsMargins(0, 0, 0, 0);
  agents->setSpacing(6);
  agents->addWidget(sectionLabel(QStringLiteral("Agents"), agentSection_));
  // The rows have a layout of their own without spacing, so they touch, while the section's 6
  // separates the heading from the first.
  auto* agentRows = new QVBoxLayout();
  agentRows->setSpacing(0);
  agents->addLayout(agentRows);
  // The list is declared for QAbstractButton, so update casts each row back to AgentRow. The cast
  // is valid as long as make creates nothing else.
  agentList_ = std::make_unique<KeyedList<AgentRowLook, ProcessIdentity, QAbstractButton>>(
      agentRows, KeyedList<AgentRowLook, ProcessIdentity, QAbstractButton>::Parts{
                     .key = [](const AgentRowLook& look) { return look.id; },
                     .make =
                         [this](const AgentRowLook& look, std::size_t) {
                           auto* row = new AgentRow(look, agentSection_);
                           connect(row, &QAbstractButton::clicked, this, [this] { open(Section::sessions); });
                           return row;
                         },
                     .update = [](QAbstractButton& row, const AgentRowLook& look,
                                  std::size_t) { static_cast<AgentRow&>(row).setLook(look); },
                     .discard = discard,
                 });
  layout_->addWidget(agentSection_);

  errorRow_ = nullptr;

  auto* footer = new Footer(this);
  auto* buttons = new QHBoxLayout(footer);
  buttons->setContentsMargins(0, 12, 0, 0);
  buttons->setSpacing(8);
  open_ = new StudioButton(QStringLiteral("Open Lanternwick"),
                           {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular}, footer);
  open_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(open_, &QAbstractButton::clicked, this, [this] { open(Section::overview); });
  quit_ = new StudioButton(QStringLiteral("Quit"), {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::regular},
                           footer);
  quit_->setToolTip(QStringLiteral("Quit Lanternwick"));
  connect(quit_, &QAbstractButton::clicked, this, &MenuBarView::quit);
  buttons->addWidget(open_, 1);
  buttons->addWidget(quit_);
  // The footer has to stay the last item, because rebuildError inserts at count() - 1. With
  // header, tiles, strays, agents and footer the count is 5, so the error row goes in at index 4
  // and the footer moves to 5.
  layout_->addWidget(footer);

  // Only the fields the panel draws, from each area it draws and from the
  // root (the settings and what was already notified).
  onChange(model_, {AppModel::Field::storedSettings, AppModel::Field::notificationState}, this, [this] { refresh(); });
  onChange(model_.config(), {ConfigArea::Field::report, ConfigArea::Field::isChecking}, this, [this] { refresh(); });
  onChange(model_.servers(),
           {ServersArea::Field::servers, ServersArea::Field::hasScannedPorts, ServersArea::Field::stopping}, this,
           [this] { refresh(); });
  onChange(model_.sessions(), {SessionsArea::Field::liveSessions}, this, [this] { refresh(); });
  onChange(model_.disk(), {DiskArea::Field::diskReport, DiskArea::Field::freeSpace}, this, [this] { refresh(); });
  refresh();
}

// Covers a panel destroyed while still shown: by the time QWidget's destructor runs, this class's
// hideEvent can no longer be called. After an ordinary hide both the tick and counted_ are already
// cleared, so the viewer is not reported gone twice.
MenuBarView::~MenuBarView() {
  if (ageTick_) ageTick_->cancel();
  if (counted_) model_.servers().viewerDisappeared();
}

// The section is selected before the main window is asked for, so the choice is already made when
// the window opens.
void MenuBarView::open(Section section) {
  host_.hidePanel();
  model_.setSelection(section);
  host_.openMainWindow();
  host_.setDockIconVisible(true);
}

void MenuBarView::openFinding(const std::string& ruleID) {
  const FindingTarget target = findingTarget(model_.config().report(), ruleID, model_.selection());
  // With a group to focus, the selection goes to config first and then, in open, to
  // target.section, even if that is another section. The focused group is set before either change
  // of selection.
  if (target.focus) {
    model_.setFocusedFindingGroup(target.focus);
    model_.setSelection(Section::config);
  }
  open(target.section);
}

void MenuBarView::checkAgain() {
  // The panel may close meanwhile: the model carries on.
  model_.checkEverything();
}

QString MenuBarView::headlineText() const { return headline_->text(); }
QColor MenuBarView::headlineColor() const { return headline_->color(); }

// isHidden looks at the button's own flag. isVisible would also be false while the panel itself is
// closed.
StudioButton* MenuBarView::showAllButton() const { return showAll_->isHidden() ? nullptr : showAll_; }

QStringList MenuBarView::tileDetailLines(Section section) const {
  // SummaryTile has no Q_OBJECT, so dynamic_cast is used in place of qobject_cast; a missing tile
  // gives null and so an empty list. The lines are wrapped at the tile's current width, so they
  // match the screen only once the layout has sized it.
  auto* tile = dynamic_cast<SummaryTile*>(tileButton(section));
  return tile ? tile->detailLines() : QStringList();
}

QAbstractButton* MenuBarView::tileButton(Section section) const {
  // Takes the position in tiles_ as the position in the row's layout. Nothing but the tiles'
  // buttons may go into that layout, or the index could point to another item.
  for (std::size_t index = 0; index < tiles_.size(); ++index) {
    if (tiles_[index].section != section) continue;
    return qobject_cast<QAbstractButton*>(tileRow_->layout()->itemAt(static_cast<int>(index))->widget());
  }
  return nullptr;
}

QAbstractButton* MenuBarView::agentButton(std::size_t index) const {
  return index < agentButtons_.size() ? agentButtons_[index] : nullptr;
}

// Reads the state afresh whichever field changed, so the handlers need not say what is new. The
// copies it keeps in tiles_ and agentButtons_ serve tileButton and agentButton until the next run.
void MenuBarView::refresh() {
  const bool hasErrors = model_.config().report() && model_.config().report()->count(Severity::error) > 0;
  const bool low = isLowOnSpace(model_.disk().freeSpace(), model_.storedSettings().lowSpaceWarningGB);
  const PanelHeadline headline = panelHeadline({.waitingAgents = model_.waitingAgentCount(),
                                                .attentionCount = model_.attentionCount(),
                                                .hasErrors = hasErrors,
                                                .hasLeftBehind = model_.servers().leftBehindCount() > 0,
                                                .isLowOnSpace = low});
  headline_->setText(QString::fromStdString(headline.text));
  // Only two colours are used: a tone other than green, even red or neutral, shows as accent.
  headline_->setToken(headline.tone == PanelTone::green ? Studio::green : Studio::accent);

  const std::vector<DevServer> devServers = model_.servers().devServers();
  std::vector<PanelTile> tiles = panelTiles({.devServers = devServers,
                                             .leftBehindCount = model_.servers().leftBehindCount(),
                                             .hasScannedPorts = model_.servers().hasScannedPorts(),
                                             .hasDiskReport = model_.disk().diskReport().has_value(),
                                             .reclaimableBytes = model_.disk().reclaimableBytes(),
                                             .freeSpace = model_.disk().freeSpace(),
                                             .lowSpaceWarningGB = model_.storedSettings().lowSpaceWarningGB,
                                             .report = model_.config().report()});
  tiles_ = std::move(tiles);
  bool grew = tileList_->show(tiles_);
  // showStrays stands on the left so that it runs whatever grew holds; with the operands swapped,
  // || would skip it once the tiles had changed. The agent list below follows the same rule.
  grew = showStrays() || grew;
  agents_ = agentRows(model_.sessions().liveSessions());
  grew = agentList_->show(agents_) || grew;
  agentButtons_ = agentList_->widgets();
  agentSection_->setVisible(!agents_.empty());
  const std::optional<ErrorRowLook> error = firstError(model_.config().report(), model_.home());
  // The row is rebuilt only when the error differs from the one drawn; built_ makes the first pass
  // count as a change.
  if (!built_ || error != error_) {
    rebuildError(error);
    grew = true;
  }
  checkAgain_->setEnabled(!model_.config().isChecking());
  built_ = true;
  if (grew && window() != nullptr && window()->isVisible()) window()->adjustSize();
}

bool MenuBarView::showStrays() {
  leftBehind_ = leftBehindServers(model_.servers().devServers());
  const Date now = model_.context().clock.now();
  std::vector<StrayLineLook> looks;
  // At most panelStrayLines servers get a line; the section's visibility and the button's text
  // below go by the full count.
  for (std::size_t index = 0; index < leftBehind_.size() && index < panelStrayLines; ++index)
    looks.push_back(presentStrayLine(leftBehind_[index], model_.servers().stopping(), now));
  const bool changed = strayList_->show(looks);
  strayLines_ = strayList_->widgets();
  strays_->setVisible(!leftBehind_.empty());
  const std::optional<std::string> showAll = showAllText(leftBehind_.size());
  showAll_->setText(QString::fromStdString(showAll.value_or("")));
  showAll_->setVisible(showAll.has_value());
  return changed;
}

// Finds the full server behind a look by its process identity. The first match wins, and an
// unknown id gives a default-constructed DevServer; looks made in showStrays come from
// leftBehind_, so theirs are found.
DevServer MenuBarView::leftBehindServer(const ProcessIdentity& id) const {
  for (const DevServer& server : leftBehind_)
    if (ProcessIdentity::of(server.process) == id) return server;
  return {};
}

void MenuBarView::rebuildError(const std::optional<ErrorRowLook>& error) {
  // Remembered for the comparison in refresh, also when there is no error; otherwise a cleared
  // error would look like a change every time.
  error_ = error;
  // Until it is deleted, the old row keeps its place in the layout ahead of the footer, so the
  // insertion below still lands directly before the footer.
  discard(errorRow_);
  errorRow_ = nullptr;
  if (!error) return;
  errorRow_ = new ErrorRow(*error, this);
  connect(errorRow_, &QAbstractButton::clicked, this, [this, ruleID = error->ruleID] { openFinding(ruleID); });
  // Between the agents and the footer.
  layout_->insertWidget(layout_->count() - 1, errorRow_);
}

void MenuBarView::scheduleAgeTick() {
  // Keeps a single tick pending. When called from the tick itself, ageTick_ still holds that
  // tick's handle, so cancel also has to accept one whose callback is running.
  if (ageTick_) ageTick_->cancel();
  // An unchanged list would otherwise keep showing the age it was drawn with.
  ageTick_ = model_.context().scheduler.schedule(ageTickSeconds, this, [this] {
    showStrays();
    // Scheduling again from the callback is what makes the tick repeat; hideEvent ends the chain.
    scheduleAgeTick();
  });
}

void MenuBarView::paintEvent(QPaintEvent*) {
  // Opaque: a see-through ground needs a compositor the desktop may lack.
  QPainter painter(this);
  painter.fillRect(rect(), Studio::color(Studio::ground));
}

void MenuBarView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Keeps the calls in pairs: a second show event without a hide between does not count the viewer
  // again.
  if (!counted_) {
    counted_ = true;
    model_.servers().viewerAppeared();
  }
  // No tick ran while the panel was hidden, so the ages are brought up to date before the next one
  // is scheduled.
  showStrays();
  scheduleAgeTick();
  setFocus(Qt::PopupFocusReason);
}

void MenuBarView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (ageTick_) ageTick_->cancel();
  ageTick_.reset();
  if (counted_) {
    counted_ = false;
    model_.servers().viewerDisappeared();
  }
}

// Keys that a focused child leaves unhandled arrive here as well. The handled cases return with
// the event still accepted, so it goes no further; other keys go to QWidget, whose handler by
// default ignores them so that a parent can have them.
void MenuBarView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: open(Section::overview); return;
    case Qt::Key_Escape: host_.hidePanel(); return;
    default: QWidget::keyPressEvent(event);
  }
}

}  // namespace lanternwick
