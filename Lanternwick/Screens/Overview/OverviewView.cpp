/*
 * Lays out the overview page once, then keeps it in step with the model. Changes in config,
 * servers, sessions or stored settings all lead to refresh, which re-reads the whole state; the
 * headline and the suggestions compare it with what they last showed and skip needless rebuilding.
 * Banners that come and go live in slot widgets that stay put in the column. Showing and hiding
 * the view starts and stops the header's tick and reports a viewer to the servers area, with
 * viewing_ keeping those two reports in pairs.
 */
#include "Lanternwick/Screens/Overview/OverviewView.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Config/FindingGroups.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "Lanternwick/Screens/Overview/AgentStrip.hpp"
#include "Lanternwick/Screens/Overview/OverviewCards.hpp"
#include "Lanternwick/Screens/Overview/SuggestionBanner.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace lanternwick {
namespace {

// Gives the widget a vertical layout without margins, so that a slot adds no space of its own
// around what it holds.
QVBoxLayout* stack(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// The check's summary as one line: words in the interface face, figures in
// the mono face.
class CheckLine final : public QWidget {
 public:
  CheckLine() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

  void setRuns(std::vector<TextRun> runs) {
    if (runs == runs_) return;
    runs_ = std::move(runs);
    setAccessibleName(qText(plainText(runs_)));
    // The size hint is computed from the runs, so the layout has to ask for it again as well as
    // the line being repainted.
    updateGeometry();
    update();
  }
  QString text() const { return qText(plainText(runs_)); }

  // Adds up the fractional advances and rounds up once at the end, so the last glyph is not cut:
  // runs of 40.3 and 12.4 give 52.7, hence 53. Rounding each run would add a pixel for nearly
  // every run.
  QSize sizeHint() const override {
    double width = 0;
    for (const TextRun& run : runs_) width += QFontMetricsF(fontOf(run)).horizontalAdvance(qText(run.text));
    const double height = std::max(QFontMetricsF(wordFont()).height(), QFontMetricsF(figureFont()).height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Both faces are drawn on one baseline, set by the larger ascent, so words and figures line up
    // and neither rises above the top edge.
    const double baseline = std::max(QFontMetricsF(wordFont()).ascent(), QFontMetricsF(figureFont()).ascent());
    double left = 0;
    for (const TextRun& run : runs_) {
      const QFont font = fontOf(run);
      const QString text = qText(run.text);
      painter.setFont(font);
      painter.setPen(Studio::color(run.figure ? Studio::ink2 : Studio::ink3));
      painter.drawText(QPointF(left, baseline), text);
      // Advances by the same measure that sizeHint sums, in the run's own font; the two must agree
      // or the text would outgrow its hint.
      left += QFontMetricsF(font).horizontalAdvance(text);
    }
  }

 private:
  static QFont wordFont() { return Studio::font(12, StudioWeight::regular); }
  static QFont figureFont() { return Studio::mono(12, StudioWeight::medium); }
  static QFont fontOf(const TextRun& run) { return run.figure ? figureFont() : wordFont(); }

  std::vector<TextRun> runs_;
};

}  // namespace

OverviewView::OverviewView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromUtf8(toText(Section::overview)));
  checkAgain_ = new RefreshButton(QStringLiteral("Check again"), model_.config().isChecking(), true,
                                  [this](std::function<void()> finished) {
                                    // The button's finished callback is passed on to the task's
                                    // continuation instead of being called on the click. The busy
                                    // state is also set from isChecking in refreshHeader, so a
                                    // check started elsewhere shows here too.
                                    Tasks::apply(model_.checkEverything(), this, [finished] { finished(); });
                                  });

