/*
 * Lists what was cleaned lately and lets an item be put back. The sheet matches rows to the
 * model's entries by id through a KeyedList, so a row survives changes around it, and each row
 * follows the model's states and cleaning flag by itself. Putting back runs as a future: the row
 * shows a spinner meanwhile, then drops it and shows a problem text if the outcome wasn't done.
 * The sheet also tells the model when it is shown or hidden, and has the states read again when
 * the parent window's activation changes.
 */
#include "Lanternwick/Screens/Disk/RecentlyCleanedSheet.hpp"

#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/Disk/DiskItemRow.hpp"
#include "Lanternwick/Screens/Disk/FittingScrollArea.hpp"
#include "Lanternwick/Screens/Disk/SheetHeight.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace lanternwick {

RecentlyCleanedRow::RecentlyCleanedRow(DiskArea& disk, RecentlyCleaned::Entry entry, QWidget* parent)
    : QWidget(parent), disk_(disk), entry_(std::move(entry)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 12, 18, 12);
  row->setSpacing(14);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  if (entry_.toolID) first->addWidget(new ToolMark(qText(*entry_.toolID), ToolMark::Size::small, this));
  first->addWidget(new StudioText(qText(entry_.title), Studio::font(13, StudioWeight::semibold), Studio::ink,
                                  StudioText::Lines::one, Qt::AlignLeft, this));
  if (entry_.automatic) first->addWidget(new Chip("Weekly cleanup", nullptr, false, this));
  first->addStretch(1);
  column->addLayout(first);
  column->addWidget(diskPathLine(qText(entry_.subtitle), this));
  details_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap,
                            Qt::AlignLeft, this);
  column->addWidget(details_);
  problemText_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::accent,
                                StudioText::Lines::wrap, Qt::AlignLeft, this);
  problemText_->hide();
  column->addWidget(problemText_);
  row->addLayout(column, 1);
  button_ = new StudioButton("Put Back", {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small}, this);
  button_->setIcon(symbolIcon("arrow.uturn.backward", Studio::ink));
  connect(button_, &QAbstractButton::clicked, this, &RecentlyCleanedRow::putBack);
  // The spinner is a child of the button but in no layout, so refresh() places it by hand.
  spinner_ = new StudioSpinner(16, button_);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  refresh();
  onChange(disk_, {DiskArea::Field::isCleaning, DiskArea::Field::recentlyCleanedStates}, this, [this] { refresh(); });
}

// Called for a row that stays while the list changes; a put back under way and its last problem
// text are kept.
void RecentlyCleanedRow::setEntry(RecentlyCleaned::Entry entry) {
  entry_ = std::move(entry);
  refresh();
}

void RecentlyCleanedRow::refresh() {
  const auto& states = disk_.recentlyCleanedStates();
  const auto state = states.find(entry_.id);
  // An entry without a known state is passed on as nullopt, leaving the presenter to decide what
  // the row offers.
  look_ = presentRecentlyCleanedRow(entry_, state == states.end() ? std::nullopt : std::optional(state->second),
                                    disk_.context().clock.now(), working_, disk_.isCleaning());
  details_->setText(qText(look_.details));
  button_->setVisible(look_.showsPutBack);
  button_->setEnabled(look_.putBackEnabled);
  button_->setText(look_.showsSpinner ? QString() : QStringLiteral("Put Back"));
  button_->setIcon(look_.showsSpinner ? QIcon() : symbolIcon("arrow.uturn.backward", Studio::ink));
  spinner_->setVisible(look_.showsSpinner);
  // Half the spare space goes on each side: a 16 pixel spinner in an 80 pixel button sits at x =
  // 32.
  spinner_->move((button_->width() - spinner_->width()) / 2, (button_->height() - spinner_->height()) / 2);
  problemText_->setVisible(problem_.has_value());
  problemText_->setText(qText(problem_.value_or("")));
  setAccessibleName(qText(look_.accessibleLabel) + (problem_ ? ". " + qText(*problem_) : QString()));
}

void RecentlyCleanedRow::putBack() {
  // The button isn't the only guard: a second call while one runs, or during a cleanup, does
  // nothing.
  if (working_ || disk_.isCleaning()) return;
  working_ = true;
  refresh();
  // The row owns the watcher, so if the row is destroyed first, the finished handler goes with it
  // and can't touch a dead row.
  auto* watcher = new QFutureWatcher<RecentlyCleaned::PutBackOutcome>(this);
  connect(watcher, &QFutureWatcher<RecentlyCleaned::PutBackOutcome>::finished, this, [this, watcher] {
    const RecentlyCleaned::PutBackOutcome outcome = watcher->result();
    // Deleted later because this runs inside the watcher's own signal.
    watcher->deleteLater();
    // An earlier failure is cleared first, so a put back that succeeds also removes the old text.
    problem_.reset();
    if (outcome.kind != RecentlyCleaned::PutBackOutcome::Kind::done) problem_ = outcome.text;
    working_ = false;
    refresh();
  });
  // Set after connecting, so a future that has already finished still reports to the handler.
  watcher->setFuture(disk_.putBack(entry_));
}

