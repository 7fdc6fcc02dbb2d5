/*
 * Shows the outcome of a cleanup as a static column of text with a Done button. The results are
 * turned into a look once, in the constructor's initializer, and every widget is built from that
 * look; nothing here listens to the model, so new results need a new view. Done changes nothing by
 * itself: it emits doneRequested, and CleanupSheet then clears the stored results and closes.
 */
#include "Lanternwick/Screens/Disk/CleanupResultsView.hpp"

#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Screens/Disk/FittingScrollArea.hpp"

#include <QBoxLayout>

namespace lanternwick {
namespace {}  // namespace

CleanupResultsView::CleanupResultsView(const std::vector<CleanupResult>& results, QWidget* parent)
    : QWidget(parent), look_(presentCleanupResults(results)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);

  // The defaults cover each mark other than problem and stopped, so a mark added to the enum later
  // would show as a green success until it gets a branch here. A pointer is used because the token
  // is chosen again below, which a reference would not allow.
  const StudioToken* token = &Studio::green;
  QString symbol = "checkmark.circle.fill";
  if (look_.mark == CleanupResultsLook::Mark::problem) {
    token = &Studio::accent;
    symbol = "exclamationmark.circle.fill";
  } else if (look_.mark == CleanupResultsLook::Mark::stopped) {
    token = &Studio::ink2;
    symbol = "stop.circle.fill";
  }
  auto* headline = new QHBoxLayout;
  headline->setSpacing(8);
  headline->addWidget(new SymbolView(symbol, *token, {22, 22}, 22, StudioWeight::semibold, this));
  headline->addWidget(new StudioText(qText(look_.headline), Studio::font(20, StudioWeight::semibold), *token,
                                     StudioText::Lines::one, Qt::AlignLeft, this),
                      1);
  stack->addLayout(headline);
  const auto paragraph = [this](const std::string& value, const StudioToken& ink) {
    return new StudioText(qText(value), Studio::font(13, StudioWeight::regular), ink, StudioText::Lines::wrap,
                          Qt::AlignLeft, this);
  };
  stack->addWidget(paragraph(look_.summary, Studio::ink));
  if (look_.leftAlone) stack->addWidget(paragraph(*look_.leftAlone, Studio::ink2));
  if (look_.trashReminder) stack->addWidget(paragraph(*look_.trashReminder, Studio::ink2));
  if (!look_.problems.empty()) {
    // Made without a parent because the scroll area below takes it in. The whole block is skipped
    // when there are no problems, so no empty scroll area takes up room.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    for (const CleanupProblem& problem : look_.problems) {
      auto* entry = new QVBoxLayout;
      entry->setSpacing(2);
      entry->addWidget(new StudioText(qText(problem.title), Studio::font(13, StudioWeight::medium), Studio::ink,
                                      StudioText::Lines::one, Qt::AlignLeft, list));
      entry->addWidget(new StudioText(qText(problem.detail), Studio::font(12, StudioWeight::regular), Studio::ink2,
                                      StudioText::Lines::wrap, Qt::AlignLeft, list));
      column->addLayout(entry);
    }
    // Takes up spare height below the last entry, so a short list stays packed at the top instead
    // of spreading out.
    column->addStretch(1);
    auto* scroll = new FittingScrollArea(list, 200, this);
    stack->addWidget(scroll);
  }
  stack->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  done_ = new StudioButton("Done", {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular}, this);
  connect(done_, &QAbstractButton::clicked, this, &CleanupResultsView::doneRequested);
  buttons->addWidget(done_);
  stack->addLayout(buttons);
}

QStringList CleanupResultsView::texts() const {
  QStringList out;
  // findChildren goes through the children in the order they were added, so the top-to-bottom
  // order holds only while the constructor creates its texts in the order they appear.
  for (StudioText* shown : findChildren<StudioText*>()) out << shown->text();
  return out;
}

}  // namespace lanternwick
