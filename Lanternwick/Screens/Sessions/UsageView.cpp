/*
 * Turns the model's transcript summaries into the usage page, or shows a spinner page while there
 * are none. Changes to the summaries, the progress text, the rule pack or the stored range all
 * lead to refresh, which recomputes look_ as a whole and picks the page of stack_ to show. Each
 * page is built once, on first need, and then updated: buildLoaded makes the fixed frame, and
 * fillLoaded puts look_ into it. A range chosen in the tabs takes a detour through the view
 * preferences, whose change signal brings it back to refresh.
 */
#include "Lanternwick/Screens/Sessions/UsageView.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/EvenGridLayout.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "Lanternwick/Model/Settings/ViewPreferences.hpp"
#include "Lanternwick/Screens/Sessions/CostChart.hpp"
#include "Lanternwick/Screens/Sessions/RankTable.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>

namespace lanternwick {
namespace {

// The small mark of a count readout, in ink3: a number sign for tokens, two
// speech bubbles for responses (the design system's symbols have neither).
class CountMark final : public QWidget {
 public:
  enum class Kind { number, bubbles };
  explicit CountMark(Kind kind, QWidget* parent = nullptr) : QWidget(parent), kind_(kind) { setFixedSize(18, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Studio::color(Studio::ink3);
    if (kind_ == Kind::number) {
      painter.setFont(Studio::font(13, StudioWeight::medium));
      painter.setPen(ink);
      painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("#"));
      return;
    }
    painter.setPen(QPen(ink, 1.3));
    painter.setBrush(Qt::NoBrush);
    // The bubbles overlap on purpose: the first spans x 1 to 11 and y 2 to 9.5, the second x 7 to
    // 17 and y 6.5 to 14, which leaves room for the 1.3 pen inside the 18 by 16 widget.
    painter.drawRoundedRect(QRectF(1, 2, 10, 7.5), 3, 3);
    QColor lighter = ink;
    // Scales the ink's own alpha instead of replacing it, so an ink at 0.8 would give 0.44 and the
    // second bubble stays fainter than the first.
    lighter.setAlphaF(lighter.alphaF() * 0.55f);
    painter.setPen(QPen(lighter, 1.3));
    painter.drawRoundedRect(QRectF(7, 6.5, 10, 7.5), 3, 3);
  }

 private:
  Kind kind_;
};

// Without a loaded pack there is no date to pass on, and presentUsage gets an empty optional.
std::optional<std::string> pricesChecked(const std::optional<RulePack>& pack) {
  if (!pack) return std::nullopt;
  return pack->defaults.pricesChecked;
}

}  // namespace

UsageView::UsageView(SessionsArea& sessions, const SessionsScreen::Inputs& inputs, QWidget* parent)
    : QWidget(parent), sessions_(sessions), inputs_(inputs) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);
  // Runs before the subscriptions so that stack_ has a current page from the start; the handlers
  // below then keep it up to date.
  refresh();
  onChange(sessions_, {SessionsArea::Field::transcriptSummaries, SessionsArea::Field::usageProgress}, this,
           [this] { refresh(); });
  onChange(inputs_.config, {ConfigArea::Field::pack}, this, [this] { refresh(); });
  connect(&inputs_.preferences, &ViewPreferences::changed, this, [this](ViewPreferences::Field field) {
    if (field != ViewPreferences::Field::usageRange) return;
    // tabs_ is null until the loaded page is first built, and the range can change before that.
    // Setting the selection here also covers a range changed from outside this view.
    if (tabs_) tabs_->setSelection(static_cast<int>(range()));
    refresh();
  });
}

// The null test keeps a stack without a current page from matching a loading page that was never
// built.
bool UsageView::showsLoading() const { return stack_->currentWidget() == loading_ && loading_ != nullptr; }

// Reads the readouts back from the layout in the order fillLoaded adds them: cost, tokens,
// responses. The next fillLoaded deletes them, so the pointers must not be kept across a refresh.
std::vector<Readout*> UsageView::readouts() const {
  std::vector<Readout*> found;
  if (!headline_) return found;
  for (int index = 0; index < headline_->count(); ++index) {
    if (auto* readout = qobject_cast<Readout*>(headline_->itemAt(index)->widget())) found.push_back(readout);
  }
  return found;
}