  column_ = new QWidget;
  auto* layout = stack(column_, 14);
  layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  packError_ = new QWidget(column_);
  auto* packRow = new QHBoxLayout(packError_);
  packRow->setContentsMargins(0, 0, 0, 0);
  packRow->setSpacing(6);
  packRow->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), Studio::red, {14, 14}, 14,
                                    StudioWeight::semibold),
                     0, Qt::AlignTop);
  packErrorText_ = new StudioText(QString(), Studio::font(13, StudioWeight::regular), Studio::red,
                                  StudioText::Lines::wrap, Qt::AlignLeft, packError_);
  packRow->addWidget(packErrorText_, 1);
  layout->addWidget(packError_);

  // The headline banner is replaced whenever its look changes. The slot stays, which keeps the
  // banner's place in the column and lets the entrance play once instead of with each new banner.
  headlineSlot_ = new QWidget(column_);
  stack(headlineSlot_, 0);
  layout->addWidget(headlineSlot_);
  // The entrances run down the page: headline at 0, strip at 0.05, cards at 0.1 to 0.2, and new
  // suggestion banners at 0.25.
  appear(headlineSlot_, 0);

  strip_ = new AgentStrip(model_, column_);
  layout->addWidget(strip_);
  appear(strip_, 0.05);

  cards_ = new OverviewCards(model_, column_);
  layout->addWidget(cards_);
  cards_->appearInTurn();

  suggestionsSlot_ = new QWidget(column_);
  stack(suggestionsSlot_, 14);
  layout->addWidget(suggestionsSlot_);

  checkLine_ = new CheckLine;
  checkLine_->setParent(column_);
  layout->addWidget(checkLine_);
  layout->addStretch(1);
  // Under the Minimum policy the height hint is a floor, so blocks are not squeezed below it; the
  // stretch added last takes the spare height. The order here and in shownBlocks matches the
  // column.
  for (QWidget* block : {packError_, headlineSlot_, static_cast<QWidget*>(strip_), static_cast<QWidget*>(cards_),
                         suggestionsSlot_, checkLine_})
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

  scroll_ = pageScrollArea(new StudioColumn(column_, 20, 36));
  page_ = new StudioPage(qText(greeting(model_.context().clock.now())), QString(), scroll_, nullptr, {checkAgain_});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page_);

  onChange(model_.config(),
           {ConfigArea::Field::report, ConfigArea::Field::isChecking, ConfigArea::Field::packError,
            ConfigArea::Field::allSuggestions},
           this, [this] { refresh(); });
  onChange(model_.servers(), {ServersArea::Field::servers}, this, [this] { refresh(); });
  onChange(model_.sessions(), {SessionsArea::Field::liveSessions}, this, [this] { refresh(); });
  onChange(model_, {AppModel::Field::storedSettings}, this, [this] { refresh(); });
  // Comes last because refresh touches every block as well as the page's header, so all of them
  // must exist by now.
  refresh();
}

// A view destroyed while shown gets no call to its own hideEvent, since this part of the object is
// gone when QWidget's destructor runs. The tick and the viewer report are therefore closed here;
// after a normal hide both tests fail and nothing is reported twice.
OverviewView::~OverviewView() {
  if (tick_) tick_->cancel();
  if (viewing_) model_.servers().viewerDisappeared();
}

// isHidden looks at the strip's own flag, not at whether its ancestors are on screen, so the
// answer also holds while the page is not shown. The other accessors below use it for the same
// reason.
AgentStrip* OverviewView::agentStrip() const { return strip_->isHidden() ? nullptr : strip_; }

// Reads the banners from the layout, so they come in display order, and those that
// refreshSuggestions took out and that still await deletion are not listed.
std::vector<SuggestionBanner*> OverviewView::suggestionBanners() const {
  std::vector<SuggestionBanner*> banners;
  auto* layout = suggestionsSlot_->layout();
  for (int index = 0; index < layout->count(); ++index)
    if (auto* banner = qobject_cast<SuggestionBanner*>(layout->itemAt(index)->widget())) banners.push_back(banner);
  return banners;
}

