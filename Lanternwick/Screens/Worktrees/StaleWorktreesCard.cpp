/*
 * Builds a folding card over a fixed set of stale worktree records. The constructor has
 * presentStaleWorktrees() turn the records into a look, lays out the header and one row per record
 * from it, and then listens for the model's pruning flag. After that, refresh() carries state into
 * the widgets: a click on the fold control reaches it through setExpanded(), and a change of the
 * flag calls it directly. The card's records and fstab text don't change during its life, so a new
 * set of records needs a new card.
 */
#include "Lanternwick/Screens/Worktrees/StaleWorktreesCard.hpp"

#include "Lanternwick/DesignSystem/BusyButton.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/OnChange.hpp"

#include <QAbstractButton>
#include <QBoxLayout>

namespace lanternwick {
namespace {

// The header's fold control: the chevron and the two lines; its children
// leave the clicks to it.
class FoldButton final : public QAbstractButton {
 public:
  explicit FoldButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FocusRing::over(this, 8);
  }
  // Both hints come from the layout that the card installs after construction. Until then they are
  // an invalid QSize, which Qt layouts read as no preference.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

 protected:
  // The chevron and the titles are child widgets and paint themselves. QAbstractButton leaves this
  // method pure virtual, so the empty body has to stay.
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

StaleWorktreesCard::StaleWorktreesCard(WorktreesArea& worktrees, Prune prune, std::vector<StaleWorktree> records,
                                       std::string fstab, bool expanded, QWidget* parent)
    : QWidget(parent),
      worktrees_(worktrees),
      prune_(std::move(prune)),
      records_(std::move(records)),
      fstab_(std::move(fstab)),
      expanded_(expanded) {
  // Needed before the widgets are made, since the titles and the rows are filled from look_.
  look_ = presentStaleWorktrees(records_, worktrees_.isPruningWorktrees(), worktrees_.context().home, fstab_);

  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new QWidget(content);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(18, 14, 18, 14);
  headerRow->setSpacing(12);
  fold_ = new FoldButton(header);
  auto* foldRow = new QHBoxLayout(fold_);
  foldRow->setContentsMargins(0, 0, 0, 0);
  foldRow->setSpacing(12);
  chevron_ = new SymbolView("chevron.right", Studio::ink3, QSize(12, 12), 10, StudioWeight::bold, fold_);
  foldRow->addWidget(chevron_);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = new StudioText(qText(look_.title), Studio::font(13, StudioWeight::semibold), Studio::ink,
                          StudioText::Lines::one, Qt::AlignLeft, fold_);
  subtitle_ = new StudioText(qText(look_.subtitle), Studio::font(12, StudioWeight::regular), Studio::ink3,
                             StudioText::Lines::one, Qt::AlignLeft, fold_);
  for (QWidget* line : {static_cast<QWidget*>(title_), static_cast<QWidget*>(subtitle_)}) {
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    titles->addWidget(line);
  }
  foldRow->addLayout(titles, 1);
  foldRow->addSpacing(16);
  connect(fold_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
  headerRow->addWidget(fold_, 1);

  auto* cleanUp = new BusyButton("Clean up", QString(), header);
  cleanUp_ = cleanUp->button();
  spinner_ = cleanUp->spinner();
  cleanUp_->setToolTip(
      "Runs git worktree prune in each repository. It only forgets folders that are already gone; no files are "
      "touched.");
  // The returned future isn't kept. Progress comes back through the model: isPruningWorktrees
  // changes, and refresh() then updates the button's busy state.
  connect(cleanUp_, &QAbstractButton::clicked, this, [this] { prune_(); });
  headerRow->addWidget(cleanUp);
  stack->addWidget(header);

  rowsHolder_ = new QWidget(content);
  auto* rows = new QVBoxLayout(rowsHolder_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Rows are made once, whether the card starts folded or not; folding just hides their holder.
  // The hairline goes above each row, so the first one is set off from the header too.
  for (const StaleWorktreesLook::Row& look : look_.rows) {
    rows->addWidget(new Hairline(rowsHolder_));
    auto* row = new QWidget(rowsHolder_);
    // rows() looks for this name, which keeps the hairlines, children of the same holder, out of
    // its result.
    row->setObjectName("staleRecord");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(18, 9, 18, 9);
    line->setSpacing(12);
    line->addWidget(new StudioText(qText(look.repoName), Studio::font(12, StudioWeight::semibold), Studio::ink,
                                   StudioText::Lines::one, Qt::AlignLeft, row));
    line->addWidget(middleElidedText(qText(look.path), Studio::mono(11, StudioWeight::regular), Studio::ink3, row), 1);
    line->addSpacing(8);
    if (look.chip) line->addWidget(new Chip(qText(*look.chip), nullptr, look.chipMonospaced, row));
    rows->addWidget(row);
  }
  stack->addWidget(rowsHolder_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioCard(content, 16, 0, this));

  // Has to follow the building of the widgets, because refresh() uses the chevron, the holder and
  // both buttons without checking them for null.
  refresh();
  onChange(worktrees_, {WorktreesArea::Field::isPruningWorktrees}, this, [this] { refresh(); });
}

void StaleWorktreesCard::setExpanded(bool expanded) {
  // Setting the state the card already has emits no signal.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  refresh();
  // Emitted after refresh(), so a listener that calls expanded() or rows() gets the new state.
  emit expandedChanged(expanded_);
}

std::vector<QWidget*> StaleWorktreesCard::rows() const {
  // Folded gives an empty list, although the row widgets still exist in the hidden holder.
  if (!expanded_) return {};
  const QList<QWidget*> found = rowsHolder_->findChildren<QWidget*>("staleRecord", Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}

void StaleWorktreesCard::refresh() {
  look_ = presentStaleWorktrees(records_, worktrees_.isPruningWorktrees(), worktrees_.context().home, fstab_);
  chevron_->setRotation(expanded_ ? 90 : 0);
  rowsHolder_->setVisible(expanded_);
  fold_->setAccessibleName(qText(look_.title));
  fold_->setAccessibleDescription(expanded_ ? "Expanded" : "Collapsed");
  // The cast relies on BusyButton being the direct parent of its inner button; a wrapper between
  // the two would make it invalid.
  static_cast<BusyButton*>(cleanUp_->parentWidget())->setState(look_.cleanUpEnabled, look_.cleanUpBusy);
}

}  // namespace lanternwick
