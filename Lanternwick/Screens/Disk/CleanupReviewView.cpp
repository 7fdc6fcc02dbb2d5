/*
 * Lets the user check the selected disk items and confirm the risky ones before a cleanup. The set
 * confirmed_ is the view's own state; the rest is derived by presentCleanupReview from that set
 * and the model's selection. A change of selection or report runs rebuild, which remakes the
 * sections and toggles, while ticking a toggle runs only refresh, which updates the summary and
 * the Clean Up button. Clean Up hands the confirmed ids out through a signal, and CleanupSheet
 * passes them on to the function that does the cleaning.
 */
#include "Lanternwick/Screens/Disk/CleanupReviewView.hpp"

#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"
#include "Lanternwick/Screens/Disk/FittingScrollArea.hpp"

#include <QBoxLayout>
#include <QLabel>

namespace lanternwick {
namespace {

StudioText* line(const QString& value, const QFont& font, const StudioToken& token, QWidget* parent,
                 StudioText::Lines lines = StudioText::Lines::one, Qt::Alignment alignment = Qt::AlignLeft) {
  return new StudioText(value, font, token, lines, alignment, parent);
}

// Puts the stretch on the left widget, so the right one keeps its own width at the far edge. The
// row has no parent until the caller adds it to a layout.
QHBoxLayout* titledLine(QWidget* left, QWidget* right) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(left, 1);
  row->addWidget(right);
  return row;
}

}  // namespace

CleanupReviewView::CleanupReviewView(DiskArea& disk, Desktop& desktop, QWidget* parent)
    : QWidget(parent), disk_(disk), desktop_(desktop) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  stack->addWidget(line("Review cleanup", Studio::font(20, StudioWeight::semibold), Studio::ink, this));
  // Starts empty; refresh fills it at the end of the first rebuild.
  summary_ = line(QString(), Studio::font(13, StudioWeight::semibold), Studio::ink2, this, StudioText::Lines::wrap);
  stack->addWidget(summary_);

  sections_ = new QWidget;
  // Constructing the layout with the widget installs it there, so it is reached later through
  // sections_->layout().
  new QVBoxLayout(sections_);
  sections_->layout()->setContentsMargins(0, 0, 8, 0);
  sections_->layout()->setSpacing(14);
  scroll_ = new FittingScrollArea(sections_, 340, this);
  stack->addWidget(scroll_);
  stack->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new StudioButton("Cancel", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::regular}, this);
  cleanUp_ = new StudioButton("Clean Up", {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular}, this);
  buttons->addWidget(cancel_);
  buttons->addWidget(cleanUp_);
  stack->addLayout(buttons);
  connect(cancel_, &QAbstractButton::clicked, this, &CleanupReviewView::cancelled);
  // The enabled state is checked again at the click, against the same look that last set the
  // button, so the signal goes out only when the review allows a cleanup.
  connect(cleanUp_, &QAbstractButton::clicked, this, [this] {
    if (look_.cleanUpEnabled) emit cleanUpRequested(confirmed_);
  });

  // Has to come after all the widgets exist: rebuild fills sections_ and ends in refresh, which
  // writes to summary_ and cleanUp_.
  rebuild();
  onChange(disk_, {DiskArea::Field::diskSelection, DiskArea::Field::diskReport}, this, [this] { rebuild(); });
}

// Throws away all sections and toggles and makes them again from the current selection. confirmed_
// is left as it is and goes into the presenter, which is how ticks made earlier outlive the
// rebuild. Since the old checkboxes are deleted at once, this must not be called from a toggle's
// own signal; that handler calls refresh instead.
void CleanupReviewView::rebuild() {
  look_ = presentCleanupReview(disk_.selectedDiskItems(), confirmed_);
  QLayout* layout = sections_->layout();
  // takeAt hands over the layout item but not its widget, so both are deleted. For the closing
  // stretch widget() is null, and deleting null does nothing.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The pointers in here belonged to the blocks just deleted, so they must go before anyone asks
  // for toggles().
  toggles_.clear();
  for (const ReviewSection& section : look_.sections) {
    auto* block = new QWidget(sections_);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(
        titledLine(line(qText(section.title), Studio::font(13, StudioWeight::semibold), Studio::ink, block),
                   line(qText(section.totalText), Studio::mono(12, StudioWeight::regular), Studio::ink2, block,
                        StudioText::Lines::one, Qt::AlignRight)));
    column->addWidget(line(qText(section.note), Studio::font(12, StudioWeight::regular), Studio::ink2, block,
                           StudioText::Lines::wrap));
    for (const ReviewLine& item : section.lines)
      column->addLayout(titledLine(line(qText(item.title), Studio::font(13, StudioWeight::regular), Studio::ink, block),
                                   line(qText(item.sizeText), Studio::mono(12, StudioWeight::regular), Studio::ink2,
                                        block, StudioText::Lines::one, Qt::AlignRight)));
    layout->addWidget(block);
  }
  if (!look_.confirmations.empty()) {
    auto* block = new QWidget(sections_);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(
        new SymbolView("exclamationmark.triangle.fill", Studio::accent, {15, 15}, 15, StudioWeight::medium, block));
    heading->addWidget(line(confirmationTitle, Studio::font(13, StudioWeight::semibold), Studio::accent, block), 1);
    column->addLayout(heading);
    for (const RiskyToggle& risky : look_.confirmations) {
      auto* toggle = new StudioCheckbox(qText(risky.label), block);
      toggle->setFont(Studio::font(13, StudioWeight::regular));
      // Set before the signal is connected, so restoring a tick does not run the handler. Running
      // it here would replace look_ while this loop is still walking look_.confirmations.
      toggle->setChecked(risky.on);
      toggle->setProperty("itemID", qText(risky.id));
      // The id is captured by copy because risky lives inside look_, which refresh replaces.
      // Ticking an item "a" with nothing confirmed takes confirmed_ from {} to {"a"}, and refresh
      // then works out the summary and button from that set.
      connect(toggle, &QAbstractButton::toggled, this, [this, id = risky.id](bool on) {
        if (on) {
          confirmed_.insert(id);
        } else {
          confirmed_.erase(id);
        }
        refresh();
      });
      toggles_.push_back(toggle);
      column->addWidget(toggle);
      for (const std::string& note : risky.notes) {
        auto* label =
            new MarkdownLabel(note, Studio::font(12, StudioWeight::regular), Studio::ink2, openingIn(desktop_), block);
        label->setLinksOnly();
        label->setContentsMargins(StudioCheckbox::labelIndent, 0, 0, 0);
        column->addWidget(label);
      }
    }
    column->addWidget(
        line(confirmationNote, Studio::font(12, StudioWeight::regular), Studio::ink2, block, StudioText::Lines::wrap));
    layout->addWidget(block);
  }
  // The cast holds because the constructor gave sections_ a QVBoxLayout. The stretch is added on
  // each rebuild, since the clearing loop removes it with the rest.
  static_cast<QVBoxLayout*>(layout)->addStretch(1);
  refresh();
}

// Works out the look again after a tick and updates only what sits outside the scrolled sections.
// The toggles are left alone, so the checkbox whose signal led here stays alive.
void CleanupReviewView::refresh() {
  look_ = presentCleanupReview(disk_.selectedDiskItems(), confirmed_);
  summary_->setText(qText(look_.summary));
  cleanUp_->setEnabled(look_.cleanUpEnabled);
}

QString CleanupReviewView::summaryText() const { return summary_->text(); }

}  // namespace lanternwick
