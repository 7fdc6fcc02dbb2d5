/*
 * Stacks the title and the optional detail in a column with the trailing widget beside it, and
 * gives the same texts to screen readers.
 */
#include "Lanternwick/DesignSystem/CardSectionHeader.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lanternwick {

CardSectionHeader::CardSectionHeader(const QString& title, const std::optional<QString>& detail, QWidget* trailing,
                                     QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(new StudioText(title, Studio::font(15, StudioWeight::semibold), Studio::ink));
  if (detail) column->addWidget(new StudioText(*detail, Studio::font(12, StudioWeight::regular), Studio::ink3));
  // The stretch of 1 hands spare width to the texts, which keeps the trailing content at the right
  // edge.
  row->addLayout(column, 1);
  // The trailing content sits level with the title's line.
  if (trailing) row->addWidget(trailing, 0, Qt::AlignTop | Qt::AlignRight);
  setAccessibleName(title);
  // Without a detail the description is left empty.
  setAccessibleDescription(detail.value_or(QString()));
}

}  // namespace lanternwick
