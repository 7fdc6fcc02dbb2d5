/*
 * Shows one of three stacked pages: a loading note, an empty message with any background helpers
 * under it, or the list of readouts, filter pills, session tiles and helpers. `refresh` is the one
 * route from model to screen: it works out `look_` from the two areas, the chosen tool and the
 * clock, picks the page and lets the fill methods bring the widgets in line. Model changes and
 * pill clicks both end there. Where widgets can be kept, the new look is compared with the
 * previous one instead of rebuilding.
 */
#include "Lanternwick/Screens/Sessions/LiveSessionsList.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/EvenGridLayout.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"
#include "Lanternwick/Screens/Sessions/BackgroundHelpersCard.hpp"
#include "Lanternwick/Screens/Sessions/SessionTile.hpp"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>

namespace lanternwick {
namespace {

// The "Waiting on you" mark: a check in green when nobody waits, a raised
// hand in the accent when someone does.
class WaitingMark final : public QWidget {
 public:
  explicit WaitingMark(bool waiting) : waiting_(waiting) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!waiting_) {
      paintSymbol(painter, QStringLiteral("checkmark.circle"), QRectF(rect()), Studio::color(Studio::green));
      return;
    }
    const QColor accent = Studio::color(Studio::accent);
    painter.setPen(QPen(accent, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (int finger = 0; finger < 4; ++finger) {
      const double x = 4.5 + finger * 2.4;
      // The fingers stand at x 4.5, 6.9, 9.3 and 11.7, within the palm's 3.5 to 13; the outer two
      // start lower, at 4.5 instead of 2.5, which gives the hand its shape.
      painter.drawLine(QPointF(x, finger == 0 || finger == 3 ? 4.5 : 2.5), QPointF(x, 9));
    }
    QPainterPath palm;
    // The outline is left open at the top, where the fingers come down into it.
    palm.moveTo(3.5, 8.5);
    palm.lineTo(3.5, 11);
    palm.quadTo(4, 14.5, 8.5, 14.5);
    palm.quadTo(12.5, 14.5, 12.8, 11);
    palm.lineTo(13, 8.5);
    painter.drawPath(palm);
  }

 private:
  bool waiting_;
};

constexpr int tileGap = 14;
constexpr int emptyMessageWidth = 480;
// Tiles paint their glow in margins of their own; the grid's gaps make up
// for them so the cards stand 14 apart, and the other rows stand in by the
// same margin so they line up with the cards.
constexpr int sideInset = SessionTile::paintMargin.left();

}  // namespace

LiveSessionsList::LiveSessionsList(SessionsArea& sessions, const SessionsScreen::Inputs& inputs, QWidget* parent)
    : QWidget(parent), sessions_(sessions), inputs_(inputs) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  loading_ = new StudioLoading(QStringLiteral("Looking for agents…"));
  stack_->addWidget(loading_);

  auto* emptyContent = new QWidget;
  auto* emptyColumn = new QVBoxLayout(emptyContent);
  emptyColumn->setContentsMargins(0, 0, 0, 0);
  emptyColumn->setSpacing(16);
  // The message and the helpers card under it stand together in the middle,
  // the card right after the text rather than at the window's foot.
  auto* emptyState =
      new StudioEmptyState(QStringLiteral("terminal"), QStringLiteral("No agents running"),
                           QStringLiteral("Claude Code, Codex, and Cursor sessions show up here while they run."));
  // One line where it fits; else it wraps where the room ends, not before "they run."
  emptyState->message()->setMaximumTextWidth(emptyMessageWidth);
  emptyState->message()->setMaximumWidth(emptyMessageWidth);
  // Maximum holds the message at its natural height, so spare room goes to the stretches above and
  // below instead of between the text and the card.
  emptyState->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(emptyState);
  // Starts without helpers; `refresh` hands them over when this page is due.
  emptyHelpers_ = new BackgroundHelpersCard(inputs_.context.clock, {});
  emptyColumn->addWidget(new StudioColumn(emptyHelpers_, 0, 36));
  emptyColumn->addStretch(1);
  empty_ = emptyContent;
  stack_->addWidget(empty_);

