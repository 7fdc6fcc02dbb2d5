/*
 * Turns a project's activity into a row of widgets. The constructor lays out an inert card inside
 * the button, and refresh() asks the presenter for a look, compares it with the one last drawn and
 * rebuilds only the tile or chips that differ. The constructor and setProject() both lead to
 * refresh(), so look_ matches what the row shows. Resizing only fits the chips again and hovering
 * only tells the card; neither asks for a new look.
 */
#include "Lanternwick/Screens/Projects/ProjectRow.hpp"

#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/DropToFit.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

constexpr int tileSide = 36;

// Null means the chip gets no tint token of its own; the last return covers a value outside the
// enum.
const StudioToken* chipTint(ProjectChipLook::Tint tint) {
  switch (tint) {
    case ProjectChipLook::Tint::secondary: return nullptr;
    case ProjectChipLook::Tint::accent: return &Studio::accent;
    case ProjectChipLook::Tint::red: return &Studio::red;
  }
  return nullptr;
}

}  // namespace

ProjectRow::ProjectRow(std::string home, ProjectActivity project, std::function<void()> open, QWidget* parent)
    : QAbstractButton(parent), home_(std::move(home)), project_(std::move(project)), open_(std::move(open)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (open_) open_();
  });

  auto* content = new QWidget;
  line_ = new QHBoxLayout(content);
  line_->setContentsMargins(0, 0, 0, 0);
  line_->setSpacing(14);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  name_ = new StudioText(QString(), Studio::font(13, StudioWeight::semibold), Studio::ink);
  path_ = middleElidedText(QString(), Studio::mono(12, StudioWeight::regular), Studio::ink3);
  texts->addWidget(name_);
  texts->addWidget(path_);
  line_->addLayout(texts, 1);
  line_->addSpacing(12);  // the spacer: the texts take what room is left over
  chipLine_ = new QHBoxLayout;
  chipLine_->setSpacing(6);
  line_->addLayout(chipLine_);
  line_->addWidget(new SymbolView(QStringLiteral("chevron.right"), Studio::ink3, {12, 12}, 11, StudioWeight::semibold));

  card_ = cardBackground(content, 14, false, false);
  // Lets the pointer through the card and all it holds, so a press anywhere on it lands on the
  // button itself.
  card_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
  FocusRing::over(this, 14);
  refresh();
}

void ProjectRow::setProject(ProjectActivity project) {
  if (project == project_) return;
  project_ = std::move(project);
  refresh();
}

void ProjectRow::refresh() {
  ProjectRowLook next = presentProjectRow(project_, home_);
  // tile_ also marks that the row was drawn once: on the first call look_ is still the default,
  // and a look equal to it must not skip the drawing.
  if (tile_ && next == look_) return;
  const bool tileChanged = !tile_ || next.symbol != look_.symbol || next.accentTile != look_.accentTile;
  const bool chipsChanged = !tile_ || next.chips != look_.chips;
  look_ = std::move(next);

  if (tileChanged) {
    auto* tile =
        new IconTile(qText(look_.symbol), look_.accentTile ? StudioTone::accent : StudioTone::neutral, tileSide);
    if (tile_) {
      // replaceWidget() hands back the old layout item, which is ours to delete, and leaves the
      // old widget alive, hence the second delete. The new tile keeps the first place in the line.
      delete line_->replaceWidget(tile_, tile);
      delete tile_;
    } else {
      line_->insertWidget(0, tile);
    }
    tile_ = tile;
  }
  name_->setText(qText(look_.name));
  path_->setText(qText(look_.path));
  if (chipsChanged) {
    for (Chip* chip : chips_) delete chip;
    chips_.clear();
    for (const ProjectChipLook& shown : look_.chips) {
      auto* chip = new Chip(qText(shown.text), chipTint(shown.tint), shown.monospaced);
      chipLine_->addWidget(chip);
      chips_.push_back(chip);
    }
  }
  // Runs after both the path and the chips are set, since the fit depends on both.
  fitChips();
  // Built from the look, not from the chips on screen, so a chip dropped for space is still read
  // out: "web" with chips "2 agents" and "1 server" gives "web, 2 agents, 1 server".
  QStringList spoken{qText(look_.name)};
  for (const ProjectChipLook& shown : look_.chips) spoken.push_back(qText(shown.text));
  setAccessibleName(spoken.join(QStringLiteral(", ")));
  setToolTip(plainToolTip(qText(displaySafeText(project_.root))));
}

void ProjectRow::fitChips() { dropUntilWhole(*path_, {chips_.begin(), chips_.end()}); }

void ProjectRow::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  fitChips();
}

void ProjectRow::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  card_->setHovering(hovering);
}

QSize ProjectRow::sizeHint() const { return card_->sizeHint(); }

QSize ProjectRow::minimumSizeHint() const { return card_->minimumSizeHint(); }

// The card does the painting; QAbstractButton leaves this pure virtual, so an empty body is
// needed.
void ProjectRow::paintEvent(QPaintEvent*) {}

void ProjectRow::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setHovering(true);
}

void ProjectRow::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovering(false);
}

}  // namespace lanternwick
