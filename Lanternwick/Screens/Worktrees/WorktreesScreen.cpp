/*
 * Shows the worktrees area as a page with a loading, an empty and a list state. Model changes
 * arrive through one connection: refresh() presents the model as look_ and updates the header, the
 * buttons and the visible page, then rebuildList() brings the list in line with that look. The
 * list's frame is made once by buildList(); after that, cards and rows are updated in place by
 * key, while the figures and the stale records' card are replaced when their data differs from
 * what was last shown. Scans, pruning, terminals and the way to the Disk screen are callbacks
 * taken from inputs_.
 */
#include "Lanternwick/Screens/Worktrees/WorktreesScreen.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/BusyButton.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/ClearLayout.hpp"
#include "Lanternwick/DesignSystem/EvenGridLayout.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/GroupHeader.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Screens/Worktrees/StaleWorktreesCard.hpp"
#include "Lanternwick/Screens/Worktrees/WorktreeRow.hpp"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>

namespace lanternwick {
namespace {

using Look = WorktreesScreenLook;

// Maps the presenter's tone onto the design system's. A value outside the enumerators falls back
// to neutral.
StudioTone tone(Look::Tone tone) {
  switch (tone) {
    case Look::Tone::neutral: return StudioTone::neutral;
    case Look::Tone::accent: return StudioTone::accent;
    case Look::Tone::green: return StudioTone::green;
  }
  return StudioTone::neutral;
}

// Returns a reference to one of the shared Studio tokens, with ink3 as the fallback for a value
// outside the enumerators.
const StudioToken& ink(Look::Ink ink) {
  switch (ink) {
    case Look::Ink::ink3: return Studio::ink3;
    case Look::Ink::accent: return Studio::accent;
    case Look::Ink::green: return Studio::green;
  }
  return Studio::ink3;
}

Readout* figureReadout(const Look::Figure& figure, QWidget* parent) {
  // The two named symbols are drawn at 13 and the others at 14, in the same 16 by 16 box, so the
  // readouts line up whichever symbol they carry.
  auto* visual = new SymbolView(qText(figure.symbol), ink(figure.symbolInk), QSize(16, 16),
                                figure.symbol == "checkmark" || figure.symbol == "arrow.triangle.pull" ? 13 : 14,
                                figure.symbolBold ? StudioWeight::bold : StudioWeight::medium);
  return new Readout(qText(figure.label), qText(figure.value), QString(), qText(figure.caption), tone(figure.tone),
                     visual, parent);
}

// "Clean up worktrees you're done with on Disk. Branches are kept.", with
// "Disk" underlined: the whole line leads to the Disk screen.
class CleanupLink final : public QAbstractButton {
 public:
  explicit CleanupLink(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString(before) + "Disk" + after);
    FocusRing::over(this, 6);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(font12());
    // Has to match the offsets in paintEvent(). A text 300 wide gives 5 + 13 + 8 + 300 + 2 + 5 =
    // 333. The 2 extra pixels leave slack, because painting adds up the fractional widths of three
    // pieces while this measures the sentence as a whole.
    return {padding + symbolSide + 8 + metrics.horizontalAdvance(QString(before) + "Disk" + after) + 2 + padding,
            std::max(symbolSide, metrics.height()) + 4 + 2 * padding};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Studio::color(Studio::ink3);
    paintSymbol(painter, "sparkles", QRectF(padding, (height() - symbolSide) / 2.0, symbolSide, symbolSide), color);
    QFont font = font12();
    double x = padding + symbolSide + 8;
    const QRectF line(0, 0, width(), height());
    painter.setPen(color);
    // The sentence is drawn in three pieces, since the underline belongs to the font and has to be
    // switched on for the middle one alone. x starts at 5 + 13 + 8 = 26 and moves on by the width
    // of each piece, so the pieces read as one line.
    for (const auto& [piece, underlined] :
         {std::pair{QString(before), false}, {QString("Disk"), true}, {QString(after), false}}) {
      font.setUnderline(underlined);
      painter.setFont(font);
      painter.drawText(line.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, piece);
      x += QFontMetricsF(font).horizontalAdvance(piece);
    }
  }

 private:
  static constexpr const char* before = "Clean up worktrees you're done with on ";
  static constexpr const char* after = ". Branches are kept.";
  static constexpr int symbolSide = 13;
  // Room for the focus ring around the line.
  static constexpr int padding = 5;
  static QFont font12() { return Studio::font(12, StudioWeight::regular); }
};

}  // namespace

