/*
 * Builds a single row of symbol, title, path and count, which setGroup fills and can refresh at
 * any time. The texts are changed in place, but the count chip is deleted and made anew when its
 * text changes, so a pointer from countChip() must not be kept across setGroup.
 */
#include "Lanternwick/DesignSystem/GroupHeader.hpp"

#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"

#include <QHBoxLayout>

namespace lanternwick {

GroupHeader::GroupHeader(QWidget* parent) : QWidget(parent) {
  setFixedHeight(46);
  line_ = new QHBoxLayout(this);
  line_->setContentsMargins(18, 0, 18, 0);
  line_->setSpacing(9);
  line_->addWidget(new SymbolView("folder", Studio::ink3, QSize(16, 16), 14, StudioWeight::medium, this));
  title_ = new StudioText(QString(), Studio::font(13, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                          Qt::AlignLeft, this);
  title_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  line_->addWidget(title_);
  // The path takes what room there is and gives it up first, cut in the
  // middle; without a path the room stays empty.
  path_ = middleElidedText(QString(), Studio::mono(11, StudioWeight::regular), Studio::ink3, this);
  path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  line_->addWidget(path_, 1);
  // With stretch 0 this gets no room while the path is visible; when the path is hidden it fills
  // the gap and keeps the count at the right.
  line_->addStretch(0);
  count_ = new Chip(QString(), nullptr, false, this);
  count_->hide();
  line_->addWidget(count_);
}

void GroupHeader::setGroup(const QString& title, const std::optional<QString>& path, const QString& count) {
  title_->setText(title);
  path_->setText(path.value_or(QString()));
  path_->setVisible(path.has_value());
  // The chip hidden by the constructor is replaced too, even if its text already equals the count.
  if (count_->text() != count || count_->isHidden()) {
    // Deleting the chip takes it out of the layout, so its place is read first; the new one then
    // stays ahead of the trailing controls.
    const int place = line_->indexOf(count_);
    delete count_;
    count_ = new Chip(count, nullptr, false, this);
    line_->insertWidget(place, count_);
  }
  setAccessibleName(title + QStringLiteral(", ") + count);
}

void GroupHeader::addTrailing(QWidget* control) {
  control->setParent(this);
  line_->addWidget(control);
}

}  // namespace lanternwick
