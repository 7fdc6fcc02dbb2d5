/*
 * Builds the card for one disk category and the small coloured square that marks it. The
 * CategoryCard constructor does the whole assembly once: it formats the total, lays out the
 * header, then turns the items into rows, and puts the result inside a StudioCard. There is no
 * update path here, so showing other items takes a new card. CategorySwatch paints itself from its
 * category and glow flag alone.
 */
#include "Lanternwick/Screens/Disk/CategoryCard.hpp"

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "Lanternwick/Screens/Disk/CategoryTone.hpp"
#include "Lanternwick/Screens/Disk/DiskItemRow.hpp"

#include <QBoxLayout>
#include <QPainter>

namespace lanternwick {
namespace {}  // namespace

CategorySwatch::CategorySwatch(DiskCategory category, bool glows, QWidget* parent)
    : QWidget(parent), category_(category), glows_(glows) {
  // Room around the square for its glow.
  setFixedSize(glows ? 16 : 8, glows ? 16 : 8);
}

// Centres the 8 pixel square: a glowing swatch is 16 wide, so it starts at (16 - 8) / 2 = 4, while
// a plain one starts at 0 and fills the widget.
QRectF CategorySwatch::squareRect() const { return QRectF((width() - 8) / 2.0, (height() - 8) / 2.0, 8, 8); }

void CategorySwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The glow goes down first, so the square painted next covers its middle.
  if (glows_) drawShadow(painter, squareRect(), 2, categoryColor(category_, 0.6), 4, {0, 0});
  fillShape(painter, squareRect(), 2, categoryColor(category_));
}

CategoryCard::CategoryCard(DiskArea& disk, Desktop& desktop, DiskCategory category, std::vector<DiskItem> items,
                           std::int64_t largest, QWidget* parent)
    : QWidget(parent), category_(category), total_(QString::fromStdString(categoryCardTotal(items))) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new QWidget(content);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(18, 14, 18, 14);
  headerRow->setSpacing(12);
  headerRow->addWidget(new CategorySwatch(category, true, header));
  headerRow->addWidget(
      new SymbolView(qText(diskCategorySymbol(category)), Studio::ink2, {20, 20}, 15, StudioWeight::medium, header));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  const std::string_view title = diskCategoryTitle(category);
  const QString titleText = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  const QString explanationText = qText(categoryCardExplanation(category, items));
  titles->addWidget(new StudioText(titleText, Studio::font(13, StudioWeight::semibold), Studio::ink,
                                   StudioText::Lines::one, Qt::AlignLeft, header));
  titles->addWidget(new StudioText(explanationText, Studio::font(12, StudioWeight::regular), Studio::ink3,
                                   StudioText::Lines::wrap, Qt::AlignLeft, header));
  // The stretch of 1 gives spare width to the titles, which keeps the total at the trailing edge.
  headerRow->addLayout(titles, 1);
  headerRow->addSpacing(12);
  headerRow->addWidget(new StudioText(total_, Studio::mono(12, StudioWeight::regular), Studio::ink2,
                                      StudioText::Lines::one, Qt::AlignRight, header));
  header->setAccessibleName(titleText + ", " + explanationText + ", " + total_);
  stack->addWidget(header);

  // Each item is moved into its row, so everything that reads the items, such as the total and the
  // explanation, has to come before this loop.
  for (DiskItem& item : items) {
    // A line goes above each row, the first included, where it parts the row from the header.
    stack->addWidget(new Hairline(content));
    stack->addWidget(new DiskItemRow(disk, desktop, std::move(item), largest, content));
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioCard(content, 16, 0, this));
}

std::vector<DiskItemRow*> CategoryCard::rows() const {
  // The rows sit below the content widget, not directly under the card, so this relies on
  // findChildren searching at every depth.
  const QList<DiskItemRow*> found = findChildren<DiskItemRow*>();
  return {found.begin(), found.end()};
}

}  // namespace lanternwick