  // Must come before the first `refresh`, which fills the layouts, tile list and helpers card made
  // here whenever the look is a list.
  buildList();
  refresh();
  // `refresh` reads each of these fields, so a further field used there has to be listed here too,
  // or its changes would not reach the screen.
  onChange(sessions_,
           {SessionsArea::Field::hasScannedSessions, SessionsArea::Field::liveSessions,
            SessionsArea::Field::backgroundHelpers, SessionsArea::Field::sessionCPUHistory,
            SessionsArea::Field::transcriptSummaries},
           this, [this] { refresh(); });
  // The pack's prices price today's tokens.
  onChange(inputs_.config, {ConfigArea::Field::pack}, this, [this] { refresh(); });
}

void LiveSessionsList::buildList() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* headline = new QWidget;
  headline_ = new EvenGridLayout(12, headline);
  headline_->setContentsMargins(sideInset, 0, sideInset, 0);
  appear(headline, 0);
  column->addWidget(headline);

  pillRow_ = new QHBoxLayout;
  pillRow_->setSpacing(8);
  pillRow_->setContentsMargins(sideInset, 0, sideInset, 0);
  // The stretch holds the caption at the right end. `fillPills` inserts from index 0, so the pills
  // stay in front of it.
  pillRow_->addStretch(1);
  pillRow_->addWidget(new StudioText(QStringLiteral("Needs you first, then most active"),
                                     Studio::font(12, StudioWeight::regular), Studio::ink3));
  column->addLayout(pillRow_);

  grid_ = new QWidget;
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  // If the tiles' margins were 5 on each side, the spacing would be 14 - 5 - 5 = 4, and 5 + 4 + 5
  // puts the cards 14 apart again.
  gridLayout_->setHorizontalSpacing(tileGap - SessionTile::paintMargin.left() - SessionTile::paintMargin.right());
  gridLayout_->setVerticalSpacing(tileGap - SessionTile::paintMargin.top() - SessionTile::paintMargin.bottom());
  // Both columns stretch alike, so a lone tile takes the left half and not the whole line.
  gridLayout_->setColumnStretch(0, 1);
  gridLayout_->setColumnStretch(1, 1);
  gridLayout_->setColumnMinimumWidth(0, 10);
  gridLayout_->setColumnMinimumWidth(1, 10);
  // A session's id ties it to its tile, so a later pass can refresh that tile through `setSession`
  // rather than make another.
  tiles_ = std::make_unique<KeyedList<LiveSession, ProcessIdentity, SessionTile>>(
      nullptr,
      KeyedList<LiveSession, ProcessIdentity, SessionTile>::Parts{
          .key = [](const LiveSession& session) { return session.id(); },
          .make =
              [this](const LiveSession& session, std::size_t index) {
                auto* tile = new SessionTile(inputs_, session, grid_);
                // Tiles come in one after the other behind the headline, which has delay 0: the
                // first at 0.05, the second at 0.1, the third at 0.15.
                appear(tile, static_cast<double>(index + 1) * 0.05);
                return tile;
              },
          .update = [](SessionTile& tile, const LiveSession& session, std::size_t) { tile.setSession(session); },
          // Two a line.
          .place =
              [this](const std::vector<SessionTile*>& order) {
                // Every tile leaves the grid before any is placed, since a new order can move them
                // all. `removeWidget` only ends the layout's hold; the tiles live on.
                for (SessionTile* tile : order) gridLayout_->removeWidget(tile);
                for (std::size_t index = 0; index < order.size(); ++index) {
                  // Index 3 goes to row 1, column 1, and index 4 starts row 2.
                  gridLayout_->addWidget(order[index], static_cast<int>(index / 2), static_cast<int>(index % 2));
                  // A child made under a parent that is already on screen starts hidden.
                  order[index]->show();
                }
              },
          // A tile's figures read the model's clock and samples too.
          .updateEqualRows = true,
      });
  column->addWidget(grid_);

  listHelpers_ = new BackgroundHelpersCard(inputs_.context.clock, {});
  listHelpers_->setContentsMargins(sideInset, 0, sideInset, 0);
  column->addWidget(listHelpers_);
  column->addStretch(1);

  scroll_ = pageScrollArea(new StudioColumn(content, 20, 36));
  stack_->addWidget(scroll_);
}