// One repository's card: its header over its worktrees' rows, each row kept
// by its folder, so a new scan or lookup redraws the rows in place.
class RepositoryCardView final : public QWidget {
 public:
  RepositoryCardView(WorktreesArea& worktrees, Desktop& desktop, const WorktreeRow::OpenTerminal& openTerminal,
                     QWidget* parent)
      : QWidget(parent) {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    header_ = new GroupHeader(content);
    stack->addWidget(header_);
    // The first row's line under the header; KeyedList draws the others.
    stack->addWidget(new Hairline(content));
    // The folder's path is the key: a line whose path is already listed updates its existing
    // WorktreeRow, and a new path gets a new one. The callbacks hold the model and the desktop by
    // reference, so both have to outlive this card, while openTerminal is copied into the
    // callback.
    rows_ = std::make_unique<KeyedList<WorktreeLine, std::string, WorktreeRow>>(
        stack, KeyedList<WorktreeLine, std::string, WorktreeRow>::Parts{
                   .key = [](const WorktreeLine& line) { return line.info.path; },
                   .make =
                       [&worktrees, &desktop, openTerminal, content](const WorktreeLine& line, std::size_t) {
                         return new WorktreeRow(worktrees, desktop, openTerminal, line.info, line.pullRequest, content);
                       },
                   .update = [](WorktreeRow& row, const WorktreeLine& line,
                                std::size_t) { row.setWorktree(line.info, line.pullRequest); },
                   .separators = true,
                   // A row's age is read from the clock whenever the list is shown.
                   .updateEqualRows = true,
               });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StudioCard(content, 16, 0, this));
  }

  // Joins the card's worktrees with the pull request lookups and hands the result to the keyed
  // list. It serves for the first filling as well as for later updates.
  void show(const Look::RepositoryCard& look, const std::map<std::string, PullRequestLookup>& lookups) {
    header_->setGroup(qText(look.name), look.path ? std::optional<QString>(qText(*look.path)) : std::nullopt,
                      qText(look.count));
    std::vector<WorktreeLine> lines;
    for (const WorktreeInfo& info : look.worktrees) {
      std::optional<PullRequestLookup> lookup;
      // Lookups are keyed by the worktree's folder, not its branch. A folder without an entry
      // keeps an empty optional, which is how the row's presenter learns that there is no lookup
      // for it.
      if (auto found = lookups.find(info.path); found != lookups.end()) lookup = found->second;
      lines.push_back({info, std::move(lookup)});
    }
    rows_->show(lines);
  }

 private:
  // What one row is made from. The lookup is part of the value, so two lines for the same folder
  // compare unequal when just the lookup has changed.
  struct WorktreeLine {
    WorktreeInfo info;
    std::optional<PullRequestLookup> pullRequest;
    bool operator==(const WorktreeLine&) const = default;
  };

  GroupHeader* header_ = nullptr;
  std::unique_ptr<KeyedList<WorktreeLine, std::string, WorktreeRow>> rows_;
};

WorktreesScreen::WorktreesScreen(WorktreesArea& worktrees, Inputs inputs, QWidget* parent)
    : QWidget(parent), worktrees_(worktrees), inputs_(std::move(inputs)) {
  setObjectName(QString::fromUtf8(toText(Section::worktrees)));

  check_ = new BusyButton("Check pull requests", "arrow.triangle.pull");
  check_->button()->setToolTip(
      "Asks GitHub about each branch with the gh command. Lanternwick only does this when you click.");
  connect(check_->button(), &QAbstractButton::clicked, this, [this] { worktrees_.checkPullRequests(); });

  const bool scanning = worktrees_.isScanningWorktrees();
  refresh_ = new RefreshButton("Refresh", scanning, false, [this] { return inputs_.scan(); });

  auto* content = new QWidget;
  stack_ = new QStackedLayout(content);
  loading_ = new StudioLoading("Looking for worktrees\u2026", content);
  empty_ = new StudioEmptyState(
      "arrow.triangle.branch", "No worktrees",
      "Worktrees in your watched folders show up here, including the ones Claude Code, Codex, and Cursor make.",
      content);
  scroll_ = pageScrollArea(nullptr, content);
  stack_->addWidget(loading_);
  stack_->addWidget(empty_);
  stack_->addWidget(scroll_);

  const std::string_view title = sectionTitle(Section::worktrees);
  page_ = new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), QString(), content,
                         nullptr, {check_, refresh_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  // The order matters: buildList() makes the containers, refresh() sets look_, and rebuildList()
  // fills the former from the latter. The connection comes last, when both handlers have what they
  // need.
  buildList();
  refresh();
  rebuildList();
  // Changes to the data need a new look and then a new list, in that order, because rebuildList()
  // reads look_. The two progress flags go through refresh() alone, which leaves the cards
  // untouched. Pruning falls under the default here, since the stale records' card listens for
  // that flag itself.
  connect(&worktrees_, &WorktreesArea::changed, this, [this](WorktreesArea::Field field) {
    switch (field) {
      case WorktreesArea::Field::staleWorktrees:
      case WorktreesArea::Field::worktrees:
      case WorktreesArea::Field::pullRequests:
        refresh();
        rebuildList();
        break;
      case WorktreesArea::Field::isScanningWorktrees:
      case WorktreesArea::Field::isCheckingPullRequests: refresh(); break;
      default: break;
    }
  });
}