QString OverviewView::packErrorText() const { return packError_->isHidden() ? QString() : packErrorText_->text(); }

QString OverviewView::checkLineText() const {
  return checkLine_->isHidden() ? QString() : static_cast<CheckLine*>(checkLine_)->text();
}

std::vector<QWidget*> OverviewView::shownBlocks() const {
  std::vector<QWidget*> shown;
  for (QWidget* block : {packError_, headlineSlot_, static_cast<QWidget*>(strip_), static_cast<QWidget*>(cards_),
                         suggestionsSlot_, checkLine_})
    if (!block->isHidden()) shown.push_back(block);
  return shown;
}

#ifdef LW_DEMO
DemoKeyOutcome OverviewView::applyDemoKey(std::string_view key, std::string_view value) {
  if (key != "scroll") return DemoKeyOutcome::unknown();
  if (value != "bottom") return DemoKeyOutcome::badValue("the page scrolls only to \"bottom\".");
  // Uses the bar's range as it stands, so the column must have been laid out before the key is
  // applied.
  scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
  return DemoKeyOutcome::applied(nullptr, 100);
}
#endif

void OverviewView::checkAgain() { checkAgain_->trigger(); }

void OverviewView::stopLeftBehind() {
  // Started, not awaited: a failure reaches the window's alert through the model.
  (void)model_.servers().stopLeftBehindServers();
}

// The group is read from the stored look at the moment of the click. It is focused before the
// section changes, so the config section opens with the group already chosen.
void OverviewView::seeErrors() {
  if (!headlineLook_.errorsGroup) return;
  model_.setFocusedFindingGroup(headlineLook_.errorsGroup);
  model_.setSelection(Section::config);
}

// Serves every change the view listens to, whichever area it came from, so it must stay harmless
// to run again with nothing new.
void OverviewView::refresh() {
  refreshHeader();
  const auto& packError = model_.config().packError();
  packErrorText_->setText(packError ? qText(*packError) : QString());
  packError_->setVisible(packError.has_value());
  refreshHeadline();
  strip_->setVisible(!model_.sessions().liveSessions().empty());
  refreshSuggestions();
  const auto& report = model_.config().report();
  // Without a report the line keeps its former runs, but it is hidden just below and checkLineText
  // then returns an empty string.
  if (report) static_cast<CheckLine*>(checkLine_)->setRuns(checkLine(*report));
  checkLine_->setVisible(report.has_value());
}

void OverviewView::refreshHeader() {
  page_->header()->setTitle(qText(greeting(model_.context().clock.now())));
  page_->header()->setSubtitle(qText(checkedSubtitle(model_.config().report())));
  checkAgain_->setBusy(model_.config().isChecking());
}

void OverviewView::refreshHeadline() {
  const auto& report = model_.config().report();
  HeadlineLook look = headline(report, model_.servers().leftBehindCount(),
                               report ? groupLeads(report->findings) : std::vector<Finding>{});
  // The test of headline_ lets the first pass through even when the computed look equals the
  // default one, so a banner is always built once.
  if (headline_ && look == headlineLook_) return;
  headlineLook_ = std::move(look);
  if (headline_) {
    // Hidden at once so that the layout gives it no room beside its successor, and deleted later
    // because a click on one of its buttons may still be running when the change it caused arrives
    // here.
    headline_->hide();
    headline_->deleteLater();
  }
  // The old buttons go away with their banner. Cleared here, stopButton and errorsButton return
  // null when the new look has no such button, not a dangling pointer.
  stop_ = nullptr;
  errors_ = nullptr;
  QList<QWidget*> actions;
  if (headlineLook_.stopText) {
    auto* stop = new StudioButton(qText(*headlineLook_.stopText),
                                  {StudioButtonStyle::Kind::accent, StudioButtonStyle::Size::regular});
    stop->setIcon(symbolIcon(QStringLiteral("stop.circle"), Studio::accent));
    stop->setAccessibleName(stop->text());
    connect(stop, &QAbstractButton::clicked, this, &OverviewView::stopLeftBehind);
    stop_ = stop;
    actions.push_back(stop);
  }
  if (headlineLook_.errorsText) {
    auto* errors = new StudioButton(qText(*headlineLook_.errorsText),
                                    {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::regular});
    errors->setAccessibleName(errors->text());
    connect(errors, &QAbstractButton::clicked, this, &OverviewView::seeErrors);
    errors_ = errors;
    actions.push_back(errors);
  }
  headline_ =
      new StudioBanner(qText(headlineLook_.systemImage), qText(headlineLook_.title), qText(headlineLook_.message),
                       headlineLook_.needsLook ? StudioTone::accent : StudioTone::green, actions, headlineSlot_);
  headlineSlot_->layout()->addWidget(headline_);
}