UsageRange UsageView::range() const { return inputs_.preferences.usageRange(); }

// Stores the range and nothing more; the redraw comes from the preferences' changed signal,
// handled in the constructor.
void UsageView::setRange(UsageRange range) { inputs_.preferences.setUsageRange(range); }

void UsageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Loading starts when the view is shown, not when it is constructed, and summaries already in
  // the model are used without another read.
  if (!sessions_.transcriptSummaries()) sessions_.loadUsage();
}

void UsageView::refresh() {
  if (!sessions_.transcriptSummaries()) {
    // Emptied so that look() doesn't hand out old figures while the loading page shows.
    look_ = {};
    buildLoading();
    return;
  }
  look_ = presentUsage(*sessions_.transcriptSummaries(), packPricer(inputs_.config.pack()), range(),
                       inputs_.context.clock.now(), DayCalendar::current(), inputs_.context.home,
                       pricesChecked(inputs_.config.pack()));
  // Must come before fillLoaded, which uses the texts, tables and layouts made here without
  // testing them for null.
  if (!loaded_) buildLoaded();
  fillLoaded();
  stack_->setCurrentWidget(loaded_);
}

// Called again on each progress change while summaries are missing; the widgets are made the first
// time, and later calls just update the progress line.
void UsageView::buildLoading() {
  if (!loading_) {
    loading_ = new QWidget;
    auto* column = new QVBoxLayout(loading_);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new StudioSpinner(16), 0, Qt::AlignHCenter);
    column->addWidget(
        new StudioText(QStringLiteral("Reading session transcripts…"), Studio::font(13, StudioWeight::semibold),
                       Studio::ink, StudioText::Lines::one, Qt::AlignHCenter),
        0, Qt::AlignHCenter);
    progress_ = new StudioText(QString(), Studio::mono(12, StudioWeight::regular), Studio::ink2, StudioText::Lines::one,
                               Qt::AlignHCenter);
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addWidget(
        new StudioText(QStringLiteral("The first time takes a few seconds. After that, only new sessions are read."),
                       Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::one, Qt::AlignHCenter),
        0, Qt::AlignHCenter);
    column->addStretch(1);
    stack_->addWidget(loading_);
  }
  progress_->setText(qText(sessions_.usageProgress()));
  // A hidden widget takes no room in a box layout, so an empty progress text leaves no gap.
  progress_->setVisible(!sessions_.usageProgress().empty());
  stack_->setCurrentWidget(loading_);
}

void UsageView::buildLoaded() {
  auto* content = new QWidget;
  content_ = new QVBoxLayout(content);
  content_->setContentsMargins(0, 0, 0, 0);
  content_->setSpacing(14);

  auto* header = new QHBoxLayout;
  QList<TabOption> options;
  for (const UsageRange range : allCases<UsageRange>()) {
    const std::string_view title = toText(range);
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    options.push_back({static_cast<int>(range), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))});
  }
  tabs_ = new StudioTabs(options, static_cast<int>(range()));
  tabs_->setAccessibleName(QStringLiteral("Time range"));
  connect(tabs_, &StudioTabs::selectionChanged, this,
          [this](const QVariant& value) { setRange(static_cast<UsageRange>(value.toInt())); });
  header->addWidget(tabs_);
  header->addStretch(1);
  span_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink3);
  header->addWidget(span_);
  content_->addLayout(header);

  auto* headline = new QWidget;
  headline_ = new EvenGridLayout(12, headline);
  appear(headline, 0);
  content_->addWidget(headline);

  auto* tables = new QWidget;
  auto* tablesRow = new QHBoxLayout(tables);
  tablesRow->setContentsMargins(0, 0, 0, 0);
  tablesRow->setSpacing(14);
  projects_ = new RankTable(QStringLiteral("By project"), {}, StudioTone::blue, nullptr);
  models_ = new RankTable(QStringLiteral("By model"), {}, StudioTone::neutral, &modelToolID);
  // Equal stretch shares the width between the two tables, and the top alignment keeps the shorter
  // one from being stretched to the other's height.
  tablesRow->addWidget(projects_, 1, Qt::AlignTop);
  tablesRow->addWidget(models_, 1, Qt::AlignTop);
  appear(tables, 0.12);
  content_->addWidget(tables);

  note_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::wrap);
  content_->addWidget(note_);
  // Takes up the spare height, so a short page stays at the top.
  content_->addStretch(1);

  auto* scroll = pageScrollArea(new StudioColumn(content, 20, 36));
  loaded_ = scroll;
  stack_->addWidget(loaded_);
}