// Defined here because RepositoryCardView is complete only in this file, and destroying cards_
// involves that type.
WorktreesScreen::~WorktreesScreen() = default;

void WorktreesScreen::showEvent(QShowEvent*) {
  // The model refuses a second scan while one runs.
  if (!worktrees_.worktrees()) inputs_.scan();
}

QWidget* WorktreesScreen::currentContent() const { return stack_->currentWidget(); }

std::vector<WorktreeRow*> WorktreesScreen::rows() const {
  // Rows sit several levels down, inside the cards, so the search goes through the whole tree
  // below the scroll area's widget.
  if (!scroll_->widget()) return {};
  const QList<WorktreeRow*> found = scroll_->widget()->findChildren<WorktreeRow*>();
  return {found.begin(), found.end()};
}

// Recomputes look_ from the model and applies the parts outside the list. It doesn't touch the
// cards; a caller that changed data has to follow it with rebuildList().
void WorktreesScreen::refresh() {
  look_ = presentWorktreesScreen(worktrees_.worktrees(), worktrees_.staleWorktrees(), worktrees_.pullRequests(),
                                 worktrees_.isScanningWorktrees(), worktrees_.isCheckingPullRequests(),
                                 worktrees_.context().home);
  page_->header()->setSubtitle(qText(look_.subtitle));
  check_->setState(look_.checkEnabled, look_.checking);
  refresh_->setBusy(look_.scanning);
  switch (look_.content) {
    case Look::Content::loading: stack_->setCurrentWidget(loading_); break;
    case Look::Content::empty: stack_->setCurrentWidget(empty_); break;
    case Look::Content::list: stack_->setCurrentWidget(scroll_); break;
  }
}

// Makes the list's lasting frame, top to bottom: figures, repository cards, a slot for the stale
// records and the link to Disk. It is called once, from the constructor, and leaves the filling to
// rebuildList().
void WorktreesScreen::buildList() {
  auto* column = new QWidget;
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);

  summary_ = new QWidget(column);
  // Constructed with summary_ as its parent; rebuildList() reaches it again through
  // summary_->layout().
  new EvenGridLayout(12, summary_);
  stack->addWidget(summary_);

  // The key joins path and name with a line break: path "/src/app" and name "app" give
  // "/src/app\napp", and a card without a path gives "\napp". The name thus still tells cards
  // without a path apart.
  cards_ = std::make_unique<KeyedList<Look::RepositoryCard, std::string, RepositoryCardView>>(
      stack, KeyedList<Look::RepositoryCard, std::string, RepositoryCardView>::Parts{
                 .key = [](const Look::RepositoryCard& card) { return card.path.value_or("") + "\n" + card.name; },
                 .make =
                     [this, column](const Look::RepositoryCard& card, std::size_t index) {
                       auto* made = new RepositoryCardView(worktrees_, inputs_.desktop, inputs_.openTerminal, column);
                       // A new card starts without a group or rows, so it is filled here before it
                       // appears.
                       made->show(card, worktrees_.pullRequests());
                       // The value grows down the page: 0 for the figures, 0.05 for the first
                       // card, 0.15 for the third.
                       appear(made, 0.05 * static_cast<double>(index + 1));
                       return made;
                     },
                 .update = [this](RepositoryCardView& view, const Look::RepositoryCard& card,
                                  std::size_t) { view.show(card, worktrees_.pullRequests()); },
                 // The lookups and the clock show in the rows, not in the card's look.
                 .updateEqualRows = true,
             });

  // A fixed place between the cards and the link. The stale records' card can be replaced inside
  // it without working out a position in the outer layout, whose number of cards varies.
  staleSlot_ = new QWidget(column);
  new QVBoxLayout(staleSlot_);
  staleSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(staleSlot_);

  auto* link = new CleanupLink(column);
  connect(link, &QAbstractButton::clicked, this, [this] { inputs_.showDisk(); });
  link_ = link;
  stack->addWidget(link, 0, Qt::AlignLeft);
  stack->addStretch(1);

  auto* holder = new StudioColumn(column, 20, 36);
  holder->setAutoFillBackground(false);
  // The scroll area takes ownership of the widget, and with it the whole column.
  scroll_->setWidget(holder);
}