RecentlyCleanedSheet::RecentlyCleanedSheet(DiskArea& disk, QWidget* parent)
    : StudioSheet("Recently cleaned", 600, parent), disk_(disk) {
  QVBoxLayout* stack = body();
  stack->addWidget(new StudioText(
      "What went to the Trash can be put back until you empty the Trash. Caches cleared by "
      "a tool's own command and worktrees removed with git are gone for good.",
      Studio::font(13, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap, Qt::AlignLeft, this));
  empty_ = new StudioText("Nothing cleaned in the last 60 days.", Studio::font(13, StudioWeight::regular), Studio::ink3,
                          StudioText::Lines::one, Qt::AlignCenter, this);
  empty_->setMinimumHeight(120);
  stack->addWidget(empty_);
  list_ = new QWidget;
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(2, 2, 2, 8);
  holderLayout->addWidget(new StudioCard(list_, 16, 0));
  holderLayout->addStretch(1);
  scroll_ = new FittingScrollArea(holder, 420, this);
  stack->addWidget(scroll_);
  auto* done = new StudioButton("Done", {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular}, this);
  connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
  addFooterButton(done);

  // Activation changes reach the parent's window and not this sheet, so its events are filtered
  // here; without a parent there is nothing to watch.
  if (parent) parent->window()->installEventFilter(this);
  rebuild();
  onChange(disk_, {DiskArea::Field::recentlyCleaned}, this, [this] { rebuild(); });
}

RecentlyCleanedSheet::~RecentlyCleanedSheet() {
  // Once this destructor has run, a hide during the base classes' teardown no longer reaches
  // hideEvent() here, so a sheet destroyed while shown must tell the model now.
  if (shown_) disk_.setRecentlyCleanedShown(false);
}

// Makes the keyed list on the first call, which the constructor does, then shows the current
// entries in it. rows() depends on that first call.
void RecentlyCleanedSheet::rebuild() {
  if (!rows_) {
    // A row keeps its put back's state while the list changes around it.
    rows_ = std::make_unique<KeyedList<RecentlyCleaned::Entry, std::string, RecentlyCleanedRow>>(
        static_cast<QVBoxLayout*>(list_->layout()),
        KeyedList<RecentlyCleaned::Entry, std::string, RecentlyCleanedRow>::Parts{
            .key = [](const RecentlyCleaned::Entry& entry) { return entry.id; },
            .make = [this](const RecentlyCleaned::Entry& entry,
                           std::size_t) { return new RecentlyCleanedRow(disk_, entry, list_); },
            .update = [](RecentlyCleanedRow& row, const RecentlyCleaned::Entry& entry,
                         std::size_t) { row.setEntry(entry); },
            .discard =
                [](RecentlyCleanedRow* gone) {
                  // Hidden at once so it takes no room in the layout, but deleted later because
                  // its own finished put back may be what removed it.
                  gone->hide();
                  gone->deleteLater();
                },
            .separators = true,
        });
  }
  const std::vector<RecentlyCleaned::Entry> entries = disk_.recentlyCleaned().entries();
  rows_->show(entries);
  empty_->setVisible(entries.empty());
  scroll_->setVisible(!entries.empty());
  // The new rows are laid out first, so adjustSize() measures the list as it now stands.
  list_->layout()->activate();
  adjustSize();
}

std::vector<RecentlyCleanedRow*> RecentlyCleanedSheet::rows() const { return rows_->widgets(); }

// isHidden() reads the text's own flag; isVisible() would be false whenever the sheet itself isn't
// on screen.
bool RecentlyCleanedSheet::showsEmptyText() const { return !empty_->isHidden(); }

void RecentlyCleanedSheet::refreshStates() { disk_.refreshRecentlyCleanedStates(); }

// shown_ mirrors what the model was last told, which is how the destructor knows whether it still
// has to report.
void RecentlyCleanedSheet::showEvent(QShowEvent* event) {
  shown_ = true;
  disk_.setRecentlyCleanedShown(true);
  QDialog::showEvent(event);
}

void RecentlyCleanedSheet::hideEvent(QHideEvent* event) {
  shown_ = false;
  disk_.setRecentlyCleanedShown(false);
  QDialog::hideEvent(event);
}

bool RecentlyCleanedSheet::eventFilter(QObject* watched, QEvent* event) {
  // A hidden sheet skips the refresh. The event is only observed and goes on to the window.
  if (event->type() == QEvent::ActivationChange && isVisible()) refreshStates();
  return QDialog::eventFilter(watched, event);
}

void RecentlyCleanedSheet::keyPressEvent(QKeyEvent* event) {
  // Both Return keys close the sheet as Done does, whichever widget let the key through; others,
  // such as Escape, keep QDialog's handling.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool RecentlyCleanedSheet::event(QEvent* event) {
  // QDialog handles the event first, so the height is followed after its own work, and its answer
  // is returned unchanged.
  const bool handled = QDialog::event(event);
  followContentHeight(*this, *event);
  return handled;
}

}  // namespace lanternwick