void UsageView::fillLoaded() {
  span_->setText(qText(look_.dateSpan.value_or("")));
  span_->setVisible(look_.dateSpan.has_value());

  // takeAt hands over the layout item, and deleting that item doesn't delete its widget, so both
  // are deleted here. The readouts are made anew on each fill rather than updated.
  while (QLayoutItem* item = headline_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  std::vector<double> costs;
  // One point a day, in the order of look_.days; three days costing 1, 4 and 2 give the sparkline
  // 1, 4, 2.
  for (const UsageTotal& day : look_.days) costs.push_back(day.cost);
  auto* sparkline = new Sparkline(costs, StudioTone::blue, true);
  sparkline->setFixedSize(72, 22);
  headline_->addWidget(new Readout(QStringLiteral("At API prices"), qText(look_.costText), QString(),
                                   qText(look_.costCaption), StudioTone::neutral, sparkline));
  const std::string locale = displayLocaleName();
  headline_->addWidget(new Readout(QStringLiteral("Tokens"), qText(readoutNumber(look_.overall.tokens, locale)),
                                   qText(readoutUnit(look_.overall.tokens, locale)),
                                   QStringLiteral("Input, output, and cache"), StudioTone::neutral,
                                   new CountMark(CountMark::Kind::number)));
  headline_->addWidget(new Readout(QStringLiteral("Responses"), qText(readoutNumber(look_.overall.messages, locale)),
                                   qText(readoutUnit(look_.overall.messages, locale)),
                                   QStringLiteral("Model replies and Codex sessions"), StudioTone::neutral,
                                   new CountMark(CountMark::Kind::bubbles)));

  // With no days the whole card goes, along with the text and chart inside it, so their pointers
  // are cleared too. costCard_, today_ and chart_ are thus either all set or all null, which the
  // branches below rely on.
  if (look_.days.empty()) {
    delete costCard_;
    costCard_ = nullptr;
    today_ = nullptr;
    chart_ = nullptr;
  } else if (costCard_) {
    // An existing card keeps its widgets and takes the new days, so its appear effect isn't
    // started again on each refresh.
    chart_->setDays(look_.days);
  } else {
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(14);
    auto* title = new QHBoxLayout;
    title->addWidget(
        new StudioText(QStringLiteral("Cost by day"), Studio::font(13, StudioWeight::semibold), Studio::ink), 0,
        Qt::AlignBaseline);
    title->addStretch(1);
    today_ = new StudioText(QString(), Studio::mono(12, StudioWeight::regular), Studio::ink3);
    title->addWidget(today_, 0, Qt::AlignBaseline);
    column->addLayout(title);
    chart_ = new CostChart(inputs_.context.clock, look_.days);
    column->addWidget(chart_);
    costCard_ = new StudioCard(card, 16, 0);
    appear(costCard_, 0.06);
    // The header row is item 0, the headline 1 and the tables 2, so inserting at 2 puts the card
    // between headline and tables. Adding an item above them in buildLoaded means changing this
    // index.
    content_->insertWidget(2, costCard_);
  }
  // Null when there are no days. A card can also stand without a cost for today, and then just
  // this text is hidden.
  if (today_) {
    today_->setText(qText(look_.todayCost.value_or("")));
    today_->setVisible(look_.todayCost.has_value());
  }
  projects_->setRows(look_.projects);
  models_->setRows(look_.models);
  note_->setText(qText(look_.note));
}

}  // namespace lanternwick