// Matches the wanted suggestions with the banners on show. With A, B, C shown and C, A, D wanted,
// C and A are put back in the new order with their own widgets, D gets a new one that animates in,
// and B is hidden and deleted.
void OverviewView::refreshSuggestions() {
  std::vector<FolderSuggestion> suggestions = model_.suggestions();
  if (suggestions == shownSuggestions_ && !suggestionBanners().empty()) return;
  // Nothing shown and nothing wanted. The test above lets this case through because there are no
  // banners, so the slot is hidden here on the first pass too and its spacing does not open a gap.
  if (suggestions.empty() && shownSuggestions_.empty()) {
    suggestionsSlot_->hide();
    return;
  }
  // Banners told apart by their folders: one that stays keeps its widget.
  std::vector<SuggestionBanner*> old = suggestionBanners();
  auto* layout = static_cast<QVBoxLayout*>(suggestionsSlot_->layout());
  // All banners leave the layout first, since adding them back one by one is what gives them the
  // new order. They stay children of the slot meanwhile.
  for (SuggestionBanner* banner : old) layout->removeWidget(banner);
  for (const FolderSuggestion& suggestion : suggestions) {
    SuggestionBanner* kept = nullptr;
    // Taken by reference so that a claimed entry can be set to null. The same widget is then not
    // claimed twice, and the entries left over are exactly the banners to delete.
    for (SuggestionBanner*& banner : old) {
      if (banner && banner->suggestion() == suggestion) {
        kept = banner;
        banner = nullptr;
        break;
      }
    }
    if (!kept) {
      kept = new SuggestionBanner(model_, suggestion, suggestionsSlot_);
      appear(kept, 0.25);
    }
    layout->addWidget(kept);
  }
  for (SuggestionBanner* banner : old) {
    if (!banner) continue;
    banner->hide();
    banner->deleteLater();
  }
  shownSuggestions_ = std::move(suggestions);
  suggestionsSlot_->setVisible(!shownSuggestions_.empty());
}

// Each call is a single shot that books the next one when it fires. Cancelling first keeps at most
// one pending, even when showEvent comes again without a hide between.
void OverviewView::scheduleTick() {
  if (tick_) tick_->cancel();
  tick_ = model_.context().scheduler.schedule(60, this, [this] {
    refreshHeader();
    scheduleTick();
  });
}

void OverviewView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The tick does not run while the view is hidden, so the greeting and the subtitle may be out of
  // date and are brought up at once.
  refreshHeader();
  scheduleTick();
  // Qt can send a show event to a view that already counts as shown, for example when a minimized
  // window is restored. The flag keeps it from being reported as a viewer twice.
  if (viewing_) return;
  viewing_ = true;
  model_.servers().viewerAppeared();
}

void OverviewView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (tick_) tick_->cancel();
  tick_.reset();
  // Reports the viewer's leaving only if its coming was reported, so each viewerAppeared is met by
  // one viewerDisappeared.
  if (!viewing_) return;
  viewing_ = false;
  model_.servers().viewerDisappeared();
}

}  // namespace lanternwick
