/*
 * Builds a spinner over one line of message text. The constructor does all the work: equal
 * stretches above and below share the spare height, which keeps the pair in the middle, and the
 * message also becomes the widget's accessible name for screen readers.
 */
#include "Lanternwick/DesignSystem/StudioLoading.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QVBoxLayout>

namespace lanternwick {

StudioLoading::StudioLoading(const QString& message, QWidget* parent)
    : QWidget(parent), spinner_(new StudioSpinner(16)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addStretch();
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  column->addWidget(new StudioText(message, Studio::font(13, StudioWeight::regular), Studio::ink2,
                                   StudioText::Lines::one, Qt::AlignHCenter),
                    0, Qt::AlignHCenter);
  column->addStretch();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(message);
}

}  // namespace lanternwick
