/*
 * Stacks an icon tile, a title and a wrapping message in one centred column and gives the whole
 * widget their texts as its accessible name and description.
 */
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"

#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QVBoxLayout>

namespace lanternwick {

StudioEmptyState::StudioEmptyState(const QString& systemImage, const QString& title, const QString& message,
                                   QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(12);
  // This stretch and the one after the message share the spare height equally, which centres the
  // column; without either, it would move to one end.
  column->addStretch();
  column->addWidget(new IconTile(systemImage, StudioTone::neutral, 52), 0, Qt::AlignHCenter);
  column->addWidget(new StudioText(title, Studio::font(15, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                                   Qt::AlignHCenter),
                    0, Qt::AlignHCenter);
  message_ = new StudioText(message, Studio::font(13, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap,
                            Qt::AlignHCenter);
  message_->setMaximumTextWidth(messageWidth);
  // The text wraps at 380, and the widget itself may grow no wider than that.
  message_->setMaximumWidth(messageWidth);
  column->addWidget(message_, 0, Qt::AlignHCenter);
  column->addStretch();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(title);
  setAccessibleDescription(message);
}

}  // namespace lanternwick
