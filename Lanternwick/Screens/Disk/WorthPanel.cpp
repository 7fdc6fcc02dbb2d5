/*
 * Builds a card with a large figure, a sentence about the ticked items, a category meter and a
 * legend, and keeps them in step with a DiskArea. Two methods bring it up to date: refresh
 * rewrites the figure, the sentence and the accessible name, while refreshLegend makes the
 * legend's widgets anew. The constructor creates the widgets, runs both once and then listens to
 * DiskArea::changed, picking what to update by the field that changed. Where the model has no
 * report yet, a default-made DiskReport takes its place.
 */
#include "Lanternwick/Screens/Disk/WorthPanel.hpp"

#include "Lanternwick/DesignSystem/FigureText.hpp"
#include "Lanternwick/DesignSystem/FlowLayout.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "Lanternwick/Screens/Disk/CategoryCard.hpp"
#include "Lanternwick/Screens/Disk/CategoryMeter.hpp"

#include <QBoxLayout>

namespace lanternwick {
namespace {

// Added up afresh at each call from the items the model counts as selected; with none selected the
// sum is 0.
std::int64_t selectedBytes(const DiskArea& disk) {
  std::int64_t total = 0;
  for (const DiskItem& item : disk.selectedDiskItems()) total += item.bytes;
  return total;
}

StudioText* panelLabel(const QString& label, QWidget* parent) {
  auto* text = new StudioText(label, Studio::font(11, StudioWeight::semibold), Studio::ink3, StudioText::Lines::one,
                              Qt::AlignLeft, parent);
  text->setLetterSpacing(0.9);
  text->setCapitals(true);
  return text;
}

}  // namespace

WorthPanel::WorthPanel(DiskArea& disk, QWidget* parent) : QWidget(parent), disk_(disk) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(22, 20, 22, 20);
  stack->setSpacing(0);
  stack->addWidget(panelLabel("Worth a look", content));
  stack->addSpacing(8);

  QFont figureFont = Studio::mono(48, StudioWeight::medium);
  // Negative absolute spacing pulls the large digits 2 pixels closer together. It has to be set
  // before the font is copied into the FigureText style below.
  figureFont.setLetterSpacing(QFont::AbsoluteSpacing, -2);
  figure_ =
      new FigureText({figureFont, Studio::mono(22, StudioWeight::regular), 8, [] { return Studio::color(Studio::ink); },
                      [] {
                        return Studio::color(Studio::ink2);
                      }},
                     content);
  figure_->setFigure("0", "MB");
  stack->addWidget(figure_);
  stack->addSpacing(8);

  // One paragraph, the figure leading it, so a second line starts at the
  // left edge rather than under the sentence.
  selected_ = new StudioText(QString(), Studio::font(13, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap,
                             Qt::AlignLeft, content);
  selected_->setLead("0 MB", Studio::font(13, StudioWeight::semibold), Studio::ink);
  stack->addWidget(selected_);
  stack->addSpacing(20);

  meter_ = new CategoryMeter(disk_.diskReport().value_or(DiskReport{}), 14, content);
  stack->addWidget(meter_);
  stack->addSpacing(14);

  legend_ = new QWidget(content);
  legendLayout_ = new FlowLayout(20, legend_);
  legendLayout_->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(legend_);
  stack->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioCard(content, 20, 0, this));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  // Both need the widgets made above, since they use figure_, selected_ and legendLayout_ without
  // a null check.
  refresh();
  refreshLegend();
  // A changed selection leaves the split over the categories as it was, so it skips the meter and
  // the legend. A changed report goes through all three updates, and other fields are ignored.
  connect(&disk_, &DiskArea::changed, this, [this](DiskArea::Field field) {
    if (field == DiskArea::Field::diskReport) {
      meter_->setReport(disk_.diskReport().value_or(DiskReport{}));
      refreshLegend();
    }
    if (field == DiskArea::Field::diskReport || field == DiskArea::Field::diskSelection) refresh();
  });
}

void WorthPanel::refresh() {
  const WorthPanelLook look =
      presentWorthPanel(disk_.reclaimableBytes(), selectedBytes(disk_), disk_.diskReport().value_or(DiskReport{}));
  figure_->setFigure(qText(look.reclaimable.figure), qText(look.reclaimable.unit));
  selected_->setLead(qText(look.selectedBytes), Studio::font(13, StudioWeight::semibold), Studio::ink);
  selected_->setText(qText(look.selectedRest));
  setAccessibleName(qText(look.accessibleName));
}

void WorthPanel::refreshLegend() {
  // takeAt gives null once the layout is empty, which ends the loop. It hands over the layout item
  // but leaves the widget alive, so the holder is deleted too, taking its row and labels with it;
  // the item goes last because it is what leads to the widget.
  while (QLayoutItem* item = legendLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Emptied with the widgets and filled in the same loop, so legendTexts() matches the entries on
  // screen in number and order.
  legendTexts_.clear();
  for (const LegendEntry& entry : worthLegend(disk_.diskReport().value_or(DiskReport{}))) {
    auto* holder = new QWidget(legend_);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new CategorySwatch(entry.category, false, holder), 0, Qt::AlignVCenter);
    row->addWidget(new StudioText(qText(entry.title), Studio::font(12, StudioWeight::regular), Studio::ink2,
                                  StudioText::Lines::one, Qt::AlignLeft, holder));
    row->addWidget(new StudioText(qText(entry.bytesText), Studio::mono(12, StudioWeight::regular), Studio::ink,
                                  StudioText::Lines::one, Qt::AlignLeft, holder));
    legendLayout_->addWidget(holder);
    // A title "Logs" with the size "12 MB" is kept as "Logs 12 MB".
    legendTexts_ << qText(entry.title + " " + entry.bytesText);
  }
}

QString WorthPanel::figure() const { return figure_->value(); }
QString WorthPanel::unit() const { return figure_->unit(); }
// Lead and text are joined without a separator, so a space between them has to be part of one of
// the two.
QString WorthPanel::selectedLine() const { return selected_->lead() + selected_->text(); }
QStringList WorthPanel::legendTexts() const { return legendTexts_; }

}  // namespace lanternwick