void LiveSessionsList::chooseTool(std::optional<std::string> tool) {
  // A click on the choice already in force ends here, without a refresh.
  if (tool == tool_) return;
  tool_ = std::move(tool);
  refresh();
}

void LiveSessionsList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A `refresh` while the widget was hidden could not ask for the usage, so showing it tries
  // again.
  loadUsageOnce();
}

void LiveSessionsList::loadUsageOnce() {
  // Usage is asked for once, and only when the list page is due and the widget is visible. Both
  // `refresh` and `showEvent` call this, so whichever condition is met last starts the load.
  if (askedForUsage_ || look_.layout != LiveListLook::Layout::list || !isVisible()) return;
  // Set before the load, so that a change reported by it, which leads back here through `refresh`,
  // cannot ask a second time.
  askedForUsage_ = true;
  if (!sessions_.transcriptSummaries()) sessions_.loadUsage();
}

void LiveSessionsList::refresh() {
  // Copied before `look_` is overwritten, because the readouts and pills are compared with what
  // was there before.
  const LiveListLook previous = look_;
  const UsagePricer pricer = packPricer(inputs_.config.pack());
  look_ = presentLiveList(sessions_.liveSessions(), sessions_.backgroundHelpers(), sessions_.hasScannedSessions(),
                          sessions_.sessionCPUHistory(), sessions_.todayUsage(pricer), sessions_.transcriptSummaries(),
                          pricer, tool_, inputs_.context.clock.now(), displayLocaleName());
  switch (look_.layout) {
    case LiveListLook::Layout::loading: stack_->setCurrentWidget(loading_); return;
    case LiveListLook::Layout::empty:
      emptyHelpers_->setHelpers(look_.helpers);
      // Hides the wrapper around the card and not the card alone, so its bottom spacing goes too
      // and the message stands centred by itself.
      emptyHelpers_->parentWidget()->setVisible(!look_.helpers.empty());
      stack_->setCurrentWidget(empty_);
      return;
    case LiveListLook::Layout::list: break;
  }
  fillReadouts(previous);
  // Equal pills keep their widgets; the second test covers a row that holds no pills yet.
  if (look_.pills != previous.pills || pills().empty()) fillPills();
  fillGrid();
  listHelpers_->setHelpers(look_.helpers);
  listHelpers_->setVisible(!look_.helpers.empty());
  stack_->setCurrentWidget(scroll_);
  // Comes after `look_` has its new layout, which the check inside depends on.
  loadUsageOnce();
}