// Brings the list in line with look_, so refresh() has to run first. When another page is showing,
// the figures, the cards and the stale records are emptied as well, so no old data waits behind
// it.
void WorktreesScreen::rebuildList() {
  const bool list = look_.content == Look::Content::list;
  // Equal figures keep their readouts, so an update that doesn't change them doesn't make the
  // summary appear anew. Leaving the list clears shownFigures_, which makes the comparison fail on
  // return and the readouts get built again.
  if (!list || look_.figures != shownFigures_) {
    shownFigures_ = list ? look_.figures : std::vector<Look::Figure>{};
    clearLayout(summary_->layout());
    for (const Look::Figure& figure : shownFigures_) summary_->layout()->addWidget(figureReadout(figure, summary_));
    if (!shownFigures_.empty()) appear(summary_, 0);
  }
  cards_->show(list ? look_.cards : std::vector<Look::RepositoryCard>{});

  const bool showsStale = list && look_.showsStale;
  // The stale card can't take new records, so a change in them means a new card. While they are
  // equal the card stays, fold state included; a finished pull request check, for example, passes
  // it by.
  if (!showsStale || !stale_ || worktrees_.staleWorktrees() != shownStale_) {
    if (stale_) {
      // The change may have been set off by this card's own "Clean up" button, so the card is
      // hidden now and deleted from the event loop.
      stale_->hide();
      stale_->deleteLater();
    }
    stale_ = nullptr;
    shownStale_.clear();
    if (showsStale) {
      shownStale_ = worktrees_.staleWorktrees();
      // staleExpanded_ outlives the card: if the user unfolds it and a clean-up leaves one record
      // behind, the replacement opens unfolded too.
      stale_ = new StaleWorktreesCard(worktrees_, inputs_.prune, shownStale_, worktrees_.fstab(), staleExpanded_,
                                      staleSlot_);
      connect(stale_, &StaleWorktreesCard::expandedChanged, this, [this](bool expanded) { staleExpanded_ = expanded; });
      // One step after the last repository card: with three cards at 0.05, 0.10 and 0.15, this one
      // gets 0.20.
      appear(stale_, 0.05 * static_cast<double>(look_.cards.size() + 1));
      staleSlot_->layout()->addWidget(stale_);
    }
  }
  staleSlot_->setVisible(showsStale);

  const bool showsLink = list && look_.showsCleanupLink;
  link_->setVisible(showsLink);
  // link_ keeps pointing to the widget whether it is visible or not, while cleanupLink_ is null
  // whenever the link is hidden.
  cleanupLink_ = showsLink ? link_ : nullptr;
}

#ifdef LW_DEMO
// Handles the one key "stale" and rejects values other than the two fold states. The wish is
// stored before the check for a card, so a card built later takes it up even though this call
// reports a bad value.
DemoKeyOutcome WorktreesScreen::applyDemoKey(std::string_view key, std::string_view value) {
  if (key != "stale") return DemoKeyOutcome::unknown();
  if (value != "expanded" && value != "collapsed")
    return DemoKeyOutcome::badValue("the stale records' card is \"expanded\" or \"collapsed\"");
  staleExpanded_ = value == "expanded";
  if (!stale_) return DemoKeyOutcome::badValue("the fixture has no stale worktree records");
  // Emits expandedChanged if the state differs, which stores the same value in staleExpanded_
  // again and does no harm.
  stale_->setExpanded(staleExpanded_);
  // The unfolded records lie below the cards: bring them into the picture
  // once the column has laid them out.
  QTimer::singleShot(50, this, [this] {
    // Checked again because the card may have been removed or replaced during the wait. With the
    // screen as its context, the timer doesn't fire once the screen is gone.
    if (stale_) scroll_->ensureWidgetVisible(stale_, 0, 36);
  });
  return DemoKeyOutcome::applied(nullptr, 300);
}
#endif

}  // namespace lanternwick
