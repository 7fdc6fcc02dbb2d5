#pragma once

// "Worth a look": how much the report could free, how much of it is ticked,
// and how it splits over the categories (meter and legend). Read-only; it
// follows the model's report and selection.

#include "Lanternwick/Model/Disk/DiskArea.hpp"

#include <QWidget>

class QHBoxLayout;

namespace lanternwick {

class CategoryMeter;
class FigureText;
class FlowLayout;
class StudioText;

class WorthPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit WorthPanel(DiskArea& disk, QWidget* parent = nullptr);

  QString figure() const;
  QString unit() const;
  FigureText* figureText() const { return figure_; }
  QString selectedLine() const;
  CategoryMeter* meter() const { return meter_; }
  // The legend's entries as shown: short title and size.
  QStringList legendTexts() const;

 private:
  void refresh();
  void refreshLegend();

  DiskArea& disk_;
  FigureText* figure_ = nullptr;
  StudioText* selected_ = nullptr;
  CategoryMeter* meter_ = nullptr;
  QWidget* legend_ = nullptr;
  FlowLayout* legendLayout_ = nullptr;
  QStringList legendTexts_;
};

}  // namespace lanternwick