void LiveSessionsList::fillReadouts(const LiveListLook& previous) {
  const std::vector<Readout*> current = readouts();
  // The parts compared here are handed to a `Readout` only when it is made, so a change in one of
  // them calls for new readouts. On the first fill the headline is empty, the count is 0 instead
  // of 4, and the readouts are built below.
  const bool sameFrame =
      current.size() == 4 && previous.running.label == look_.running.label &&
      previous.waiting.caption == look_.waiting.caption && previous.waiting.accent == look_.waiting.accent &&
      previous.running.caption == look_.running.caption && previous.tokens.unit == look_.tokens.unit &&
      previous.tokens.caption == look_.tokens.caption && previous.cpu.caption == look_.cpu.caption;
  if (sameFrame) {
    // Only the figures moved: they cross-fade in place.
    current[0]->setValue(qText(look_.running.value));
    current[1]->setValue(qText(look_.waiting.value));
    current[2]->setValue(qText(look_.tokens.value));
    current[3]->setValue(qText(look_.cpu.value));
    tokensSparkline_->setValues(look_.dailyTokens);
    cpuSparkline_->setValues(look_.cpuHistory);
    return;
  }
  // Empties the headline fully, widgets included, so the four added below are the only ones
  // `readouts` finds.
  while (QLayoutItem* item = headline_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto add = [this](const LiveReadoutLook& readout, QWidget* viz) {
    headline_->addWidget(new Readout(qText(readout.label), qText(readout.value), qText(readout.unit),
                                     qText(readout.caption), readout.accent ? StudioTone::accent : StudioTone::neutral,
                                     viz));
  };
  // The order running, waiting, tokens, CPU is fixed: the in-place update above reaches them as
  // indexes 0 to 3.
  add(look_.running, new LiveDot(StudioTone::green, true));
  add(look_.waiting, new WaitingMark(look_.waiting.accent));
  // Kept in a member so the in-place update can hand it new values; each rebuild points the member
  // at the new sparkline.
  tokensSparkline_ = new Sparkline(look_.dailyTokens, StudioTone::blue, true);
  tokensSparkline_->setFixedSize(72, 22);
  add(look_.tokens, tokensSparkline_);
  cpuSparkline_ = new Sparkline(look_.cpuHistory, StudioTone::green, true);
  cpuSparkline_->setFixedSize(72, 22);
  add(look_.cpu, cpuSparkline_);
}

void LiveSessionsList::fillPills() {
  // `pills` returns a list of its own, so taking widgets out of the row does not upset this loop.
  for (FilterPill* pill : pills()) {
    pillRow_->removeWidget(pill);
    delete pill;
  }
  int index = 0;
  for (const LiveListLook::Pill& pill : look_.pills) {
    FilterPill::Options options;
    if (pill.tool) options.tool = QString::fromStdString(*pill.tool);
    // The callback holds its own copy of the tool, as `pill` refers into `look_`, which the next
    // `refresh` replaces. A pill without a tool passes none, which clears the choice.
    auto* made =
        new FilterPill(qText(pill.title), pill.count, pill.on, options, [this, tool = pill.tool] { chooseTool(tool); });
    pillRow_->insertWidget(index++, made);
  }
}

void LiveSessionsList::fillGrid() {
  tiles_->show(look_.shown);
  // With no tile to show, the hidden grid takes no room in the column, so the helpers card moves
  // up.
  grid_->setVisible(!tiles_->empty());
}

std::vector<SessionTile*> LiveSessionsList::tiles() const { return tiles_->widgets(); }

std::vector<FilterPill*> LiveSessionsList::pills() const {
  std::vector<FilterPill*> found;
  for (int index = 0; index < pillRow_->count(); ++index) {
    // The row also holds the stretch, whose widget is null, and the caption, which is no pill; the
    // cast passes over both.
    if (auto* pill = qobject_cast<FilterPill*>(pillRow_->itemAt(index)->widget())) found.push_back(pill);
  }
  return found;
}

std::vector<Readout*> LiveSessionsList::readouts() const {
  std::vector<Readout*> found;
  for (int index = 0; index < headline_->count(); ++index) {
    if (auto* readout = qobject_cast<Readout*>(headline_->itemAt(index)->widget())) found.push_back(readout);
  }
  return found;
}

BackgroundHelpersCard* LiveSessionsList::helpersCard() const {
  // Both pages hide their card when there are no helpers, so none is reported. With helpers, the
  // answer is the card on the page in view, and the loading page has none.
  if (look_.helpers.empty()) return nullptr;
  if (look_.layout == LiveListLook::Layout::empty) return emptyHelpers_;
  if (look_.layout == LiveListLook::Layout::list) return listHelpers_;
  return nullptr;
}

}  // namespace lanternwick
